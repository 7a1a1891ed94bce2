/*
 * Turns grouped figures and dated amounts into Qt charts, each wrapped in a ChartView with an
 * accessible description and tips under the mouse. A make_ function starts from new_chart, fills a
 * series, adds axes where the chart has them, and then connects the hover signals to show_tip and
 * hide_tip. Scales and tick counts come from nice_scale, time_axis_format and fitting_ticks, which
 * touch no chart. An axis has to be on the chart before a series is attached to it. The handlers
 * keep copies of the figures, so the caller's data may go once the chart exists.
 */
#include "ui/statistics/charts.h"

#include <algorithm>
#include <cmath>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QDateTimeAxis>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalPercentBarSeries>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QToolTip>
#include <QValueAxis>

#include "core/constants.h"
#include "core/money.h"
#include "ui/theme.h"

namespace fvm {

namespace {

// Room for a category label on the vertical axis, in pixels.
constexpr int kCategoryLabelWidth = 170;
// Past this many years the year labels stand upright, or they would overlap.
constexpr int kFlatYearLabels = 10;

// Built at the first call and shared from then on by the charts and by the percentages in the
// status tips.
const QLocale& dutch()
{
    static const QLocale locale(QLocale::Dutch, QLocale::Netherlands);
    return locale;
}

// The colours of the ring's slices, in order.
const QStringList& slice_colours()
{
    static const QStringList colours = {COLOR_NAVY, COLOR_GOLD, COLOR_OK,  COLOR_WARN, COLOR_NAVY_DARK, COLOR_MUTED,
                                        COLOR_DANGER, "#9DB6CF", "#E9D3A3", "#86C99E", "#C7CFD8"};
    return colours;
}

QString amount_text(double value, AmountStyle style)
{
    return style == AmountStyle::Euro ? format_euro(value) : plain_amount(value);
}

// Gives a chart the shared look but no series or axes. It has no parent yet: the ChartView made
// from it later takes ownership.
QChart* new_chart(const QString& title, const Fonts& fonts)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(fonts.FONT_SECTION);
    chart->setTitleBrush(QColor(COLOR_NAVY_DARK));
    chart->setBackgroundBrush(QColor(COLOR_PANEL));
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(6, 6, 6, 6));
    // Numbers on the axes in Dutch notation, as format_euro writes them.
    chart->setLocalizeNumbers(true);
    // A default that a caller may replace before it adds axes, as make_value_points_chart does.
    chart->setLocale(dutch());
    chart->legend()->setFont(fonts.FONT_TEXT);
    chart->legend()->setLabelColor(QColor(COLOR_TEXT));
    return chart;
}

void style_axis(QAbstractAxis* axis, const QString& title, const Fonts& fonts)
{
    axis->setTitleText(title);
    axis->setTitleFont(fonts.FONT_LABEL);
    axis->setTitleBrush(QColor(COLOR_NAVY_DARK));
    axis->setLabelsFont(fonts.FONT_TEXT);
    axis->setLabelsColor(QColor(COLOR_TEXT));
    axis->setGridLineColor(QColor(COLOR_BORDER));
    axis->setLinePenColor(QColor(COLOR_BORDER));
}

// Makes an axis for counts (whole) or for euro amounts. The limits are those of nice_scale, so
// they can lie outside low and high, and zero is on the axis even when no value comes near it.
QValueAxis* value_axis(double low, double high, bool whole, const QString& title, const Fonts& fonts)
{
    const AxisScale scale = nice_scale(low, high, whole);
    auto* axis = new QValueAxis;
    axis->setRange(scale.min, scale.max);
    // The count includes the ticks at both ends: 0 to 1000 with 5 ticks puts them 250 apart, which
    // is why the step below divides by one less than the count.
    axis->setTickCount(scale.ticks);
    // In a chart with the Dutch locale "%.2f" reads 1.250,00, as format_euro
    // writes it; without it, 1250.00 as the plain amount display does. Ticks
    // at whole euros leave out the ",00": the long labels of large amounts
    // would otherwise be cut. (The localised "%d" gives no labels at all.)
    const double step = (scale.max - scale.min) / std::max(1, scale.ticks - 1);
    // Step and lowest tick are enough to test, as the other ticks are the lowest plus whole steps.
    // Amounts up to 1000 step by 250 and lose the decimals; amounts up to 9 step by 2.5 and need
    // them.
    const bool whole_euros = std::floor(step) == step && std::floor(scale.min) == scale.min;
    axis->setLabelFormat(whole ? QStringLiteral("%.0f")
                               : whole_euros ? QStringLiteral("€ %.0f") : QStringLiteral("€ %.2f"));
    style_axis(axis, title, fonts);
    return axis;
}

