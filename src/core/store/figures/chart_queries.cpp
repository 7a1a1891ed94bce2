// The figures of the statistics charts: from the figures the triggers keep
// (kept_statistics.cpp), or from one pass over the value history and one
// over the pieces (categories, statuses, purchase years and the day each
// piece counts from). The passes read straight from the engine and group in
// memory: at 100,000 pieces the same grouping done by the engine (four GROUP
// BY queries, one of them joined) costs several times as long, most of it
// sorting.

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/store/figures/chart_keys.h"
#include "core/store/database.h"
#include "core/store/engine_handle.h"

namespace fvm {

namespace {

struct Tally {
    qint64 aantal = 0;
    double waarde = 0.0;
};
using Tallies = std::unordered_map<std::string, Tally>;

double cents(double v)
{
    // Totals to the cent: a sum taken back and forth leaves binary dust
    // (a start of -0.0000000001 instead of 0).
    return std::round(v * 100.0) / 100.0;
}

// Largest first by value (to the cent) or by count; equal ones by name
// ignoring ASCII case, as the engine's NOCASE orders them, then exactly.
std::vector<GroupFigures> ordered_groups(const Tallies& tallies, bool by_value)
{
    std::vector<std::pair<std::string, Tally>> groups(tallies.begin(), tallies.end());
    for (auto& group : groups)
        group.second.waarde = cents(group.second.waarde);
    const auto folded_less = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
            return static_cast<unsigned char>(fold(x)) < static_cast<unsigned char>(fold(y));
        });
    };
    std::sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
        const double ma = by_value ? a.second.waarde : double(a.second.aantal);
        const double mb = by_value ? b.second.waarde : double(b.second.aantal);
        if (ma != mb)
            return ma > mb;
        if (folded_less(a.first, b.first) || folded_less(b.first, a.first))
            return folded_less(a.first, b.first);
        return a.first < b.first;
    });
    std::vector<GroupFigures> result;
    result.reserve(groups.size());
    for (const auto& [name, tally] : groups)
        result.push_back({QString::fromStdString(name), tally.aantal, tally.waarde});
    return fold_rest(std::move(result));
}

QDate day_of_key(qint64 key)
{
    return QDate(int(key / 10000), int(key / 100 % 100), int(key % 100));
}

// "yyyy-MM-dd" (a day that exists) as the number yyyyMMdd, which orders as
// the days do; -1 for anything else.
qint64 day_number(std::string_view t)
{
    if (t.size() != 10)
        return -1;
    qint64 key = 0;
    for (size_t i = 0; i < 10; ++i) {
        if (i == 4 || i == 7)
            continue;
        key = key * 10 + (t[i] - '0');
    }
    return day_of_key(key).isValid() ? key : -1;
}

// The day of a record time as the number yyyyMMdd; -1 for none.
qint64 day_key(std::string_view t)
{
    return day_number(record_day(t));
}

qint64 date_key(const QDate& d)
{
    return (qint64(d.year()) * 100 + d.month()) * 100 + d.day();
}

// The day a piece's value counts from: the day it was entered, or its
// purchase date when that is known and earlier (a collection entered or
// imported in one go still shows how it grew). Counted in the timeline.
qint64 start_day(qint64 created, const std::optional<QDate>& purchased, ValueTimeline& timeline)
{
    const qint64 bought = purchased ? date_key(*purchased) : -1;
    if (bought >= 0 && (created < 0 || bought < created)) {
        ++timeline.from_purchase;
        return bought;
    }
    if (created >= 0) {
        ++timeline.from_entry;
        return created;
    }
    ++timeline.undated;
    return -1;
}

struct Change {
    qint64 item_id;
    qint64 day;
    double delta;
};

