#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>

#include "core/store/list/list_query.h"
#include "core/ui_state.h"

namespace fvm {

// How the user arranged the collection list, kept between starts (the
// "collection_list" entry of ui-state.json): the optional columns shown, the
// order of the columns, the widths of the columns dragged, the sort and the
// filters; all by the list's own columns (CollectionTableModel::Column).
struct CollectionViewState {
    QSet<int> shown_optional_columns;
    QHash<int, int> column_widths;
    // Every column of the list in the order the user dragged them into;
    // empty: the list's own order.
    std::vector<int> column_order;
    // The column sorted by (-1: none, the list is in name order).
    int sort_column = -1;
    bool sort_descending = false;
    // The value each filter shows, or none for "Alle".
    std::array<std::optional<QString>, FILTER_FIELD_COUNT> filters{};

    // Called after a change, to have it kept.
    std::function<void()> changed;
    void note_change() const
    {
        if (changed)
            changed();
    }

    UiState::Json to_json() const;
    // What the entry holds; columns it names that the list doesn't have, and
    // values of the wrong kind, are passed over.
    static CollectionViewState from_json(const UiState::Json& entry);
};

// Where the user was in the list when they left it for a piece's detail view
// or form, so the way back shows it again: the rows selected, the current
// row and the rows in view, all by the pieces' ids.
struct CollectionPlace {
    std::vector<qint64> selected;
    bool all_selected = false;
    qint64 current = -1;
    qint64 top = -1;     // the piece at the top of the view
    int top_offset = 0;  // how far it is scrolled out of sight
    int scroll = 0;      // the scroll position, for when that piece has gone
    // Whether the current piece must be in view (a piece just saved).
    bool reveal = false;
};

// The name a filter is kept under ("categorie", ...).
const char* filter_key(FilterField field);

}  // namespace fvm
