#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

namespace fvm {

struct ItemField;

// The fields that a bulk edit sets, each to one text for every piece it
// edits; a field left out stays as it is. The fields are those of
// bulk_edit_fields() (item_fields.h); a field with a legacy twin sets the
// twin as well.
class BulkEdit {
public:
    // key: a field the bulk edit sets.
    void set(const QString& key, const QString& value);
    std::optional<QString> value(const QString& key) const;
    bool empty() const { return values_.empty(); }
    // The fields set, in the order of the bulk edit, with their values.
    std::vector<std::pair<const ItemField*, QString>> entries() const;

private:
    std::map<QString, QString> values_;
};

}  // namespace fvm
