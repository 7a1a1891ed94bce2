#pragma once

#include <optional>

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>

#include "core/store/item_list.h"

namespace fvm {

class ThumbnailCache;

// The three buttons of a row, then what the context menu adds.
enum class CollectionAction { Details, Bewerk, Verwijder, KopieMaken, BewerkSelectie };

// The rows of the collection list, straight from the lean list query; texts
// are formed only for the rows the view asks for. The first seven visible
// columns are the list's own; the others are shown on request.
class CollectionTableModel : public QAbstractTableModel {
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
    void set_items(ItemList items);
    // The same rows in the sort's order (ItemList::sort).
    void sort_items(const ListSort& sort);
    const ItemList& items() const { return items_; }
    qint64 id_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QFont header_font;
    QFont cell_font;

private:
    QVariant display(int row, int column) const;
    QVariant thumbnail(int row) const;
    void thumbnail_ready(const QString& path, const QSize& box);

    ItemList items_;
    ThumbnailCache* thumbnails_;
    // Rows whose photo was asked for while it was being made, by path.
    mutable QHash<QString, QList<int>> waiting_rows_;
};

}  // namespace fvm
