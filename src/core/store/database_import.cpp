// The operations of Database that importing from a spreadsheet and undoing
// that import need.

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include "core/money.h"
#include "core/store/database.h"
#include "core/store/engine_handle.h"
#include "core/store/items/item_values.h"

namespace fvm {

namespace {

// A value with its type kept: ["i", "12"], ["r", "12.5"], ["t", "Huis"]; NULL is null.
QJsonValue typed_value(const QVariant& value)
{
    // This test comes before the switch because a null QVariant can still carry a type: a null
    // string would otherwise be stored as a text and not come back as NULL.
    if (value.isNull() || !value.isValid())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // The digits go in as a string because a JSON number is commonly read as a double, which
        // cannot hold every integer above 2^53, such as 9007199254740993.
        return QJsonArray{QStringLiteral("i"), QString::number(value.toLongLong())};
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonArray{QStringLiteral("r"), shortest_double(value.toDouble())};
    case QMetaType::QByteArray:
        // JSON has no type for raw bytes, so they are written as Base64, which is plain ASCII.
        return QJsonArray{QStringLiteral("b"), QString::fromLatin1(value.toByteArray().toBase64())};
    default:
        return QJsonArray{QStringLiteral("t"), value.toString()};
    }
}

// The reverse of typed_value: ["r", "12.5"] becomes the double 12.5 and ["i", "12"] the integer
// 12. Anything that is not an array, JSON null included, gives an invalid QVariant, which stands
// for NULL. An unknown tag is read as text.
QVariant untyped_value(const QJsonValue& json)
{
    if (!json.isArray())
        return QVariant();
    const QJsonArray pair = json.toArray();
    const QString tag = pair.at(0).toString();
    const QString text = pair.at(1).toString();
    if (tag == QLatin1String("i"))
        return text.toLongLong();
    if (tag == QLatin1String("r"))
        return text.toDouble();
    if (tag == QLatin1String("b"))
        return QByteArray::fromBase64(text.toLatin1());
    return text;
}

}  // namespace

// Writes one JSON object with the column names as keys, for example
// {"naam":["t","Huis"],"serie":null}. A NULL column keeps its key, so decoding can tell "was NULL"
// from "not recorded".
QString encode_column_values(const QVariantMap& values)
{
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), typed_value(it.value()));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that does not parse as a JSON object gives an empty map and no error. set_item_columns and
// set_wish_columns both return at once on an empty map.
QVariantMap decode_column_values(const QString& text)
{
    QVariantMap values;
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert(it.key(), untyped_value(it.value()));
    return values;
}

std::vector<ItemKey> Database::item_keys() const
{
    QSqlQuery query = prepare(QStringLiteral("SELECT id, artikelnummer, naam, serie FROM items ORDER BY id"));
    exec(query);
    std::vector<ItemKey> keys;
    while (query.next())
        keys.push_back({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString()});
    // next() returns false at the end of the rows and also when reading fails. Without this check
    // a failure halfway would pass for a complete, shorter list.
    if (query.lastError().isValid())
        throw DatabaseError(query.lastError().text());
    return keys;
}

// Returns the entries in the order they were recorded. A database without the import_undo table
// gives an empty list, since selecting from a missing table would fail.
std::vector<ImportUndoEntry> Database::import_undo_entries() const
{
    std::vector<ImportUndoEntry> entries;
    if (!conn().tables().contains(QStringLiteral("import_undo")))
        return entries;
    QSqlQuery query = prepare(
        QStringLiteral("SELECT item_id, actie, oude_waarden, vingerafdruk, fotos FROM import_undo ORDER BY id"));
    exec(query);
    while (query.next())
        entries.push_back({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                           query.value(3).toString(), query.value(4).toString()});
    return entries;
}

bool Database::has_import_undo() const
{
    if (!conn().tables().contains(QStringLiteral("import_undo")))
        return false;
    return scalar_int(QStringLiteral("SELECT COUNT(*) FROM import_undo")) > 0;
}

// Empties the table without first looking whether it exists, as the two readers above do, so
// import_undo must be there when this is called.
void Database::clear_import_undo()
{
    QSqlQuery query = prepare(QStringLiteral("DELETE FROM import_undo"));
    exec(query);
}

