#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include "core/store/items/bulk_edit.h"
#include "core/store/items/item.h"
#include "core/store/items/item_fields.h"
#include "core/store/list/item_list.h"
#include "core/store/list/list_plan.h"
#include "core/store/list/list_query.h"
#include "core/store/figures/chart_data.h"
#include "core/store/figures/chart_queries.h"
#include "core/store/documents.h"
#include "core/store/row.h"
#include "core/store/wishlist.h"

class QSqlQuery;
struct sqlite3_stmt;

namespace fvm {

class Clock;
class ItemValues;

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// The item data record and the repair data record that the forms hand over.
using ItemData = QVariantMap;
using RepairData = QVariantMap;

struct CategoryCount {
    QString categorie;
    qint64 aantal = 0;
};

// count_items and the four totals, as the dashboard's cards show them.
struct CollectionTotals {
    qint64 items = 0;
    double purchase = 0.0;
    double insurance = 0.0;
    double sales = 0.0;
    double profit = 0.0;
};

// One row of Database::scan_items, readable only inside the visit call. The
// values are read straight from the engine, without a Row or a QVariant each.
class ScanRow {
public:
    ScanRow(sqlite3_stmt* statement, bool utf8_file) : statement_(statement), utf8_file_(utf8_file) {}
    // The stored text as UTF-8; NULL gives the empty text.
    std::string_view text(int column) const;
    // The stored amount; NULL, and a text that is no number, give 0.
    double amount(int column) const;
    // The stored whole number (an id); NULL gives 0.
    qint64 integer(int column) const;
    // The value as text, exactly as row_text reads it from a Row of
    // search_items: a stored text as it is (bytes that are no UTF-8 decoded
    // as the engine decodes them), a number as Qt writes it, NULL empty.
    QString string(int column) const;

private:
    sqlite3_stmt* statement_;
    bool utf8_file_;  // texts are stored as UTF-8 and can be read as they lie
};
// What delete_item and delete_items keep for undo_delete: how many pieces,
// and the name of the piece when it was one.
struct DeletedItems {
    qint64 count = 0;
    QString naam;
};

// What tells pieces apart when a spreadsheet is imported.
struct ItemKey {
    qint64 id = 0;
    QString artikelnummer;
    QString naam;
    QString serie;
};

// One piece that the last import added or overwrote, and what undoing it needs.
struct ImportUndoEntry {
    qint64 item_id = 0;
    QString action;       // IMPORT_ADDED or IMPORT_UPDATED
    QString old_values;   // the overwritten columns as they were (encode_column_values)
    QString fingerprint;  // item_fingerprint just after the import
    QString photos;       // the photo files the import copied in, one JSON array
};
inline const QString IMPORT_ADDED = QStringLiteral("toegevoegd");
inline const QString IMPORT_UPDATED = QStringLiteral("bijgewerkt");
// The same for a wish of an import into the wishlist; item_id is its id then.
inline const QString IMPORT_WISH_ADDED = QStringLiteral("wens toegevoegd");
inline const QString IMPORT_WISH_UPDATED = QStringLiteral("wens bijgewerkt");

// Whether searches of three or more characters go through the trigram index.
enum class SearchIndexState {
    Ready,
    NeedsBuild,   // missing, stale or damaged: searches read every piece until build_search_index
    Unavailable,  // the engine can't keep it (no trigram tokenizer, or a LIKE that folds more than A to Z)
};

// Pieces done and pieces in all, while the search index is filled.
using IndexProgress = std::function<void(qint64 done, qint64 total)>;

// The program's one connection to velmora.db, and all of its SQL.
class Database {
public:
    // Opens (or creates) the file and brings the schema up to date.
    // Throws DatabaseError with the engine's reason when that fails.
    Database(QString db_path, const Clock& clock);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& db_path() const { return db_path_; }
    QSqlDatabase conn() const;
    bool is_open() const;
    // Closes the connection (a restore replaces the file underneath).
    void close();
    // Opens the file again, as it then is, and checks the schema.
    void reopen();

