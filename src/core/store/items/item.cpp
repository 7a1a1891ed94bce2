/*
 * Turns database rows into Item records and settles a record's values before a save. Each function
 * walks the table of item_fields() and reaches the members through its member pointers, so a new
 * column needs no code here. complete_item ends with derive_item_columns, which works on the same
 * record in place.
 */
#include "core/store/items/item.h"

#include "core/store/items/item_fields.h"
#include "core/store/row.h"

namespace fvm {

// The slot indexes photo_fields() directly, so it must be 0 to 4.
QString& Item::photo(int slot)
{
    return this->*photo_fields()[static_cast<size_t>(slot)]->text;
}

const QString& Item::photo(int slot) const
{
    return this->*photo_fields()[static_cast<size_t>(slot)]->text;
}

Item item_from_row(const Row& row)
{
    Item item;
    item.id = row_value(row, QStringLiteral("id"), 0).toLongLong();
    for (const ItemField& field : item_fields()) {
        if (field.amount)
            item.*field.amount = row_amount(row, field.key);
        else if (field.text)
            item.*field.text = row_text(row, field.key);
    }
    return item;
}

void complete_item(Item& item)
{
    for (const ItemField& field : item_fields()) {
        if (!field.text || field.kind != ItemFieldKind::Choice)
            continue;
        QString& value = item.*field.text;
        value = entered_choice(field, value);
        // An emptied status becomes "In collectie", while an emptied conditie stays empty.
        if (value.isEmpty() && field.default_when_empty)
            value = field.default_text;
    }
    derive_item_columns(item);
}

void derive_item_columns(Item& item)
{
    for (const ItemField& field : item_fields())
        if (!field.twin.isEmpty())
            item.*field_of(field.twin).text = item.*field.text;
    // Bought for 100 and not sold (sale price 0), a piece gets a winst of -100.
    item.winst = item_profit(item.verkoopprijs, item.aankoopprijs);
}

}  // namespace fvm
