/*
 * Collects the values of a bulk edit by field key and hands them back in the order of
 * bulk_edit_fields(), whatever order they were set in.
 */
#include "core/store/items/bulk_edit.h"

#include "core/store/items/item_fields.h"

namespace fvm {

void BulkEdit::set(const QString& key, const QString& value)
{
    const ItemField* field = item_field(key);
    Q_ASSERT_X(field && field->bulk_position > 0, "BulkEdit::set", qPrintable(key));
    // Where assertions are compiled out, an unsuitable key is dropped here. Setting a valid key
    // again replaces its value.
    if (field && field->bulk_position > 0)
        values_[key] = value;
}

std::optional<QString> BulkEdit::value(const QString& key) const
{
    const auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : std::optional<QString>(it->second);
}

std::vector<std::pair<const ItemField*, QString>> BulkEdit::entries() const
{
    std::vector<std::pair<const ItemField*, QString>> set;
    for (const ItemField* field : bulk_edit_fields())
        if (const auto it = values_.find(field->key); it != values_.end())
            set.emplace_back(field, it->second);
    return set;
}

}  // namespace fvm
