// The figures of the statistics screen, kept by triggers in the table
// item_statistics, so that the screen reads a few thousand small rows
// instead of every piece and every recorded change. The triggers are plain
// SQL: any program that writes the file keeps them right.
//
// Per kind, per key: the number of pieces (or changes) and the sum of an
// amount. The keys are the engine's own texts, read by the program's rules
// when the screen is built (a purchase date is read as a calendar date only
// then), so that every figure is exactly what reading the pieces gives:
//   categorie      the category name as the dashboard groups it; insured value
//   status         the status, trimmed ("Onbekend" for none); insured value
//   serie          the series as the series overview groups it, of the pieces
//                  not sold (a sold piece has no key there); insured value
//   aankoopdatum   't' and the purchase date as stored, or 'n' for none; purchase price
//   dag            the day the piece counts from: 'p' and its purchase date when
//                  that is a calendar date earlier than the day it was entered,
//                  else 'c' and that day, or '' for neither; insured value
//   wijziging      the day of a recorded change of an insured value; the change
//   wijziging_stuk the day the changed piece counts from ('' for none); the change
// The changes counted are those of pieces that exist, at a time that names a
// day: one row each in value_history_days, which says what a change added
// when it goes again (with its piece, or when an import is undone).

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <QRegularExpression>
#include <QSqlQuery>

#include "core/store/figures/chart_keys.h"
#include "core/store/database.h"
#include "core/store/engine_handle.h"
#include "core/store/items/item.h"
#include "core/store/list/list_sql.h"

