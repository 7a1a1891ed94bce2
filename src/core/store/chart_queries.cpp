// The figures of the statistics charts: each one grouped pass over the pieces
// (or over the value history), run afresh whenever the screen is built.

#include <algorithm>
#include <cmath>
#include <map>

#include <QSqlQuery>

#include "core/store/database.h"
#include "core/store/sql_fragments.h"

namespace fvm {

namespace {

std::vector<GroupFigures> read_groups(QSqlQuery& query)
{
    std::vector<GroupFigures> groups;
    while (query.next())
        groups.push_back({query.value(0).toString(), query.value(1).toLongLong(), query.value(2).toDouble()});
    return groups;
}

}  // namespace

std::vector<GroupFigures> Database::insured_value_per_category() const
{
    // The same names as the dashboard's categories; equal values by name,
    // ignoring case as the dashboard orders equal counts.
    QSqlQuery query = prepare(QStringLiteral(
        "SELECT " CATEGORY_NAME_SQL " AS cat, COUNT(*), COALESCE(SUM(verzekeringswaarde), 0) AS waarde "
        "FROM items GROUP BY cat ORDER BY waarde DESC, cat COLLATE NOCASE ASC, cat ASC"));
    exec(query);
    return fold_rest(read_groups(query));
}

std::vector<GroupFigures> Database::status_counts() const
{
    QSqlQuery query = prepare(QStringLiteral(
        "SELECT " FVM_GROUP_NAME_SQL("status") " AS st, COUNT(*) AS aantal, COALESCE(SUM(verzekeringswaarde), 0) "
        "FROM items GROUP BY st ORDER BY aantal DESC, st COLLATE NOCASE ASC, st ASC"));
    exec(query);
    return fold_rest(read_groups(query));
}

PurchaseYears Database::purchase_years() const
{
    // Grouped by the date text, so each distinct text is read as a date once;
    // the calendar-date reader is the one that orders the repairs.
    QSqlQuery query = prepare(QStringLiteral(
        "SELECT aankoopdatum, COUNT(*), COALESCE(SUM(aankoopprijs), 0) FROM items GROUP BY aankoopdatum"));
    exec(query);
    std::map<int, YearFigures> by_year;
    PurchaseYears result;
    while (query.next()) {
        const QVariant datum = query.value(0);
        const qint64 count = query.value(1).toLongLong();
        const double value = query.value(2).toDouble();
        const std::optional<QDate> date = datum.isNull() ? std::nullopt : read_repair_date(datum.toString());
        if (!date) {
            result.onbekend_aantal += count;
            result.onbekend_waarde += value;
            continue;
        }
        YearFigures& year = by_year[date->year()];
        year.year = date->year();
        year.aantal += count;
        year.aankoopwaarde += value;
    }
    for (const auto& [year, figures] : by_year)
        result.years.push_back(figures);
    return result;
}

ValueTimeline Database::insured_value_timeline() const
{
    // The history of the pieces that exist now, summed per moment. The line
    // ends at today's total, so it agrees with the dashboard whatever the
    // history lacks: the total before a change is the total after it less
    // what the change added. A first value has no old one and adds all of it.
    QSqlQuery query = prepare(QStringLiteral(
        "SELECT changed_at, SUM(COALESCE(new_value, 0) - COALESCE(old_value, 0)) FROM value_history "
        "WHERE field = ? AND item_id IN (SELECT id FROM items) GROUP BY changed_at ORDER BY changed_at"));
    query.addBindValue(INSURED_VALUE_FIELD);
    exec(query);
    std::vector<std::pair<QDateTime, double>> changes;
    double added = 0.0;
    while (query.next()) {
        // A time that can't be read places the change nowhere: it counts as
        // made before the first one that can.
        const QDateTime at = read_record_time(query.value(0).toString());
        if (!at.isValid())
            continue;
        changes.emplace_back(at, query.value(1).toDouble());
        added += changes.back().second;
    }
    ValueTimeline timeline;
    if (changes.empty())
        return timeline;
    // The texts sort as times already, unless one has blanks around it.
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Totals to the cent: a sum taken back and forth leaves binary dust
    // (a start of -0.0000000001 instead of 0).
    const auto cents = [](double v) { return std::round(v * 100.0) / 100.0; };
    const double now = total_insurance_value();
    timeline.start = cents(now - added);
    double running = timeline.start;
    for (const auto& [at, delta] : changes) {
        running += delta;
        timeline.points.push_back({at, cents(running)});
    }
    // Exactly today's total, whatever the rounding of the sums on the way.
    timeline.points.back().total = now;
    return timeline;
}

}  // namespace fvm
