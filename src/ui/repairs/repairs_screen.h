#pragma once

#include <vector>

#include <QTableView>
#include <QWidget>

#include "core/store/list/repair_list.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace fvm {

class FlonkerveldManagerApp;
class RepairsTableModel;

// The overview's table: Enter and a double click open the current repair,
// Delete deletes the selected ones, and the context menu offers both.
class RepairsTableView : public QTableView {
    Q_OBJECT
public:
    explicit RepairsTableView(RepairsTableModel* model, QWidget* parent = nullptr);

    // The ids of the selected rows, top to bottom.
    std::vector<qint64> selected_ids() const;

Q_SIGNALS:
    void open_requested(qint64 repair_id);
    void delete_requested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void open_row(int row);
    void show_column_menu(const QPoint& at);

    RepairsTableModel* model_;
};

// The repair overview: every repair of the collection in a table that sorts
// by each column, searches, filters by year and deletes what is selected.
class RepairsScreen : public QWidget {
    Q_OBJECT
public:
    explicit RepairsScreen(FlonkerveldManagerApp& app, QWidget* parent = nullptr);

    RepairsTableModel* model() const { return model_; }
    RepairsTableView* view() const { return view_; }
    // Asks once, then deletes the selected repairs with an offer to undo.
    void delete_selected();

private:
    QWidget* build_bar(QWidget* parent);
    void build_empty(QVBoxLayout* layout, const QString& failure);
    void fill_years();
    void refresh();
    void show_counts();
    void show_undo_bar(qint64 deleted);
    void undo_delete();

    FlonkerveldManagerApp& app_;
    qint64 total_ = 0;
    RepairsTableModel* model_ = nullptr;
    RepairsTableView* view_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* year_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* cost_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    QVBoxLayout* undo_holder_ = nullptr;
};

}  // namespace fvm
