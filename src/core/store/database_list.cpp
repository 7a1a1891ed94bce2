// The collection list of Database: the list query with its filters and
// sorts, the filter values, bulk edits and deletes that can be undone. Rows
// are read and written through the engine's own interface on the Qt
// connection's handle, as in database_scan.cpp.

#include <algorithm>
#include <iterator>
#include <map>

#include <QStringList>

#include "core/store/database.h"
#include "core/store/items/bulk_edit_undo.h"
#include "core/store/engine_handle.h"
#include "core/store/items/item_fields.h"
#include "core/store/list/list_sql.h"
#include "core/store/list/search_index.h"
#include "core/store/list/sort_key.h"

namespace fvm {

QString search_condition(const QString& placeholder)
{
    Q_ASSERT(search_index::searched_columns().size() == Database::SEARCH_PARAMETER_COUNT);
    QStringList parts;
    for (const QString& column : search_index::searched_columns())
        parts << column +
                     (placeholder.isEmpty() ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" LIKE ") + placeholder);
    return parts.join(QStringLiteral(" OR "));
}

namespace {

// What the list reads for a field: its column, or with a legacy twin the
// twin where the column is empty.
QString field_sql(ListField field)
{
    static const std::vector<QString> sql = [] {
        std::vector<QString> by_field(LIST_FIELD_COUNT);
        for (const ItemField* item : list_fields())
            by_field[static_cast<size_t>(*item->list_field)] =
                item->twin.isEmpty() ? item->key : QStringLiteral("COALESCE(NULLIF(%1, ''), %2)").arg(item->key, item->twin);
        return by_field;
    }();
    return sql[static_cast<size_t>(field)];
}

// In ListField order: the id, the eleven texts, the two amounts.
const QByteArray& list_columns()
{
    static const QByteArray columns = [] {
        QStringList parts{QStringLiteral("id")};
        for (int f = 0; f < LIST_FIELD_COUNT; ++f)
            parts << field_sql(static_cast<ListField>(f));
        return parts.join(QStringLiteral(", ")).toUtf8();
    }();
    return columns;
}

QLatin1String filter_sql(FilterField field)
{
    switch (field) {
    case FilterField::Categorie:
        return QLatin1String(FVM_CATEGORY_NAME_SQL);
    case FilterField::Status:
        return QLatin1String(FVM_GROUP_NAME_SQL("status"));
    case FilterField::Opslaglocatie:
        return QLatin1String(FVM_GROUP_NAME_SQL(FVM_LOCATION_SQL));
    case FilterField::Serie:
        return QLatin1String(FVM_GROUP_NAME_SQL("serie"));
    }
    return QLatin1String(FVM_CATEGORY_NAME_SQL);
}

// Both orders end in the id, so pieces with equal names keep a fixed order and windows neither
// repeat nor skip a row. The direction is an argument of the key, not a DESC: merk descending
// gives list_sort_key(0, 1, merk, naam, id). That function is not built into SQLite and has to be
// registered on the connection.
QString order_sql(const std::optional<ListSort>& sort)
{
    if (!sort)
        return QStringLiteral("naam COLLATE NOCASE ASC, id ASC");
    // One key per row: the engine sorts by byte comparison alone.
    return QStringLiteral("list_sort_key(%1, %2, %3, naam, id)")
        .arg(is_amount_field(sort->field) ? 1 : 0)
        .arg(sort->descending ? 1 : 0)
        .arg(field_sql(sort->field));
}

// The search (its condition and values, from Database::search_where) and the
// filters; their values are appended in the order of their parameters. The
// user's texts only ever reach the engine as values.
QString where_sql(const ListQuery& query, const QString& search, const QStringList& search_values,
                  QList<QByteArray>& values)
{
    // The search values come first, because the search condition was written with numbers starting
    // at ?1. The list therefore has to be empty on entry.
    for (const QString& value : search_values)
        values << value.toUtf8();
    // The search is a chain of ORs and AND binds tighter; without parentheses a filter would apply
    // to its last alternative only.
    QString where = QLatin1Char('(') + search + QLatin1Char(')');
    for (int f = 0; f < FILTER_FIELD_COUNT; ++f) {
        const std::optional<QString>& value = query.filters[static_cast<size_t>(f)];
        // A filter that is not set adds no condition, which differs from a filter set to an empty
        // text.
        if (!value)
            continue;
        // Appended first, so that the new size is the parameter's number: after one search value
        // the first filter becomes ?2.
        values << value->toUtf8();
        where += QStringLiteral(" AND (%1) = ?%2").arg(filter_sql(static_cast<FilterField>(f))).arg(values.size());
    }
    return where;
}

EngineStatement bound_statement(sqlite3* engine, const QByteArray& sql, const QList<QByteArray>& values)
{
    EngineStatement statement(engine, sql);
    // The list counts from 0 and SQLite's parameters from 1, so values[0] belongs to ?1.
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, values[i]);
    return statement;
}