// A time axis over the points up to until, labelled in the shortest form
// that tells them apart, with as many ticks as fit the plot as it is laid
// out: never more than there are days (or minutes) to tell.
QDateTimeAxis* time_axis(QChart* chart, const std::vector<ValuePoint>& points, const QDateTime& until,
                         const QString& title, int most_ticks, const Fonts& fonts)
{
    // Needs at least one point, and the points in order of time, because the first and last are
    // taken as the ends of the range.
    QDateTime from = points.front().at;
    QDateTime to = std::max(until, points.back().at);
    std::vector<QDateTime> moments;
    for (const ValuePoint& p : points)
        moments.push_back(p.at);
    const QString format = time_axis_format(moments, from, to);
    const bool by_day = !format.contains(QLatin1String("HH"));
    // A single moment would give a range without width, so it gets a day on either side and stands
    // in the middle.
    if (from >= to) {
        from = from.addDays(-1);
        to = to.addDays(1);
    }
    // Both ends count. 1 to 3 March labelled by day makes 3 steps, so at most 3 ticks even where 6
    // are allowed; more would repeat a date. Labels with a time count minutes in the same way.
    const qint64 steps = by_day ? from.date().daysTo(to.date()) + 1 : from.secsTo(to) / 60 + 1;
    most_ticks = int(std::clamp<qint64>(steps, 2, most_ticks));
    auto* axis = new QDateTimeAxis;
    axis->setRange(from, to);
    axis->setFormat(format);
    style_axis(axis, title, fonts);
    // The widest label the format makes.
    const QString widest = QDateTime(QDate(2028, 12, 28), QTime(23, 58)).toString(format);
    const int label_width = QFontMetrics(fonts.FONT_TEXT).horizontalAdvance(widest);
    axis->setTickCount(most_ticks);
    // The plot's width isn't known until the chart is laid out, and changes with the window, so
    // the count set above is corrected here. Setting it just when it differs keeps a layout change
    // caused by the new count from repeating the work without end. The axis as context ends the
    // connection with the axis.
    QObject::connect(chart, &QChart::plotAreaChanged, axis, [axis, label_width, most_ticks](const QRectF& plot) {
        const int ticks = fitting_ticks(plot.width(), label_width, most_ticks);
        if (ticks != axis->tickCount())
            axis->setTickCount(ticks);
    });
    return axis;
}

// A time axis places its points by milliseconds since the epoch, so the x values of a line on it
// have to be in that unit.
double ms(const QDateTime& at)
{
    return double(at.toMSecsSinceEpoch());
}

// The index of the point of a series nearest to x.
qsizetype nearest_by_x(const QList<QPointF>& points, double x)
{
    // Stays -1 when there are no points, which callers have to test or rule out. At equal distance
    // the earlier point wins, because a later one has to be strictly nearer.
    qsizetype best = -1;
    for (qsizetype i = 0; i < points.size(); ++i)
        if (best < 0 || std::abs(points[i].x() - x) < std::abs(points[best].x() - x))
            best = i;
    return best;
}

QLineSeries* line_series(const QString& colour, int width)
{
    auto* line = new QLineSeries;
    QPen pen{QColor(colour)};
    pen.setWidth(width);
    line->setPen(pen);
    return line;
}

}  // namespace

