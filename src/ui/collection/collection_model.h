#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>

#include "core/store/item_list.h"
#include "core/store/list_id_reader.h"

namespace fvm {

class Database;
class ThumbnailCache;

// The three buttons of a row, then what the context menu adds.
enum class CollectionAction { Details, Bewerk, Verwijder, KopieMaken, BewerkSelectie };

// The rows of the collection list, read from the database in windows as the
// view asks for them; texts are formed only for the rows shown. The number
// of rows comes from the kept counts where they give it, else from the ids
// of the whole list, read on a thread of its own for a large collection:
// until then the view has the rows read so far and fetches more as it
// scrolls down. The first seven visible columns are the list's own; the
// others are shown on request.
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

    // Shows the list of the query: its first window, read now, and its count
    // where that is quick. Throws DatabaseError; the rows shown stay then.
    // A new sort of a large collection reads every piece: the rows shown stay
    // in their order until the new one has been read on the reader thread.
    void set_query(const Database& db, const ListQuery& query);
    // The query of the rows shown.
    const ListQuery& query() const { return query_; }
    // Whether a sort is still being read.
    bool sorting() const { return pending_sort_.has_value(); }
    // The number of rows of the whole list, once it is known.
    std::optional<qint64> count() const { return count_; }
    qint64 id_at(int row) const;
    // The ids of the rows given (top to bottom), of rows not read yet too.
    // Throws DatabaseError.
    std::vector<qint64> ids_of_rows(const QList<int>& rows) const;
    // The ids of every row of the list, in order. Throws DatabaseError.
    std::vector<qint64> all_ids() const;
    // Among the rows read so far, the one whose value takes the most room; -1 for none.
    int widest_row(ListField field) const;
    // Stops reading ids in the background: a write must not wait for it. The
    // rows read stay; the rest is read when asked for.
    void stop_reading();

    // Rows per window, and the collection size from which the ids are read in
    // the background (below it, at once).
    void set_window_size(int rows) { window_size_ = std::max(rows, 1); }
    void set_background_from(qint64 pieces) { background_from_ = pieces; }

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QFont header_font;
    QFont cell_font;

Q_SIGNALS:
    // count() became known.
    void count_known();
    // A window was read that has a value wider than those read before it.
    void wider_value_read();

private:
    QVariant display(int row, int column) const;
    QVariant thumbnail(int row) const;
    void thumbnail_ready(const QString& path, const QSize& box);
    // The window that holds the row, read when it isn't; nullptr when that fails.
    const ItemList* window_of(int row, size_t& at) const;
    ItemList read_window(int window) const;
    void keep_window(int window, ItemList rows) const;
    size_t extent_at(int row, ListField field) const;
    void ids_read(quint64 ticket, const ListIdReader::Ids& ids);
    void take_ids(ListIdReader::Ids ids);
    void read_ids(bool in_background);
    void show_sorted(const ListIdReader::Ids& ids);

    ThumbnailCache* thumbnails_;
    const Database* db_ = nullptr;
    ListQuery query_;
    std::optional<ListQuery> pending_sort_;
    int window_size_ = 128;
    qint64 background_from_ = 50000;
    int rows_ = 0;
    std::optional<qint64> count_;
    ListIdReader::Ids ids_;
    mutable std::map<int, ItemList> windows_;
    mutable std::deque<int> window_order_;  // oldest first, for letting go of windows
    ListIdReader* reader_;
    quint64 ticket_ = 0;
    // Rows whose photo was asked for while it was being made, by path.
    mutable QHash<QString, QList<int>> waiting_rows_;
};

}  // namespace fvm
