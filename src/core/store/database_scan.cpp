// The collection scan of Database, for the exports and the collection list.
// It runs on the connection that Qt's SQLite driver holds, through the
// engine's own interface: Qt's driver turns every value of every row into a
// QString or QVariant on the heap, which for a collection of 100,000 pieces
// costs more than the export may take in all.

#include <QSqlDriver>
#include <QStringList>
#include <QUtf8StringView>
#include <QVariant>

#include "core/store/database.h"
#include "core/store/engine_handle.h"

namespace fvm {

sqlite3* engine_handle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

std::string_view ScanRow::text(int column) const
{
    if (utf8_file_) {
        // The bytes as they lie in the row, without the copy that adding a
        // terminator (sqlite3_column_text) costs, and with one lock of the
        // connection instead of two. The scan runs on the one GUI thread, so
        // the value needs no protection of its own.
        sqlite3_value* value = sqlite3_column_value(statement_, column);
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_value_bytes(value))) : std::string_view();
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!text)
        return {};
    return {text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
}

double ScanRow::amount(int column) const
{
    return stored_amount(sqlite3_column_value(statement_, column));
}

double stored_amount(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return 0.0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    default: {
        // A text in an amount column reads as a number only when all of it is
        // one, as QVariant::toDouble reads it for search_items callers; the
        // engine's own conversion would take "12,5" as 12.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        bool ok = false;
        const double number = QByteArray(text ? text : "", sqlite3_value_bytes(value)).toDouble(&ok);
        return ok ? number : 0.0;
    }
    }
}

qint64 ScanRow::integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

QString ScanRow::string(int column) const
{
    // As Qt's driver gives the value to a Row, and QVariant::toString to row_text.
    sqlite3_value* value = sqlite3_column_value(statement_, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value)).toString();
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        return QVariant(QByteArray(bytes, sqlite3_value_bytes(value))).toString();
    }
    default:
        break;
    }
    if (utf8_file_) {
        // Valid UTF-8 decodes to the same text here as through the engine's
        // UTF-16, and faster; anything else goes the engine's way, which
        // decodes broken bytes differently from Qt.
        const std::string_view bytes = text(column);
        if (QUtf8StringView(bytes.data(), static_cast<qsizetype>(bytes.size())).isValidUtf8())
            return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    const auto* text16 = static_cast<const QChar*>(sqlite3_column_text16(statement_, column));
    return text16 ? QString(text16, sqlite3_column_bytes16(statement_, column) / 2) : QString();
}

namespace {

class SortHelpers {
public:
    explicit SortHelpers(sqlite3* engine)
        : engine_(engine), before_(sqlite3_limit(engine, SQLITE_LIMIT_WORKER_THREADS, HELPERS))
    {
    }
    ~SortHelpers() { sqlite3_limit(engine_, SQLITE_LIMIT_WORKER_THREADS, before_); }
    SortHelpers(const SortHelpers&) = delete;
    SortHelpers& operator=(const SortHelpers&) = delete;

private:
    static constexpr int HELPERS = 3;
    sqlite3* engine_;
    int before_;
};

}  // namespace

void Database::scan_items(const QStringList& columns, const std::function<void(const ScanRow&)>& visit,
                          const QString& query) const
{
    sqlite3* engine = engine_handle(conn());
    if (!engine)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));

    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString& column : columns)
        quoted << QLatin1Char('"') + QString(column).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                      QLatin1Char('"');

    const bool utf8_file = stores_utf8(engine);
    // Sorting a large collection by name is most of a scan's time; the engine
    // may share that work among helper threads, for this statement only.
    const SortHelpers helpers(engine);
    while (true) {
        const SearchStatement search = search_statement(quoted.join(QStringLiteral(", ")), query);
        bool visited = false;
        try {
            EngineStatement statement(engine, search.sql);
            for (int i = 0; i < search.values.size(); ++i)
                statement.bind(i + 1, search.values[i].toUtf8());
            const ScanRow row(statement.get(), utf8_file);
            while (statement.step()) {
                visited = true;
                visit(row);
            }
            return;
        } catch (const DatabaseError&) {
            // A damaged index fails before the first piece: the same search
            // without it. Once pieces have been handed on, the failure is the
            // caller's to report.
            if (!search.indexed || visited)
                throw;
            distrust_search_index();
        }
    }
}

