#pragma once

#include <array>
#include <optional>

#include <QAbstractTableModel>
#include <QCache>
#include <QFontMetrics>
#include <QStaticText>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableView>

#include "core/store/item_list.h"

namespace fvm {

class ThumbnailCache;
struct CollectionViewState;

// The three buttons of a row, then what the context menu adds.
enum class CollectionAction { Details, Bewerk, Verwijder, KopieMaken, BewerkSelectie };

// The rows of the collection list, straight from the lean list query; texts
// are formed only for the rows the view asks for. The first seven visible
// columns are the list's own; the others are shown on request.
class CollectionTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Foto,
        Naam,
        Merk,
        Artikelnummer,
        Status,
        Categorie,
        Serie,
        Opslaglocatie,
        Baknummer,
        Doosnummer,
        Uitgiftejaar,
        Aankoop,
        Verzekering,
        Actie,
        ColumnCount
    };
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int ThumbnailSize = 32;

    // The value a column shows, and whether it is one the user may add.
    static std::optional<ListField> field(int column);
    static bool is_optional(int column);
    static bool is_sortable(int column) { return field(column) && column != Foto; }
    static QString header_text(int column);

    explicit CollectionTableModel(ThumbnailCache* thumbnails, QObject* parent = nullptr);
    void set_items(ItemList items);
    // The same rows in the sort's order (ItemList::sort).
    void sort_items(const ListSort& sort);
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
    QVariant display(int row, int column) const;
    QVariant thumbnail(int row) const;
    void thumbnail_ready(const QString& path, const QSize& box);

    ItemList items_;
    ThumbnailCache* thumbnails_;
    // Rows whose photo was asked for while it was being made, by path.
    mutable QHash<QString, QList<int>> waiting_rows_;
};

// Draws the rows: the texts, the photos and the three buttons of the "Actie"
// column, and turns clicks on the buttons into actions, so 100,000 rows cost
// no widgets at all. Cells are drawn directly rather than through the style:
// a keystroke repaints the visible rows, and that should cost little.
class CollectionActionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CollectionActionDelegate(const QFont& cell_font, const QFont& button_font, QObject* parent = nullptr);

    // The button rectangles inside a cell, right-aligned: Details, Bewerk, Verwijder.
    static std::array<QRect, 3> button_rects(const QRect& cell);
    static QString button_text(int button);
    // The width of the "Actie" column: its three buttons.
    static int actions_width();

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
    void paint_text(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paint_buttons(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The three buttons as drawn for a hover and focus state, made once.
    const QPixmap& buttons_picture(qreal ratio, int hover, int focus) const;
    const QStaticText* static_text(const QString& text) const;

    QFont cell_font_;
    QFontMetrics cell_metrics_;
    QFont button_font_;
    mutable QHash<QString, QPixmap> button_pictures_;
    mutable QCache<QString, QStaticText> laid_out_texts_;
    int pressed_row_ = -1;
    int pressed_button_ = -1;
    int hover_row_ = -1;
    int hover_button_ = -1;
};

// The table: Enter or a double click opens Details, Delete asks to delete,
// the context menu offers the row's actions; Left and Right step through the
// buttons of the "Actie" cell, Space or Enter presses the one in focus.
// Several rows can be selected (Ctrl, Shift). A click on a header sorts by
// that column, again the other way round; the header's context menu adds or
// removes the optional columns. The columns can be widened by dragging; the
// name takes the room that is left, and amounts are never cut off.
class CollectionTableView : public QTableView {
    Q_OBJECT
public:
    CollectionTableView(CollectionTableModel* model, CollectionActionDelegate* delegate, CollectionViewState& state,
                        QWidget* parent = nullptr);

    CollectionTableModel* table_model() const { return model_; }
    // The rows selected, top to bottom.
    QList<int> selected_rows() const;
    // Shows the sort arrow on a column (none: -1).
    void show_sort(int column, bool descending);
    void set_optional_column_shown(int column, bool shown);
    // Fits the columns to the rows shown and the room there is.
    void fit_columns();

Q_SIGNALS:
    void action_requested(int row, CollectionAction action);
    void sort_requested(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void sync_focus();
    void show_column_menu(const QPoint& pos);
    void section_resized(int column, int old_width, int new_width);
    int minimum_width(int column) const;
    int content_width(int column) const;
    int planned_width(int column);

    CollectionTableModel* model_;
    CollectionActionDelegate* delegate_;
    CollectionViewState& state_;
    // The widest value of each column shown on this screen so far: an amount
    // column never narrows below it, a text column starts at it.
    QHash<int, int> content_widths_;
    mutable QHash<int, int> minimum_widths_;
    int sort_column_ = -1;
    bool sort_descending_ = false;
    bool fitting_ = false;
};

}  // namespace fvm
