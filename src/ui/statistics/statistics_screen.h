#pragma once

#include <vector>

#include <QWidget>

#include "core/store/figures/chart_data.h"

class QGridLayout;
class QPushButton;

namespace fvm {

class FlonkerveldManagerApp;

// "Statistieken": the collection in four charts (insured value per category,
// pieces and purchase value per purchase year, pieces per status, and the
// insured value over time when there is history), from fresh queries.
class StatisticsScreen : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsScreen(FlonkerveldManagerApp& app, QWidget* parent = nullptr);

    // Asks where, then writes the charts as they are shown as one PNG.
    void save_chart_image();
    // The part that the picture shows; nullptr when there are no charts.
    QWidget* charts_area() const { return charts_; }
    // Whether the figures are on the screen (or why there are none), rather
    // than still being read.
    bool figures_shown() const { return figures_shown_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void read_figures();
    void show_figures(const CollectionCharts& figures);
    void show_failure(const QString& reason);
    void show_below_bar(QWidget* widget, const QString& name);
    void build_charts(const CollectionCharts& figures);
    QWidget* chart_card(QWidget* chart, const QString& name, QWidget* below = nullptr);
    // Two charts side by side where they have the room, else one below the other.
    void place_cards();

    FlonkerveldManagerApp& app_;
    QWidget* page_ = nullptr;
    QWidget* charts_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QWidget*> cards_;
    int columns_ = 0;
    QPushButton* save_button_ = nullptr;
    QWidget* loading_ = nullptr;
    bool figures_shown_ = false;
};

namespace statistics_screen {
// From how many pieces the figures are read on a thread of their own (below
// it they take a few milliseconds at most); tests lower it.
inline qint64 background_from = 10000;
}  // namespace statistics_screen

}  // namespace fvm