    // The start-up schema step: tables, added columns, the value history and indexes, in one
    // transaction, so a start that fails leaves the file as it was.
    void create_tables();
    void ensure_column(const QString& table, const QString& column, const QString& column_type);
    QStringList column_names(const QString& table) const;
    // The columns of repairs that the program reads, in the order of a new
    // database (those of items: item_column_names).
    static const QStringList& repair_columns();
    static const QStringList& wish_columns();
    // Those of them that the file lacks, as "table.column".
    QStringList missing_columns() const;

    // The search index: checked at every start (its definition, the number of
    // pieces it holds and a sample of them); a database without it gets it
    // there, empty, and searches read every piece until it has been filled.
    SearchIndexState search_index_state() const { return search_index_state_; }
    // Fills the index anew from every piece, in several transactions; what a
    // program ended half-way leaves is found at the next start. Throws
    // DatabaseError (or what progress throws), leaving the state NeedsBuild.
    void build_search_index(const IndexProgress& progress = {});

    // Items and repairs.
    Rows search_items(const QString& query = QString()) const;
    // Every piece that search_items(query) finds, in its order, handed to
    // visit one at a time with the given columns in the given order. For the
    // exports of the whole collection and the collection list: 100,000 pieces
    // as Rows would cost seconds and hundreds of megabytes. Throws DatabaseError.
    void scan_items(const QStringList& columns, const std::function<void(const ScanRow&)>& visit,
                    const QString& query = QString()) const;
    // How many pieces scan_items(query) hands on, counted without reading them.
    qint64 count_scan_items(const QString& query = QString()) const;
    // The search statement that reads every piece, for the given select list,
    // and its pattern; the statement takes the pattern as each of its
    // SEARCH_PARAMETER_COUNT positional parameters. Benchmarks run it beside
    // the raw engine as the floor of a search.
    static QString search_sql(const QString& select_list);
    static QString search_pattern(const QString& query);
    static constexpr int SEARCH_PARAMETER_COUNT = 13;
    OptionalRow get_item(qint64 item_id) const;
    std::optional<Item> get_item_record(qint64 item_id) const;
    // Saves a piece. The record's derived columns (the legacy twins, winst)
    // are worked out on the way in, so no save stores them disagreeing;
    // the rest is written as it is (complete_item applies the other rules).
    qint64 add_item(const Item& item);
    void update_item(qint64 item_id, const Item& item);
    // The same from an item data record, with its fallbacks (item_values.h).
    qint64 add_item(const ItemData& data);
    void update_item(qint64 item_id, const ItemData& data);
    // Deletes the piece and its repairs, as delete_items does for one.
    void delete_item(qint64 item_id);