void Database::add_import_undo(const ImportUndoEntry& entry)
{
    // The statement is shared between calls, so all six values are bound by position and each
    // replaces the one left by the previous entry.
    QSqlQuery& query = reused_or_throw(QStringLiteral(
        "INSERT INTO import_undo (item_id, actie, oude_waarden, vingerafdruk, fotos, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?)"));
    query.bindValue(0, entry.item_id);
    query.bindValue(1, entry.action);
    query.bindValue(2, entry.old_values);
    query.bindValue(3, entry.fingerprint);
    query.bindValue(4, entry.photos);
    query.bindValue(5, now_text());
    exec(query);
}

// Writes the given columns of one piece in one UPDATE: for naam and serie the statement is UPDATE
// items SET "naam" = ?, "serie" = ? WHERE id = ?. One unknown name makes it throw before anything
// is written.
void Database::set_item_columns(qint64 item_id, const QVariantMap& values)
{
    if (values.isEmpty())
        return;
    // Column names come from the program's own undo records; even so only
    // names the table really has reach the statement.
    const QStringList columns = column_names(QStringLiteral("items"));
    QStringList assignments;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A name cannot be bound as a value and has to go into the SQL text, hence the check. The
        // id is refused although it is a real column, because documents and import_undo refer to
        // the piece by it.
        if (!columns.contains(it.key()) || it.key() == QLatin1String("id"))
            throw DatabaseError(QStringLiteral("De kolom '%1' bestaat niet in de collectie.").arg(it.key()));
        assignments << QStringLiteral("\"%1\" = ?").arg(it.key());
    }
    QSqlQuery query = prepare(QStringLiteral("UPDATE items SET %1 WHERE id = ?").arg(assignments.join(u", ")));
    // A QVariantMap is walked in key order each time, so this second loop meets the values in the
    // same order as the placeholders made above; the id comes last.
    for (auto it = values.begin(); it != values.end(); ++it)
        query.addBindValue(it.value());
    query.addBindValue(item_id);
    // Putting a piece back puts its value history back too: the rows that the
    // save being undone recorded (at the piece's updated_at as it stands) and
    // those this statement records go.
    run_in_transaction([&] {
        // Has to be read before the UPDATE, which may itself put back an older updated_at; after
        // that the history rows of the undone save could no longer be found.
        const QString undone_at = row_text(get_item(item_id).value_or(Row()), QStringLiteral("updated_at"));
        // Marks where the history stood before the UPDATE; COALESCE gives 0 for an empty table. If
        // last is 40, row 39 has changed_at equal to undone_at and the UPDATE records row 41, the
        // DELETE removes 39 and 41 and leaves the piece's other rows.
        const qint64 last = scalar_int(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM value_history"));
        exec(query);
        QSqlQuery forget = prepare(QStringLiteral(
            "DELETE FROM value_history WHERE item_id = ? AND (id > ? OR changed_at = ?)"));
        forget.addBindValue(item_id);
        forget.addBindValue(last);
        forget.addBindValue(undone_at);
        exec(forget);
    });
}

// Statements prepared directly with the SQLite engine and kept between calls, so that a long
// import does not parse the same SQL for every row. Each pointer stays null until its first use,
// and this object owns the statements but not the engine.
struct Database::EngineStatements {
    sqlite3* engine = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* undo = nullptr;
    sqlite3_stmt* row = nullptr;

    // SQLite wants statements finalized before their connection is closed, so this object has to
    // go before the connection does. Finalizing a pointer that is still null does nothing.
    ~EngineStatements()
    {
        for (sqlite3_stmt* statement : {insert, undo, row})
            sqlite3_finalize(statement);
    }

    // The caller takes over the statement and has to store it in a member for the destructor to
    // finalize it. The -1 means the SQL is read up to its closing zero byte; the text may be freed
    // after the call.
    sqlite3_stmt* prepare(const char* sql) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(engine, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
        return statement;
    }