// Chooses round limits and a round step that cover low, high and zero in roughly four steps. For 0
// to 730 the raw step is 182.5, its magnitude 100 and the normalised step 1.825; that rounds up to
// 2, so the step is 200 and the axis runs from 0 to 800 with 5 ticks.
AxisScale nice_scale(double low, double high, bool whole)
{
    // Infinity or NaN would spread through every calculation below, so the default scale is
    // returned instead.
    if (!std::isfinite(low) || !std::isfinite(high))
        return {};
    // Zero is drawn in, so bars start from their real base. Taking the minimum and maximum of both
    // arguments also makes their order unimportant.
    low = std::min({low, high, 0.0});
    high = std::max({low, high, 0.0});
    // When all values are zero there is no span, and log10 of zero has no finite result. A span of
    // 1 for counts or 10 for amounts stands in.
    if (high - low <= 0)
        high = low + (whole ? 1.0 : 10.0);
    const double raw = (high - low) / 4.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double normal = raw / magnitude;
    double step = (normal <= 1 ? 1 : normal <= 2 ? 2 : normal <= 2.5 ? 2.5 : normal <= 5 ? 5 : 10) * magnitude;
    // Counts can't have ticks at fractions. With a highest count of 9 the step of 2.5 becomes 5,
    // giving 0, 5 and 10; with a highest count of 2 the step of 0.5 is raised to 1.
    if (whole)
        step = std::max(1.0, step == 2.5 * magnitude ? 5.0 * magnitude : step);
    AxisScale scale;
    // Rounding both limits outwards to multiples of the step keeps zero on a tick: -30 to 100 gets
    // a step of 50 and the ticks -50, 0, 50 and 100.
    scale.min = std::floor(low / step) * step;
    scale.max = std::ceil(high / step) * step;
    // Rounded rather than cut off, because the division can come out just below a whole number and
    // would then lose a tick.
    scale.ticks = int(std::lround((scale.max - scale.min) / step)) + 1;
    return scale;
}

// Picks the label form from the points and the range together. Points on one day need a time,
// points on different days a date, and a day that holds several points needs both. Two points on 3
// March and one on 5 March of the same year give labels such as "03-03 10:15".
QString time_axis_format(const std::vector<QDateTime>& points, const QDateTime& from, const QDateTime& to)
{
    const bool one_year = from.date().year() == to.date().year();
    bool shared_day = false;
    bool one_day = true;
    for (size_t i = 0; i < points.size(); ++i) {
        // Compares each point with all earlier ones, so the answer doesn't depend on their order.
        for (size_t j = 0; j < i; ++j)
            shared_day = shared_day || points[i].date() == points[j].date();
        one_day = one_day && points[i].date() == points.front().date();
    }
    // The range counts too: when it runs into the next day, times alone would no longer tell the
    // ticks apart.
    one_day = one_day && from.date() == to.date();
    if (one_day)
        return QStringLiteral("HH:mm");
    if (!shared_day)
        return FORM_DATE_FORMAT;
    return (one_year ? QStringLiteral("dd-MM") : FORM_DATE_FORMAT) + QStringLiteral(" HH:mm");
}

int fitting_ticks(qreal plot_width, int label_width, int most)
{
    // A label stands centred on its tick, with a gap to the next.
    const int fit = int(plot_width / std::max(1, label_width + 16)) + 1;
    // Ticks stand at both ends, so there is one more than the gaps that fit. A plot of 500 pixels
    // with labels of 70 has room for 5 gaps of 86, hence 6 ticks, unless most is lower. The floor
    // of two keeps a tick at each end of a narrow plot.
    return std::max(2, std::min(most, fit));
}

