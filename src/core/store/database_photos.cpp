/*
 * Tells whether a photo path is still in use: one query compares it, as exact text, with the photo
 * slots of the pieces, both photos of the repairs and the photo of the wishlist.
 */
#include <QSqlQuery>
#include <QStringList>

#include "core/media/photo_storage.h"
#include "core/store/database.h"

namespace fvm {

bool Database::photo_is_referenced(const QString& path) const
{
    QStringList item_slots;
    for (int slot = 0; slot < max_item_photos(); ++slot)
        item_slots << photo_slot(slot).key + QStringLiteral(" = ?");
    QSqlQuery query = prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM items WHERE %1) OR EXISTS "
                                             "(SELECT 1 FROM repairs WHERE foto_voor = ? OR foto_na = ?) OR EXISTS "
                                             "(SELECT 1 FROM wishlist WHERE foto = ?)")
                                  .arg(item_slots.join(QStringLiteral(" OR "))));
    // One value per placeholder, in any order since all are the same: the slots, then two for
    // repairs and one for wishlist.
    for (int i = 0; i < max_item_photos() + 3; ++i)
        query.addBindValue(path);
    exec(query);
    return query.next() && query.value(0).toBool();
}

}  // namespace fvm
