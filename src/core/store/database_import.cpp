// The operations of Database that importing from a spreadsheet and undoing
// that import need.

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "core/money.h"
#include "core/store/database.h"

namespace fvm {

namespace {

// A value with its type kept: ["i", "12"], ["r", "12.5"], ["t", "Huis"]; NULL is null.
QJsonValue typed_value(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QJsonArray{QStringLiteral("i"), QString::number(value.toLongLong())};
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonArray{QStringLiteral("r"), shortest_double(value.toDouble())};
    case QMetaType::QByteArray:
        return QJsonArray{QStringLiteral("b"), QString::fromLatin1(value.toByteArray().toBase64())};
    default:
        return QJsonArray{QStringLiteral("t"), value.toString()};
    }
}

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

QString encode_column_values(const QVariantMap& values)
{
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), typed_value(it.value()));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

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
    if (query.lastError().isValid())
        throw DatabaseError(query.lastError().text());
    return keys;
}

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

void Database::clear_import_undo()
{
    QSqlQuery query = prepare(QStringLiteral("DELETE FROM import_undo"));
    exec(query);
}

void Database::add_import_undo(const ImportUndoEntry& entry)
{
    QSqlQuery query = prepare(QStringLiteral(
        "INSERT INTO import_undo (item_id, actie, oude_waarden, vingerafdruk, fotos, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?)"));
    query.addBindValue(entry.item_id);
    query.addBindValue(entry.action);
    query.addBindValue(entry.old_values);
    query.addBindValue(entry.fingerprint);
    query.addBindValue(entry.photos);
    query.addBindValue(now_text());
    exec(query);
}

void Database::set_item_columns(qint64 item_id, const QVariantMap& values)
{
    if (values.isEmpty())
        return;
    // Column names come from the program's own undo records; even so only
    // names the table really has reach the statement.
    const QStringList columns = column_names(QStringLiteral("items"));
    QStringList assignments;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!columns.contains(it.key()) || it.key() == QLatin1String("id"))
            throw DatabaseError(QStringLiteral("De kolom '%1' bestaat niet in de collectie.").arg(it.key()));
        assignments << QStringLiteral("\"%1\" = ?").arg(it.key());
    }
    QSqlQuery query = prepare(QStringLiteral("UPDATE items SET %1 WHERE id = ?").arg(assignments.join(u", ")));
    for (auto it = values.begin(); it != values.end(); ++it)
        query.addBindValue(it.value());
    query.addBindValue(item_id);
    exec(query);
}

QString Database::item_fingerprint(qint64 item_id) const
{
    QSqlQuery query = prepare(QStringLiteral("SELECT * FROM items WHERE id = ?"));
    query.addBindValue(item_id);
    exec(query);
    if (!query.next())
        return {};
    const QSqlRecord record = query.record();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int i = 0; i < record.count(); ++i) {
        QVariantMap one;
        one.insert(record.fieldName(i), query.value(i));
        hash.addData(encode_column_values(one).toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace fvm