namespace fvm {

namespace {

// One statement, which works out the key once; a NULL key (a figure the
// row has no part in) is left out by the OR IGNORE.
#define FVM_STAT_ADD(kind, key, amount)                                                                         \
    "INSERT OR IGNORE INTO item_statistics (kind, key, aantal, waarde) VALUES ('" kind "', " key ", 1, " amount \
    ") ON CONFLICT (kind, key) DO UPDATE SET aantal = aantal + 1, waarde = waarde + excluded.waarde; "
#define FVM_STAT_SUB(kind, key, amount)                                                                          \
    "UPDATE item_statistics SET aantal = aantal - 1, waarde = waarde - " amount " WHERE kind = '" kind         \
    "' AND key = " key "; DELETE FROM item_statistics WHERE kind = '" kind "' AND key = " key " AND aantal <= 0; "

#define FVM_CATEGORY_OF(row) FVM_GROUP_NAME_SQL(row ".categorie")
#define FVM_STATUS_OF(row) FVM_GROUP_NAME_SQL(row ".status")
#define FVM_SOLD_OF(row) "(CASE WHEN " FVM_SOLD_SQL(row ".") " THEN 1 ELSE 0 END)"
#define FVM_OWNED_SERIE_OF(row) "(CASE WHEN " FVM_SOLD_SQL(row ".") " THEN NULL ELSE " FVM_GROUP_NAME_SQL(row ".serie") " END)"
#define FVM_PURCHASE_KEY_OF(row) \
    "(CASE WHEN " row ".aankoopdatum IS NULL THEN 'n' ELSE 't' || CAST(" row ".aankoopdatum AS TEXT) END)"
// The day a piece counts from, with the way it was found ('p' or 'c'), and
// the day alone: worked out where the statement is made (start_key_sql).
#define FVM_START_KEY_OF(row) "{start:" row "}"
#define FVM_START_DAY_OF(row) "{start_day:" row "}"
#define FVM_INSURED_OF(row) FVM_AMOUNT_SQL(row ".verzekeringswaarde")
#define FVM_PURCHASE_OF(row) FVM_AMOUNT_SQL(row ".aankoopprijs")
#define FVM_CHANGE_OF(row) "(" FVM_AMOUNT_SQL(row ".new_value") " - " FVM_AMOUNT_SQL(row ".old_value") ")"

#define FVM_PIECE_ADD(row)                                                                                       \
    FVM_STAT_ADD("categorie", FVM_CATEGORY_OF(row), FVM_INSURED_OF(row))                                         \
    FVM_STAT_ADD("aankoopdatum", FVM_PURCHASE_KEY_OF(row), FVM_PURCHASE_OF(row))                                 \
    FVM_STAT_ADD("dag", FVM_START_KEY_OF(row), FVM_INSURED_OF(row))
#define FVM_PIECE_SUB(row)                                                                                       \
    FVM_STAT_SUB("categorie", FVM_CATEGORY_OF(row), FVM_INSURED_OF(row))                                         \
    FVM_STAT_SUB("aankoopdatum", FVM_PURCHASE_KEY_OF(row), FVM_PURCHASE_OF(row))                                 \
    FVM_STAT_SUB("dag", FVM_START_KEY_OF(row), FVM_INSURED_OF(row))
#define FVM_OTHERS_ADD(row)                                                                                      \
    FVM_STAT_ADD("status", FVM_STATUS_OF(row), FVM_INSURED_OF(row))                                               \
    FVM_STAT_ADD("serie", FVM_OWNED_SERIE_OF(row), FVM_INSURED_OF(row))
#define FVM_OTHERS_SUB(row)                                                                                      \
    FVM_STAT_SUB("status", FVM_STATUS_OF(row), FVM_INSURED_OF(row))                                               \
    FVM_STAT_SUB("serie", FVM_OWNED_SERIE_OF(row), FVM_INSURED_OF(row))

// The history rows as value_history_days counts them: those of pieces that
// exist, at a time that names a day.
#define FVM_COUNTED_CHANGES(row, from_where)                                                                    \
    "SELECT " row ".id, " row ".item_id, " FVM_RECORD_DAY_SQL(row ".changed_at") ", " FVM_START_DAY_OF("items") \
    ", " FVM_CHANGE_OF(row) " " from_where " AND " row ".field = 'verzekeringswaarde' AND "                     \
    FVM_RECORD_DAY_SQL(row ".changed_at") " <> ''"
#define FVM_COUNT_CHANGES(row, from_where)                                                                      \
    "INSERT OR IGNORE INTO value_history_days (row_id, item_id, change_day, start_day, delta) "              \
    FVM_COUNTED_CHANGES(row, from_where) "; "
#define FVM_COUNT_CHANGE(row) FVM_COUNT_CHANGES(row, "FROM items WHERE items.id = " row ".item_id")
#define FVM_CHANGE_ROWS(where) FVM_COUNTED_CHANGES("v", "FROM value_history AS v JOIN items ON items.id = v.item_id WHERE " where)

// Whether a column of a piece changed, its type too (a number grouped as
// text reads "5" or "5.0").
#define FVM_CHANGED(column) "(OLD." column " IS NOT NEW." column " OR typeof(OLD." column ") IS NOT typeof(NEW." column "))"
#define FVM_SAME(column) "(OLD." column " IS NEW." column " AND typeof(OLD." column ") IS typeof(NEW." column "))"
// A piece that moves to another group of one kind: out of the old, into the new.
#define FVM_REGROUP(name, column, kind, key_of, amount_of)                                                       \
    "CREATE TRIGGER IF NOT EXISTS " name " AFTER UPDATE OF " column " ON items WHEN " FVM_CHANGED(column)        \
    " BEGIN " FVM_STAT_SUB(kind, key_of("OLD"), amount_of("OLD")) FVM_STAT_ADD(kind, key_of("NEW"), amount_of("NEW"))
// An amount that changed in a group that didn't (a group that did is moved whole above).
#define FVM_REVALUE(kind, key_of, column, amount_of)                                                             \
    "UPDATE item_statistics SET waarde = waarde + " amount_of("NEW") " - " amount_of("OLD") " WHERE kind = '"    \
    kind "' AND key = " key_of("NEW") " AND " FVM_SAME(column) "; "

struct SchemaObject {
    const char* name;
    const char* sql;
};

// Statements only an old SQLite also reads (no upsert, no UPDATE ... FROM),
// so that other tools can still open the file.
const SchemaObject kTables[] = {
    {"item_statistics",
     "CREATE TABLE IF NOT EXISTS item_statistics (kind TEXT NOT NULL, key TEXT NOT NULL, aantal INTEGER NOT NULL, "
     "waarde REAL NOT NULL, PRIMARY KEY (kind, key))"},
    {"value_history_days",
     "CREATE TABLE IF NOT EXISTS value_history_days (row_id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL, "
     "change_day TEXT NOT NULL, start_day TEXT NOT NULL, delta REAL NOT NULL)"},
    {"value_history_days_item", "CREATE INDEX IF NOT EXISTS value_history_days_item ON value_history_days(item_id)"},
};

const SchemaObject kTriggers[] = {
    {"item_statistics_insert",
     "CREATE TRIGGER IF NOT EXISTS item_statistics_insert AFTER INSERT ON items BEGIN " FVM_PIECE_ADD("NEW")
         FVM_OTHERS_ADD("NEW") "END"},
    {"item_statistics_delete",
     "CREATE TRIGGER IF NOT EXISTS item_statistics_delete AFTER DELETE ON items BEGIN " FVM_PIECE_SUB("OLD")
         FVM_OTHERS_SUB("OLD") "END"},
    // Each kind apart, so that an edit of one column (a bulk edit of
    // statuses) moves one figure per piece, and a new value changes one sum
    // per kind.
    {"item_statistics_categorie",
     FVM_REGROUP("item_statistics_categorie", "categorie", "categorie", FVM_CATEGORY_OF, FVM_INSURED_OF) "END"},
    {"item_statistics_status",
     FVM_REGROUP("item_statistics_status", "status", "status", FVM_STATUS_OF, FVM_INSURED_OF) "END"},
    // A piece of another series, or sold or bought back: a null key counts nowhere.
    {"item_statistics_serie",
     "CREATE TRIGGER IF NOT EXISTS item_statistics_serie AFTER UPDATE OF serie, status, verkoopstatus ON items "
     "WHEN " FVM_CHANGED("serie") " OR " FVM_SOLD_OF("OLD") " <> " FVM_SOLD_OF("NEW") " BEGIN " FVM_STAT_SUB(
         "serie", FVM_OWNED_SERIE_OF("OLD"), FVM_INSURED_OF("OLD"))
         FVM_STAT_ADD("serie", FVM_OWNED_SERIE_OF("NEW"), FVM_INSURED_OF("NEW")) "END"},
    {"item_statistics_aankoopdatum", FVM_REGROUP("item_statistics_aankoopdatum", "aankoopdatum", "aankoopdatum",
                                                 FVM_PURCHASE_KEY_OF, FVM_PURCHASE_OF) "END"},
    // A piece that counts from another day, and its changes with it.
    {"item_statistics_dag",
     "CREATE TRIGGER IF NOT EXISTS item_statistics_dag AFTER UPDATE OF created_at, aankoopdatum ON items WHEN "
     FVM_CHANGED("created_at") " OR " FVM_CHANGED("aankoopdatum") " BEGIN " FVM_STAT_SUB(
         "dag", FVM_START_KEY_OF("OLD"), FVM_INSURED_OF("OLD")) FVM_STAT_ADD("dag", FVM_START_KEY_OF("NEW"),
                                                                             FVM_INSURED_OF("NEW"))
     "UPDATE value_history_days SET start_day = " FVM_START_DAY_OF("NEW") " WHERE item_id = NEW.id; END"},
    {"item_statistics_values",
     "CREATE TRIGGER IF NOT EXISTS item_statistics_values AFTER UPDATE OF aankoopprijs, verzekeringswaarde ON items "
     "WHEN OLD.aankoopprijs IS NOT NEW.aankoopprijs OR OLD.verzekeringswaarde IS NOT NEW.verzekeringswaarde BEGIN "
     FVM_REVALUE("categorie", FVM_CATEGORY_OF, "categorie", FVM_INSURED_OF)
     FVM_REVALUE("status", FVM_STATUS_OF, "status", FVM_INSURED_OF)
     "UPDATE item_statistics SET waarde = waarde + " FVM_INSURED_OF("NEW") " - " FVM_INSURED_OF("OLD")
     " WHERE kind = 'dag' AND key = " FVM_START_KEY_OF("NEW") " AND " FVM_SAME("created_at") " AND "
     FVM_SAME("aankoopdatum") "; "
     FVM_REVALUE("aankoopdatum", FVM_PURCHASE_KEY_OF, "aankoopdatum", FVM_PURCHASE_OF)
     "UPDATE item_statistics SET waarde = waarde + " FVM_INSURED_OF("NEW") " - " FVM_INSURED_OF("OLD")
     " WHERE kind = 'serie' AND key = " FVM_OWNED_SERIE_OF("NEW") " AND " FVM_SAME("serie") " AND " FVM_SOLD_OF("OLD")
     " = " FVM_SOLD_OF("NEW") "; END"},
    // A piece that takes another id leaves its changes behind, as reading
    // the history does: they no longer belong to a piece.
    {"item_statistics_id",
     "CREATE TRIGGER IF NOT EXISTS item_statistics_id AFTER UPDATE OF id ON items WHEN OLD.id IS NOT NEW.id BEGIN "
     "DELETE FROM value_history_days WHERE item_id = OLD.id; "
     FVM_COUNT_CHANGES("v", "FROM items, value_history AS v WHERE items.id = NEW.id AND v.item_id = NEW.id") "END"},
    {"value_history_days_insert",
     "CREATE TRIGGER IF NOT EXISTS value_history_days_insert AFTER INSERT ON value_history BEGIN "
     FVM_COUNT_CHANGE("NEW") "END"},
    {"value_history_days_delete",
     "CREATE TRIGGER IF NOT EXISTS value_history_days_delete AFTER DELETE ON value_history BEGIN "
     "DELETE FROM value_history_days WHERE row_id = OLD.id; END"},
    {"value_history_days_update",
     "CREATE TRIGGER IF NOT EXISTS value_history_days_update AFTER UPDATE ON value_history BEGIN "
     "DELETE FROM value_history_days WHERE row_id = OLD.id; " FVM_COUNT_CHANGE("NEW") "END"},
    {"value_history_days_add",
     "CREATE TRIGGER IF NOT EXISTS value_history_days_add AFTER INSERT ON value_history_days BEGIN " FVM_STAT_ADD(
         "wijziging", "NEW.change_day", "NEW.delta") FVM_STAT_ADD("wijziging_stuk", "NEW.start_day", "NEW.delta") "END"},
    {"value_history_days_remove",
     "CREATE TRIGGER IF NOT EXISTS value_history_days_remove AFTER DELETE ON value_history_days BEGIN " FVM_STAT_SUB(
         "wijziging", "OLD.change_day", "OLD.delta") FVM_STAT_SUB("wijziging_stuk", "OLD.start_day", "OLD.delta") "END"},
    {"value_history_days_move",
     "CREATE TRIGGER IF NOT EXISTS value_history_days_move AFTER UPDATE OF start_day ON value_history_days "
     "WHEN OLD.start_day IS NOT NEW.start_day BEGIN " FVM_STAT_SUB("wijziging_stuk", "OLD.start_day", "OLD.delta")
         FVM_STAT_ADD("wijziging_stuk", "NEW.start_day", "NEW.delta") "END"},
};

// Each kind of piece figure counts every piece once.
const char* const kMiscounted =
    "SELECT COUNT(*) <> 4 OR SUM(n <> :pieces) > 0 FROM (SELECT kind, SUM(aantal) AS n FROM item_statistics "
    "WHERE kind IN ('categorie', 'status', 'aankoopdatum', 'dag') GROUP BY kind)";

// Whether one history row is counted as it should be.
const char* const kChangeDiffers =
    "SELECT EXISTS (" FVM_CHANGE_ROWS("v.id = :id") " EXCEPT SELECT row_id, item_id, change_day, start_day, delta "
    "FROM value_history_days WHERE row_id = :id) "
    "OR EXISTS (SELECT row_id, item_id, change_day, start_day, delta FROM value_history_days WHERE row_id = :id "
    "EXCEPT " FVM_CHANGE_ROWS("v.id = :id") ")";

constexpr int SAMPLED_CHANGES = 5;

// The day a piece of the row counts from, with the way it was found: 'p'
// and its purchase date when that reads as a calendar date (as
// read_repair_date reads it) earlier than the day it was entered, else 'c'
// and that day, else ''. Each part in a subquery of its own, which the
// engine works out once.
QString start_key_sql(const QString& row)
{
    return QStringLiteral(
               "(SELECT CASE WHEN s = '' THEN '' WHEN s = c THEN 'c' || s ELSE 'p' || s END FROM "
               "(SELECT CASE WHEN c = '' THEN COALESCE(p, '') WHEN p IS NOT NULL AND p < c THEN p ELSE c END AS s, c "
               "FROM (SELECT (SELECT CASE WHEN date(julianday(k)) = k AND substr(k, 1, 4) <> '0000' THEN k END "
               "FROM (SELECT (SELECT %1 FROM (SELECT trim(%3.aankoopdatum, " FVM_WHITE_SPACE_SQL ") AS a)) AS k)) "
               "AS p, %2 AS c)))")
        .arg(trimmed_date_key_sql(QStringLiteral("a")),
             QString::fromLatin1(FVM_RECORD_DAY_SQL("ROW.created_at")).replace(QStringLiteral("ROW."), row + '.'),
             row);
}

// The statement with the start keys of its rows worked out.
QString resolved(const char* sql)
{
    QString text = QString::fromLatin1(sql);
    static const QRegularExpression token(QStringLiteral("\\{(start|start_day):(\\w+)\\}"));
    for (QRegularExpressionMatch m = token.match(text); m.hasMatch(); m = token.match(text)) {
        const QString key = start_key_sql(m.captured(2));
        text.replace(m.capturedStart(), m.capturedLength(),
                     m.captured(1) == QLatin1String("start") ? key : QStringLiteral("substr(%1, 2)").arg(key));
    }
    return text;
}

struct Figure {
    qint64 aantal = 0;
    double waarde = 0.0;
};
using Figures = std::map<std::pair<std::string, std::string>, Figure>;

void add(Figures& figures, const char* kind, std::string key, double amount)
{
    Figure& figure = figures[{kind, std::move(key)}];
    ++figure.aantal;
    figure.waarde += amount;
}

// As start_key_sql works it out.
std::string start_key(sqlite3_stmt* s, int purchased, int entered)
{
    std::string bought;
    if (sqlite3_column_type(s, purchased) != SQLITE_NULL)
        if (const std::optional<QDate> date = read_repair_date_utf8(column_text(s, purchased)))
            bought = QString::asprintf("%04d-%02d-%02d", date->year(), date->month(), date->day()).toStdString();
    const std::string created = record_day(column_text(s, entered));
    if (!bought.empty() && (created.empty() || bought < created))
        return "p" + bought;
    return created.empty() ? std::string() : "c" + created;
}

// The pieces' own figures; ids and start_days get every piece's id (in
// order) and the day it counts from.
void count_pieces(sqlite3* engine, Figures& figures, std::vector<qint64>& ids, std::vector<std::string>& start_days)
{
    const RawStatement items = prepare_raw(
        engine, "SELECT id, categorie, status, aankoopdatum, aankoopprijs, verzekeringswaarde, created_at, serie, "
                "verkoopstatus FROM items ORDER BY id");
    sqlite3_stmt* s = items.get();
    step_all(engine, s, [&] {
        const double insured = column_amount(s, 5);
        add(figures, "categorie", group_key(column_text(s, 1)), insured);
        add(figures, "status", group_key(column_text(s, 2)), insured);
        // Sold as the engine compares: a text exactly so, in either status.
        const auto verkocht = [s](int column) {
            return sqlite3_column_type(s, column) == SQLITE_TEXT && column_text(s, column) == "Verkocht";
        };
        if (!verkocht(8) && !verkocht(2))
            add(figures, "serie", group_key(column_text(s, 7)), insured);
        add(figures, "aankoopdatum",
            sqlite3_column_type(s, 3) == SQLITE_NULL ? std::string("n") : "t" + std::string(column_text(s, 3)),
            column_amount(s, 4));
        const std::string key = start_key(s, 3, 6);
        add(figures, "dag", key, insured);
        ids.push_back(sqlite3_column_int64(s, 0));
        start_days.push_back(key.empty() ? key : key.substr(1));
    });
}

// Every change of an insured value of a piece that exists, at a time that
// names a day, into value_history_days and its two figures.
void count_changes(sqlite3* engine, Figures& figures, const std::vector<qint64>& ids,
                   const std::vector<std::string>& start_days)
{
    const RawStatement history =
        prepare_raw(engine, "SELECT id, item_id, changed_at, old_value, new_value FROM value_history "
                            "WHERE field = 'verzekeringswaarde'");
    const RawStatement insert = prepare_raw(
        engine, "INSERT INTO value_history_days (row_id, item_id, change_day, start_day, delta) VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt* s = history.get();
    sqlite3_stmt* in = insert.get();
    step_all(engine, s, [&] {
        const qint64 item_id = sqlite3_column_int64(s, 1);
        const auto piece = std::lower_bound(ids.begin(), ids.end(), item_id);
        if (piece == ids.end() || *piece != item_id)
            return;
        const std::string day = record_day(column_text(s, 2));
        if (day.empty())
            return;
        const std::string& added = start_days[size_t(piece - ids.begin())];
        const double delta = column_amount(s, 4) - column_amount(s, 3);
        sqlite3_bind_int64(in, 1, sqlite3_column_int64(s, 0));
        sqlite3_bind_int64(in, 2, item_id);
        sqlite3_bind_text(in, 3, day.data(), int(day.size()), SQLITE_STATIC);
        sqlite3_bind_text(in, 4, added.data(), int(added.size()), SQLITE_STATIC);
        sqlite3_bind_double(in, 5, delta);
        const int rc = sqlite3_step(in);
        sqlite3_reset(in);
        if (rc != SQLITE_DONE)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
        add(figures, "wijziging", day, delta);
        add(figures, "wijziging_stuk", added, delta);
    });
}

void run(sqlite3* engine, const char* sql)
{
    run_sql(engine, QByteArray(sql));
}

}  // namespace

void fill_kept_statistics(sqlite3* engine)
{
    // Without the triggers, which would count every row once more.
    for (const SchemaObject& trigger : kTriggers)
        run_sql(engine, QByteArray("DROP TRIGGER IF EXISTS ") + trigger.name);
    for (const SchemaObject& table : kTables)
        run(engine, table.sql);
    run(engine, "DELETE FROM item_statistics");
    run(engine, "DELETE FROM value_history_days");
    Figures figures;
    std::vector<qint64> ids;
    std::vector<std::string> start_days;
    count_pieces(engine, figures, ids, start_days);
    count_changes(engine, figures, ids, start_days);
    const RawStatement insert =
        prepare_raw(engine, "INSERT INTO item_statistics (kind, key, aantal, waarde) VALUES (?, ?, ?, ?)");
    sqlite3_stmt* in = insert.get();
    for (const auto& [kind_key, figure] : figures) {
        sqlite3_bind_text(in, 1, kind_key.first.data(), int(kind_key.first.size()), SQLITE_STATIC);
        sqlite3_bind_text(in, 2, kind_key.second.data(), int(kind_key.second.size()), SQLITE_STATIC);
        sqlite3_bind_int64(in, 3, figure.aantal);
        sqlite3_bind_double(in, 4, figure.waarde);
        const int rc = sqlite3_step(in);
        sqlite3_reset(in);
        if (rc != SQLITE_DONE)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
    }
    for (const SchemaObject& trigger : kTriggers)
        run_sql(engine, resolved(trigger.sql).toUtf8());
}

bool Database::statistics_triggers_current()
{
    // The tables, and exactly the triggers of this version: one of another
    // (an earlier one, or one this version has no more) is taken away, and
    // the figures are counted afresh.
    QSqlQuery query(conn());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'index') AND name IN "
                                   "('item_statistics', 'value_history_days', 'value_history_days_item')")) ||
        !query.next() || query.value(0).toInt() != int(std::size(kTables)))
        return false;
    if (!query.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND "
                                   "(name LIKE 'item\\_statistics\\_%' ESCAPE '\\' OR "
                                   "name LIKE 'value\\_history\\_days\\_%' ESCAPE '\\')")))
        return false;
    int current = 0;
    QStringList outdated;
    while (query.next()) {
        const QString name = query.value(0).toString();
        const auto* ours = std::find_if(std::begin(kTriggers), std::end(kTriggers),
                                        [&name](const SchemaObject& t) { return name == QLatin1String(t.name); });
        // The schema keeps a trigger's statement without its IF NOT EXISTS.
        if (ours != std::end(kTriggers) &&
            query.value(1).toString() == resolved(ours->sql).replace(QStringLiteral("CREATE TRIGGER IF NOT EXISTS "),
                                                                     QStringLiteral("CREATE TRIGGER ")))
            ++current;
        else
            outdated << name;
    }
    for (const QString& name : outdated)
        query.exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(name));
    return outdated.isEmpty() && current == int(std::size(kTriggers));
}