// The filter value of a stored text: trimmed of spaces as SQL's TRIM(x, ' ').
QString group_name(std::string_view stored)
{
    QString name = QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
    qsizetype first = 0;
    qsizetype last = name.size();
    // Only the plain space is trimmed, not tabs or other white space. Trimming more here than the
    // SQL does would give names that the filter condition never equals.
    while (first < last && name[first] == QLatin1Char(' '))
        ++first;
    while (last > first && name[last - 1] == QLatin1Char(' '))
        --last;
    name = name.mid(first, last - first);
    // Empty and all-space texts share one choice, FILTER_UNKNOWN; "  Kast 1 " becomes "Kast 1".
    return name.isEmpty() ? FILTER_UNKNOWN : name;
}

std::vector<FilterValue> grouped_values(const std::map<std::string, qint64, std::less<>>& stored)
{
    // Different stored texts can have the same name once trimmed: "Kast" with 3 pieces and "Kast "
    // with 2 become one choice "Kast" with 5.
    std::map<QString, qint64> merged;
    for (const auto& [text, count] : stored)
        merged[group_name(text)] += count;
    std::vector<FilterValue> values;
    values.reserve(merged.size());
    for (const auto& [name, count] : merged)
        values.push_back({name, count});
    order_filter_values(values);
    return values;
}

QByteArray quoted_columns(const QStringList& names)
{
    QStringList quoted;
    // A quote inside a name is doubled, so a"b becomes "a""b" and stays one identifier. replace()
    // changes its string in place, hence the copy.
    for (const QString& name : names)
        quoted << QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return quoted.join(QStringLiteral(", ")).toUtf8();
}

QStringList temp_column_names(sqlite3* engine, const char* table)
{
    EngineStatement info(engine, QByteArray("PRAGMA temp.table_info(") + table + ')');
    QStringList names;
    while (info.step())
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
    return names;
}

// The pieces an operation works on, as a table the statements can join.
void select_items(sqlite3* engine, const std::vector<qint64>& item_ids)
{
    // The temporary table stays with the connection and is emptied at each use, so a selection
    // holds until the next call. Going through a table also avoids the limit on the number of
    // parameters when thousands of pieces are chosen. Callers run this inside their transaction,
    // which spares a commit per id.
    run_sql(engine, "CREATE TEMP TABLE IF NOT EXISTS list_selection (id INTEGER PRIMARY KEY)");
    run_sql(engine, "DELETE FROM temp.list_selection");
    // OR IGNORE lets an id that occurs twice in the list pass without an error.
    EngineStatement insert(engine, "INSERT OR IGNORE INTO temp.list_selection (id) VALUES (?1)");
    for (const qint64 id : item_ids) {
        insert.bind(1, id);
        insert.run();
    }
}

// Starts with a space and is appended directly to a column name: "WHERE id" + kSelected or "WHERE
// item_id" + kSelected. It means something only after select_items has run.
const QByteArray kSelected = " IN (SELECT id FROM temp.list_selection)";
// One list for both copying and restoring, so the columns cannot get out of step. The row's own id
// is left out on purpose.
const QByteArray kHistoryColumns = "item_id, changed_at, field, old_value, new_value";

