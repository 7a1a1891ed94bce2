/*
 * Puts chart figures that were already gathered into words, and turns a piece's change records
 * into points for its value graph. fold_rest shortens a list of groups, while the describe
 * functions collect their parts and hand them to titled, which sets the chart's title in front.
 * Entries are worded in the order given, except that a long timeline is told by its landmarks. The
 * functions share no state and don't call the database, so no order of calls is needed.
 */
#include "core/store/figures/chart_data.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

#include "core/constants.h"
#include "core/money.h"

namespace fvm {

namespace {

// Past this many points a timeline is told by its landmarks: a list of
// hundreds of amounts helps no listener.
constexpr size_t kListedPoints = 12;

QString titled(const QString& title, const QStringList& parts)
{
    return title + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

QString point_text(const ValuePoint& point)
{
    return point.at.toString(FORM_DATE_FORMAT) + QLatin1Char(' ') + format_euro(point.total);
}

}  // namespace

std::vector<GroupFigures> fold_rest(std::vector<GroupFigures> ordered)
{
    std::vector<GroupFigures> kept;
    GroupFigures rest{REST_GROUP, 0, 0.0};
    bool any_rest = false;
    for (GroupFigures& group : ordered) {
        // Nothing is sorted here, so the caller must bring the largest groups first. With 12
        // ordinary groups the last two are summed and the result has 11 entries. A REST_GROUP
        // entry takes none of the ten places, wherever it stands.
        if (static_cast<int>(kept.size()) < CHART_GROUPS && group.name != REST_GROUP) {
            kept.push_back(std::move(group));
        } else {
            rest.aantal += group.aantal;
            rest.waarde += group.waarde;
            any_rest = true;
        }
    }
    // A flag instead of a look at the sums, so a rest worth 0 still appears.
    if (any_rest)
        kept.push_back(rest);
    return kept;
}

QString describe_categories(const std::vector<GroupFigures>& groups)
{
    QStringList parts;
    for (const GroupFigures& group : groups)
        parts << group.name + QLatin1Char(' ') + format_euro(group.waarde);
    return titled(CATEGORY_CHART_TITLE, parts);
}

QString completeness_text(const SeriesCompleteness& series)
{
    // A share of 0.996 becomes 99%, where rounding to the nearest would already say 100%.
    return QStringLiteral("%1%").arg(int(std::floor(series.share() * 100.0)));
}

QString describe_series(const std::vector<SeriesCompleteness>& series)
{
    QStringList parts;
    for (const SeriesCompleteness& s : series)
        parts << QStringLiteral("%1 %2 in bezit, %3 gezocht (%4)")
                     .arg(s.serie)
                     .arg(s.owned)
                     .arg(s.wanted)
                     .arg(completeness_text(s));
    return titled(SERIES_CHART_TITLE, parts);
}

QString describe_years(const PurchaseYears& years)
{
    QStringList parts;
    const auto part = [](const QString& label, qint64 count, double value) {
        return label + QStringLiteral(": ") + pieces_text(count) + QStringLiteral(", ") + format_euro(value);
    };
    for (const YearFigures& year : years.years)
        parts << part(QString::number(year.year), year.aantal, year.aankoopwaarde);
    // Tested by count, not by value, so undated pieces without a price are still mentioned.
    if (years.onbekend_aantal > 0)
        parts << part(QStringLiteral("Onbekend"), years.onbekend_aantal, years.onbekend_waarde);
    return titled(YEAR_CHART_TITLE, parts);
}

QString describe_statuses(const std::vector<GroupFigures>& groups)
{
    QStringList parts;
    for (const GroupFigures& group : groups)
        parts << group.name + QLatin1Char(' ') + pieces_text(group.aantal);
    return titled(STATUS_CHART_TITLE, parts);
}

QString timeline_basis(const ValueTimeline& timeline)
{
    QString text;
    if (timeline.from_purchase > 0 && timeline.from_entry > 0)
        text = QStringLiteral("Elk stuk telt vanaf zijn aankoopdatum (%1), of vanaf de dag van invoeren waar de "
                              "aankoopdatum onbekend of later is (%2).")
                   .arg(pieces_text(timeline.from_purchase), pieces_text(timeline.from_entry));
    else if (timeline.from_purchase > 0)
        text = QStringLiteral("Elk stuk telt vanaf zijn aankoopdatum (%1).").arg(pieces_text(timeline.from_purchase));
    else if (timeline.from_entry > 0)
        text = QStringLiteral("Elk stuk telt vanaf de dag van invoeren (%1); een eerdere aankoopdatum is niet bekend.")
                   .arg(pieces_text(timeline.from_entry));
    // This sentence follows one of the three above or stands alone. With all counts at 0 the text
    // stays empty, and describe_timeline then adds nothing.
    if (timeline.undated > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) +
                QStringLiteral("Zonder datum: %1, vanaf het begin.").arg(pieces_text(timeline.undated));
    return text;
}

QString describe_timeline(const ValueTimeline& timeline)
{
    const QString basis = timeline_basis(timeline);
    const auto with_basis = [&basis](const QString& text) {
        return basis.isEmpty() ? text : text + QStringLiteral(". ") + basis;
    };
    const std::vector<ValuePoint>& points = timeline.points;
    QStringList parts;
    // An empty timeline ends here too, so front(), back() and the extremes below have a point to
    // read.
    if (points.size() <= kListedPoints) {
        for (const ValuePoint& point : points)
            parts << point_text(point);
        return with_basis(titled(TIMELINE_CHART_TITLE, parts));
    }
    const auto by_total = [](const ValuePoint& a, const ValuePoint& b) { return a.total < b.total; };
    // On equal totals this gives the first lowest and the last highest point: of 100, 300, 300,
    // 100 it names the first 100 and the second 300.
    const auto [lowest, highest] = std::minmax_element(points.begin(), points.end(), by_total);
    parts << QStringLiteral("%1 wijzigingen").arg(points.size())
          << QStringLiteral("eerste ") + point_text(points.front())
          << QStringLiteral("hoogste ") + point_text(*highest)
          << QStringLiteral("laagste ") + point_text(*lowest)
          << QStringLiteral("laatste ") + point_text(points.back());
    return with_basis(titled(TIMELINE_CHART_TITLE, parts));
}

QDateTime read_record_time(const QString& text)
{
    return QDateTime::fromString(text.trimmed(), RECORD_TIME_FORMAT);
}

std::vector<ValuePoint> insured_value_points(const ValueHistory& history, const QString& created_at)
{
    std::vector<ValuePoint> points;
    std::optional<double> first;
    for (const ValueChange& change : history) {
        if (change.field != INSURED_VALUE_FIELD)
            continue;
        const QDateTime at = read_record_time(change.changed_at);
        if (!at.isValid())
            continue;
        // Taken in the order of history, before the sort below, so the oldest change must come
        // first for this to be the starting value.
        if (!first)
            first = change.old_value.value_or(0.0);
        points.push_back({at, change.new_value.value_or(0.0)});
    }
    // Stable, so changes within the same second keep their order in history.
    std::stable_sort(points.begin(), points.end(),
                     [](const ValuePoint& a, const ValuePoint& b) { return a.at < b.at; });
    const QDateTime added = read_record_time(created_at);
    // first is set whenever a point is added, so testing it before the rest keeps front() from
    // running on an empty vector. A created_at later than the first change gives no starting
    // point, but one at the same moment does.
    if (!first || !added.isValid() || added > points.front().at)
        return points;
    std::vector<ValuePoint> with_first{{added, *first}};
    with_first.insert(with_first.end(), points.begin(), points.end());
    return with_first;
}

}  // namespace fvm
