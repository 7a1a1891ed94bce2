/*
 * Maps between the columns of the source list and the ones that are shown, while rows pass through
 * under the same number. columns_ holds the shown source columns in ascending order, and a place
 * in it is the column number the view sees. The look-ups are binary searches, so a change to
 * columns_ must keep that order. setSourceModel ties the source's signals to the matching begin
 * and end calls here, and set_column_shown adds or removes one column at a time.
 */
#include "ui/collection/collection_columns.h"

#include <algorithm>

namespace fvm {

CollectionColumns::CollectionColumns(QObject* parent) : QAbstractProxyModel(parent) {}

void CollectionColumns::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    // A former source would otherwise go on sending resets and row changes into this model.
    for (const QMetaObject::Connection& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    QAbstractProxyModel::setSourceModel(source);
    columns_.clear();
    if (source) {
        // A new source starts with all its columns shown, whatever was left out before; counting
        // up gives the ascending order the searches need.
        for (int c = 0; c < source->columnCount(); ++c)
            columns_.push_back(c);
        // The list's rows are ours one for one; its columns never change.
        connections_ << connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                                [this] { beginResetModel(); })
                     << connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); })
                     << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                [this](const QModelIndex&, int first, int last) {
                                    // Sent on before the source changes its rows, as the begin
                                    // calls require; the row numbers need no mapping.
                                    beginInsertRows(QModelIndex(), first, last);
                                })
                     << connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); })
                     << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                [this](const QModelIndex&, int first, int last) {
                                    beginRemoveRows(QModelIndex(), first, last);
                                })
                     << connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); })
                     // A change of order the list might make is taken as a new list.
                     << connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                                [this] { beginResetModel(); })
                     << connect(source, &QAbstractItemModel::layoutChanged, this, [this] { endResetModel(); })
                     << connect(source, &QAbstractItemModel::dataChanged, this, &CollectionColumns::source_data_changed)
                     << connect(source, &QAbstractItemModel::headerDataChanged, this,
                                [this](Qt::Orientation orientation) {
                                    // Without shown columns the range would run from 0 to -1.
                                    if (!columns_.empty())
                                        Q_EMIT headerDataChanged(orientation, 0, int(columns_.size()) - 1);
                                });
    }
    endResetModel();
}

void CollectionColumns::set_column_shown(int source_column, bool shown)
{
    // Past this check a column to show is surely not in columns_ and a column to leave out surely
    // is, so the erase below can't hit a neighbour.
    if (!sourceModel() || source_column < 0 || source_column >= sourceModel()->columnCount() ||
        is_shown(source_column) == shown)
        return;
    // With columns_ {0, 2, 5}, showing 3 finds place 2 and gives {0, 2, 3, 5}; leaving out 2 finds
    // place 1. The place is worked out first, since the insert makes the iterator invalid.
    const auto at = std::lower_bound(columns_.begin(), columns_.end(), source_column);
    const int position = int(at - columns_.begin());
    if (shown) {
        beginInsertColumns(QModelIndex(), position, position);
        columns_.insert(at, source_column);
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), position, position);
        columns_.erase(at);
        endRemoveColumns();
    }
}

int CollectionColumns::source_column(int column) const
{
    return column >= 0 && size_t(column) < columns_.size() ? columns_[size_t(column)] : -1;
}

// The search stops at the first column not below the wanted one, which need not be equal: in {0,
// 2, 5}, 5 is found at 2, while 3 also stops there and gives -1.
int CollectionColumns::column_of(int source_column) const
{
    const auto at = std::lower_bound(columns_.begin(), columns_.end(), source_column);
    return at != columns_.end() && *at == source_column ? int(at - columns_.begin()) : -1;
}

QModelIndex CollectionColumns::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex CollectionColumns::parent(const QModelIndex&) const
{
    return {};
}

// A valid parent has no rows: the list is flat.
int CollectionColumns::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount();
}

int CollectionColumns::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

// The base class would ask the source, which still has children when all columns are left out
// here.
bool CollectionColumns::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

// An index of another model gives an invalid one, since its column would be looked up in the wrong
// numbering.
QModelIndex CollectionColumns::mapToSource(const QModelIndex& proxy) const
{
    if (!proxy.isValid() || !sourceModel() || proxy.model() != this)
        return {};
    return sourceModel()->index(proxy.row(), source_column(proxy.column()));
}

// Callers must expect an invalid index for a valid source cell: that is the answer when its column
// is left out.
QModelIndex CollectionColumns::mapFromSource(const QModelIndex& source) const
{
    if (!source.isValid() || source.model() != sourceModel())
        return {};
    const int column = column_of(source.column());
    return column < 0 ? QModelIndex() : createIndex(source.row(), column);
}

QVariant CollectionColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!sourceModel())
        return {};
    // Only horizontal sections are columns and need mapping; vertical ones are rows and keep their
    // number.
    if (orientation == Qt::Horizontal)
        return sourceModel()->headerData(source_column(section), orientation, role);
    return sourceModel()->headerData(section, orientation, role);
}

void CollectionColumns::source_data_changed(const QModelIndex& top_left, const QModelIndex& bottom_right,
                                            const QList<int>& roles)
{
    // The shown columns within the changed ones.
    const auto first = std::lower_bound(columns_.begin(), columns_.end(), top_left.column());
    // With columns_ {0, 2, 5}, a change in columns 1 to 4 gives first at 1 and last at 2, so only
    // our column 1 is reported. A change in column 3 alone puts both at 2, and nothing is sent.
    const auto last = std::upper_bound(columns_.begin(), columns_.end(), bottom_right.column());
    if (first >= last)
        return;
    Q_EMIT dataChanged(createIndex(top_left.row(), int(first - columns_.begin())),
                       createIndex(bottom_right.row(), int(last - columns_.begin()) - 1), roles);
}

}  // namespace fvm
