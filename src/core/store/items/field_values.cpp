#include "core/store/items/field_values.h"

#include <string>
#include <unordered_set>
#include <vector>

#include <QByteArray>

#include <sqlite3.h>

namespace fvm {

namespace {

// One field's values as they are read: the stored texts already met (most
// pieces repeat a few, so only a new one is decoded), the case-folded values
// already offered, and the spellings met first.
struct Collected {
    std::unordered_set<std::string> stored;
    std::unordered_set<std::string> seen;
    QStringList values;
};

// The text with white space at both ends removed, as SQLite's trim() would.
QString trimmed_text(const unsigned char* text, int bytes)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(text), bytes).trimmed();
}

void collect(Collected& into, sqlite3_stmt* row, int column, int max_values)
{
    if (static_cast<int>(into.values.size()) >= max_values)
        return;
    const unsigned char* text = sqlite3_column_text(row, column);
    const int bytes = sqlite3_column_bytes(row, column);
    if (!text || bytes == 0)
        return;
    if (!into.stored.emplace(reinterpret_cast<const char*>(text), size_t(bytes)).second)
        return;
    const QString value = trimmed_text(text, bytes);
    if (value.isEmpty())
        return;
    if (into.seen.insert(value.toCaseFolded().toStdString()).second)
        into.values << value;
}

}  // namespace

const QStringList& suggested_item_fields()
{
    static const QStringList keys{QStringLiteral("merk"), QStringLiteral("serie"), QStringLiteral("categorie"),
                                  QStringLiteral("opslaglocatie"), QStringLiteral("winkel")};
    return keys;
}

FieldValues read_field_values(const QString& db_path, const std::atomic<bool>* stop, int max_values)
{
    FieldValues result;
    sqlite3* engine = nullptr;
    if (sqlite3_open_v2(db_path.toUtf8().constData(), &engine, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(engine);
        return result;
    }
    // One pass over the pieces for all five fields; the location's legacy
    // twin stands in where the location itself is empty, as the form shows it.
    static const char* sql =
        "SELECT merk, serie, categorie,"
        " CASE WHEN trim(COALESCE(opslaglocatie, '')) = '' THEN locatie ELSE opslaglocatie END, winkel FROM items";
    sqlite3_stmt* row = nullptr;
    std::vector<Collected> fields(static_cast<size_t>(suggested_item_fields().size()));
    bool whole = sqlite3_prepare_v2(engine, sql, -1, &row, nullptr) == SQLITE_OK;
    for (qint64 n = 0; whole; ++n) {
        if (stop && n % 4096 == 0 && stop->load()) {
            whole = false;
            break;
        }
        const int step = sqlite3_step(row);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW) {
            whole = false;
            break;
        }
        for (size_t f = 0; f < fields.size(); ++f)
            collect(fields[f], row, static_cast<int>(f), max_values);
    }
    sqlite3_finalize(row);
    sqlite3_close(engine);
    if (!whole)
        return result;
    for (size_t f = 0; f < fields.size(); ++f) {
        QStringList& values = fields[f].values;
        values.sort(Qt::CaseInsensitive);
        result[suggested_item_fields()[static_cast<qsizetype>(f)]] = std::move(values);
    }
    return result;
}

}  // namespace fvm
