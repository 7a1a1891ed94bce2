// The documents kept with the pieces: one row per file in the documents
// folder, deleted with its piece by a trigger (so every writer of items
// keeps the table right) and put back by the undo of a delete.

#include <algorithm>

#include <QSqlError>
#include <QSqlQuery>

#include "core/constants.h"
#include "core/store/database.h"
#include "core/store/schema_statement.h"

namespace fvm {

// The list is built on the first call and the same object is returned by reference from then on,
// so callers may keep the reference. The order is the order written here.
const QStringList& document_kinds()
{
    static const QStringList kinds = {RECEIPT_KIND, CERTIFICATE_KIND, APPRAISAL_KIND,
                                      MANUAL_KIND,  RECEIPT_PHOTO_KIND, OTHER_KIND};
    return kinds;
}

// Two kinds count as a receipt: the receipt itself and the photo of one. Code that compares with
// RECEIPT_KIND alone misses the photos.
bool is_receipt_kind(const QString& soort)
{
    return soort == RECEIPT_KIND || soort == RECEIPT_PHOTO_KIND;
}

bool is_appraisal_kind(const QString& soort)
{
    return soort == APPRAISAL_KIND;
}

// Sorts in place: documents with a readable date first, oldest to newest, then those without one,
// with the id settling ties. For example, id 3 dated 2021, id 1 undated and id 2 dated 2020 come
// out as 2, 3, 1.
void order_documents(DocumentRecords& documents)
{
    std::stable_sort(documents.begin(), documents.end(), [](const DocumentRecord& a, const DocumentRecord& b) {
        const std::optional<QDate> da = read_repair_date(a.datum);
        const std::optional<QDate> db = read_repair_date(b.datum);
        // Past this test both dates are present or both are missing, so checking da alone is
        // enough before dereferencing the two.
        if (da.has_value() != db.has_value())
            return da.has_value();
        if (da && *da != *db)
            return *da < *db;
        return a.id < b.id;
    });
}

namespace {

// The order is a contract with document_from, which reads by position: id is 0 and created_at is
// 8. A column added or moved here must be moved there too.
const QString kDocumentColumns =
    QStringLiteral("id, item_id, soort, datum, omschrijving, bestand, origineel, grootte, created_at");

DocumentRecord document_from(const QSqlQuery& query)
{
    DocumentRecord d;
    d.id = query.value(0).toLongLong();
    d.item_id = query.value(1).toLongLong();
    d.soort = query.value(2).toString();
    d.datum = query.value(3).toString();
    d.omschrijving = query.value(4).toString();
    d.bestand = query.value(5).toString();
    d.origineel = query.value(6).toString();
    d.grootte = query.value(7).toLongLong();
    d.created_at = query.value(8).toString();
    return d;
}

}  // namespace

// Each statement has IF NOT EXISTS, so this can run again on a database that already has the
// table, the index and the trigger.
void Database::create_documents()
{
    // AUTOINCREMENT keeps SQLite from giving the id of a deleted document to a later one, so an
    // old id cannot come to mean another file.
    QSqlQuery table = prepare(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS documents ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "item_id INTEGER NOT NULL, "
        "soort TEXT NOT NULL, "
        "datum TEXT, "
        "omschrijving TEXT, "
        "bestand TEXT NOT NULL, "
        "origineel TEXT, "
        "grootte INTEGER DEFAULT 0, "
        "created_at TEXT)"));
    exec(table);
    QSqlQuery index = prepare(QStringLiteral("CREATE INDEX IF NOT EXISTS documents_item ON documents(item_id)"));
    exec(index);
    // A trigger needs its table to exist, and this one reads OLD.id. Without an id column in items
    // the method ends with the table and index made but no trigger.
    if (!column_names(QStringLiteral("items")).contains(QStringLiteral("id")))
        return;
    // The rows go with their piece, whoever deletes it; the files stay, as
    // photos do, so an undo of the delete finds them.
    QSqlQuery trigger(conn());
    if (!run_schema_statement(trigger, QStringLiteral("CREATE TRIGGER IF NOT EXISTS documents_delete AFTER DELETE ON "
                                                      "items BEGIN DELETE FROM documents WHERE item_id = OLD.id; END")))
        throw DatabaseError(trigger.lastError().text());
}

// Without an item_id it returns the documents of all pieces. The SQL has no ORDER BY, because
// datum is text that order_documents first has to read as a date.
DocumentRecords Database::get_documents(std::optional<qint64> item_id) const
{
    QSqlQuery query = prepare(item_id ? QStringLiteral("SELECT %1 FROM documents WHERE item_id = ?").arg(kDocumentColumns)
                                      : QStringLiteral("SELECT %1 FROM documents").arg(kDocumentColumns));
    // Only the first form of the statement has a placeholder, so a value is bound under the same
    // condition that chose the form.
    if (item_id)
        query.addBindValue(*item_id);
    exec(query);
    DocumentRecords documents;
    while (query.next())
        documents.push_back(document_from(query));
    order_documents(documents);
    return documents;
}

// An id without a row gives nullopt, not an error.
std::optional<DocumentRecord> Database::get_document(qint64 document_id) const
{
    QSqlQuery query = prepare(QStringLiteral("SELECT %1 FROM documents WHERE id = ?").arg(kDocumentColumns));
    query.addBindValue(document_id);
    exec(query);
    if (!query.next())
        return std::nullopt;
    return document_from(query);
}

// The id and created_at of the record passed in are ignored: the database hands out the id, which
// is returned, and the time is taken now.
qint64 Database::add_document(const DocumentRecord& document)
{
    QSqlQuery insert = prepare(QStringLiteral(
        "INSERT INTO documents (item_id, soort, datum, omschrijving, bestand, origineel, grootte, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(document.item_id);
    insert.addBindValue(document.soort);
    insert.addBindValue(document.datum);
    insert.addBindValue(document.omschrijving);
    insert.addBindValue(document.bestand);
    insert.addBindValue(document.origineel);
    insert.addBindValue(document.grootte);
    insert.addBindValue(now_text());
    exec(insert);
    return insert.lastInsertId().toLongLong();
}

// Changes only the kind, date and description. The piece, the file fields and created_at keep what
// add_document stored, and an id without a row changes nothing.
void Database::update_document(qint64 document_id, const DocumentDetails& details)
{
    QSqlQuery update =
        prepare(QStringLiteral("UPDATE documents SET soort = ?, datum = ?, omschrijving = ? WHERE id = ?"));
    update.addBindValue(details.soort);
    update.addBindValue(details.datum);
    update.addBindValue(details.omschrijving);
    update.addBindValue(document_id);
    exec(update);
}

// Removes only the row; the file that bestand names is not touched here.
void Database::delete_document(qint64 document_id)
{
    QSqlQuery query = prepare(QStringLiteral("DELETE FROM documents WHERE id = ?"));
    query.addBindValue(document_id);
    exec(query);
}

}  // namespace fvm
