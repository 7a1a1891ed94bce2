#pragma once

#include <optional>
#include <vector>

#include <QFont>
#include <QHash>

#include "core/store/list/item_list.h"
#include "core/store/list/list_query.h"
#include "ui/windowed_list_model.h"

namespace fvm {

class Database;
class ThumbnailCache;

// The three buttons of a row, then what the context menu adds.
enum class CollectionAction { Details, Bewerk, Verwijder, KopieMaken, BewerkSelectie };

// The rows of the collection list, read from the database in windows as the
// view asks for them (WindowedListModel); texts are formed only for the rows
// shown. The whole collection's first window is read at once also in a large
// collection, and its count comes from the kept counts. The first seven
// visible columns are the list's own; the others are shown on request.
class CollectionTableModel : public WindowedListModel {
    Q_OBJECT
public:
    enum Column {
        Foto,
        Naam,
        Merk,
        Artikelnummer,
        Status,
        Categorie,
        Serie,
        Opslaglocatie,
        Baknummer,
        Doosnummer,
        Uitgiftejaar,
        Aankoop,
        Verzekering,
        Actie,
        ColumnCount
    };
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int ThumbnailSize = 32;

    // The value a column shows, and whether it is one the user may add.
    static std::optional<ListField> field(int column);
    static bool is_optional(int column);
    static bool is_sortable(int column) { return field(column) && column != Foto; }
    static bool is_amount(int column) { return column == Aankoop || column == Verzekering; }
    static QString header_text(int column);

    explicit CollectionTableModel(ThumbnailCache* thumbnails, QObject* parent = nullptr);

    // Shows the list of the query, as WindowedListModel::show_list does.
    // Throws DatabaseError; the rows shown stay then.
    void set_query(const Database& db, const ListQuery& query);
    // The query of the rows shown.
    const ListQuery& query() const;
    // Whether a new order of the list is still being read.
    bool sorting() const;
    // Among the rows read so far, the one whose value takes the most room; -1 for none.
    int widest_row(ListField field) const;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QFont header_font;
    QFont cell_font;

Q_SIGNALS:
    // A window was read that has a value wider than those read before it.
    void wider_value_read();

protected:
    void window_read(const ListRows& rows) const override;
    void rows_replaced() override { waiting_rows_.clear(); }

private:
    QVariant display(int row, int column) const;
    QVariant thumbnail(int row) const;
    void thumbnail_ready(const QString& path, const QSize& box);
    // The window that holds the row, read when it isn't; nullptr when that fails.
    const ItemList* window_of(int row, size_t& at) const;
    size_t extent_at(int row, ListField field) const;

    ThumbnailCache* thumbnails_;
    const Database* db_ = nullptr;
    // Rows whose photo was asked for while it was being made, by path.
    mutable QHash<QString, QList<int>> waiting_rows_;
};

}  // namespace fvm