// The timeline from what each day added to today's total.
void make_timeline(CollectionCharts& charts, const std::map<qint64, double>& added_on, double insured_total)
{
    ValueTimeline& timeline = charts.timeline;
    // One day tells no growth, unless there were pieces before it: the line
    // would be a point.
    if (added_on.empty() || (added_on.size() < 2 && timeline.undated == 0)) {
        timeline = ValueTimeline();
        return;
    }
    double added = 0.0;
    for (const auto& [day, amount] : added_on)
        added += amount;
    double running = insured_total - added;
    timeline.start = cents(running);
    for (const auto& [day, amount] : added_on) {
        running += amount;
        timeline.points.push_back({QDateTime(day_of_key(day), QTime(0, 0)), cents(running)});
    }
    timeline.points.back().total = cents(insured_total);
}

void add_year(PurchaseYears& years, std::map<int, YearFigures>& by_year, const std::optional<QDate>& date,
              qint64 aantal, double aankoopwaarde)
{
    const int year = date ? date->year() : 0;
    if (year == 0) {
        years.onbekend_aantal += aantal;
        years.onbekend_waarde += aankoopwaarde;
        return;
    }
    YearFigures& figures = by_year[year];
    figures.year = year;
    figures.aantal += aantal;
    figures.aankoopwaarde += aankoopwaarde;
}

void take_years(PurchaseYears& years, const std::map<int, YearFigures>& by_year)
{
    for (auto [year, figures] : by_year) {
        figures.aankoopwaarde = cents(figures.aankoopwaarde);
        years.years.push_back(figures);
    }
    years.onbekend_waarde = cents(years.onbekend_waarde);
}

}  // namespace

CollectionCharts charts_from_pieces(sqlite3* engine)
{
    if (!engine)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));
    CollectionCharts charts;
    charts.series = largest_series(read_series_overview(engine).series, CHART_GROUPS);

    // The recorded changes of insured values whose time names a day; one
    // that doesn't is placed nowhere: it counts as made before all others.
    std::vector<Change> changes;
    {
        const RawStatement history = prepare_raw(
            engine, "SELECT item_id, changed_at, old_value, new_value FROM value_history WHERE field = ?");
        sqlite3_stmt* s = history.get();
        const QByteArray field = INSURED_VALUE_FIELD.toUtf8();
        sqlite3_bind_text(s, 1, field.constData(), int(field.size()), SQLITE_TRANSIENT);
        step_all(engine, s, [&] {
            const qint64 day = day_key(column_text(s, 1));
            if (day < 0)
                return;
            changes.push_back({sqlite3_column_int64(s, 0), day, column_amount(s, 3) - column_amount(s, 2)});
        });
    }

    // The pieces: categories, statuses and purchase years in one pass, and
    // the value each piece was first stored with, from the day it counts from.
    Tallies categories;
    Tallies statuses;
    std::map<int, YearFigures> years;
    std::vector<qint64> ids;         // sorted (by the rowid order the table is read in anyway)
    std::vector<qint64> start_days;  // the day each of them counts from, or -1
    std::map<qint64, double> added_on;  // day key -> what was added to the total that day
    double insured_total = 0.0;
    {
        const RawStatement items = prepare_raw(engine,
                                               "SELECT id, categorie, status, aankoopdatum, aankoopprijs, "
                                               "verzekeringswaarde, created_at FROM items ORDER BY id");
        sqlite3_stmt* s = items.get();
        step_all(engine, s, [&] {
            ids.push_back(sqlite3_column_int64(s, 0));
            const double purchase = column_amount(s, 4);
            const double insured = column_amount(s, 5);
            insured_total += insured;
            Tally& category = categories[group_key(column_text(s, 1))];
            ++category.aantal;
            category.waarde += insured;
            Tally& status = statuses[group_key(column_text(s, 2))];
            ++status.aantal;
            status.waarde += insured;
            std::optional<QDate> date;
            if (sqlite3_column_type(s, 3) != SQLITE_NULL)
                date = read_repair_date_utf8(column_text(s, 3));
            // Today's value from the day the piece counts from; its changes
            // are taken off that day below, leaving what it came in with.
            const qint64 day = start_day(day_key(column_text(s, 6)), date, charts.timeline);
            start_days.push_back(day);
            if (day >= 0)
                added_on[day] += insured;
            add_year(charts.years, years, date, 1, purchase);
        });
    }
    charts.categories = ordered_groups(categories, true);
    charts.statuses = ordered_groups(statuses, false);
    take_years(charts.years, years);

    // The timeline, per day, of the pieces that exist now. It ends at today's
    // total, so it agrees with the dashboard whatever the history lacks; a
    // piece without a day to count from counts from before the first day.
    for (const Change& change : changes) {
        const auto found = std::lower_bound(ids.begin(), ids.end(), change.item_id);
        if (found == ids.end() || *found != change.item_id)
            continue;  // a row whose piece no longer exists
        added_on[change.day] += change.delta;
        if (const qint64 from = start_days[size_t(found - ids.begin())]; from >= 0)
            added_on[from] -= change.delta;
    }
    make_timeline(charts, added_on, insured_total);
    return charts;
}

