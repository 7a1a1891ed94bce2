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
// both ends are ignored and a run of blanks counts as one. A text that is empty
// or only blanks has no key (the list puts it last).
std::optional<std::string> natural_sort_key(std::string_view utf8);

// The SQL function sort_key(text), which gives natural_sort_key as a BLOB and
// NULL for no key. The list's ORDER BY uses it, so the engine computes each
// key once per row and sorts by plain byte comparison. Registered on every
// connection the program opens; never used in the schema, so other tools can
// still read and write the file. Returns false when the engine refuses it.
bool register_sort_key_function(sqlite3* engine);

}  // namespace fvm
