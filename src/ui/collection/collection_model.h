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
#include "core/store/list_reader.h"

namespace fvm {

class Database;
class ThumbnailCache;

// The three buttons of a row, then what the context menu adds.
enum class CollectionAction { Details, Bewerk, Verwijder, KopieMaken, BewerkSelectie };

// The rows of the collection list, read from the database in windows as the
// view asks for them; texts are formed only for the rows shown. In a large
// collection every list but the whole collection's is read on the reader
// thread, with its count and its ids; the whole collection's first window is
// read at once and its count comes from the kept counts. Once the ids are
// known, any window is read by them. The first seven visible columns are the
// list's own; the others are shown on request.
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

    // Shows the list of the query. In a small collection it is read now: its
    // first window and its count. From background_from pieces on, only the
    // whole collection's first window is read now (its count is kept); any
    // other list is read on the reader thread, and the rows shown stay until
    // its first rows have been read (shown() is false meanwhile); a new query
    // interrupts that read. Throws DatabaseError; the rows shown stay then.
    void set_query(const Database& db, const ListQuery& query);
    // The query of the rows shown.
    const ListQuery& query() const { return query_; }
    // Whether the rows shown are those of the last query asked for.
    bool shown() const { return !pending_.has_value(); }
    // Whether the last query is still being read (its first rows or its count).
    bool reading() const { return reading_; }
    // Whether a new order of the list is still being read.
    bool sorting() const { return pending_.has_value() && pending_->sort != query_.sort; }
    // The number of rows of the whole list, once it is known.
    std::optional<qint64> count() const { return count_; }
    qint64 id_at(int row) const;
    // The ids of the rows given (top to bottom), of rows not read yet too.
    // Throws DatabaseError.
    std::vector<qint64> ids_of_rows(const QList<int>& rows) const;
    // The ids of every row of the list, in order. Throws DatabaseError.
    std::vector<qint64> all_ids() const;
    // The rows of the pieces given, in their order, as far as they are known:
    // every row once the ids of the list are read, else the rows read so far.
    // A piece not found has no row (-1).
    std::vector<int> rows_of(const std::vector<qint64>& ids) const;
    // Whether rows_of knows every row of the list asked for last.
    bool knows_all_rows() const { return shown() && (ids_ != nullptr || (count_ && windows_cover_all())); }
    // Among the rows read so far, the one whose value takes the most room; -1 for none.
    int widest_row(ListField field) const;
    // Stops reading in the background: a write must not wait for it. The
    // rows shown stay; the rest is read when asked for.
    void stop_reading();
    // The reader thread, for tests that hold a read at a known point.
    ListReader& reader() { return *reader_; }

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
    // The first rows of a query read on the reader thread are shown, or it
    // turned out to have none.
    void rows_shown();
    // A query could not be read; the rows shown stay.
    void read_failed(const QString& reason);
    // A window was read that has a value wider than those read before it.
    void wider_value_read();
    // The ids of every row are known now (rows_of finds every piece).
    void all_rows_known();

private:
    QVariant display(int row, int column) const;
    QVariant thumbnail(int row) const;
    void thumbnail_ready(const QString& path, const QSize& box);
    // The window that holds the row, read when it isn't; nullptr when that fails.
    const ItemList* window_of(int row, size_t& at) const;
    ItemList read_window(int window) const;
    void keep_window(int window, ItemList rows) const;
    size_t extent_at(int row, ListField field) const;
    void show_now(const Database& db, const ListQuery& query);
    void read_in_background(const ListQuery& query);
    void rows_found(quint64 ticket, ItemList rows, bool complete);
    void list_read(quint64 ticket, const ListReader::Ids& ids, ItemList first_window);
    void read_failed_in_background(quint64 ticket, bool through_index);
    // Shows the pending query's first rows in place of those shown.
    void show_pending(ItemList first);
    void show_top(ItemList rows);
    void take_ids(ListReader::Ids ids);
    bool windows_cover_all() const;

    ThumbnailCache* thumbnails_;
    const Database* db_ = nullptr;
    ListQuery query_;
    std::optional<ListQuery> pending_;
    bool reading_ = false;
    // Above 0 while the model tells the views of a change: a fetchMore asked
    // from inside that (by a listener of the signal) reads nothing, so no
    // change is told within another; the views ask again afterwards.
    int telling_ = 0;
    int window_size_ = 128;
    qint64 background_from_ = 10000;
    int rows_ = 0;
    std::optional<qint64> count_;
    ListReader::Ids ids_;
    mutable std::map<int, ItemList> windows_;
    mutable std::deque<int> window_order_;  // oldest first, for letting go of windows
    ListReader* reader_;
    quint64 ticket_ = 0;
    // Rows whose photo was asked for while it was being made, by path.
    mutable QHash<QString, QList<int>> waiting_rows_;
};

}  // namespace fvm
