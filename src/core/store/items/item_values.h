#pragma once

// How the saves of Database take the value of each column, from a typed
// record or from an item data record; shared by its files, used nowhere else.

#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/store/database.h"
#include "core/store/items/item_fields.h"

namespace fvm {

// A null QString binds as SQL NULL; a text field the caller left as a null
// string means the empty text, so stored rows never hold NULL for it. A value
// without any type (QVariant()) stays NULL on purpose.
inline QVariant bindable(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QStringLiteral("");
    return value;
}

// The value a save writes into a column.
class ItemValues {
public:
    // The typed record with its derived columns worked out (derive_item_columns).
    explicit ItemValues(const Item& item) : item_(item) { derive_item_columns(item_); }

    // An item data record, with its fallbacks: the required keys must be
    // there, optional ones have their default, and a legacy twin takes its
    // current column, else its own key, else the empty text.
    explicit ItemValues(const ItemData& data) : data_(&data)
    {
        for (const ItemField& field : item_fields())
            if (field.required() && !data.contains(field.key))
                throw DatabaseError(QStringLiteral("Het itemrecord mist het veld '%1'.").arg(field.key));
    }

    QVariant operator()(const ItemField& field) const
    {
        if (!data_)
            return bindable(item_value(item_, field));
        if (field.derived == Derived::Twin)
            return twin(field);
        if (data_->contains(field.key))
            return bindable(data_->value(field.key));
        return field.fallback();
    }

private:
    QVariant twin(const ItemField& legacy) const
    {
        for (const ItemField& current : item_fields())
            if (current.twin == legacy.key && data_->contains(current.key))
                return bindable(data_->value(current.key));
        if (data_->contains(legacy.key))
            return bindable(data_->value(legacy.key));
        return QStringLiteral("");
    }

    Item item_;
    const ItemData* data_ = nullptr;
};

}  // namespace fvm