ChartView::ChartView(QChart* chart, const QString& title, const QString& description, QWidget* parent)
    : QChartView(chart, parent)
{
    setRenderHint(QPainter::Antialiasing);
    setAccessibleName(title);
    setAccessibleDescription(description);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(QColor(COLOR_PANEL));
    // A starting value; the category, series and value point charts set their own height after
    // construction.
    setMinimumHeight(300);
    // A chart takes the width it is given and never widens its screen.
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ChartView::show_tip(const QString& text)
{
    // Kept when the tip is hidden, so this is the latest text shown and not a sign that a tip is
    // visible.
    last_tip_ = text;
    QToolTip::showText(QCursor::pos(), text, this);
}

void ChartView::hide_tip()
{
    QToolTip::hideText();
}

// Finds the full name behind a label that may have been shortened. It answers just for the strip
// left of the plot, at the plot's height; over the plot itself the bars give their own tips.
QString ChartView::category_at(const QPoint& pos) const
{
    if (category_names_.isEmpty() || chart()->series().isEmpty())
        return {};
    const QRectF plot = chart()->plotArea();
    const QPointF scene = mapToScene(pos);
    if (scene.x() >= plot.left() || scene.y() < plot.top() || scene.y() > plot.bottom())
        return {};
    // Only the height matters, so the plot's centre stands in for x. Category i is centred on
    // value i and reaches half a unit to both sides: a y of 2.3 belongs to index 2, and 2.6 to
    // index 3.
    const QPointF value = chart()->mapToValue(QPointF(plot.center().x(), scene.y()), chart()->series().first());
    const qsizetype index = qsizetype(std::lround(value.y()));
    // At the outer edge of the first or last category, rounding can land one place outside the
    // list.
    return index >= 0 && index < category_names_.size() ? category_names_[index] : QString();
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    // The base class goes first, so the chart items still get the hover events that the bar tips
    // depend on.
    QChartView::mouseMoveEvent(event);
    if (category_names_.isEmpty())
        return;
    const QString name = category_at(event->position().toPoint());
    if (!name.isEmpty())
        show_tip(name);
}

// Shortens names to the given width in pixels. The result has the same length and order as names,
// so an index on the axis can still be used to find the full name. Cutting in the middle keeps the
// start and the end readable; three names cut to the same text get zero, one and two zero-width
// spaces.
QStringList elided_labels(const QStringList& names, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    QStringList labels;
    for (const QString& name : names) {
        QString label = metrics.elidedText(name, Qt::ElideMiddle, width);
        // Equal labels would be one category to the axis: a zero-width space
        // more than the one before keeps them apart without showing.
        while (labels.contains(label))
            label += QChar(0x200B);
        labels << label;
    }
    return labels;
}

ChartView* make_category_chart(const std::vector<GroupFigures>& groups, const Fonts& fonts, QWidget* parent)
{
    QChart* chart = new_chart(CATEGORY_CHART_TITLE, fonts);
    auto* set = new QBarSet(QStringLiteral("Verzekeringswaarde"));
    set->setColor(QColor(COLOR_NAVY));
    set->setBorderColor(QColor(COLOR_NAVY));
    // The axis lists from the bottom up: the largest goes last, to stand on top.
    QStringList names;
    double low = 0;
    double high = 0;
    // Names and values are added in the same turn, which keeps bar and label at the same index.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        names << it->name;
        *set << it->waarde;
        low = std::min(low, it->waarde);
        high = std::max(high, it->waarde);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(0.7);
    chart->addSeries(series);
    chart->legend()->hide();

    auto* categories = new QBarCategoryAxis;
    categories->append(elided_labels(names, fonts.FONT_TEXT, kCategoryLabelWidth));
    style_axis(categories, QStringLiteral("Categorie"), fonts);
    categories->setGridLineVisible(false);
    chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    QValueAxis* values = value_axis(low, high, false, QStringLiteral("Verzekeringswaarde"), fonts);
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);

    auto* view = new ChartView(chart, CATEGORY_CHART_TITLE, describe_categories(groups), parent);
    view->set_category_names(names);
    // Each bar needs the height of its label, or the axis shortens every label to "...".
    view->setMinimumHeight(std::max(300, 130 + 30 * int(names.size())));
    // Reversed like the bars, because the hover signal gives an index counted from the bottom.
    // With three groups, index 0 is the last of groups.
    const std::vector<GroupFigures> bottom_up(groups.rbegin(), groups.rend());
    QObject::connect(set, &QBarSet::hovered, view, [view, bottom_up](bool status, int index) {
        if (!status || index < 0 || size_t(index) >= bottom_up.size()) {
            view->hide_tip();
            return;
        }
        const GroupFigures& group = bottom_up[size_t(index)];
        view->show_tip(
            QStringLiteral("%1: %2 (%3)").arg(group.name, format_euro(group.waarde), pieces_text(group.aantal)));
    });
    return view;
}

