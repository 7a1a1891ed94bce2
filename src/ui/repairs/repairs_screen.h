#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QWidget>

#include "core/store/row.h"

namespace fvm {

class FlonkerveldManagerApp;

// The overview's rows: one line of text per repair and the repair's id.
class RepairListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int RepairIdRole = Qt::UserRole + 1;

    struct Entry {
        qint64 id = 0;
        QString text;
    };

    explicit RepairListModel(std::vector<Entry> entries, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<Entry> entries_;
};

// The overview's list. Rows are drawn rather than built as widgets, so a
// collection with thousands of repairs opens at once; each row's "Open"
// button is drawn too, and is also reachable by Enter and by a context menu.
class RepairListView : public QListView {
    Q_OBJECT
public:
    explicit RepairListView(QWidget* parent = nullptr);

    // Where a row's "Open" button lies within the row's rectangle.
    static QRect open_button_rect(const QRect& row_rect);
    QModelIndex hovered_button() const { return hovered_button_; }
    QModelIndex pressed_button() const { return pressed_button_; }

Q_SIGNALS:
    void open_requested(qint64 repair_id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QModelIndex button_at(const QPoint& pos) const;
    void open_index(const QModelIndex& index);

    QPersistentModelIndex hovered_button_;
    QPersistentModelIndex pressed_button_;
};

// Paints a row: a snow-white framed strip with the text on the left and the
// "Open" button on the right, in the theme's default button colours.
class RepairRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    RepairRowDelegate(const RepairListView* view, QFont text_font, QFont button_font, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const RepairListView* view_;
    QFont text_font_;
    QFont button_font_;
};

// The repair overview: every repair of the collection, newest first.
class RepairsScreen : public QWidget {
    Q_OBJECT
public:
    explicit RepairsScreen(FlonkerveldManagerApp& app, QWidget* parent = nullptr);

    // The line a repair is listed with: "{datum}  •  {itemnaam}  •  {probleem}  •  € {kosten}".
    static QString repair_line(const Row& repair);

private:
    FlonkerveldManagerApp& app_;
};

}  // namespace fvm
