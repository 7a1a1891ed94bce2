#pragma once

#include <utility>
#include <vector>

#include <QAbstractTableModel>

namespace fvm {

class SheetTable;
struct ImportCheck;

// The lines of the import check that need a look, one per finding: errors,
// duplicates, warnings, and the rows left out. Column 0 says what the line
// is ("Fout", "Dubbel", "Waarschuwing", "Overgeslagen"), column 1 the line.
class CheckModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows a check of the table; nullptrs show nothing. The model keeps the
    // pointers: they must live while it shows them.
    void show(const SheetTable* table, const ImportCheck* check);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const SheetTable* table_ = nullptr;
    const ImportCheck* check_ = nullptr;
    std::vector<std::pair<int, int>> lines_;  // the sheet's table row, and the line of it
};

}  // namespace fvm
