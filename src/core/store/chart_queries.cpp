// The figures of the statistics charts: one pass over the value history and
// one over the pieces (categories, statuses, purchase years and the day each
// piece counts from), run afresh whenever the screen is built. Both read straight
// from the engine and group in memory: at 100,000 pieces the same grouping
// done by the engine (four GROUP BY queries, one of them joined) costs
// several times as long, most of it sorting.

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/store/database.h"
#include "core/store/engine_handle.h"

namespace fvm {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepare_raw(sqlite3* engine, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(engine, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
    return Statement(raw, &sqlite3_finalize);
}

void step_all(sqlite3* engine, sqlite3_stmt* statement, const std::function<void()>& row)
{
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        row();
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
}

std::string_view column_text(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(statement, column))) : std::string_view();
}

// An amount as the engine's SUM takes it: NULL adds nothing, a text its
// numeric reading.
double column_amount(sqlite3_stmt* statement, int column)
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL ? 0.0 : sqlite3_column_double(statement, column);
}

// The name a piece is grouped under, as the dashboard's categories: spaces
// trimmed, "Onbekend" for nothing. Names compare exactly, byte for byte.
std::string group_key(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return "Onbekend";
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

struct Tally {
    qint64 aantal = 0;
    double waarde = 0.0;
};
using Tallies = std::unordered_map<std::string, Tally>;

// Largest first by value or by count; equal ones by name ignoring ASCII case,
// as the engine's NOCASE orders them, then exactly.
std::vector<GroupFigures> ordered_groups(const Tallies& tallies, bool by_value)
{
    std::vector<std::pair<std::string, Tally>> groups(tallies.begin(), tallies.end());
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

qint64 date_key(const QDate& d)
{
    return (qint64(d.year()) * 100 + d.month()) * 100 + d.day();
}

// The day of a record time "yyyy-MM-dd HH:mm:ss" as the number yyyyMMdd,
// which orders as the days do; -1 when it is no time.
qint64 day_key(std::string_view t)
{
    bool canonical = t.size() == 19 && t[4] == '-' && t[7] == '-' && t[10] == ' ' && t[13] == ':' && t[16] == ':';
    qint64 key = 0;
    for (size_t i = 0; canonical && i < t.size(); ++i) {
        if (i == 4 || i == 7 || i == 10 || i == 13 || i == 16)
            continue;
        canonical = t[i] >= '0' && t[i] <= '9';
        if (i < 10)
            key = key * 10 + (t[i] - '0');
    }
    if (canonical)
        return day_of_key(key).isValid() ? key : -1;
    // Blanks around, or another text: the slow way.
    const QDateTime at = read_record_time(QString::fromUtf8(t.data(), qsizetype(t.size())));
    if (!at.isValid())
        return -1;
    return date_key(at.date());
}

double cents(double v)
{
    // Totals to the cent: a sum taken back and forth leaves binary dust
    // (a start of -0.0000000001 instead of 0).
    return std::round(v * 100.0) / 100.0;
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

}  // namespace

CollectionCharts Database::collection_charts() const
{
    sqlite3* engine = engine_handle(conn());
    if (!engine)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));
    CollectionCharts charts;
    charts.series = largest_series(read_series_overview(engine).series, CHART_GROUPS);

    // The recorded changes of insured values whose time reads as a time; one
    // that doesn't is placed nowhere: it counts as made before all others.
    std::vector<Change> changes;
    {
        const Statement history = prepare_raw(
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
    // the value each piece was first stored with, from the day it was added.
    Tallies categories;
    Tallies statuses;
    std::map<int, YearFigures> years;
    std::vector<qint64> ids;         // sorted (by the rowid order the table is read in anyway)
    std::vector<qint64> start_days;  // the day each of them counts from, or -1
    std::map<qint64, double> added_on;  // day key -> what was added to the total that day
    double insured_total = 0.0;
    ValueTimeline& timeline = charts.timeline;
    {
        const Statement items = prepare_raw(engine,
                                            "SELECT id, categorie, status, aankoopdatum, aankoopprijs, "
                                            "verzekeringswaarde, created_at FROM items ORDER BY id");
        sqlite3_stmt* s = items.get();
        step_all(engine, s, [&] {
            const qint64 id = sqlite3_column_int64(s, 0);
            ids.push_back(id);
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
            const qint64 day = start_day(day_key(column_text(s, 6)), date, timeline);
            start_days.push_back(day);
            if (day >= 0)
                added_on[day] += insured;
            const int year = date ? date->year() : 0;
            if (year == 0) {
                ++charts.years.onbekend_aantal;
                charts.years.onbekend_waarde += purchase;
            } else {
                YearFigures& figures = years[year];
                figures.year = year;
                ++figures.aantal;
                figures.aankoopwaarde += purchase;
            }
        });
    }
    charts.categories = ordered_groups(categories, true);
    charts.statuses = ordered_groups(statuses, false);
    for (const auto& [year, figures] : years)
        charts.years.years.push_back(figures);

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
    // One day tells no growth, unless there were pieces before it: the line
    // would be a point.
    if (added_on.empty() || (added_on.size() < 2 && timeline.undated == 0)) {
        timeline = ValueTimeline();
        return charts;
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
    return charts;
}

}  // namespace fvm
