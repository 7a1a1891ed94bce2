#pragma once

#include <QVariant>

#include "core/store/database.h"

namespace fvm::test {

// An item data record with every required key: the given name, empty texts
// and zero amounts. Tests add what they need on top.
ItemData minimal_item(const QString& naam);

// The typed record of a piece with only its name.
Item named_item(const QString& naam);

// Adds minimal_item(naam) with the given fields on top; returns its id.
qint64 add_piece(Database& db, const QString& naam, const QVariantMap& more = {});

// Adds a piece stored at the given location, bin and box (the other fields
// as minimal_item, with more on top); returns its id.
qint64 add_stored_piece(Database& db, const QString& naam, const QString& locatie, const QString& bak,
                        const QString& doos, const QVariantMap& more = {});

// The whole collection list of the query, read as the list reads it once
// it knows the ids: each piece's row by its id, in the order of the ids.
ItemList whole_list(const Database& db, const ListQuery& query = {});

// A repair data record with all nine keys; the texts not given are empty.
RepairData repair_record(qint64 item_id, const QVariant& datum = QString(), const QVariant& probleem = QString(),
                         const QVariant& kosten = 0.0);

}  // namespace fvm::test
