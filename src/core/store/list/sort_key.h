#pragma once

#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace fvm {

// The key by which the collection list orders a text: compared byte by byte,
// keys give the order a reader expects. Letters compare without regard to
// case or accents ("é" with "e", "ß" as "ss"); a run of digits compares by its
// value, so "Huis 2" comes before "Huis 10" and 12NC numbers sort as numbers;
// blanks and punctuation come before digits, digits before letters. Blanks at
// both ends are ignored and a run of blanks counts as one; control characters
// count as blanks. A text that is empty or only blanks has no key (the list
// puts it last). A key holds no zero byte.
std::optional<std::string> natural_sort_key(std::string_view utf8);

// The whole position of a row in a sorted list, as one byte string: the
// sorted value (a text by natural_sort_key, an amount as a number), going up
// or down, with empty texts last either way; then, for equal values, the name
// by natural_sort_key and the id, both going up.
enum class SortValue { Text, Amount };
struct SortedRow {
    SortValue kind = SortValue::Text;
    bool descending = false;
    std::optional<std::string_view> text;  // Text: the value; none for NULL
    double amount = 0.0;                   // Amount: the value
    std::string_view naam;
    long long id = 0;
};
std::string list_sort_key(const SortedRow& row);

// The SQL function list_sort_key(kind, descending, value, naam, id), kind 0
// for a text and 1 for an amount (NULL and a text that is no number count as
// 0, as the list shows them), giving list_sort_key as a BLOB. The list's
// ORDER BY uses it, so the engine computes each row's key once and sorts by
// plain byte comparison. Registered on every connection the program opens;
// never used in the schema, so other tools can still read and write the
// file. Returns false when the engine refuses it.
bool register_sort_key_function(sqlite3* engine);

}  // namespace fvm
