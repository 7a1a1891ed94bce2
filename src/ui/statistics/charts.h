#pragma once

#include <QChartView>
#include <QStringList>

#include "core/store/figures/chart_data.h"

namespace fvm {

struct Fonts;

// An axis range with ticks at round values: from min to max in (ticks - 1)
// equal steps, 0 always inside. whole: steps of at least 1 (for counts).
struct AxisScale {
    double min = 0.0;
    double max = 1.0;
    int ticks = 2;
};
AxisScale nice_scale(double low, double high, bool whole);

// A chart in the program's look, whose accessible name is its title and whose
// accessible description states its figures. Hovering a bar, slice or point
// shows its exact figure as a tool tip; hovering a category label shows the
// category's full name.
class ChartView : public QChartView {
    Q_OBJECT
public:
    ChartView(QChart* chart, const QString& title, const QString& description, QWidget* parent = nullptr);

    // Shows text as the tool tip at the mouse; the last one stays readable.
    void show_tip(const QString& text);
    void hide_tip();
    const QString& last_tip() const { return last_tip_; }

    // The full names behind the labels of a vertical category axis, bottom first.
    void set_category_names(const QStringList& names) { category_names_ = names; }
    // The full name of the category label at a point of the view; empty when none is there.
    QString category_at(const QPoint& pos) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString last_tip_;
    QStringList category_names_;
};

// How amounts are written on an axis and in the tips.
enum class AmountStyle { Euro, Plain };

// The four charts of the statistics screen, from their figures.
ChartView* make_category_chart(const std::vector<GroupFigures>& groups, const Fonts& fonts, QWidget* parent);
ChartView* make_year_chart(const PurchaseYears& years, const Fonts& fonts, QWidget* parent);
ChartView* make_status_chart(const std::vector<GroupFigures>& groups, const Fonts& fonts, QWidget* parent);
// The largest series as bars of the share owned ("In bezit") and the share
// wanted ("Gezocht"), largest series on top.
ChartView* make_series_chart(const std::vector<SeriesCompleteness>& series, const Fonts& fonts, QWidget* parent);
// A stepped line from the first change to until (today, as a rule).
ChartView* make_timeline_chart(const ValueTimeline& timeline, const QDateTime& until, const Fonts& fonts,
                               QWidget* parent);
// A small line of one piece's insured values, in the detail view's amounts.
ChartView* make_value_points_chart(const std::vector<ValuePoint>& points, const QString& description,
                                   const Fonts& fonts, QWidget* parent);

// The shortest date form of a time axis from from to to that tells the
// points apart: the date, with the time of day only where two points share a
// day (then without the year where the range lies in one), the time alone
// where every point and the range lie in one day.
QString time_axis_format(const std::vector<QDateTime>& points, const QDateTime& from, const QDateTime& to);
// The ticks of an axis whose labels take label_width pixels in a plot of
// plot_width: as many as fit with room between them, at least 2, at most most.
int fitting_ticks(qreal plot_width, int label_width, int most);

// Category labels that fit the axis: long names shortened in the middle,
// every label distinct (the axis merges equal ones).
QStringList elided_labels(const QStringList& names, const QFont& font, int width);

}  // namespace fvm
