// The whole-collection scan of Database. It runs on the connection that Qt's
// SQLite driver holds, through the engine's own interface: Qt's driver turns
// every value of every row into a QString or QVariant on the heap, which for a
// collection of 100,000 pieces costs more than the export may take in all.
// Qt's driver and this file use the same SQLite library (the system's, or the
// one the package manager provides), as QSqlDriver::handle() requires.

#include <memory>

#include <QSqlDriver>
#include <QStringList>

#include <sqlite3.h>

#include "core/database.h"

namespace fvm {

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
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_NULL:
        return 0.0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement_, column);
    default: {
        // A text in an amount column reads as a number only when all of it is
        // one, as QVariant::toDouble reads it for search_items callers; the
        // engine's own conversion would take "12,5" as 12.
        const std::string_view t = text(column);
        bool ok = false;
        const double value = QByteArray(t.data(), static_cast<qsizetype>(t.size())).toDouble(&ok);
        return ok ? value : 0.0;
    }
    }
}

void Database::scan_items(const QStringList& columns, const std::function<void(const ScanRow&)>& visit) const
{
    const QSqlDatabase db = conn();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));
    sqlite3* engine = *static_cast<sqlite3* const*>(handle.constData());
    if (!engine)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));

    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString& column : columns)
        quoted << QLatin1Char('"') + QString(column).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                      QLatin1Char('"');
    // The filter and order of search_items with the empty query ("%%" matches
    // every non-NULL value; naam is never NULL).
    const QByteArray sql =
        (QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) +
         QStringLiteral(
             " FROM items WHERE "
             "naam LIKE :p OR artikelnummer LIKE :p OR categorie LIKE :p OR serie LIKE :p OR winkel LIKE :p "
             "OR merk LIKE :p OR serienummer LIKE :p OR uitgiftejaar LIKE :p OR status LIKE :p "
             "OR opslaglocatie LIKE :p OR baknummer LIKE :p OR doosnummer LIKE :p OR piepschuimnummer LIKE :p "
             "ORDER BY naam COLLATE NOCASE ASC"))
            .toUtf8();

    bool utf8_file = false;
    {
        sqlite3_stmt* pragma = nullptr;
        if (sqlite3_prepare_v2(engine, "PRAGMA encoding", -1, &pragma, nullptr) == SQLITE_OK &&
            sqlite3_step(pragma) == SQLITE_ROW) {
            const auto* encoding = reinterpret_cast<const char*>(sqlite3_column_text(pragma, 0));
            utf8_file = encoding && qstrcmp(encoding, "UTF-8") == 0;
        }
        sqlite3_finalize(pragma);
    }

    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(engine, sql.constData(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, &sqlite3_finalize);
    sqlite3_bind_text(raw, sqlite3_bind_parameter_index(raw, ":p"), "%%", 2, SQLITE_STATIC);

    const ScanRow row(raw, utf8_file);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        visit(row);
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
}

}  // namespace fvm
