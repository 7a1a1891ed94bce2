/*
 * Answers the list model from Database, passing along the one query this object was made with. The
 * database is held by reference and has to outlive the source and its clones.
 */
#include "core/store/list/item_list_source.h"

#include <algorithm>

#include "core/store/database.h"

namespace fvm {

std::unique_ptr<ListRows> ItemListSource::window(qint64 offset, int limit) const
{
    return std::make_unique<ItemList>(db_.list_window(query_, offset, limit));
}

std::unique_ptr<ListRows> ItemListSource::rows(const qint64* ids, size_t count) const
{
    return std::make_unique<ItemList>(db_.list_rows(ids, count));
}

ListIds ItemListSource::ids() const
{
    return {db_.list_ids(query_)};
}

ListPlan ItemListSource::plan() const
{
    return db_.list_plan(query_);
}

std::optional<qint64> ItemListSource::quick_count() const
{
    return db_.quick_count_list_items(query_);
}

bool ItemListSource::first_window_is_quick() const
{
    // Holds for a list without sort, search text or filter; an empty search is recognised by its
    // pattern, two wildcards with nothing between them.
    return !query_.sort && Database::search_pattern(query_.search) == QLatin1String("%%") &&
           std::none_of(query_.filters.begin(), query_.filters.end(), [](const auto& f) { return f.has_value(); });
}

qint64 ItemListSource::table_size() const
{
    return db_.collection_totals().items;
}

QString ItemListSource::db_path() const
{
    return db_.db_path();
}

void ItemListSource::index_failed() const
{
    db_.search_index_failed();
}

}  // namespace fvm
