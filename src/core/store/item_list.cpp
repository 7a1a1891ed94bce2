/*
 * Builds and sorts an in-memory list whose texts lie end to end in one UTF-8 buffer, while each
 * row keeps only offsets into it. A row is made by add_row, then add_text for its text fields in
 * order, then add_amounts, and each of these works on the last row. On the way, the row with the
 * longest text or amount is noted for each field, so widest_row needs no scan. sort reorders the
 * row entries, leaves the buffer alone and renumbers the noted rows.
 */
#include "core/store/item_list.h"

#include <algorithm>
#include <cmath>

#include "core/store/sort_key.h"

namespace fvm {

namespace {

// Digits before the decimal point, plus one for a minus sign.
int amount_digits(double value)
{
    // For example, -1234.5 starts at 2 and is divided three times, which gives 5.
    int digits = value < 0 ? 2 : 1;
    double rest = std::fabs(value);
    // The cap ends the loop for infinity, which stays infinite however often it is divided.
    while (rest >= 10.0 && digits < 400) {
        rest /= 10.0;
        ++digits;
    }
    return digits;
}

}  // namespace

std::string_view ItemList::utf8(size_t row, ListField field) const
{
    const auto f = static_cast<size_t>(field);
    if (f >= LIST_TEXT_FIELD_COUNT)
        return {};
    const Entry& e = rows_[row];
    // A text ends where the next one starts, so starts has one entry more than there are text
    // fields.
    return std::string_view(texts_).substr(e.starts[f], e.starts[f + 1] - e.starts[f]);
}

QString ItemList::text(size_t row, ListField field) const
{
    const std::string_view bytes = utf8(row, field);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

double ItemList::amount(size_t row, ListField field) const
{
    return is_amount_field(field) ? rows_[row].amounts[amount_index(field)] : 0.0;
}

int ItemList::widest_row(ListField field) const
{
    if (rows_.empty())
        return -1;
    if (is_amount_field(field))
        return widest_amount_row_[amount_index(field)];
    return longest_row_[static_cast<size_t>(field)];
}

void ItemList::sort(const ListSort& sort)
{
    std::vector<std::pair<std::string, int>> keyed;
    keyed.reserve(rows_.size());
    SortedRow row;
    row.kind = is_amount_field(sort.field) ? SortValue::Amount : SortValue::Text;
    row.descending = sort.descending;
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (row.kind == SortValue::Amount)
            row.amount = amount(r, sort.field);
        else
            row.text = utf8(r, sort.field);
        row.naam = utf8(r, ListField::Naam);
        row.id = rows_[r].id;
        // The old row number travels with the key, and it also settles equal keys in favour of the
        // earlier row.
        keyed.emplace_back(list_sort_key(row), static_cast<int>(r));
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<int> new_position(rows_.size());
    std::vector<Entry> sorted;
    sorted.reserve(rows_.size());
    for (const auto& [key, old_row] : keyed) {
        new_position[static_cast<size_t>(old_row)] = static_cast<int>(sorted.size());
        sorted.push_back(rows_[static_cast<size_t>(old_row)]);
    }
    rows_.swap(sorted);
    // In an empty list the noted rows point at nothing, so the lookups below would run out of
    // range.
    if (rows_.empty())
        return;
    // If old row 5 was sorted to position 0, a noted 5 becomes 0.
    for (int& r : longest_row_)
        r = new_position[static_cast<size_t>(r)];
    for (int& r : widest_amount_row_)
        r = new_position[static_cast<size_t>(r)];
}

void ItemList::add_row(qint64 id)
{
    Entry& e = rows_.emplace_back();
    e.id = id;
    next_text_ = 0;
}

void ItemList::add_text(std::string_view utf8)
{
    if (next_text_ >= LIST_TEXT_FIELD_COUNT)
        return;
    Entry& e = rows_.back();
    const auto f = static_cast<size_t>(next_text_++);
    e.starts[f] = static_cast<uint32_t>(texts_.size());
    texts_.append(utf8);
    e.starts[f + 1] = static_cast<uint32_t>(texts_.size());
    // Length counts bytes, not characters. The first row is noted even when its text is empty, so
    // the noted row exists.
    if (utf8.size() > longest_size_[f] || rows_.size() == 1) {
        longest_size_[f] = utf8.size();
        longest_row_[f] = static_cast<int>(rows_.size() - 1);
    }
}

void ItemList::add_amounts(double aankoopprijs, double verzekeringswaarde)
{
    Entry& e = rows_.back();
    // Texts that were not given are empty.
    while (next_text_ < LIST_TEXT_FIELD_COUNT)
        add_text({});
    e.amounts[0] = aankoopprijs;
    e.amounts[1] = verzekeringswaarde;
    const int row = static_cast<int>(rows_.size() - 1);
    for (size_t i = 0; i < 2; ++i) {
        const int digits = amount_digits(e.amounts[i]);
        if (digits > widest_amount_digits_[i] || row == 0) {
            widest_amount_digits_[i] = digits;
            widest_amount_row_[i] = row;
        }
    }
}

}  // namespace fvm
