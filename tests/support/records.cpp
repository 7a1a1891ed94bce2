/*
 * Builds records for tests and stores them through the Database. The functions that add a piece
 * start from minimal_item(), so a test names only the fields it cares about.
 */
#include "support/records.h"

namespace fvm::test {

ItemData minimal_item(const QString& naam)
{
    ItemData data;
    for (const char* key : {"artikelnummer", "categorie", "serie", "aankoopdatum", "conditie", "winkel",
                            "opmerkingen", "hoofdfoto"})
        data.insert(QString::fromLatin1(key), QString());
    data.insert(QStringLiteral("naam"), naam);
    data.insert(QStringLiteral("aankoopprijs"), 0.0);
    data.insert(QStringLiteral("verzekeringswaarde"), 0.0);
    return data;
}

Item named_item(const QString& naam)
{
    Item item;
    item.naam = naam;
    return item;
}

qint64 add_piece(Database& db, const QString& naam, const QVariantMap& more)
{
    ItemData data = minimal_item(naam);
    // insert() replaces a value already there, so an entry in more wins over the default, and over
    // naam too if it holds that key.
    for (auto it = more.begin(); it != more.end(); ++it)
        data.insert(it.key(), it.value());
    return db.add_item(data);
}

qint64 add_stored_piece(Database& db, const QString& naam, const QString& locatie, const QString& bak,
                        const QString& doos, const QVariantMap& more)
{
    // The place goes in after the extra fields, so the three arguments win over the same keys in
    // more.
    QVariantMap fields = more;
    fields.insert(QStringLiteral("opslaglocatie"), locatie);
    fields.insert(QStringLiteral("baknummer"), bak);
    fields.insert(QStringLiteral("doosnummer"), doos);
    return add_piece(db, naam, fields);
}

ItemList whole_list(const Database& db, const ListQuery& query)
{
    // The ids decide which rows are fetched; the query itself plays no part in the second step.
    const std::vector<qint64> ids = db.list_ids(query);
    return db.list_rows(ids.data(), ids.size());
}

// The date, problem and cost are taken as QVariant, so a test can also pass a null or a value of
// another type.
RepairData repair_record(qint64 item_id, const QVariant& datum, const QVariant& probleem, const QVariant& kosten)
{
    return {{"item_id", item_id},     {"datum", datum},         {"probleem", probleem},
            {"oplossing", QString()}, {"kosten", kosten},       {"foto_voor", QString()},
            {"foto_na", QString()},   {"uitvoerder", QString()}, {"notities", QString()}};
}

}  // namespace fvm::test
