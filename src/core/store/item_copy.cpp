/*
 * Blanks a fixed set of columns in a copy of a row and leaves the source row as it was.
 */
#include "core/store/item_copy.h"

namespace fvm {

Row copy_for_new_item(const Row& item)
{
    static const QStringList own = {QStringLiteral("id"),        QStringLiteral("artikelnummer"),
                                    QStringLiteral("serienummer"), QStringLiteral("hoofdfoto"),
                                    QStringLiteral("foto2"),     QStringLiteral("foto3"),
                                    QStringLiteral("foto4"),     QStringLiteral("foto5")};
    const QStringList& names = item.column_names();
    QVariantList values = item.values();
    // Both sizes bound the loop, so a row with fewer values than names is not read past its end.
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        if (own.contains(names[i]))
            values[i] = QString();
    return Row(Row::make_columns(names), values);
}

}  // namespace fvm