    // The collection list (database_list.cpp). All of them throw DatabaseError.
    FilterOptions filter_options() const;
    // The statement of the whole list and the texts it binds, in order: the
    // benchmarks run it on the bare engine as the floor of the list's
    // queries. It calls list_sort_key (sort_key.h). Without the index it is
    // the statement that reads every piece.
    struct ListStatement {
        QByteArray sql;
        QList<QByteArray> values;
        bool indexed = false;  // asks the search index for its candidates
    };
    ListStatement list_statement(const ListQuery& query, bool through_index = true) const;
    // The list in windows, for a view that reads only what it shows. A window:
    // the rows from offset on, at most limit of them, in the list's order.
    ItemList list_window(const ListQuery& query, qint64 offset, int limit) const;
    // The statement of list_window; it takes the limit and the offset after the values.
    ListStatement list_window_statement(const ListQuery& query, bool through_index = true) const;
    // The ids of every piece of the list, in its order.
    std::vector<qint64> list_ids(const ListQuery& query) const;
    // The list's rows of the given pieces, in the order given; a piece that no
    // longer exists is left out.
    ItemList list_rows(const qint64* ids, size_t count) const;
    // The statement of list_ids for another connection to the same file (one
    // that has list_sort_key), with the search index.
    ListStatement list_ids_statement(const ListQuery& query, bool through_index = true) const;
    // The statements that read the list on another connection (ListReader),
    // through the search index when it is ready.
    ListPlan list_plan(const ListQuery& query) const;
    // A read through the search index failed on another connection: searches
    // read every piece from now on, as after a failure here.
    void search_index_failed() const { distrust_search_index(); }
    // The number of pieces of the list where the kept counts give it exactly
    // without reading the pieces: no search and at most one filter. Else none.
    std::optional<qint64> quick_count_list_items(const ListQuery& query) const;
    // Sets the edit's fields (each with its legacy twin, and updated_at) of
    // every piece named, in one transaction; nothing changes
    // when it fails. Returns the number of pieces changed.
    qint64 update_items(const std::vector<qint64>& item_ids, const BulkEdit& edit);
    // The name of the file the user chose for a stored photo, kept when the
    // copy was made (by the stored file's name, so a moved app-data folder
    // keeps it). remember_photo_names writes them inside the save's transaction.
    void remember_photo_names(const QList<std::pair<QString, QString>>& stored_and_chosen);
    // The chosen name of each stored photo that has one, by its stored path.
    QHash<QString, QString> photo_chosen_names(const QStringList& stored_paths) const;

    // How many pieces the last bulk edit changed, while it can be undone:
    // until it is undone, another bulk edit is made or anything else changes
    // one of its pieces on this connection. None otherwise.
    std::optional<qint64> bulk_edit_undo_count() const;
    // Puts the columns the last bulk edit set back as they were, with the
    // value history, in one transaction; returns the pieces' ids. Throws
    // DatabaseError when there is nothing to undo.
    std::vector<qint64> undo_bulk_edit();
    // Drops what bulk_edit_undo_count offers.
    void forget_bulk_edit();
    // Deletes the pieces and their repairs in one transaction. Copies of their
    // rows stay on the connection (not in the file) until the next delete, so
    // undo_delete can put them back exactly; a failed delete keeps the
    // copies of the one before.
    void delete_items(const std::vector<qint64>& item_ids);
    // What undo_delete would put back, if anything.
    std::optional<DeletedItems> deleted_items() const;
    // Puts the pieces and repairs of the last delete back with their own ids
    // and every value as it was, in one transaction; returns their ids.
    std::vector<qint64> undo_delete();
    // Drops the copies: something else was deleted since.
    void forget_deleted_items();
    // Joined with the piece's name as itemnaam; newest date first (see
    // read_repair_date), then dates that can't be read, NULL last, ties by id.
    Rows get_repairs(std::optional<qint64> item_id = std::nullopt) const;
    qint64 add_repair(const RepairData& data);
    // Whether a piece, a repair or a wish names the file as one of its photos.
    bool photo_is_referenced(const QString& path) const;
    OptionalRow get_repair(qint64 repair_id) const;
    void delete_repair(qint64 repair_id);
    // Deletes the repairs in one transaction. Copies of their rows stay on
    // the connection until the next delete of repairs, so
    // undo_delete_repairs can put them back exactly; deleting nothing keeps
    // the copies of the delete before. Their photo files stay.
    void delete_repairs(const std::vector<qint64>& repair_ids);
    // How many repairs undo_delete_repairs would put back, if any.
    std::optional<qint64> deleted_repairs() const;
    // Puts the repairs of the last delete back with their own ids, in one
    // transaction; returns their ids. Throws DatabaseError when there is
    // nothing to undo.
    std::vector<qint64> undo_delete_repairs();

    // The documents kept with the pieces (database_documents.cpp), a piece's
    // or all of them, each piece's in order_documents' order.
    DocumentRecords get_documents(std::optional<qint64> item_id = std::nullopt) const;
    std::optional<DocumentRecord> get_document(qint64 document_id) const;
    // Stores the row (its id and created_at are the database's); returns the id.
    qint64 add_document(const DocumentRecord& document);
    void update_document(qint64 document_id, const DocumentDetails& details);
    // The row only: the file stays in the documents folder, as a photo
    // stays in the photo folder.
    void delete_document(qint64 document_id);