// Shows how much of each series is owned. The percent series scales a bar to its own total: 3
// owned and 1 wanted fill 75 and 25 percent, whatever the size of the series, so the tip has to
// give the counts themselves.
ChartView* make_series_chart(const std::vector<SeriesCompleteness>& series, const Fonts& fonts, QWidget* parent)
{
    QChart* chart = new_chart(SERIES_CHART_TITLE, fonts);
    auto* owned = new QBarSet(QStringLiteral("In bezit"));
    owned->setColor(QColor(COLOR_OK));
    owned->setBorderColor(QColor(COLOR_OK));
    auto* wanted = new QBarSet(QStringLiteral("Gezocht"));
    wanted->setColor(QColor(COLOR_GOLD));
    wanted->setBorderColor(QColor(COLOR_GOLD));
    // From the bottom up: the largest series goes last, to stand on top.
    const std::vector<SeriesCompleteness> bottom_up(series.rbegin(), series.rend());
    QStringList names;
    for (const SeriesCompleteness& s : bottom_up) {
        names << s.serie;
        *owned << double(s.owned);
        *wanted << double(s.wanted);
    }
    auto* bars = new QHorizontalPercentBarSeries;
    bars->append(owned);
    bars->append(wanted);
    bars->setBarWidth(0.7);
    chart->addSeries(bars);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* categories = new QBarCategoryAxis;
    categories->append(elided_labels(names, fonts.FONT_TEXT, kCategoryLabelWidth));
    style_axis(categories, QStringLiteral("Serie"), fonts);
    categories->setGridLineVisible(false);
    chart->addAxis(categories, Qt::AlignLeft);
    bars->attachAxis(categories);
    auto* shares = new QValueAxis;
    // Fixed instead of taken from nice_scale, as shares can't leave 0 to 100. Five ticks fall at
    // 0, 25, 50, 75 and 100.
    shares->setRange(0, 100);
    shares->setTickCount(5);
    shares->setLabelFormat(QStringLiteral("%.0f%%"));
    style_axis(shares, QStringLiteral("Deel van de serie"), fonts);
    chart->addAxis(shares, Qt::AlignBottom);
    bars->attachAxis(shares);

    auto* view = new ChartView(chart, SERIES_CHART_TITLE, describe_series(series), parent);
    view->set_category_names(names);
    // Up to 5 series the height stays at 300; 12 series need 150 + 360 = 510 pixels.
    view->setMinimumHeight(std::max(300, 150 + 30 * int(names.size())));
    const auto tip = [view, bottom_up](bool status, int index) {
        if (!status || index < 0 || size_t(index) >= bottom_up.size()) {
            view->hide_tip();
            return;
        }
        const SeriesCompleteness& s = bottom_up[size_t(index)];
        view->show_tip(QStringLiteral("%1: %2 in bezit, %3 gezocht (%4 compleet)")
                           .arg(s.serie)
                           .arg(s.owned)
                           .arg(s.wanted)
                           .arg(completeness_text(s)));
    };
    // Both parts of a bar show the same tip, but each set sends its own signal, so both are
    // connected.
    QObject::connect(owned, &QBarSet::hovered, view, tip);
    QObject::connect(wanted, &QBarSet::hovered, view, tip);
    return view;
}

// Combines bars for the number of pieces with a line for the purchase value. They share the year
// axis but have a value axis each, counts on the left and money on the right, because one scale
// would flatten the smaller of the two.
ChartView* make_year_chart(const PurchaseYears& years, const Fonts& fonts, QWidget* parent)
{
    QChart* chart = new_chart(YEAR_CHART_TITLE, fonts);
    auto* counts = new QBarSet(QStringLiteral("Aantal stukken"));
    counts->setColor(QColor(COLOR_NAVY));
    counts->setBorderColor(QColor(COLOR_NAVY));
    QLineSeries* value_line = line_series(COLOR_GOLD, 3);
    value_line->setName(QStringLiteral("Aankoopwaarde"));
    value_line->setPointsVisible(true);
    QStringList labels;
    double most = 0;
    double low = 0;
    double high = 0;
    for (size_t i = 0; i < years.years.size(); ++i) {
        const YearFigures& year = years.years[i];
        labels << QString::number(year.year);
        *counts << double(year.aantal);
        // The x value is the place in the list and not the year: a category axis centres category
        // i on i, which puts the point in the middle of its bar.
        value_line->append(double(i), year.aankoopwaarde);
        most = std::max(most, double(year.aantal));
        low = std::min(low, year.aankoopwaarde);
        high = std::max(high, year.aankoopwaarde);
    }
    auto* bars = new QBarSeries;
    bars->append(counts);
    chart->addSeries(bars);
    chart->addSeries(value_line);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* year_axis = new QBarCategoryAxis;
    year_axis->append(labels);
    style_axis(year_axis, QStringLiteral("Aankoopjaar"), fonts);
    if (labels.size() > kFlatYearLabels)
        year_axis->setLabelsAngle(-90);
    year_axis->setGridLineVisible(false);
    chart->addAxis(year_axis, Qt::AlignBottom);
    bars->attachAxis(year_axis);
    value_line->attachAxis(year_axis);
    QValueAxis* count_axis = value_axis(0, most, true, QStringLiteral("Aantal stukken"), fonts);
    chart->addAxis(count_axis, Qt::AlignLeft);
    bars->attachAxis(count_axis);
    QValueAxis* money_axis = value_axis(low, high, false, QStringLiteral("Aankoopwaarde"), fonts);
    // The grid of the count axis is enough; a second one with other steps would run through it.
    money_axis->setGridLineVisible(false);
    chart->addAxis(money_axis, Qt::AlignRight);
    value_line->attachAxis(money_axis);

    auto* view = new ChartView(chart, YEAR_CHART_TITLE, describe_years(years), parent);
    const std::vector<YearFigures> figures = years.years;
    const auto tip = [figures](qsizetype index) {
        const YearFigures& y = figures[size_t(index)];
        return QStringLiteral("%1: %2, %3").arg(y.year).arg(pieces_text(y.aantal), format_euro(y.aankoopwaarde));
    };
    QObject::connect(counts, &QBarSet::hovered, view, [view, tip, n = figures.size()](bool status, int index) {
        if (status && index >= 0 && size_t(index) < n)
            view->show_tip(tip(index));
        else
            view->hide_tip();
    });
    // A line reports where the mouse is and not which point is meant, so the nearest point is
    // looked up: an x of 2.4 gives the year at index 2.
    QObject::connect(value_line, &QLineSeries::hovered, view, [view, value_line, tip](const QPointF& at, bool state) {
        const qsizetype index = state ? nearest_by_x(value_line->points(), at.x()) : -1;
        if (index >= 0)
            view->show_tip(tip(index));
        else
            view->hide_tip();
    });
    return view;
}

