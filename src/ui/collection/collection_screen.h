#pragma once

#include <array>

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include "core/store/database.h"

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace fvm {

class FlonkerveldManagerApp;

enum class CollectionAction { Details, Bewerk, Verwijder };

// The rows of the collection list, straight from the lean search result; texts
// are formed only for the rows the view asks for.
class CollectionTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Naam, Merk, Artikelnummer, Status, Aankoop, Verzekering, Actie, ColumnCount };
    static constexpr int IdRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;
    void set_items(ItemList items);
    const ItemList& items() const { return items_; }
    qint64 id_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QFont header_font;
    QFont cell_font;

private:
    ItemList items_;
};

// Draws the three buttons of the "Actie" column and turns clicks on them into
// actions, so 100,000 rows cost no widgets at all.
class CollectionActionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CollectionActionDelegate(const QFont& button_font, QObject* parent = nullptr);

    // The button rectangles inside a cell, right-aligned: Details, Bewerk, Verwijder.
    static std::array<QRect, 3> button_rects(const QRect& cell);
    static QString button_text(int button);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The button that keyboard focus stands on in the current row's "Actie" cell.
    int focused_button = 0;
    bool show_focus = false;
    int focus_row = -1;

Q_SIGNALS:
    void button_clicked(int row, int button);
    void hover_changed();

private:
    QFont button_font_;
    int pressed_row_ = -1;
    int pressed_button_ = -1;
    int hover_row_ = -1;
    int hover_button_ = -1;
};

// The table: Enter or a double click opens Details, Delete asks to delete,
// the context menu offers all three actions; Left and Right step through the
// buttons of the "Actie" cell, Space or Enter presses the one in focus.
class CollectionTableView : public QTableView {
    Q_OBJECT
public:
    CollectionTableView(CollectionTableModel* model, CollectionActionDelegate* delegate, QWidget* parent = nullptr);

Q_SIGNALS:
    void action_requested(int row, CollectionAction action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void sync_focus();
    CollectionActionDelegate* delegate_;
};

// The collection screen: search box, "Nieuw item" and the list of matches.
class CollectionScreen : public QWidget {
    Q_OBJECT
public:
    explicit CollectionScreen(FlonkerveldManagerApp& app, QWidget* parent = nullptr);

    // Runs the search with the text as it stands and shows the result.
    void refresh_collection_list();
    // Asks for one refresh on the event loop; requests made before it runs
    // fold into it, so typing never queues work.
    void request_refresh();

    QLineEdit* search_var() const { return search_var_; }
    CollectionTableModel* model() const { return model_; }
    CollectionTableView* view() const { return view_; }
    int refresh_count() const { return refresh_count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run_action(int row, CollectionAction action);
    void run_pending_refresh();

    FlonkerveldManagerApp& app_;
    QLineEdit* search_var_ = nullptr;
    QWidget* list_frame_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* empty_label_ = nullptr;
    CollectionTableModel* model_ = nullptr;
    CollectionTableView* view_ = nullptr;
    bool refresh_pending_ = false;
    int refresh_count_ = 0;
};

}  // namespace fvm
