#pragma once

#include <QHash>
#include <QTableView>

#include "ui/collection/collection_delegate.h"
#include "ui/collection/collection_model.h"

namespace fvm {

struct CollectionViewState;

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
