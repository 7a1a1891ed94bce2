#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QString>

namespace fvm {

// The values the collection list shows of a piece.
enum class ListField {
    Naam,
    Merk,
    Artikelnummer,
    Status,
    Categorie,
    Serie,
    Uitgiftejaar,   // uitgiftejaar, else its legacy twin jaartal
    Opslaglocatie,  // opslaglocatie, else its legacy twin locatie
    Baknummer,
    Doosnummer,
    Hoofdfoto,
    Aankoopprijs,
    Verzekeringswaarde,
};
inline constexpr int LIST_TEXT_FIELD_COUNT = 11;  // Naam to Hoofdfoto
inline constexpr int LIST_FIELD_COUNT = 13;
inline constexpr bool is_amount_field(ListField field)
{
    return field == ListField::Aankoopprijs || field == ListField::Verzekeringswaarde;
}

// The fields the list can be filtered on, each by one of the values that occur.
enum class FilterField { Categorie, Status, Opslaglocatie, Serie };
inline constexpr int FILTER_FIELD_COUNT = 4;

// The value a filter groups a piece under: the text trimmed of spaces, and
// FILTER_UNKNOWN when nothing is left (as the dashboard counts categories).
inline const QString FILTER_UNKNOWN = QStringLiteral("Onbekend");

struct ListSort {
    ListField field = ListField::Naam;
    bool descending = false;
    bool operator==(const ListSort&) const = default;
};

// What the collection list shows: the pieces that the search text finds (as
// search_items finds them) and that have every filter's value, in the sort's
// order, or by name as search_items orders them when there is no sort.
// Texts order by natural_sort_key, amounts as numbers; empty texts come last
// in both directions; equal values keep the order by name.
struct ListQuery {
    QString search;
    std::array<std::optional<QString>, FILTER_FIELD_COUNT> filters;
    std::optional<ListSort> sort;

    std::optional<QString>& filter(FilterField field) { return filters[static_cast<size_t>(field)]; }
    const std::optional<QString>& filter(FilterField field) const { return filters[static_cast<size_t>(field)]; }
};

// A value that occurs for a filter field, with the number of pieces that have it.
struct FilterValue {
    QString value;
    qint64 count = 0;
};

// Every filter's values over the whole collection, in the list's text order.
struct FilterOptions {
    qint64 total = 0;  // pieces in the collection
    std::array<std::vector<FilterValue>, FILTER_FIELD_COUNT> values;

    const std::vector<FilterValue>& of(FilterField field) const { return values[static_cast<size_t>(field)]; }
};

}  // namespace fvm
