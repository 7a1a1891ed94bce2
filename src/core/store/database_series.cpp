// How complete each series is: the pieces in the collection and the wishes,
// grouped by series.

#include <algorithm>
#include <map>

#include "core/store/database.h"
#include "core/store/engine_handle.h"
#include "core/store/items/item.h"
#include "core/store/list/list_sql.h"
#include "core/store/list/sort_key.h"

namespace fvm {

namespace {

// The expression is that of the index items_serie_naam, which the engine
// then reads alone, in the order of its groups. A sold piece (FVM_SOLD_SQL,
// NULL in one status not keeping the other from counting) is no longer owned.
const char* const kOwnedSql =
    "SELECT " FVM_GROUP_NAME_SQL("serie") ", "
    "COALESCE(SUM(CASE WHEN " FVM_SOLD_SQL("") " THEN 0 ELSE 1 END), 0), "
    "COALESCE(SUM(CASE WHEN " FVM_SOLD_SQL("") " THEN NULL ELSE verzekeringswaarde END), 0) "
    "FROM items GROUP BY " FVM_GROUP_NAME_SQL("serie");

// The same from the figures the triggers keep (kept_statistics.cpp): a piece
// counts under its series only while it isn't sold.
const char* const kKeptOwnedSql = "SELECT key, aantal, waarde FROM item_statistics WHERE kind = 'serie'";

const char* const kWantedSql =
    "SELECT " FVM_GROUP_NAME_SQL("serie") ", COUNT(*), COALESCE(SUM(max_prijs), 0) FROM wishlist GROUP BY 1";

}  // namespace

SeriesOverview Database::series_overview() const
{
    sqlite3* engine = engine_handle(conn());
    if (!engine)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));
    return read_series_overview(engine, statistics_kept_);
}

std::vector<SeriesCompleteness> largest_series(std::vector<SeriesCompleteness> series, size_t at_most)
{
    // Stable: series of one size stay in their natural order.
    std::stable_sort(series.begin(), series.end(), [](const SeriesCompleteness& a, const SeriesCompleteness& b) {
        return a.owned + a.wanted > b.owned + b.wanted;
    });
    if (series.size() > at_most)
        series.resize(at_most);
    return series;
}

SeriesOverview read_series_overview(sqlite3* engine, bool kept_owned)
{
    std::map<QString, SeriesCompleteness> groups;
    const auto group = [&groups](sqlite3_stmt* statement) -> SeriesCompleteness& {
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                              sqlite3_column_bytes(statement, 0));
        SeriesCompleteness& entry = groups[name];
        entry.serie = name;
        return entry;
    };
    EngineStatement owned(engine, kept_owned ? kKeptOwnedSql : kOwnedSql);
    while (owned.step()) {
        SeriesCompleteness& entry = group(owned.get());
        entry.owned = sqlite3_column_int64(owned.get(), 1);
        entry.insured_owned = stored_amount(sqlite3_column_value(owned.get(), 2));
    }
    EngineStatement wanted(engine, kWantedSql);
    while (wanted.step()) {
        SeriesCompleteness& entry = group(wanted.get());
        entry.wanted = sqlite3_column_int64(wanted.get(), 1);
        entry.max_wanted = stored_amount(sqlite3_column_value(wanted.get(), 2));
    }

    SeriesOverview overview;
    std::vector<std::pair<std::string, SeriesCompleteness>> keyed;
    for (auto& [name, entry] : groups) {
        if (name == FILTER_UNKNOWN) {
            overview.without_series = entry;
            continue;
        }
        // A series of sold pieces alone is no longer collected.
        if (entry.owned == 0 && entry.wanted == 0)
            continue;
        keyed.emplace_back(natural_sort_key(name.toStdString()).value_or(std::string()), std::move(entry));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    overview.series.reserve(keyed.size());
    for (auto& [key, entry] : keyed)
        overview.series.push_back(std::move(entry));
    return overview;
}

}  // namespace fvm
