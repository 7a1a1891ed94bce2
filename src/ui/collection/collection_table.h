#pragma once

#include <vector>

#include <QHash>
#include <QTableView>

#include "ui/collection/collection_delegate.h"
#include "ui/collection/collection_model.h"

namespace fvm {

class CollectionColumns;
struct CollectionViewState;
// How wide fit_columns makes one column (collection_table.cpp).
struct ColumnPlan;

// The table: Enter or a double click opens Details, Delete asks to delete,
// the context menu offers the row's actions; Left and Right step through the
// buttons of the "Actie" cell, Space or Enter presses the one in focus.
// Several rows can be selected (Ctrl, Shift). A click on a header sorts by
// that column, again the other way round; the header's context menu adds or
// removes the optional columns, and a header dragged elsewhere moves its
// column. The columns can be widened by dragging; the name takes the room
// that is left, the 12NC and the amounts are never cut off, and where the
// row's three buttons leave the name too little room they become icons.
//
// The view's model holds the shown columns only (CollectionColumns), so
// what is left out is gone for a screen reader too. Columns are named by
// the list's own (CollectionTableModel::Column) everywhere below; section()
// and cell() give the view's.
class CollectionTableView : public QTableView {
    Q_OBJECT
public:
    CollectionTableView(CollectionTableModel* model, CollectionActionDelegate* delegate, CollectionViewState& state,
                        QWidget* parent = nullptr);

    CollectionTableModel* table_model() const { return model_; }
    CollectionColumns* columns() const { return columns_; }
    // The header's section of a column of the list, -1 when it isn't shown.
    int section(int column) const;
    // The list's column of a section of the header.
    int column_at(int section) const;
    // The view's index of a row's cell in a column of the list (invalid when not shown).
    QModelIndex cell(int row, int column) const;
    bool is_shown(int column) const { return section(column) >= 0; }
    // Where a row's button (0 Details, 1 Bewerk, 2 Verwijder) is drawn.
    QRect button_rect(int row, int button) const;
    // The rows selected, top to bottom.
    QList<int> selected_rows() const;
    // The row at the top of the view, and in offset how far it is scrolled out of sight; -1 for none.
    int top_row(int* offset) const;
    // Scrolls so that the row is at the top, that far out of sight.
    void scroll_to_row(int row, int offset);
    // Shows the sort arrow on a column of the list (none: -1).
    void show_sort(int column, bool descending);
    void set_optional_column_shown(int column, bool shown);
    // Fits the columns to the rows shown and the room there is.
    void fit_columns();
    // Whether the "Actie" column shows its buttons as icons for want of room.
    bool compact_actions() const;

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
    bool on_actions(const QModelIndex& index) const;
    void show_column_menu(const QPoint& pos);
    // The name of the drawn button under pos as its tooltip; false away from the buttons.
    bool show_button_tooltip(const QPoint& pos, const QPoint& global);
    void apply_section_modes();
    void section_resized(int section, int old_width, int new_width);
    void section_moved();
    // Puts the sections in the order the user left them.
    void apply_column_order();
    void paint_focus_frame(QPainter& painter, const QRect& area) const;
    int minimum_width(int column) const;
    int content_width(int column) const;
    int planned_width(int column);
    // The widths of the shown columns but the name, and their sum.
    std::vector<ColumnPlan> plan_columns(int& used);

    CollectionTableModel* model_;
    CollectionColumns* columns_;
    CollectionActionDelegate* delegate_;
    CollectionViewState& state_;
    // The widest value of each column shown on this screen so far: an amount
    // column never narrows below it, a text column starts at it.
    QHash<int, int> content_widths_;
    // Per column the room of its header with a sort arrow (width) and without (height).
    mutable QHash<int, QSize> minimum_widths_;
    int sort_column_ = -1;
    bool sort_descending_ = false;
    bool fitting_ = false;
};

}  // namespace fvm