// The copies a delete keeps for its undo: the pieces, their repairs, their
// value history and their documents.
void drop_undo_copies(sqlite3* engine)
{
    run_sql(engine, "DROP TABLE IF EXISTS temp.undo_items");
    run_sql(engine, "DROP TABLE IF EXISTS temp.undo_repairs");
    run_sql(engine, "DROP TABLE IF EXISTS temp.undo_value_history");
    run_sql(engine, "DROP TABLE IF EXISTS temp.undo_documents");
}

// A window's rows are found by walking the names in order once an indexed
// search has this many candidates: the window then fills long before the
// walk ends, where finding and sorting every candidate costs them all.
constexpr int kWalkFromCandidates = WALK_FROM_CANDIDATES;

bool has_name_index(sqlite3* engine)
{
    return single_integer(engine, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                  "name = 'items_naam_nocase' AND tbl_name = 'items'") > 0;
}

// The pieces that have none of the searched columns: the list never shows
// them (see search_condition), and they are found through the index of names.
const QByteArray kUnlisted = "naam IS NULL AND " + search_condition(QString())
                                                       .replace(QStringLiteral(" IS NOT NULL OR "),
                                                                QStringLiteral(" IS NULL AND "))
                                                       .replace(QStringLiteral(" IS NOT NULL"), QStringLiteral(" IS NULL"))
                                                       .toUtf8();

ItemList read_items(EngineStatement& statement, sqlite3* engine, ItemList items = {})
{
    const ScanRow row(statement.get(), stores_utf8(engine));
    while (statement.step())
        add_list_row(items, row);
    return items;
}

}  // namespace

void ItemList::append(const ScanRow& row)
{
    add_list_row(*this, row);
}

void add_list_row(ItemList& items, const ScanRow& row)
{
    items.add_row(row.integer(0));
    for (int c = 1; c <= LIST_TEXT_FIELD_COUNT; ++c)
        items.add_text(row.text(c));
    items.add_amounts(row.amount(LIST_TEXT_FIELD_COUNT + 1), row.amount(LIST_TEXT_FIELD_COUNT + 2));
}

// Each sort key is computed once and stored beside its value, instead of twice in every
// comparison. A value without a key gets an empty one and so comes first.
void order_filter_values(std::vector<FilterValue>& values)
{
    std::vector<std::pair<std::string, FilterValue>> keyed;
    keyed.reserve(values.size());
    for (FilterValue& value : values)
        keyed.push_back({natural_sort_key(value.value.toStdString()).value_or(std::string()), std::move(value)});
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // Different texts can share a key; comparing the texts themselves then keeps the order the
        // same at every call.
        return a.first != b.first ? a.first < b.first : a.second.value < b.second.value;
    });
    // The elements were moved from but still count, so they have to go before the sorted ones are
    // added.
    values.clear();
    for (auto& entry : keyed)
        values.push_back(std::move(entry.second));
}

QString Database::list_where(const ListQuery& query, bool through_index, QList<QByteArray>& values,
                             bool& indexed) const
{
    // "%%" matches every value that isn't NULL: the same rows, without
    // thirteen pattern matches per row.
    if (search_pattern(query.search) == QLatin1String("%%")) {
        // No search index takes part here, so with_search_index must not blame a failure on it.
        indexed = false;
        return where_sql(query, search_condition(QString()), {}, values);
    }
    const SearchWhere search = search_where(query.search, through_index);
    // The condition may do without the index even when through_index allows it. The flag reports
    // what was really used, and a retry depends on it.
    indexed = search.indexed;
    return where_sql(query, search.sql, search.values, values);
}

// Every list statement is built here, so full list, window and ids agree on which pieces they hold
// and in what order. The tail's own placeholders follow those of the values.
Database::ListStatement Database::list_select(const char* select_list, const ListQuery& query, bool through_index,
                                              bool walk_names, const char* tail) const
{
    ListStatement statement;
    const QString where = list_where(query, through_index, statement.values, statement.indexed);
    // All parts go into a single arg call, which fills the places in one pass: a percent sign with
    // a digit inside an inserted part is not taken for a place. INDEXED BY makes SQLite refuse the
    // statement if that index cannot be used, so walk_names may be set only after
    // window_walks_names agreed.
    statement.sql = QStringLiteral("SELECT %1 FROM items%2 WHERE %3 ORDER BY %4%5")
                        .arg(QLatin1String(select_list),
                             walk_names ? QStringLiteral(" INDEXED BY items_naam_nocase") : QString(), where,
                             order_sql(query.sort), QLatin1String(tail))
                        .toUtf8();
    return statement;
}

