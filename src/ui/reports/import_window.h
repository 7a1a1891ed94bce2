#pragma once

#include <memory>
#include <optional>

#include <QDialog>
#include <QHash>

#include "core/exchange/import_check.h"
#include "core/exchange/import_memory.h"
#include "core/exchange/importer.h"
#include "core/exchange/table_source.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

namespace fvm {

class CheckModel;
class FlonkerveldManagerApp;

// The modal window "Importeren": what was read from the file, how its columns
// map to item fields (and why), the import check, and the import itself. The
// logic lies in the core (reading, mapping, check, import); this window shows
// it and hands the user's choices back. The mapping of the last import of
// the same headers is offered first, and kept after each import.
class ImportWindow : public QDialog {
    Q_OBJECT
public:
    // table: the first sheet, already read.
    ImportWindow(FlonkerveldManagerApp& app, const QString& path, std::unique_ptr<TableSource> source,
                 SheetTable table, QWidget* parent = nullptr);
    ~ImportWindow() override;

    // Reads another sheet of the workbook; on failure the previous one stays.
    void select_sheet(int index);
    // Gives a column an item field (-1: "Niet importeren") and checks again.
    void set_column_field(int column, int field);
    // Takes the mapping of the previous import of these headers, or the one
    // their texts give, and checks again.
    void use_remembered_mapping(bool use);
    // Leaves the rows with warnings out of the import, or takes them in again.
    void leave_out_warned_rows(bool leave_out);
    // Saves the rows in error as a CSV file the user chooses.
    void save_error_rows();
    // "Importeren als": into the collection or the wishlist. The columns are
    // mapped again to the fields the target takes, and checked against what
    // it holds.
    void set_target(ImportTarget target);
    // Safety backup, then all accepted rows in one transaction.
    void start_import();

    const ColumnMapping& mapping() const { return mapping_; }
    const ImportCheck& check() const { return check_; }

private:
    QWidget* build_read_section();
    QWidget* build_mapping_section();
    QWidget* build_check_section();
    QWidget* build_foot();
    void show_table();
    void map_columns();
    void fill_mapping();
    void show_reasons();
    void run_check();
    void show_check();
    DuplicateChoice duplicate_choice() const;

    FlonkerveldManagerApp& app_;
    QString path_;
    std::unique_ptr<TableSource> source_;
    SheetTable table_;
    int sheet_ = 0;
    ColumnMapping mapping_;
    std::optional<RememberedMapping> remembered_;
    ImportTarget target_ = ImportTarget::Collection;
    ExistingPieces existing_;
    ImportCheck check_;
    bool checked_ = false;

    QComboBox* sheet_choice_ = nullptr;
    QComboBox* target_choice_ = nullptr;
    QLabel* rows_label_ = nullptr;
    QLabel* note_label_ = nullptr;
    QCheckBox* remembered_choice_ = nullptr;
    QTableWidget* mapping_table_ = nullptr;
    QHash<int, QComboBox*> field_choices_;  // by source column
    QLabel* counts_label_ = nullptr;
    QComboBox* duplicate_choice_ = nullptr;
    QCheckBox* leave_out_choice_ = nullptr;
    QTableView* check_view_ = nullptr;
    CheckModel* check_model_ = nullptr;
    QPushButton* save_errors_button_ = nullptr;
    QLabel* hint_label_ = nullptr;
    QPushButton* import_button_ = nullptr;
};

}  // namespace fvm