    // Runs work as one transaction: either all it writes is committed or, when
    // it throws, none of it. The record operations inside it become part of it.
    void run_in_transaction(const std::function<void()>& work);

    // Imports. item_keys: id, 12NC, name and series of every piece, by id.
    std::vector<ItemKey> item_keys() const;
    // The undo of the last import, kept in the table import_undo. A database
    // without that table has none.
    std::vector<ImportUndoEntry> import_undo_entries() const;
    bool has_import_undo() const;
    void clear_import_undo();
    void add_import_undo(const ImportUndoEntry& entry);
    // Stores one piece of an import as add_item stores it (the same columns,
    // derived columns and times), in one statement through the engine's own
    // interface, and its undo entry with the photos it copied in; inside
    // run_in_transaction. An import of 100,000 rows through add_item would
    // spend most of its time in Qt's binding. Returns the new id.
    qint64 add_imported_item(const Item& item, const QString& copied_photos);
    // Runs work as run_in_transaction does, with the search index's insert
    // trigger set aside: the pieces that add_imported_item adds meanwhile go
    // into the index with one statement per run of ids at the end, in the
    // same transaction, instead of one row at a time (each of which makes
    // the index write out its buffer). Other writes keep their triggers.
    void run_bulk_insert(const std::function<void()>& work);
    // Writes the given item columns of one piece as they are (NULL too); only
    // columns the items table has are accepted. It puts a piece back as it
    // was: the value changes recorded since its updated_at go. Throws DatabaseError.
    void set_item_columns(qint64 item_id, const QVariantMap& values);
    // A digest of every column of the piece, to tell whether it changed since;
    // empty when the piece doesn't exist.
    QString item_fingerprint(qint64 item_id) const;

    // The wishlist (database_wishlist.cpp). Every operation throws DatabaseError.
    std::vector<Wish> list_wishes(const WishQuery& query = {}) const;
    WishFilterOptions wish_filter_options() const;
    std::optional<Wish> get_wish(qint64 wish_id) const;
    // Stores the wish as complete_wish leaves it, with both record times now;
    // refuses one without a name. Returns its id.
    qint64 add_wish(Wish wish);
    // Writes every field of the wish with that id and its updated_at; refuses
    // one without a name, and a wish that no longer exists.
    void update_wish(Wish wish);
    // Deletes the wishes in one transaction, keeping copies on the connection
    // until the next delete of wishes, so undo_delete_wishes can put them back
    // as they were. Their pictures stay in the photo folder.
    void delete_wishes(const std::vector<qint64>& wish_ids);
    std::optional<DeletedItems> deleted_wishes() const;
    std::vector<qint64> undo_delete_wishes();
    // "Gekocht": stores the piece and removes the wish in one transaction, so
    // either both happen or neither; refuses a wish that no longer exists.
    // Returns the new piece's id.
    qint64 buy_wish(qint64 wish_id, const Item& item);
    // id, 12NC, name and series of every wish, by id, as item_keys gives them of the pieces.
    std::vector<ItemKey> wish_keys() const;
    // As item_fingerprint and set_item_columns, for the undo of an import
    // into the wishlist.
    QString wish_fingerprint(qint64 wish_id) const;
    void set_wish_columns(qint64 wish_id, const QVariantMap& values);
    // Deletes a wish an import added, keeping no copy to put back: its
    // picture goes with it, and the copies of a delete by hand stay offered.
    void delete_imported_wish(qint64 wish_id);

    // Completeness per series (database_series.cpp): per series the pieces
    // that aren't sold and their insured value, and the wishes and their
    // maximum prices; one pass over a small index of the pieces.
    SeriesOverview series_overview() const;