Database::ListStatement Database::list_statement(const ListQuery& query, bool through_index) const
{
    return list_select(list_columns().constData(), query, through_index, false);
}

bool Database::window_walks_names(const ListQuery& query, bool through_index) const
{
    // The index of names gives the order without a sort; a sort by any other
    // key has to see every piece anyway.
    sqlite3* engine = engine_handle(conn());
    if (query.sort || !has_name_index(engine))
        return false;
    const SearchWhere search = search_where(query.search, through_index);
    if (!search.indexed)
        return true;
    try {
        EngineStatement candidates(engine, QStringLiteral("SELECT COUNT(*) FROM (SELECT rowid FROM %1 WHERE %1 "
                                                          "MATCH ?1 LIMIT %2)")
                                               .arg(search_index::TABLE)
                                               .arg(kWalkFromCandidates)
                                               .toUtf8());
        candidates.bind(1, search.values.front().toUtf8());
        return candidates.step() && sqlite3_column_int64(candidates.get(), 0) >= kWalkFromCandidates;
    } catch (const DatabaseError&) {
        // A damaged index: the list's own statement fails on it too, and is
        // then run without it.
        return false;
    }
}

// Runs a query with the search index if that is ready, and once more without it if the query
// fails. The work receives whether it may use the index and has to set indexed before it runs
// anything that can fail. As it may run twice, it has to build its result afresh each time.
template <typename Work>
auto Database::with_search_index(Work&& work) const
{
    while (true) {
        bool indexed = false;
        try {
            // The state is read again on each pass. The loop ends because distrust_search_index
            // takes the state out of Ready: the next pass then leaves indexed false, and a second
            // failure is thrown to the caller.
            return work(search_index_state_ == SearchIndexState::Ready, indexed);
        } catch (const DatabaseError&) {
            // A damaged index fails its query: the same work without it.
            if (!indexed)
                throw;
            distrust_search_index();
        }
    }
}

ItemList Database::list_window(const ListQuery& query, qint64 offset, int limit) const
{
    sqlite3* engine = engine_handle(conn());
    return with_search_index([&](bool through_index, bool& indexed) {
        const ListStatement list = list_window_statement(query, through_index);
        indexed = list.indexed;
        EngineStatement statement = bound_statement(engine, list.sql, list.values);
        // A bare ? takes the number after the highest one used so far: with two values, the limit
        // is ?3 and the offset ?4. SQLite reads a negative limit as no limit at all, so -1 would
        // fetch the entire collection; raised to 0 it fetches nothing.
        statement.bind(int(list.values.size()) + 1, qint64(std::max(limit, 0)));
        statement.bind(int(list.values.size()) + 2, std::max<qint64>(offset, 0));
        return read_items(statement, engine);
    });
}

Database::ListStatement Database::list_window_statement(const ListQuery& query, bool through_index) const
{
    through_index = through_index && search_index_state_ == SearchIndexState::Ready;
    return list_select(list_columns().constData(), query, through_index, window_walks_names(query, through_index),
                       " LIMIT ? OFFSET ?");
}

ListPlan Database::list_plan(const ListQuery& query) const
{
    ListPlan plan;
    const QString where = list_where(query, search_index_state_ == SearchIndexState::Ready, plan.values, plan.indexed);
    const bool filtered = std::any_of(query.filters.begin(), query.filters.end(), [](const auto& f) { return f.has_value(); });
    const bool everything = !filtered && search_pattern(query.search) == QLatin1String("%%");
    const QByteArray from_where = " FROM items WHERE " + where.toUtf8();
    const QByteArray by_names = " FROM items INDEXED BY items_naam_nocase WHERE " + where.toUtf8() +
                                " ORDER BY " + order_sql(std::nullopt).toUtf8();
    if (!query.sort && has_name_index(engine_handle(conn()))) {
        plan.walk = "SELECT " + list_columns() + by_names + " LIMIT ?";
        // The index holds the whole collection's order: only the pieces the
        // list leaves out are looked up, and they are the last resort of the
        // condition.
        if (everything)
            plan.ordered_ids = "SELECT id" + by_names;
    }
    if (plan.indexed) {
        plan.candidates = QStringLiteral("SELECT COUNT(*) FROM (SELECT rowid FROM %1 WHERE %1 MATCH ?1 LIMIT %2)")
                              .arg(search_index::TABLE)
                              .arg(WALK_FROM_CANDIDATES)
                              .toUtf8();
        plan.match = plan.values.front();
    }
    if (plan.ordered_ids.isEmpty())
        plan.ordered_ids = "SELECT id" + from_where + " ORDER BY " + order_sql(query.sort).toUtf8();
    if (!query.sort && !plan.indexed && !everything)
        plan.keys = "SELECT id, naam" + from_where;
    plan.row = "SELECT " + list_columns() + " FROM items WHERE id = ?1";
    return plan;
}

