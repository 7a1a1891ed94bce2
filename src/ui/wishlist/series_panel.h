#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include "core/store/wishlist.h"
#include "ui/wishlist/row_buttons.h"

class QLabel;
class QStackedWidget;

namespace fvm {

class FlonkerveldManagerApp;

// One row per series: its name, "{owned} in bezit, {wanted} gezocht", the
// share owned and the two amounts.
class SeriesListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit SeriesListModel(QObject* parent = nullptr);
    void set_series(std::vector<SeriesCompleteness> series);
    const SeriesCompleteness& series(int row) const { return series_[size_t(row)]; }

    // "3 in bezit, 2 gezocht"
    static QString counts_text(const SeriesCompleteness& s);
    // "Verzekerd € 1.250,00 · Gezocht tot € 80,00"
    static QString amounts_text(const SeriesCompleteness& s);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<SeriesCompleteness> series_;
};

// The two ways from a series' row: its pieces in the collection list, its
// wishes in the wishlist.
enum class SeriesAction { Collectie, Wensen };

// Draws a row: the name and counts, the bar of the share owned, the amounts
// and the buttons "Collectie" and "Wensen" (faded when there is nothing to show).
class SeriesRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SeriesRowDelegate(const QFont& name_font, const QFont& text_font, const QFont& button_font,
                      QObject* parent = nullptr);

    static constexpr int RowHeight = 82;
    const RowButtons& buttons() const { return buttons_; }
    // Whether a row's button leads anywhere: a series without pieces has none to show.
    static bool enabled(const SeriesCompleteness& s, int button);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    void mouse_left() { mouse_.leave(); }

    int focus_row = -1;
    int focused_button = 0;

Q_SIGNALS:
    void button_clicked(int row, int button);
    void hover_changed();

private:
    QFont name_font_;
    QFont text_font_;
    RowButtons buttons_;
    RowButtonsMouse mouse_;
};

// The list of series: Enter opens the collection list of the current row,
// Left and Right choose between its two buttons, the context menu offers both.
class SeriesListView : public QListView {
    Q_OBJECT
public:
    SeriesListView(SeriesListModel* model, SeriesRowDelegate* delegate, QWidget* parent = nullptr);

Q_SIGNALS:
    void action_requested(int row, SeriesAction action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void sync_focus();
    void request(int row, int button);

    SeriesListModel* model_;
    SeriesRowDelegate* delegate_;
};

// "Series": how complete each series is, from a fresh query.
class SeriesPanel : public QWidget {
    Q_OBJECT
public:
    // The series are read when the panel is first shown (a tab behind the
    // wishes costs nothing until it is opened), and then by refresh.
    explicit SeriesPanel(FlonkerveldManagerApp& app, QWidget* parent = nullptr);

    void refresh();
    // Reads them when they never were, or were forgotten since.
    void refresh_once();
    void forget() { read_ = false; }
    SeriesListModel* model() const { return model_; }
    SeriesListView* view() const { return view_; }
    QLabel* without_series_label() const { return without_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void run_action(int row, SeriesAction action);

    FlonkerveldManagerApp& app_;
    bool read_ = false;
    QStackedWidget* stack_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* without_ = nullptr;
    SeriesListModel* model_ = nullptr;
    SeriesListView* view_ = nullptr;
};

}  // namespace fvm
