#pragma once

#include "core/store/list/item_list.h"
#include "core/store/list/list_query.h"
#include "core/store/list/list_rows.h"

namespace fvm {

class Database;

// The collection list of a query, as the windowed list model reads it.
class ItemListSource final : public ListSource {
public:
    ItemListSource(const Database& db, ListQuery query) : db_(db), query_(std::move(query)) {}

    const Database& db() const { return db_; }
    const ListQuery& query() const { return query_; }

    std::unique_ptr<ListSource> clone() const override { return std::make_unique<ItemListSource>(*this); }
    std::unique_ptr<ListRows> new_rows() const override { return std::make_unique<ItemList>(); }
    std::unique_ptr<ListRows> window(qint64 offset, int limit) const override;
    std::unique_ptr<ListRows> rows(const qint64* ids, size_t count) const override;
    ListIds ids() const override;
    ListPlan plan() const override;
    std::optional<qint64> quick_count() const override;
    // The whole collection in the order of names: its first window is one
    // walk of an index, its count is kept.
    bool first_window_is_quick() const override;
    qint64 table_size() const override;
    QString db_path() const override;
    void index_failed() const override;

private:
    const Database& db_;
    ListQuery query_;
};

}  // namespace fvm
