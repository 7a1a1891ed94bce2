/*
 * Makes the starting record of a copied piece by blanking the columns whose field is marked own; a
 * column unknown to the field table keeps its value.
 */
#include "core/store/items/item_copy.h"

#include "core/store/items/item_fields.h"

namespace fvm {

Row copy_for_new_item(const Row& item)
{
    const QStringList& names = item.column_names();
    QVariantList values = item.values();
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        if (const ItemField* field = item_field(names[i]); field && field->own)
            values[i] = QString();
    return Row(Row::make_columns(names), values);
}

}  // namespace fvm
