#pragma once

#include <QAbstractTableModel>
#include <QFrame>
#include <QFutureWatcher>
#include <QTableView>

#include "core/backup/backup_list.h"

class QLabel;
class QPushButton;

namespace fvm {

class FlonkerveldManagerApp;

// The backups of the backups folder, newest first: time, pieces, repairs,
// photos and the space each takes.
class BackupListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { MadeAt, Pieces, Repairs, Photos, Documents, Space, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    void set_entries(BackupEntries entries);
    const BackupEntries& entries() const { return entries_; }
    // The entry of a row, or nullptr.
    const BackupEntry* entry_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QFont header_font;
    QFont cell_font;

private:
    QString display(const BackupEntry& entry, int column) const;

    BackupEntries entries_;
};

enum class BackupListAction { Restore, CopyTo, Delete };

// The texts of the actions, as on their buttons and in the context menu.
QString backup_action_text(BackupListAction action);

// The table of backups: Delete asks to delete the current one, the context
// menu (also by keyboard) offers every action for it.
class BackupListView : public QTableView {
    Q_OBJECT
public:
    BackupListView(BackupListModel* model, QWidget* parent = nullptr);

Q_SIGNALS:
    void action_requested(fvm::BackupListAction action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// The card under the two action cards: the list, read off the interface
// thread, and the actions on the selected backup.
class BackupListPanel : public QWidget {
    Q_OBJECT
public:
    // Reads the backups folder in the background.
    BackupListPanel(FlonkerveldManagerApp& app, QWidget* parent);

    // Until the list shows what the backups folder held when it was read.
    bool is_loading() const { return loading_; }
    BackupListModel* model() const { return model_; }
    BackupListView* view() const { return view_; }
    // The backup of the current row, or nullptr.
    const BackupEntry* selected() const;
    QPushButton* restore_button() const { return restore_button_; }
    QPushButton* delete_button() const { return delete_button_; }

private:
    void reload();
    // The three actions, in `row`'s layout.
    void build_buttons(QWidget* row);
    void show_result();
    void update_actions();
    void run(BackupListAction action);

    FlonkerveldManagerApp& app_;
    QFutureWatcher<BackupEntries> watcher_;
    BackupListModel* model_ = nullptr;
    BackupListView* view_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* restore_button_ = nullptr;
    QPushButton* copy_button_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    bool loading_ = false;
};

}  // namespace fvm
