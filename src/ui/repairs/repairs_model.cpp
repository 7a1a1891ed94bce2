/*
 * Turns stored repairs into the cells and headings of a table. The query last set decides which
 * rows there are and in which order: set_query hands it to the base model as a new source, and
 * sort changes only the ordering part and goes through set_query again. The base model supplies
 * the rows through rows_at, and data picks the asked field out of the entry found. A failed read
 * throws from set_query, while sort turns it into a signal.
 */
#include "ui/repairs/repairs_model.h"

#include "core/money.h"
#include "core/store/database.h"

namespace fvm {

namespace {

// Text of spaces alone also becomes a dash, but other text comes back untrimmed: " ring " keeps
// its spaces.
QString dash_if_empty(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("-") : text;
}

}  // namespace

QString RepairsTableModel::header_text(int column)
{
    switch (column_field(column)) {
    case RepairColumn::Datum:
        return QStringLiteral("Datum");
    case RepairColumn::Item:
        return QStringLiteral("Item");
    case RepairColumn::Probleem:
        return QStringLiteral("Probleem");
    case RepairColumn::Kosten:
        return QStringLiteral("Kosten");
    case RepairColumn::Oplossing:
        return QStringLiteral("Oplossing");
    case RepairColumn::Uitvoerder:
        return QStringLiteral("Hersteld door");
    }
    return {};
}

RepairsTableModel::RepairsTableModel(QObject* parent) : WindowedListModel(parent) {}

// query_ changes only after show_list has succeeded, so when that throws, query() still names the
// previous list and a later sort starts from there.
void RepairsTableModel::set_query(const Database& db, const RepairListQuery& query)
{
    if (db_ != &db)
        stop_reading();
    db_ = &db;
    show_list(std::make_unique<RepairListSource>(db, query));
    query_ = query;
}

int RepairsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RepairsTableModel::display(const RepairList::Entry& entry, int column) const
{
    switch (column_field(column)) {
    case RepairColumn::Datum:
        return dash_if_empty(entry.datum);
    case RepairColumn::Item:
        return entry.itemnaam;
    case RepairColumn::Probleem:
        return dash_if_empty(entry.probleem);
    case RepairColumn::Kosten:
        return plain_amount(entry.kosten);
    case RepairColumn::Oplossing:
        return dash_if_empty(entry.oplossing);
    case RepairColumn::Uitvoerder:
        return dash_if_empty(entry.uitvoerder);
    }
    return {};
}

QVariant RepairsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= ColumnCount)
        return {};
    size_t at = 0;
    // The row may have no data at hand: the cell is then empty. Otherwise at is the row's position
    // within the returned list, not in the whole table. The cast relies on set_query giving the
    // base model a RepairListSource.
    const auto* rows = static_cast<const RepairList*>(rows_at(index.row(), at));
    if (!rows)
        return {};
    const RepairList::Entry& entry = rows->at(at);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return display(entry, index.column());
    case Qt::TextAlignmentRole:
        return column_field(index.column()) == RepairColumn::Kosten ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case IdRole:
        return entry.id;
    case ItemIdRole:
        return entry.item_id;
    default:
        return {};
    }
}

QVariant RepairsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return WindowedListModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return header_text(section);
    case Qt::FontRole:
        return header_font;
    case Qt::TextAlignmentRole:
        return column_field(section) == RepairColumn::Kosten ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags RepairsTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void RepairsTableModel::sort(int column, Qt::SortOrder order)
{
    if (!db_ || column < 0 || column >= ColumnCount)
        return;
    // Works on a copy, so the search and the year stay as they are and query_ is untouched if
    // reading fails.
    RepairListQuery query = query_;
    query.sort = column_field(column);
    query.descending = order == Qt::DescendingOrder;
    // The same column in the same direction would only read the same list again.
    if (query == query_)
        return;
    try {
        set_query(*db_, query);
    } catch (const DatabaseError& e) {
        Q_EMIT query_failed(e.text());
    }
}

}  // namespace fvm
