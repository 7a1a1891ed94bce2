/*
 * Keeps the texts of each row as slices of one shared buffer and notes, while rows are added,
 * which row is widest in a field. A row is built by add_row, then add_text once per text field in
 * ListField order, then add_amounts, which closes the row; next_text_ carries the position between
 * them. The readers expect a row number below size().
 */
#include "core/store/list/item_list.h"

#include <cmath>


namespace fvm {

namespace {

// Digits before the decimal point, plus one for a minus sign.
int amount_digits(double value)
{
    // The minus sign counts as a first digit: -1234.5 starts at 2, is divided three times and
    // gives 5.
    int digits = value < 0 ? 2 : 1;
    double rest = std::fabs(value);
    // Infinity stays infinite when divided, so the bound of 400 is what ends the loop for it.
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
    // The view points into texts_, so it holds until the next text is added.
    const Entry& e = rows_[row];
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

size_t ItemList::extent(size_t row, ListField field) const
{
    return is_amount_field(field) ? size_t(amount_digits(amount(row, field))) : utf8(row, field).size();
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
    // After the first row only a strictly longer text takes over, so equals keep the earliest row.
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
