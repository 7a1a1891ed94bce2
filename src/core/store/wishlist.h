#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/store/list/list_query.h"

struct sqlite3;

// The wishlist: the pieces the collector is still looking for, kept in the
// table wishlist beside the collection, and what a series lacks.

namespace fvm {

inline const QString PRIORITY_HIGH = QStringLiteral("Hoog");
inline const QString PRIORITY_NORMAL = QStringLiteral("Normaal");
inline const QString PRIORITY_LOW = QStringLiteral("Laag");

// "Hoog", "Normaal", "Laag": the order in which a wish is wanted.
const QStringList& priority_choices();

// One wish: a row of wishlist, NULL read as the empty text or 0.
struct Wish {
    qint64 id = 0;
    QString naam;
    QString merk;
    QString serie;
    QString artikelnummer;  // "12NC"
    QString uitgiftejaar;
    QString categorie;
    double max_prijs = 0.0;  // the most the collector will pay, in euros
    QString prioriteit = PRIORITY_NORMAL;
    QString opmerkingen;
    QString foto;  // the stored picture's path in the photo folder, or empty
    QString created_at;
    QString updated_at;
};

// The rules of a wish before it is stored, wherever it comes from: its texts
// trimmed, its priority one of priority_choices() when it equals one without
// regard to case, "Normaal" when it is empty, and as typed otherwise.
void complete_wish(Wish& wish);

// The columns a wishlist view sorts by.
enum class WishField { Naam, Serie, Artikelnummer, Uitgiftejaar, Prioriteit, MaxPrijs };

struct WishSort {
    WishField field = WishField::Naam;
    bool descending = false;
};

// The wishes the search text finds (in any text field, as a plain part of it:
// "%" and "_" are no patterns here) with the series and priority filters'
// values, in the sort's order or else by name. Texts order as the collection
// list orders them (natural_sort_key), empty ones last; priorities from
// "Hoog" to "Laag"; equal values by name.
struct WishQuery {
    QString search;
    std::optional<QString> serie;       // as filter values group it (FILTER_UNKNOWN for none)
    std::optional<QString> prioriteit;  // likewise
    std::optional<WishSort> sort;
};

// The values the wishlist's filters offer over all wishes, with their counts:
// series in the list's text order, priorities from "Hoog" to "Laag" and then
// any other text.
struct WishFilterOptions {
    qint64 total = 0;
    std::vector<FilterValue> series;
    std::vector<FilterValue> priorities;
};

// How complete one series is: the pieces of it in the collection that aren't
// sold, their insured value, and the wishes of it with their maximum prices.
struct SeriesCompleteness {
    QString serie;
    qint64 owned = 0;
    qint64 wanted = 0;
    double insured_owned = 0.0;
    double max_wanted = 0.0;

    // The share owned of owned and wanted together, 0 to 1.
    double share() const { return owned + wanted == 0 ? 0.0 : double(owned) / double(owned + wanted); }
};

// Every series that has pieces (not sold) or wishes, in natural order of its
// name, and apart from them what has no series (serie left empty).
struct SeriesOverview {
    std::vector<SeriesCompleteness> series;
    SeriesCompleteness without_series;
};

// What series_overview gives, read on the given connection (the program's
// own, or one of a thread that reads the statistics). Throws DatabaseError.
// kept_owned: the pieces owned per series from item_statistics, which the
// triggers keep, rather than from every piece.
SeriesOverview read_series_overview(sqlite3* engine, bool kept_owned = false);

// The at_most series with the most pieces and wishes together, largest first.
std::vector<SeriesCompleteness> largest_series(std::vector<SeriesCompleteness> series, size_t at_most);

// The name a piece or wish of series counts under: trimmed of spaces, and
// FILTER_UNKNOWN when nothing is left, as the filters group it.
QString series_group_name(const QString& serie);

// The name text of a wish's picture in the photo folder: "{naam}_wens".
QString wish_photo_name(const QString& naam);

// "1 wens", "12 wensen".
QString wishes_text(qint64 count);

}  // namespace fvm