    // Statistics.
    qint64 count_items() const;
    // count_items and the totals, from the table item_totals that triggers
    // keep; without it in two passes over small indexes.
    CollectionTotals collection_totals() const;
    double total_purchase_value() const;
    double total_insurance_value() const;
    Rows recent_items(int limit = 8) const;
    qint64 count_repairs() const;
    OptionalRow top_insurance_item() const;
    OptionalRow newest_item() const;
    // The first repair that get_repairs lists: the newest by calendar date.
    OptionalRow latest_repair() const;
    std::vector<CategoryCount> category_counts() const;

    // The figures of the statistics charts (see chart_queries.h), from the
    // figures the triggers keep where they are kept, else from the pieces.
    CollectionCharts collection_charts() const;
    // The same read through another connection to the file, for the
    // statistics screen's reading thread.
    ChartsReader charts_reader() const;

    // The value history: recorded by triggers on items for every change of
    // verzekeringswaarde and aankoopprijs, by whatever writes it; a piece's
    // rows go with it when it is deleted. Oldest first (by time, then as recorded).
    ValueHistory value_history(qint64 item_id) const;
    // The time of the latest recorded insured value, per piece that has one.
    QHash<qint64, QString> insured_value_times() const;

private:
    void open();
    void create_schema();
    // Deletes the rows of table with these ids in a transaction of its own,
    // moving them into the temporary table undo first; false, with nothing
    // changed (the copies of the last delete stay), when no id names a row.
    bool delete_into_undo_copy(const char* table, const QByteArray& columns, const std::vector<qint64>& ids,
                               const char* undo);
    // How many rows the temporary table undo holds, and the name of the one
    // when it holds one; none when it holds nothing.
    std::optional<DeletedItems> undo_copy_summary(const char* undo) const;
    void create_indexes();
    // The checks of the start take the number of pieces, counted once for
    // all of them: at a million pieces a count costs as much as the rest.
    // The category counts kept by triggers (category_counts.cpp).
    void keep_category_counts(qint64 pieces);
    // The counts of the status and location filters kept by triggers (filter_counts.cpp).
    void keep_filter_counts(qint64 pieces);
    std::vector<FilterValue> kept_filter_values(FilterField field) const;
    // The statistics kept by triggers (kept_statistics.cpp).
    void keep_statistics(qint64 pieces);
    bool statistics_triggers_current();
    bool statistics_agree(qint64 pieces) const;
    // The totals kept by triggers (collection_totals.cpp).
    void keep_collection_totals(qint64 pieces);
    bool collection_totals_agree(qint64 pieces) const;
    CollectionTotals kept_collection_totals() const;
    void create_value_history();
    // The table of the names the user chose for stored photos (database_photo_names.cpp).
    void create_photo_names();
    // The table wishlist, for a database from before it too.
    void create_wishlist();
    void create_documents();
    void create_search_index();
    void check_search_index(qint64 pieces);
    // The condition of a search text, with the values of its placeholders
    // ("?", in order): through the index when it can answer the text.
    struct SearchWhere {
        QString sql;
        QStringList values;
        bool indexed = false;  // asks the index for its candidates
    };
    SearchWhere search_where(const QString& query, bool through_index = true) const;
    // The WHERE of the collection list, its values appended; indexed tells
    // whether it asks the index.
    QString list_where(const ListQuery& query, bool through_index, QList<QByteArray>& values, bool& indexed) const;
    // The list's statement for the select list, its order and the text after
    // it; walk_names asks the engine to walk the index of names in order.
    ListStatement list_select(const char* select_list, const ListQuery& query, bool through_index, bool walk_names,
                              const char* tail = "") const;
    // Whether a window is read fastest by walking the names in order, rather
    // than by finding the pieces and then sorting them.
    bool window_walks_names(const ListQuery& query, bool through_index) const;
    // Runs work(through_index, indexed) and, when it failed after setting
    // indexed (a query of a damaged index), once more without the index.
    template <typename Work>
    auto with_search_index(Work&& work) const;
    // The statement of search_items for the select list.
    struct SearchStatement {
        QByteArray sql;
        QStringList values;
        bool indexed = false;
    };
    SearchStatement search_statement(const QString& select_list, const QString& query) const;
    // After an index query failed: searches read every piece from now on.
    void distrust_search_index() const;
    // The statements of add_item and update_item, and that of one group of
    // columns (skippable: skipped when the table lacks its columns).
    qint64 insert_item(const ItemValues& values);
    void change_item(qint64 item_id, const ItemValues& values);
    void update_group(ColumnGroup group, qint64 item_id, const ItemValues& values, bool skippable);
    QSqlQuery prepare(const QString& sql) const;
    // The prepared statement for sql, made once per connection and reused,
    // for the writes an import repeats for every row. Nullptr when the engine
    // can't prepare it (a column the table lacks). Such a statement must never
    // be in use twice at once; a read must be finished after it.
    QSqlQuery* reused(const QString& sql) const;
    // reused, or DatabaseError when it can't be prepared.
    QSqlQuery& reused_or_throw(const QString& sql) const;
    void exec(QSqlQuery& query) const;
    Rows fetch_rows(QSqlQuery& query) const;
    OptionalRow fetch_one(QSqlQuery& query) const;
    // The id of the first repair in the order of get_repairs, among all
    // repairs or only those whose piece exists.
    std::optional<qint64> newest_repair_id(bool with_piece_only) const;
    // The same among the repairs with a date that read_repair_date reads.
    std::optional<qint64> newest_dated_repair_id(bool with_piece_only) const;
    double scalar_double(const QString& sql) const;
    qint64 scalar_int(const QString& sql) const;
    QString now_text() const;
    void begin();
    void commit();
    void rollback() noexcept;