// Draws a ring with one slice per status, sized by the number of pieces. Groups keep the order in
// which they come, and so do their colours.
ChartView* make_status_chart(const std::vector<GroupFigures>& groups, const Fonts& fonts, QWidget* parent)
{
    QChart* chart = new_chart(STATUS_CHART_TITLE, fonts);
    auto* ring = new QPieSeries;
    ring->setHoleSize(0.5);
    qint64 all = 0;
    for (const GroupFigures& group : groups)
        all += group.aantal;
    const QStringList& colours = slice_colours();
    for (size_t i = 0; i < groups.size(); ++i) {
        const GroupFigures& group = groups[i];
        // The legend shows each slice's label: the status and its count.
        QPieSlice* slice =
            ring->append(QStringLiteral("%1 (%2)").arg(group.name).arg(group.aantal), double(group.aantal));
        // There are 11 colours; a twelfth slice starts again with the first.
        slice->setColor(QColor(colours[qsizetype(i) % colours.size()]));
        slice->setBorderColor(QColor(COLOR_PANEL));
        // With no pieces at all the share is 0 instead of a division by zero. 3 pieces out of 8
        // give 37.5, shown as "37,5 %".
        const double share = all > 0 ? 100.0 * double(group.aantal) / double(all) : 0.0;
        const QString tip = QStringLiteral("%1: %2 (%3 %)")
                                .arg(group.name, pieces_text(group.aantal), dutch().toString(share, 'f', 1));
        // Stored on the slice itself, so the hover handler needs neither the groups nor an index.
        slice->setProperty("tip", tip);
    }
    chart->addSeries(ring);
    chart->legend()->setAlignment(Qt::AlignRight);

    auto* view = new ChartView(chart, STATUS_CHART_TITLE, describe_statuses(groups), parent);
    // Connected in a loop of its own because the handlers need the view, which is made after the
    // ring is filled.
    for (QPieSlice* slice : ring->slices())
        QObject::connect(slice, &QPieSlice::hovered, view, [view, slice](bool state) {
            slice->setExploded(state);
            if (state)
                view->show_tip(slice->property("tip").toString());
            else
                view->hide_tip();
        });
    return view;
}