    // For statements that return no rows: only SQLITE_DONE counts as success, so a row coming back
    // would throw as well. Reset and clearing happen before the throw, so even after a failure the
    // statement can be used again and no value carries over into the next row.
    void run(sqlite3_stmt* statement) const
    {
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
    }
};

namespace {

// Binds as Qt's driver binds the same value: numbers as numbers, texts as text.
void bind(sqlite3_stmt* statement, int position, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(statement, position);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(statement, position, value.toDouble());
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        sqlite3_bind_int64(statement, position, value.toLongLong());
        return;
    default: {
        const QByteArray text = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. That is needed because text is
        // destroyed at the end of this block, before the statement runs. The length is in UTF-8
        // bytes, not characters.
        sqlite3_bind_text(statement, position, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

// A null QString would reach bind as a null value and be stored as NULL; here it is swapped for a
// string that is not null, so the column gets text.
void bind_text(sqlite3_stmt* statement, int position, const QString& text)
{
    bind(statement, position, text.isNull() ? QStringLiteral("") : text);
}

}  // namespace

// Made on first use. The member is set only after an engine handle was found, so a call on a
// closed database throws and leaves nothing half made for the next call.
Database::EngineStatements& Database::engine_statements() const
{
    if (!engine_statements_) {
        auto statements = std::make_shared<EngineStatements>();
        statements->engine = engine_handle(conn());
        if (!statements->engine)
            throw DatabaseError(QStringLiteral("De database is niet geopend."));
        engine_statements_ = statements;
    }
    return *engine_statements_;
}

// Inserts the piece and then its import_undo row, both with the same time, and returns the new id.
// It starts no transaction itself, so the two inserts stand or fall together only inside one the
// caller has opened.
qint64 Database::add_imported_item(const Item& item, const QString& copied_photos)
{
    const ItemValues v(item);
    // Every column a save writes, then the two record times.
    static const std::vector<const ItemField*> columns = [] {
        std::vector<const ItemField*> fields;
        for (const ItemField& field : item_fields())
            if (field.kind != ItemFieldKind::Record)
                fields.push_back(&field);
        return fields;
    }();
    EngineStatements& engine = engine_statements();
    if (!engine.insert) {
        QStringList names;
        for (const ItemField* field : columns)
            names << field->key;
        names << QStringLiteral("created_at") << QStringLiteral("updated_at");
        // The number of question marks follows from the number of names: with only naam and serie
        // as fields there would be four, the last two for created_at and updated_at.
        engine.insert = engine.prepare(QStringLiteral("INSERT INTO items (%1) VALUES (%2)")
                                           .arg(names.join(QStringLiteral(", ")),
                                                QStringList(names.size(), QStringLiteral("?")).join(u','))
                                           .toUtf8()
                                           .constData());
    }
    // SQLite counts parameters from 1, whereas the bindValue calls in add_import_undo count from
    // 0.
    int position = 1;
    for (const ItemField* field : columns)
        bind(engine.insert, position++, v(*field));
    const QString now = now_text();
    bind_text(engine.insert, position++, now);
    bind_text(engine.insert, position, now);
    engine.run(engine.insert);
    // Must be read before the undo row is inserted, since that insert changes the last rowid of
    // the connection.
    const qint64 id = sqlite3_last_insert_rowid(engine.engine);
    if (bulk_added_ids_)
        bulk_added_ids_->push_back(id);

    if (!engine.undo)
        engine.undo = engine.prepare("INSERT INTO import_undo (item_id, actie, oude_waarden, vingerafdruk, fotos, "
                                     "created_at) VALUES (?, ?, '', ?, ?, ?)");
    // oude_waarden is written in the SQL itself and takes no placeholder, so the positions skip
    // it: 2 is actie and 3 is vingerafdruk.
    sqlite3_bind_int64(engine.undo, 1, id);
    bind_text(engine.undo, 2, IMPORT_ADDED);
    // The digest is taken by reading the row back, not from item, so it covers what the database
    // really stored, defaults included. It can be compared with a later item_fingerprint to see
    // whether the piece has changed.
    bind_text(engine.undo, 3, item_fingerprint(id));
    bind_text(engine.undo, 4, copied_photos);
    bind_text(engine.undo, 5, now);
    engine.run(engine.undo);
    return id;
}

namespace {

// Every column's type and stored bytes of the row the statement stands on,
// straight from the engine: a row changed in any column, even only in its
// type, gives another digest.
QString row_fingerprint(sqlite3_stmt* row)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int c = 0; c < sqlite3_column_count(row); ++c) {
        const int type = sqlite3_column_type(row, c);
        QByteArray value;
        if (type == SQLITE_INTEGER)
            value = QByteArray::number(sqlite3_column_int64(row, c));
        else if (type == SQLITE_FLOAT)
            value = QByteArray::number(sqlite3_column_double(row, c), 'g', 17);
        else if (type != SQLITE_NULL)
            value = QByteArray(static_cast<const char*>(sqlite3_column_blob(row, c)), sqlite3_column_bytes(row, c));
        // Type and length go in front of each value so that neighbouring columns cannot run
        // together. The texts "ab" and "c" give 3:2:ab3:1:c, while "a" and "bc" give 3:1:a3:2:bc.
        // The text "12" gives 3:2:12 and the integer 12 gives 1:2:12; NULL is 5:0: with nothing
        // after it.
        const QByteArray head = QByteArray::number(type) + ':' + QByteArray::number(value.size()) + ':';
        hash.addData(head);
        hash.addData(value);
    }
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

// Returns a null string when the piece does not exist. Because of SELECT *, a column added to
// items also changes the digest, even if no value was edited.
QString Database::item_fingerprint(qint64 item_id) const
{
    EngineStatements& engine = engine_statements();
    if (!engine.row)
        engine.row = engine.prepare("SELECT * FROM items WHERE id = ?");
    sqlite3_stmt* row = engine.row;
    sqlite3_bind_int64(row, 1, item_id);
    const int rc = sqlite3_step(row);
    // The row has to be hashed before the reset, after which its column values are no longer
    // available.
    const QString fingerprint = rc == SQLITE_ROW ? row_fingerprint(row) : QString();
    // Ends the read before any throw, so the kept statement does not hold the table in use and can
    // be bound again on the next call.
    sqlite3_reset(row);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine.engine)));
    return fingerprint;
}