    QString db_path_;
    QString connection_name_;
    // Whether item_category_counts holds the counts (keep_category_counts).
    bool category_counts_kept_ = false;
    // Whether item_filter_counts holds the counts (keep_filter_counts).
    bool filter_counts_kept_ = false;
    // Whether item_totals holds the totals (keep_collection_totals).
    bool collection_totals_kept_ = false;
    // Whether item_statistics holds the statistics (keep_statistics).
    bool statistics_kept_ = false;
    mutable SearchIndexState search_index_state_ = SearchIndexState::Unavailable;
    // The ids add_imported_item adds inside run_bulk_insert, for the index.
    std::vector<qint64>* bulk_added_ids_ = nullptr;
    bool blobs_match_like_ = false;
    qsizetype like_limit_bytes_ = 50000;
    const Clock& clock_;
    // Open transactions: the outer one, and a savepoint for each inner one.
    int transaction_depth_ = 0;
    mutable std::map<QString, std::unique_ptr<QSqlQuery>> reused_;
    // The engine's own statements of add_imported_item and item_fingerprint,
    // finalized when the connection closes.
    struct EngineStatements;
    mutable std::shared_ptr<EngineStatements> engine_statements_;
    EngineStatements& engine_statements() const;
};

// Adds a row of a statement that selects the list's columns (ListPlan::row
// and the others of the list, in ListField order after the id).
void add_list_row(ItemList& items, const ScanRow& row);

// Filter values in the list's text order (by natural_sort_key, then exactly).
void order_filter_values(std::vector<FilterValue>& values);

// Column values as text that keeps their type (NULL, whole number, real
// number, text), and back: for the overwritten columns an import keeps.
QString encode_column_values(const QVariantMap& values);
QVariantMap decode_column_values(const QString& text);

// A repair date as the user typed it, read as a calendar date: day-month-year
// with "-", "/" or "." between (as the form proposes it), or year-month-day.
std::optional<QDate> read_repair_date(const QString& text);
// The same for the engine's UTF-8 text of a date.
std::optional<QDate> read_repair_date_utf8(std::string_view utf8);

}  // namespace fvm