Database::ListStatement Database::list_ids_statement(const ListQuery& query, bool through_index) const
{
    // All of them: finding the candidates and sorting them once beats
    // walking the names, unless every piece is a candidate.
    through_index = through_index && search_index_state_ == SearchIndexState::Ready;
    const bool searched = search_where(query.search, through_index).indexed;
    // Only an unsearched list or one searched without the index may walk the names here, and a
    // chosen sort still rules that out inside window_walks_names.
    return list_select("id", query, through_index, !searched && window_walks_names(query, through_index));
}

// Gives the ids in the same order as list_items gives its rows for the same query, so a position
// in one is the position in the other, as long as the collection does not change in between.
std::vector<qint64> Database::list_ids(const ListQuery& query) const
{
    sqlite3* engine = engine_handle(conn());
    return with_search_index([&](bool through_index, bool& indexed) {
        const ListStatement list = list_ids_statement(query, through_index);
        indexed = list.indexed;
        EngineStatement statement = bound_statement(engine, list.sql, list.values);
        std::vector<qint64> ids;
        while (statement.step())
            ids.push_back(sqlite3_column_int64(statement.get(), 0));
        return ids;
    });
}

ItemList Database::list_rows(const qint64* ids, size_t count) const
{
    sqlite3* engine = engine_handle(conn());
    EngineStatement statement(engine, "SELECT " + list_columns() + " FROM items WHERE id = ?1");
    ItemList items;
    for (size_t i = 0; i < count; ++i) {
        statement.bind(1, ids[i]);
        items = read_items(statement, engine, std::move(items));
        statement.reset();
    }
    return items;
}

std::optional<qint64> Database::quick_count_list_items(const ListQuery& query) const
{
    if (search_pattern(query.search) != QLatin1String("%%"))
        return std::nullopt;
    int filters = 0;
    FilterField field = FilterField::Categorie;
    for (int f = 0; f < FILTER_FIELD_COUNT; ++f) {
        if (query.filters[static_cast<size_t>(f)]) {
            ++filters;
            field = static_cast<FilterField>(f);
        }
    }
    if (filters > 1 || (filters == 1 && !(field == FilterField::Categorie ? category_counts_kept_ : filter_counts_kept_)))
        return std::nullopt;
    sqlite3* engine = engine_handle(conn());
    QList<QByteArray> values;
    qint64 kept = 0;
    if (filters == 0) {
        kept = collection_totals().items;
    } else {
        values << query.filter(field)->toUtf8();
        const QByteArray sql =
            field == FilterField::Categorie
                ? "SELECT COALESCE(SUM(aantal), 0) FROM item_category_counts WHERE categorie = ?1"
                : QByteArray("SELECT COALESCE(SUM(aantal), 0) FROM item_filter_counts WHERE field = '") +
                      kept_filter_name(field) + "' AND value = ?1";
        EngineStatement counted = bound_statement(engine, sql, values);
        kept = counted.step() ? sqlite3_column_int64(counted.get(), 0) : 0;
        values.clear();
    }
    // Less the pieces the list leaves out, which are few and found quickly.
    ListQuery unlisted = query;
    unlisted.search.clear();
    QString where = where_sql(unlisted, QString::fromUtf8(kUnlisted), {}, values);
    EngineStatement left_out = bound_statement(engine, "SELECT COUNT(*) FROM items WHERE " + where.toUtf8(), values);
    return kept - (left_out.step() ? sqlite3_column_int64(left_out.get(), 0) : 0);
}

