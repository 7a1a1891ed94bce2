#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "core/store/list/list_query.h"
#include "core/store/list/list_rows.h"

namespace fvm {

// The rows of the collection list: per piece its id, its two amounts and the
// texts the list can show, with NULL read as the empty text or 0. The texts
// of all rows lie in one buffer and become QStrings only for the rows a view
// asks for, so 100,000 rows cost one allocation instead of a million.
class ItemList final : public ListRows {
public:
    size_t size() const override { return rows_.size(); }
    bool empty() const { return rows_.empty(); }

    qint64 id(size_t row) const override { return rows_[row].id; }
    // A row of the list's columns (add_list_row).
    void append(const ScanRow& row) override;
    QString text(size_t row, ListField field) const;
    std::string_view utf8(size_t row, ListField field) const;
    double amount(size_t row, ListField field) const;

    // The row whose value takes the most room: the longest text, or the amount
    // with the most digits (a minus sign counted); -1 for an empty list.
    int widest_row(ListField field) const;

    // How much room a row's value takes, as widest_row compares them: the
    // bytes of a text, the digits of an amount (a minus sign counted).
    size_t extent(size_t row, ListField field) const;

    // Building, field by field in ListField order: the texts first, then the amounts.
    void add_row(qint64 id);
    void add_text(std::string_view utf8);
    void add_amounts(double aankoopprijs, double verzekeringswaarde);

private:
    struct Entry {
        qint64 id = 0;
        double amounts[2] = {0.0, 0.0};
        // Start of each text in the buffer; a text ends where the next begins.
        std::array<uint32_t, LIST_TEXT_FIELD_COUNT + 1> starts{};
    };
    static size_t amount_index(ListField field) { return field == ListField::Aankoopprijs ? 0 : 1; }

    std::vector<Entry> rows_;
    std::string texts_;
    int next_text_ = 0;
    std::array<int, LIST_TEXT_FIELD_COUNT> longest_row_{};
    std::array<size_t, LIST_TEXT_FIELD_COUNT> longest_size_{};
    std::array<int, 2> widest_amount_row_{};
    std::array<int, 2> widest_amount_digits_{};
};

}  // namespace fvm