bool Database::statistics_agree(qint64 pieces) const
{
    QSqlQuery query(conn());
    if (!query.prepare(QString::fromLatin1(kMiscounted)))
        return false;
    query.bindValue(QStringLiteral(":pieces"), pieces);
    if (!query.exec() || !query.next() || (pieces > 0 && query.value(0).toBool()))
        return false;
    query.finish();
    if (!query.exec(QStringLiteral("SELECT MIN(id), MAX(id) FROM value_history")) || !query.next())
        return false;
    if (query.value(0).isNull())
        return true;
    const qint64 low = query.value(0).toLongLong();
    const qint64 high = query.value(1).toLongLong();
    query.finish();
    QSqlQuery next(conn());
    QSqlQuery differs(conn());
    if (!next.prepare(QStringLiteral("SELECT MIN(id) FROM value_history WHERE id >= ?")) ||
        !differs.prepare(resolved(kChangeDiffers)))
        return false;
    for (int i = 0; i < SAMPLED_CHANGES; ++i) {
        next.addBindValue(low + (high - low) * i / (SAMPLED_CHANGES - 1));
        if (!next.exec() || !next.next())
            return false;
        differs.bindValue(QStringLiteral(":id"), next.value(0));
        if (!differs.exec() || !differs.next() || differs.value(0).toBool())
            return false;
    }
    return true;
}

