#pragma once

#include <vector>

#include <QAbstractProxyModel>

namespace fvm {

// The columns of the collection list that are shown, and only those: the
// view (and so a screen reader) knows nothing of the optional columns the
// user left out. The rows are the list's own, one for one, so a million rows
// cost nothing here; a column is mapped by a look-up. Columns keep the
// list's own order; the header's visual order is the user's.
class CollectionColumns : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit CollectionColumns(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    // Shows or leaves out a column of the list (one of CollectionTableModel::Column).
    void set_column_shown(int source_column, bool shown);
    bool is_shown(int source_column) const { return column_of(source_column) >= 0; }
    // The list's column of one of ours, and ours of the list's (-1 when left out).
    int source_column(int column) const;
    int column_of(int source_column) const;
    const std::vector<int>& shown_columns() const { return columns_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

private:
    void source_data_changed(const QModelIndex& top_left, const QModelIndex& bottom_right, const QList<int>& roles);

    std::vector<int> columns_;  // the list's columns shown, in its order
    QList<QMetaObject::Connection> connections_;
};

}  // namespace fvm
