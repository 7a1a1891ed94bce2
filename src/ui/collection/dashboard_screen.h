#pragma once

#include <functional>

#include <QWidget>

class QVBoxLayout;

namespace fvm {

class ClickableFrame;
class FlonkerveldManagerApp;
class Row;

// The start screen: six statistic cards, the ten latest additions, the
// highlights and the largest categories, all from fresh queries.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(FlonkerveldManagerApp& app, QWidget* parent = nullptr);

    // One statistic card in the given column of the body grid; a left click on
    // the card or any of its texts runs the action.
    ClickableFrame* simple_stat_card(QWidget* parent, int column, const QString& title, const QString& value,
                                     const QString& subtitle, std::function<void()> action = {});

private:
    void build(QWidget* page);
    QWidget* build_recent(QWidget* parent);
    QWidget* build_highlights(QWidget* parent);
    QWidget* build_categories(QWidget* parent);
    QWidget* highlight_block(QWidget* parent, const QString& object_name, const QString& title,
                             const QString& name, const QString& value, std::function<void()> open,
                             bool value_is_amount = false);

    FlonkerveldManagerApp& app_;
    QVBoxLayout* layout_ = nullptr;
};

// The value a piece is shown with: its insured value, else its purchase price, else 0.
double display_value(const Row& item);

}  // namespace fvm