qint64 Database::count_scan_items(const QString& query) const
{
    sqlite3* engine = engine_handle(conn());
    while (true) {
        const SearchWhere where = search_where(query);
        try {
            EngineStatement statement(
                engine, QStringLiteral("SELECT COUNT(*) FROM items NOT INDEXED WHERE %1").arg(where.sql).toUtf8());
            for (int i = 0; i < where.values.size(); ++i)
                statement.bind(i + 1, where.values[i].toUtf8());
            statement.step();
            return sqlite3_column_int64(statement.get(), 0);
        } catch (const DatabaseError&) {
            if (!where.indexed)
                throw;
            distrust_search_index();
        }
    }
}

bool stores_utf8(sqlite3* engine)
{
    sqlite3_stmt* pragma = nullptr;
    bool utf8 = false;
    if (sqlite3_prepare_v2(engine, "PRAGMA encoding", -1, &pragma, nullptr) == SQLITE_OK &&
        sqlite3_step(pragma) == SQLITE_ROW) {
        const auto* encoding = reinterpret_cast<const char*>(sqlite3_column_text(pragma, 0));
        utf8 = encoding && qstrcmp(encoding, "UTF-8") == 0;
    }
    sqlite3_finalize(pragma);
    return utf8;
}

namespace {

DatabaseError engine_error(sqlite3* engine)
{
    return DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
}

}  // namespace

EngineStatement::EngineStatement(sqlite3* engine, const QByteArray& sql) : engine_(engine)
{
    if (!engine_)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));
    if (sqlite3_prepare_v2(engine_, sql.constData(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK)
        throw engine_error(engine_);
}

EngineStatement::~EngineStatement()
{
    sqlite3_finalize(statement_);
}

void EngineStatement::bind(int position, const QByteArray& text)
{
    if (sqlite3_bind_text(statement_, position, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        throw engine_error(engine_);
}

void EngineStatement::bind(int position, qint64 value)
{
    if (sqlite3_bind_int64(statement_, position, value) != SQLITE_OK)
        throw engine_error(engine_);
}

bool EngineStatement::step()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw engine_error(engine_);
}

void EngineStatement::run()
{
    while (step()) {
    }
    reset();
}

void EngineStatement::reset()
{
    sqlite3_reset(statement_);
}

void run_sql(sqlite3* engine, const QByteArray& sql)
{
    EngineStatement(engine, sql).run();
}

bool move_rows_to_undo_copy(sqlite3* engine, const char* table, const QByteArray& columns,
                            const std::vector<qint64>& ids, const char* undo)
{
    run_sql(engine, "CREATE TEMP TABLE IF NOT EXISTS undo_selection (id INTEGER PRIMARY KEY)");
    run_sql(engine, "DELETE FROM temp.undo_selection");
    EngineStatement select(engine, "INSERT OR IGNORE INTO temp.undo_selection (id) VALUES (?1)");
    for (const qint64 id : ids) {
        select.bind(1, id);
        select.run();
    }
    const QByteArray rows = QByteArray(" FROM main.") + table + " WHERE id IN (SELECT id FROM temp.undo_selection)";
    if (single_integer(engine, "SELECT COUNT(*)" + rows) == 0)
        return false;
    run_sql(engine, QByteArray("DROP TABLE IF EXISTS temp.") + undo);
    run_sql(engine, QByteArray("CREATE TEMP TABLE ") + undo + " (" + columns + ")");
    run_sql(engine, QByteArray("INSERT INTO temp.") + undo + " SELECT " + columns + rows);
    run_sql(engine, "DELETE" + rows);
    return true;
}

qint64 single_integer(sqlite3* engine, const QByteArray& sql)
{
    EngineStatement statement(engine, sql);
    return statement.step() ? sqlite3_column_int64(statement.get(), 0) : 0;
}

}  // namespace fvm