CollectionCharts charts_from_kept(sqlite3* engine)
{
    if (!engine)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));
    CollectionCharts charts;
    charts.series = largest_series(read_series_overview(engine, true).series, CHART_GROUPS);
    Tallies categories;
    Tallies statuses;
    std::map<int, YearFigures> years;
    std::map<qint64, double> added_on;
    {
        const RawStatement kept = prepare_raw(engine, "SELECT kind, key, aantal, waarde FROM item_statistics");
        sqlite3_stmt* s = kept.get();
        step_all(engine, s, [&] {
            const std::string_view kind = column_text(s, 0);
            const std::string_view key = column_text(s, 1);
            const qint64 aantal = sqlite3_column_int64(s, 2);
            const double waarde = sqlite3_column_double(s, 3);
            if (kind == "categorie") {
                categories[std::string(key)] = {aantal, waarde};
            } else if (kind == "status") {
                statuses[std::string(key)] = {aantal, waarde};
            } else if (kind == "aankoopdatum") {
                std::optional<QDate> date;
                if (key.substr(0, 1) == "t")
                    date = read_repair_date_utf8(key.substr(1));
                add_year(charts.years, years, date, aantal, waarde);
            } else if (kind == "dag") {
                // 'p' or 'c' and the day it counts from (its purchase date or
                // the day it was entered), or '' for before the first day.
                ValueTimeline& timeline = charts.timeline;
                const qint64 day = day_number(key.substr(std::min<size_t>(1, key.size())));
                (key.empty() ? timeline.undated : key.front() == 'p' ? timeline.from_purchase : timeline.from_entry) +=
                    aantal;
                if (day >= 0)
                    added_on[day] += waarde;
            } else if (kind == "wijziging") {
                if (const qint64 day = day_number(key); day >= 0)
                    added_on[day] += waarde;
            } else if (kind == "wijziging_stuk") {
                // Taken off the day the changed piece counts from (none: '').
                if (const qint64 day = day_number(key); day >= 0)
                    added_on[day] -= waarde;
            }
        });
    }
    charts.categories = ordered_groups(categories, true);
    charts.statuses = ordered_groups(statuses, false);
    take_years(charts.years, years);
    const RawStatement total = prepare_raw(engine, "SELECT TOTAL(verzekering) FROM item_totals");
    double insured_total = 0.0;
    step_all(engine, total.get(), [&] { insured_total = sqlite3_column_double(total.get(), 0); });
    make_timeline(charts, added_on, insured_total);
    return charts;
}

CollectionCharts Database::collection_charts() const
{
    return charts_reader()(engine_handle(conn()));
}

ChartsReader Database::charts_reader() const
{
    if (statistics_kept_ && collection_totals_kept_)
        return &charts_from_kept;
    return &charts_from_pieces;
}

}  // namespace fvm
