/*
 * Turns an import check into a flat two-column table. show() lists which line of which sheet row
 * belongs at each table row, and data() looks the line up in the check when the view asks. No
 * texts are kept, so a changed check needs a new show().
 */
#include "ui/reports/import_check_model.h"

#include <QColor>

#include "core/exchange/import_check.h"
#include "ui/theme.h"

namespace fvm {

void CheckModel::show(const SheetTable* table, const ImportCheck* check)
{
    beginResetModel();
    table_ = table;
    // Without a table the check is dropped too, so data() need only test check_ before it uses
    // table_.
    check_ = table ? check : nullptr;
    lines_.clear();
    if (check_)
        for (const int row : check_->listed)
            for (int line = 0, n = check_->line_count(row); line < n; ++line)
                lines_.emplace_back(row, line);
    endResetModel();
}

int CheckModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int CheckModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CheckModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Uitkomst") : QStringLiteral("Reden");
}

QVariant CheckModel::data(const QModelIndex& index, int role) const
{
    if (!check_ || !index.isValid() || index.row() >= static_cast<int>(lines_.size()))
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole)
        return {};
    const auto [row, line_index] = lines_[static_cast<size_t>(index.row())];
    const std::vector<CheckLine> lines = check_->lines(*table_, row);
    // Guards against a check that now yields fewer lines than show() counted.
    if (line_index >= static_cast<int>(lines.size()))
        return {};
    const CheckLine& line = lines[static_cast<size_t>(line_index)];
    // The reason keeps the view's own text colour; its tooltip repeats the full text, which helps
    // when the column is narrow.
    if (index.column() == 1)
        return role == Qt::ForegroundRole ? QVariant() : QVariant(line.text);
    // A row left out is not imported, whatever its lines say.
    const bool left_out = check_->rows[static_cast<size_t>(row)].outcome == RowOutcome::LeftOut;
    if (role == Qt::ForegroundRole) {
        if (left_out)
            return QColor(COLOR_MUTED);
        return QColor(line.kind == CheckLine::Kind::Error       ? COLOR_DANGER
                      : line.kind == CheckLine::Kind::Duplicate ? COLOR_WARN
                                                                : COLOR_NAVY_DARK);
    }
    if (left_out)
        return QStringLiteral("Overgeslagen");
    switch (line.kind) {
    case CheckLine::Kind::Error:
        return QStringLiteral("Fout");
    case CheckLine::Kind::Duplicate:
        return QStringLiteral("Dubbel");
    // Leaves the switch for the shared return below, so a warning is also the fallback.
    case CheckLine::Kind::Warning:
        break;
    }
    return QStringLiteral("Waarschuwing");
}

}  // namespace fvm
