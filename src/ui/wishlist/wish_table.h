#pragma once

#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTableView>

#include "core/store/wishlist.h"
#include "ui/wishlist/row_buttons.h"

namespace fvm {

// The three buttons of a wish's row, in their order.
enum class WishAction { Bewerk, Gekocht, Verwijder };

// The wishes the wishlist shows, one row each, with the columns Naam, Serie,
// 12NC, Jaar, Prioriteit, Max. prijs and the row's buttons.
class WishTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Naam, Serie, Artikelnummer, Jaar, Prioriteit, MaxPrijs, Actie, ColumnCount };
    static constexpr int IdRole = Qt::UserRole + 1;

    // The field a column sorts by; none for the buttons.
    static std::optional<WishField> field(int column);
    static QString header_text(int column);

    explicit WishTableModel(QObject* parent = nullptr);

    void set_wishes(std::vector<Wish> wishes);
    const Wish& wish(int row) const { return wishes_[size_t(row)]; }
    // The row whose text in the column is the longest; -1 for none.
    int longest_row(int column) const;
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QFont header_font;

private:
    std::vector<Wish> wishes_;
};

// Draws the cells (texts shortened to fit) and the buttons "Bewerk",
// "Gekocht" and "Verwijder", and turns clicks on the buttons into actions.
class WishRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    WishRowDelegate(const QFont& cell_font, const QFont& button_font, QObject* parent = nullptr);

    static constexpr int RowHeight = 40;
    const RowButtons& buttons() const { return buttons_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the keyboard stands: the row and, in the buttons' cell, the button.
    int focus_row = -1;
    int focused_button = -1;

Q_SIGNALS:
    void button_clicked(int row, int button);
    void hover_changed();

private:
    QFont cell_font_;
    RowButtons buttons_;
    RowButtonsMouse mouse_;
};

// The table: a click on a header sorts by that column, again the other way
// round. Enter opens "Bewerk", Delete asks to delete, the context menu (the
// mouse's right button or the menu key) offers all three actions; in the
// buttons' cell Left and Right step through them and Space presses one.
class WishTableView : public QTableView {
    Q_OBJECT
public:
    WishTableView(WishTableModel* model, WishRowDelegate* delegate, QWidget* parent = nullptr);

    void show_sort(const std::optional<WishSort>& sort);
    // Fits the columns to the rows shown and the room there is: the name
    // takes what the others leave.
    void fit_columns();

Q_SIGNALS:
    void action_requested(int row, WishAction action);
    void sort_requested(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void sync_focus();
    int header_width(int column) const;
    int content_width(int column) const;

    WishTableModel* model_;
    WishRowDelegate* delegate_;
};

}  // namespace fvm
