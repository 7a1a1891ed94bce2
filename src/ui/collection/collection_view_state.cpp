/*
 * Turns the arrangement of the collection list into a JSON entry and back. Columns are written by
 * their header text and filters by a fixed key, so the entry doesn't depend on how the enums are
 * numbered, but a changed header text makes older entries lose that column. Reading starts from a
 * default state and copies over what passes its check, so whatever is left out keeps its default.
 */
#include "ui/collection/collection_view_state.h"

#include <algorithm>

#include "ui/collection/collection_model.h"

namespace fvm {

namespace {

using Json = UiState::Json;

// Gives -1 for a name no column has. from_json hands that straight to is_optional and is_sortable,
// so both have to answer false for it.
int column_named(const std::string& name)
{
    const QString header = QString::fromStdString(name);
    for (int c = 0; c < CollectionTableModel::ColumnCount; ++c)
        if (CollectionTableModel::header_text(c) == header)
            return c;
    return -1;
}

std::string name_of(int column)
{
    return CollectionTableModel::header_text(column).toStdString();
}

}  // namespace

const char* filter_key(FilterField field)
{
    switch (field) {
    case FilterField::Categorie:
        return "categorie";
    case FilterField::Status:
        return "status";
    case FilterField::Opslaglocatie:
        return "opslaglocatie";
    case FilterField::Serie:
        return "serie";
    }
    return "";
}

Json CollectionViewState::to_json() const
{
    Json shown = Json::array();
    // Goes by column number, as a QSet has no fixed order of its own; the same state then gives
    // the same array.
    for (int c = 0; c < CollectionTableModel::ColumnCount; ++c)
        if (shown_optional_columns.contains(c))
            shown.push_back(name_of(c));
    Json order = Json::array();
    // An empty order becomes an empty array, which from_json reads back as the list's own order.
    for (const int c : column_order)
        order.push_back(name_of(c));
    Json widths = Json::object();
    for (int c = 0; c < CollectionTableModel::ColumnCount; ++c)
        if (column_widths.contains(c))
            widths[name_of(c)] = column_widths.value(c);
    Json chosen = Json::object();
    for (int f = 0; f < FILTER_FIELD_COUNT; ++f)
        if (filters[size_t(f)])
            chosen[filter_key(FilterField(f))] = filters[size_t(f)]->toStdString();
    Json entry{{"shown_columns", shown}, {"column_order", order}, {"column_widths", widths}, {"filters", chosen}};
    if (sort_column >= 0)
        entry["sort"] = Json{{"column", name_of(sort_column)}, {"descending", sort_descending}};
    return entry;
}

CollectionViewState CollectionViewState::from_json(const Json& entry)
{
    CollectionViewState state;
    if (!entry.is_object())
        return state;
    // Hands back a copy, or an empty array when the key is missing or holds something else, so the
    // loops need no check.
    const auto list_of = [&entry](const char* key) {
        const auto it = entry.find(key);
        return it != entry.end() && it->is_array() ? *it : Json::array();
    };
    for (const Json& name : list_of("shown_columns"))
        if (name.is_string())
            if (const int c = column_named(name.get<std::string>()); CollectionTableModel::is_optional(c))
                state.shown_optional_columns.insert(c);
    // An order is taken only when it names every column once.
    std::vector<int> order;
    // Unknown and repeated names are skipped: with three columns, A, B, A, C still gives A, B, C,
    // while A, B, A comes to two and fails the size check.
    for (const Json& name : list_of("column_order"))
        if (name.is_string())
            if (const int c = column_named(name.get<std::string>());
                c >= 0 && std::find(order.begin(), order.end(), c) == order.end())
                order.push_back(c);
    if (order.size() == size_t(CollectionTableModel::ColumnCount))
        state.column_order = order;
    const Json widths = entry.value("column_widths", Json::object());
    // Widths from 1 to 9999 are taken. The number is read as long long, so a huge one fails the
    // range instead of being cut down to a plausible int.
    if (widths.is_object())
        for (const auto& [name, width] : widths.items())
            if (const int c = column_named(name); c >= 0 && width.is_number_integer())
                if (const auto w = width.get<long long>(); w > 0 && w < 10000)
                    state.column_widths.insert(c, int(w));
    const Json chosen = entry.value("filters", Json::object());
    for (int f = 0; f < FILTER_FIELD_COUNT; ++f) {
        const QString value = json_text(chosen, filter_key(FilterField(f)));
        if (!value.isEmpty())
            state.filters[size_t(f)] = value;
    }
    const Json sort = entry.value("sort", Json::object());
    const int sorted = column_named(json_text(sort, "column").toStdString());
    // Without a sortable column the direction is passed over too, and both sort fields keep their
    // defaults.
    if (CollectionTableModel::is_sortable(sorted)) {
        state.sort_column = sorted;
        state.sort_descending = json_flag(sort, "descending", false);
    }
    return state;
}

}  // namespace fvm
