#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "core/store/list/list_rows.h"

namespace fvm {

class Database;

// The columns of the repairs list, each also an order of it.
enum class RepairColumn { Datum, Item, Probleem, Kosten, Oplossing, Uitvoerder };

// Which repairs the list shows and in which order: those whose piece exists,
// whose piece name, problem or solution holds the search text, of the year
// chosen (by the date read as a calendar date). Repairs without a date that
// reads as one come after the dated ones in either direction of Datum.
struct RepairListQuery {
    QString search;
    std::optional<int> year;
    RepairColumn sort = RepairColumn::Datum;
    bool descending = true;

    bool operator==(const RepairListQuery&) const = default;
};

// One window of the repairs list: the fields the list shows.
class RepairList final : public ListRows {
public:
    struct Entry {
        qint64 id = 0;
        qint64 item_id = 0;
        QString datum;
        QString itemnaam;
        QString probleem;
        double kosten = 0.0;
        QString oplossing;
        QString uitvoerder;
    };

    size_t size() const override { return entries_.size(); }
    qint64 id(size_t row) const override { return entries_[row].id; }
    void append(const ScanRow& row) override;
    double sum_from(size_t first) const override;
    const Entry& at(size_t row) const { return entries_[row]; }

private:
    std::vector<Entry> entries_;
};

// The repairs list of a query, as the windowed list model reads it.
class RepairListSource final : public ListSource {
public:
    RepairListSource(const Database& db, RepairListQuery query) : db_(db), query_(std::move(query)) {}

    const RepairListQuery& query() const { return query_; }

    std::unique_ptr<ListSource> clone() const override { return std::make_unique<RepairListSource>(*this); }
    std::unique_ptr<ListRows> new_rows() const override { return std::make_unique<RepairList>(); }
    std::unique_ptr<ListRows> window(qint64 offset, int limit) const override;
    std::unique_ptr<ListRows> rows(const qint64* ids, size_t count) const override;
    ListIds ids() const override;
    ListPlan plan() const override;
    std::optional<qint64> quick_count() const override { return std::nullopt; }
    // All repairs newest first: one walk of the index on the date.
    bool first_window_is_quick() const override;
    qint64 table_size() const override;
    QString db_path() const override;

private:
    const Database& db_;
    RepairListQuery query_;
};

// The repairs the list can show at all (those whose piece exists), and the
// years of their dates, newest first. Both throw DatabaseError.
qint64 count_listed_repairs(const Database& db);
std::vector<int> repair_years(const Database& db);

}  // namespace fvm
