#pragma once

#include <vector>

#include <QWidget>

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
    bool figures_shown() const { return true; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void build_charts();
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
};

}  // namespace fvm
