#pragma once

#include <QByteArray>
#include <QList>

namespace fvm {

// The statements that read one list (of the collection, of the repairs),
// made on the program's connection (which knows the schema and the state of
// the search index) and run on another connection to the same file. Every statement with a WHERE
// binds values to ?1 ... ?n.
struct ListPlan {
    QList<QByteArray> values;
    // The top of the list, walking the index of names in order; its limit is
    // ?n+1. Empty when the list has another order or the file lacks the index.
    QByteArray walk;
    // How many candidates the search index has for the text, up to
    // WALK_FROM_CANDIDATES; ?1 is the index's query (match). Empty when the
    // list doesn't ask the index. With fewer candidates than that, finding
    // them and sorting them beats walking the names.
    QByteArray candidates;
    QByteArray match;
    // The ids of every piece of the list in its order, as the engine orders
    // them (for the whole collection by walking the index of names), and for
    // a list that adds up an amount that amount as the second column. Used
    // unless keys is given.
    QByteArray ordered_ids;
    // Every piece of the list with its name, in no order: "SELECT id, naam
    // ...", for a list in the order of names that is found by scanning the
    // pieces (a search the index can't answer, a filter): the reader sorts
    // them as ORDER BY naam COLLATE NOCASE, id does, and reports the top of
    // what it has found while it scans. Empty for any other list.
    QByteArray keys;
    // The list's row of one piece; ?1 is its id.
    QByteArray row;
    bool indexed = false;  // some statement asks the search index
};

inline constexpr int WALK_FROM_CANDIDATES = 2000;

}  // namespace fvm
