#pragma once

#include <QHash>
#include <QSet>

namespace fvm {

// How the user arranged the collection list, kept while the program runs:
// the optional columns shown and the widths of the columns dragged, by column.
struct CollectionViewState {
    QSet<int> shown_optional_columns;
    QHash<int, int> column_widths;
};

}  // namespace fvm