FilterOptions Database::filter_options() const
{
    if (category_counts_kept_ && filter_counts_kept_) {
        FilterOptions options;
        options.total = collection_totals().items;
        for (int f = 0; f < FILTER_FIELD_COUNT; ++f)
            options.values[static_cast<size_t>(f)] = kept_filter_values(static_cast<FilterField>(f));
        return options;
    }
    // One pass over the rows, grouped by the stored texts first: a collection
    // has few distinct values, and the engine would sort every row per field.
    sqlite3* engine = engine_handle(conn());
    EngineStatement statement(engine, "SELECT categorie, status, opslaglocatie, locatie, serie FROM items");
    const ScanRow row(statement.get(), stores_utf8(engine));
    std::array<std::map<std::string, qint64, std::less<>>, FILTER_FIELD_COUNT> stored;
    const auto count = [](auto& map, std::string_view text) {
        auto it = map.find(text);
        if (it == map.end())
            it = map.emplace(std::string(text), 0).first;
        ++it->second;
    };
    FilterOptions options;
    while (statement.step()) {
        ++options.total;
        count(stored[0], row.text(0));
        count(stored[1], row.text(1));
        const std::string_view location = row.text(2);
        count(stored[2], location.empty() ? row.text(3) : location);
        count(stored[3], row.text(4));
    }
    for (size_t f = 0; f < stored.size(); ++f)
        options.values[f] = grouped_values(stored[f]);
    return options;
}

qint64 Database::update_items(const std::vector<qint64>& item_ids, const BulkEdit& edit)
{
    if (item_ids.empty() || edit.empty())
        return 0;
    sqlite3* engine = engine_handle(conn());
    if (!engine)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));
    QStringList sets;
    QStringList columns;
    QList<QByteArray> values;
    const auto set = [&](const QString& column, const QString& value) {
        values << value.toUtf8();
        columns << column;
        sets << QStringLiteral("%1 = ?%2").arg(column).arg(values.size());
    };
    for (const auto& [field, value] : edit.entries()) {
        set(field->key, value);
        if (!field->twin.isEmpty())
            set(field->twin, value);
    }
    set(QStringLiteral("updated_at"), now_text());
    const QByteArray sql = "UPDATE items SET " + sets.join(QStringLiteral(", ")).toUtf8() + " WHERE id" + kSelected;

    begin();
    try {
        select_items(engine, item_ids);
        // Its undo: the columns as they were, until one of the pieces changes again.
        keep_bulk_edit_copies(engine, columns);
        bound_statement(engine, sql, values).run();
        const qint64 changed = sqlite3_changes64(engine);
        watch_bulk_edit_copies(engine);
        commit();
        return changed;
    } catch (...) {
        rollback();
        throw;
    }
}

void Database::delete_items(const std::vector<qint64>& item_ids)
{
    sqlite3* engine = engine_handle(conn());
    if (!engine)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));
    if (item_ids.empty())
        return;
    const QByteArray item_columns = quoted_columns(column_names(QStringLiteral("items")));
    const QByteArray repair_columns = quoted_columns(column_names(QStringLiteral("repairs")));
    begin();
    try {
        select_items(engine, item_ids);
        // Nothing to delete is no delete: the copies of the last one stay.
        if (single_integer(engine, "SELECT COUNT(*) FROM main.items WHERE id" + kSelected) == 0) {
            rollback();
            return;
        }
        // Columns without a declared type take every value exactly as it is.
        drop_undo_copies(engine);
        run_sql(engine, "CREATE TEMP TABLE undo_items (" + item_columns + ")");
        run_sql(engine, "CREATE TEMP TABLE undo_repairs (" + repair_columns + ")");
        run_sql(engine, "INSERT INTO temp.undo_items SELECT * FROM main.items WHERE id" + kSelected);
        run_sql(engine, "INSERT INTO temp.undo_repairs SELECT * FROM main.repairs WHERE item_id" + kSelected);
        // The history goes with its pieces (a trigger deletes it); the copy
        // keeps it in the order it was recorded.
        run_sql(engine, "CREATE TEMP TABLE undo_value_history AS SELECT " + kHistoryColumns +
                            " FROM main.value_history WHERE item_id" + kSelected + " ORDER BY id");
        // The documents' rows go with their pieces too (a trigger); their
        // files stay in the documents folder for the undo.
        run_sql(engine, "CREATE TEMP TABLE undo_documents AS SELECT * FROM main.documents WHERE item_id" + kSelected);
        run_sql(engine, "DELETE FROM main.repairs WHERE item_id" + kSelected);
        run_sql(engine, "DELETE FROM main.items WHERE id" + kSelected);
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}

