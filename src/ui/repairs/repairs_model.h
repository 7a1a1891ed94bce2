#pragma once

#include <QFont>

#include "core/store/list/repair_list.h"
#include "ui/windowed_list_model.h"

namespace fvm {

class Database;

// The rows of the repairs overview, read in windows as the view asks for
// them (WindowedListModel). Oplossing and Hersteld door are shown on request.
class RepairsTableModel : public WindowedListModel {
    Q_OBJECT
public:
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int ItemIdRole = Qt::UserRole + 2;

    static constexpr int ColumnCount = 6;
    static RepairColumn column_field(int column) { return static_cast<RepairColumn>(column); }
    static bool is_optional(int column)
    {
        return column == int(RepairColumn::Oplossing) || column == int(RepairColumn::Uitvoerder);
    }
    static QString header_text(int column);

    explicit RepairsTableModel(QObject* parent = nullptr);

    // Shows the repairs of the query. Throws DatabaseError; the rows shown stay then.
    void set_query(const Database& db, const RepairListQuery& query);
    // The query asked for last (shown or being read).
    const RepairListQuery& query() const { return query_; }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A click on a column's header orders the list by it.
    void sort(int column, Qt::SortOrder order) override;

    QFont header_font;

Q_SIGNALS:
    // The list could not be read in the new order or with the new search.
    void query_failed(const QString& reason);

private:
    QVariant display(const RepairList::Entry& entry, int column) const;

    const Database* db_ = nullptr;
    RepairListQuery query_;
};

}  // namespace fvm
