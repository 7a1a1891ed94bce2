#pragma once

// The trigram index of the collection search and how one search text is
// answered with it; shared by the files of Database, used nowhere else.
//
// The index (an FTS5 table with the trigram tokenizer) holds, for every piece,
// the thirteen searched columns as LIKE compares them, with A to Z lowered,
// and is searched case-sensitively with the search text lowered the same way.
// Because LIKE ignores the case of A to Z only, a phrase of the whole text
// then finds exactly the pieces that the LIKE conditions find, and the number
// of matches comes from the index alone. The LIKE conditions are still applied
// to the candidates, so that an index that went wrong can never add a piece.

#include <QString>
#include <QStringList>

namespace fvm::search_index {

// The columns a search looks in, in the order of the search statement
// (those of the item table with a search position).
const QStringList& searched_columns();

inline const QString TABLE = QStringLiteral("items_search");

// What the engine's LIKE does, measured on the connection.
struct EngineRules {
    bool folds_ascii_only = false;  // LIKE and lower() ignore the case of A to Z and of nothing else
    bool blobs_match_like = false;  // LIKE compares a BLOB as text (else a BLOB never matches)
};

// One column's text as the index keeps it: what LIKE compares, A to Z lowered,
// and NULL for what LIKE never matches. column_ref is "new.naam", "naam", ...
QString indexed_text_sql(const QString& column_ref, const EngineRules& rules);

// The statements that make the table and the triggers that keep it current,
// as the schema keeps them (compared at every start).
QString table_sql();
struct Trigger {
    QString name;
    QString sql;
};
std::vector<Trigger> triggers(const EngineRules& rules);
// Fills the table with the pieces whose id lies in [first, last].
QString fill_sql(const EngineRules& rules);
// The sampled piece's indexed texts equal what the index holds for it (1), or not (0).
QString sample_sql(const EngineRules& rules);

// How one search text is answered.
struct SearchPlan {
    QString text;     // the search text without white space around it
    QString pattern;  // the LIKE pattern: the text between two "%"
    QString match;    // the query of the index; empty: every piece is read
    // The pattern is longer than the engine's LIKE allows: a text without "%"
    // and "_" is then compared as a lowered part of the lowered column.
    bool beyond_like_limit = false;
    QString lowered;  // the text with A to Z lowered
};

// The phrase of the index that stands for a text: lowered, in double quotes
// (those inside doubled), so that nothing in it is read as query syntax.
QString phrase(const QString& text);
// A to Z lowered, every other character as it is.
QString lowered_ascii(const QString& text);

// Plans a search: with the index when it is ready and the text holds a run of
// three characters or more between the wildcards, otherwise by reading every
// piece. like_limit_bytes is the engine's longest LIKE pattern.
SearchPlan plan_search(const QString& query, bool index_ready, qsizetype like_limit_bytes);

// The WHERE condition of a plan, and the values of its placeholders in order.
struct Condition {
    QString sql;
    QStringList values;
};
Condition search_condition(const SearchPlan& plan, const EngineRules& rules);

// Longest phrase, in characters, that the index is asked for: a phrase of
// common trigrams costs the index time in proportion to its length. A longer
// text takes its first characters as the phrase and is checked by LIKE.
inline constexpr int MAX_PHRASE_CHARACTERS = 32;

}  // namespace fvm::search_index