std::optional<DeletedItems> Database::deleted_items() const
{
    return undo_copy_summary("undo_items");
}

std::optional<DeletedItems> Database::undo_copy_summary(const char* undo) const
{
    sqlite3* engine = engine_handle(conn());
    if (!engine || single_integer(engine, QByteArray("SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'table' "
                                                     "AND name = '") + undo + "'") == 0)
        return std::nullopt;
    EngineStatement summary(engine, QByteArray("SELECT COUNT(*), MIN(naam) FROM temp.") + undo);
    if (!summary.step() || sqlite3_column_int64(summary.get(), 0) == 0)
        return std::nullopt;
    DeletedItems deleted;
    deleted.count = sqlite3_column_int64(summary.get(), 0);
    if (deleted.count == 1)
        deleted.naam = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(summary.get(), 1)));
    return deleted;
}

bool Database::delete_into_undo_copy(const char* table, const QByteArray& columns, const std::vector<qint64>& ids,
                                     const char* undo)
{
    if (ids.empty())
        return false;
    sqlite3* engine = engine_handle(conn());
    if (!engine)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));
    begin();
    try {
        // Nothing to delete is no delete: the copies of the last one stay.
        if (!move_rows_to_undo_copy(engine, table, columns, ids, undo)) {
            rollback();
            return false;
        }
        commit();
    } catch (...) {
        rollback();
        throw;
    }
    return true;
}

std::vector<qint64> Database::undo_delete()
{
    if (!deleted_items())
        throw DatabaseError(QStringLiteral("Er is niets om ongedaan te maken."));
    sqlite3* engine = engine_handle(conn());
    const QByteArray item_columns = quoted_columns(temp_column_names(engine, "undo_items"));
    const QByteArray repair_columns = quoted_columns(temp_column_names(engine, "undo_repairs"));
    std::vector<qint64> ids;
    begin();
    try {
        run_sql(engine, "INSERT INTO main.items (" + item_columns + ") SELECT " + item_columns +
                            " FROM temp.undo_items");
        run_sql(engine, "INSERT INTO main.repairs (" + repair_columns + ") SELECT " + repair_columns +
                            " FROM temp.undo_repairs");
        // After the pieces, whose insert trigger clears any history under
        // their ids; new row ids, as ids of the deleted rows may since have
        // been given to other changes.
        run_sql(engine, "INSERT INTO main.value_history (" + kHistoryColumns + ") SELECT " + kHistoryColumns +
                            " FROM temp.undo_value_history ORDER BY rowid");
        // With their own ids: nothing gives a document's id twice.
        const QByteArray document_columns = quoted_columns(temp_column_names(engine, "undo_documents"));
        run_sql(engine, "INSERT INTO main.documents (" + document_columns + ") SELECT " + document_columns +
                            " FROM temp.undo_documents");
        EngineStatement restored(engine, "SELECT id FROM temp.undo_items ORDER BY id");
        while (restored.step())
            ids.push_back(sqlite3_column_int64(restored.get(), 0));
        drop_undo_copies(engine);
        commit();
    } catch (...) {
        rollback();
        throw;
    }
    return ids;
}

void Database::forget_deleted_items()
{
    sqlite3* engine = engine_handle(conn());
    // Without an open connection there are no temporary tables left to drop.
    if (!engine)
        return;
    try {
        drop_undo_copies(engine);
    } catch (const DatabaseError&) {
        // Only the offer to undo is at stake; a copy that stays is never wrong.
    }
}

}  // namespace fvm