namespace {

// A line through points, with a tip naming the nearest point's time and amount.
struct TimeChart {
    QString title;
    QString description;
    // How the tip writes an amount; the labels on the value axis follow the chart's locale
    // instead.
    AmountStyle style;
    QString tip_time_format;
    QString time_title;  // of the time axis; none where the chart is small
    // An upper limit: time_axis lowers it for a short period or a narrow plot.
    int most_ticks = 6;
};

// Finishes a chart whose line is already filled. points has to hold at least one moment and is
// kept apart from the line, since a stepped line has more points than there are moments to name.
ChartView* make_time_chart(QChart* chart, QLineSeries* line, const std::vector<ValuePoint>& points,
                           const QDateTime& until, double low, double high, const TimeChart& kind,
                           const Fonts& fonts, QWidget* parent)
{
    chart->addSeries(line);
    chart->legend()->hide();
    QDateTimeAxis* x = time_axis(chart, points, until, kind.time_title, kind.most_ticks, fonts);
    chart->addAxis(x, Qt::AlignBottom);
    line->attachAxis(x);
    // The chart's heading says what the amounts are.
    QValueAxis* y = value_axis(low, high, false, QString(), fonts);
    chart->addAxis(y, Qt::AlignLeft);
    line->attachAxis(y);

    auto* view = new ChartView(chart, kind.title, kind.description, parent);
    QObject::connect(line, &QLineSeries::hovered, view, [view, points, kind](const QPointF& at, bool state) {
        if (!state) {
            view->hide_tip();
            return;
        }
        // Built from the data and not read from the line, so the index found fits points. In a
        // stepped line, the index of a line point would name the wrong moment.
        QList<QPointF> xs;
        for (const ValuePoint& p : points)
            xs << QPointF(ms(p.at), p.total);
        const qsizetype index = nearest_by_x(xs, at.x());
        const ValuePoint& p = points[size_t(index)];
        view->show_tip(p.at.toString(kind.tip_time_format) + QStringLiteral(": ") + amount_text(p.total, kind.style));
    });
    return view;
}

}  // namespace

// Draws the total value as a staircase, because it stays level between two changes. timeline needs
// at least one point, as its last moment is read below.
ChartView* make_timeline_chart(const ValueTimeline& timeline, const QDateTime& until, const Fonts& fonts,
                               QWidget* parent)
{
    QChart* chart = new_chart(TIMELINE_CHART_TITLE, fonts);
    QLineSeries* line = line_series(COLOR_NAVY_DARK, 3);
    // The level before the first point also counts for the scale, so a start above all later
    // totals still fits.
    double level = timeline.start;
    double low = level;
    double high = level;
    for (const ValuePoint& point : timeline.points) {
        // A step: the old level up to the moment, then the new one.
        line->append(ms(point.at), level);
        line->append(ms(point.at), point.total);
        level = point.total;
        low = std::min(low, level);
        high = std::max(high, level);
    }
    // Draws the last level on to until, so the line doesn't stop at the last change. When until
    // isn't later, nothing is added.
    if (until > timeline.points.back().at)
        line->append(ms(until), level);
    // The points are days.
    return make_time_chart(chart, line, timeline.points, until, low, high,
                           {TIMELINE_CHART_TITLE, describe_timeline(timeline), AmountStyle::Euro, FORM_DATE_FORMAT,
                            QStringLiteral("Datum"), 6},
                           fonts, parent);
}

ChartView* make_value_points_chart(const std::vector<ValuePoint>& points, const QString& description,
                                   const Fonts& fonts, QWidget* parent)
{
    QChart* chart = new_chart(QString(), fonts);
    // The detail view shows amounts plainly: a decimal point, no grouping
    // (the C locale's numbers; without a locale the euro sign is lost).
    chart->setLocale(QLocale::c());
    QLineSeries* line = line_series(COLOR_NAVY, 2);
    line->setPointsVisible(true);
    double low = 0;
    double high = 0;
    for (const ValuePoint& point : points) {
        line->append(ms(point.at), point.total);
        low = std::min(low, point.total);
        high = std::max(high, point.total);
    }
    // Passing the last point's own time as until ends the axis there; unlike the timeline, no
    // level is drawn on after it.
    ChartView* view = make_time_chart(chart, line, points, points.back().at, low, high,
                                      {QStringLiteral("Waardeverloop"), description, AmountStyle::Plain,
                                       SETTINGS_TIME_FORMAT, QString(), int(points.size())},
                                      fonts, parent);
    // Lower than the 300 pixels the ChartView constructor sets, so it has to come after the view
    // is made.
    view->setMinimumHeight(190);
    return view;
}

}  // namespace fvm