// The same digest for a row of the wishlist, and also a null string when there is none. Its
// statement is prepared anew for each call and not kept in EngineStatements.
QString Database::wish_fingerprint(qint64 wish_id) const
{
    EngineStatement row(engine_handle(conn()), "SELECT * FROM wishlist WHERE id = ?1");
    row.bind(1, wish_id);
    return row.step() ? row_fingerprint(row.get()) : QString();
}

void Database::delete_imported_wish(qint64 wish_id)
{
    QSqlQuery query = prepare(QStringLiteral("DELETE FROM wishlist WHERE id = ?"));
    query.addBindValue(wish_id);
    exec(query);
}

// Works as set_item_columns does, with the same refusal of unknown names and of id, but it touches
// no value_history. That leaves a single UPDATE, which SQLite carries out whole or not at all, so
// no transaction is opened.
void Database::set_wish_columns(qint64 wish_id, const QVariantMap& values)
{
    if (values.isEmpty())
        return;
    // Column names come from the program's own undo records; even so only
    // names the table really has reach the statement.
    const QStringList columns = column_names(QStringLiteral("wishlist"));
    QStringList assignments;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!columns.contains(it.key()) || it.key() == QLatin1String("id"))
            throw DatabaseError(QStringLiteral("De kolom '%1' bestaat niet in de verlanglijst.").arg(it.key()));
        assignments << QStringLiteral("\"%1\" = ?").arg(it.key());
    }
    QSqlQuery query = prepare(QStringLiteral("UPDATE wishlist SET %1 WHERE id = ?").arg(assignments.join(u", ")));
    // Same key order as the loop that wrote the placeholders, with the id bound last for the
    // WHERE.
    for (auto it = values.begin(); it != values.end(); ++it)
        query.addBindValue(it.value());
    query.addBindValue(wish_id);
    exec(query);
}

}  // namespace fvm