void Database::keep_statistics(qint64 pieces)
{
    // Only a help to the statistics: when any of it fails, it is taken back
    // and the screen reads every piece itself.
    statistics_kept_ = false;
    const QStringList present = column_names(QStringLiteral("items"));
    for (const char* column : {"id", "categorie", "status", "aankoopdatum", "aankoopprijs", "verzekeringswaarde",
                               "created_at", "serie", "verkoopstatus"})
        if (!present.contains(QLatin1String(column)))
            return;
    QSqlQuery query(conn());
    if (!query.exec(QStringLiteral("SAVEPOINT fvm_statistics")))
        return;
    // Figures that are current stay as they are; otherwise the tables and
    // triggers are made, and the figures counted, in one go (each start
    // parses the triggers' statements once at most, not twice).
    const bool were_kept = statistics_triggers_current();
    bool made = true;
    if (!(were_kept && statistics_agree(pieces))) {
        try {
            fill_kept_statistics(engine_handle(conn()));
        } catch (const DatabaseError&) {
            made = false;
        }
    }
    if (!made) {
        query.exec(QStringLiteral("ROLLBACK TO fvm_statistics"));
        // Triggers that fail would make every change of a piece fail.
        for (const SchemaObject& trigger : kTriggers)
            query.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(trigger.name));
    }
    query.exec(QStringLiteral("RELEASE fvm_statistics"));
    statistics_kept_ = made;
}

}  // namespace fvm
