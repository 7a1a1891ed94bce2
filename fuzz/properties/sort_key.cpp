#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "core/store/list/sort_key.h"
#include "properties/properties.h"

namespace fvm::fuzz {

namespace {

bool only_blanks(std::string_view text)
{
    return text.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos;
}

std::string key_of(SortValue kind, bool descending, std::string_view text, double amount, long long id)
{
    SortedRow row;
    row.kind = kind;
    row.descending = descending;
    row.text = text;
    row.amount = amount;
    row.naam = "naam";
    row.id = id;
    return list_sort_key(row);
}

}  // namespace

// For any two texts (the input split at its first zero byte): a key holds no
// zero byte, ignores blanks around the text and is there exactly when the
// text is more than blanks; the list's keys order the two the other way round
// going down, except that a text without a key comes last both ways. The first
// sixteen bytes, when there are as many, are two amounts, which the keys order
// as numbers.
void check_sort_key(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string_view a = input.substr(0, zero);
    const std::string_view b = zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);

    const std::optional<std::string> ka = natural_sort_key(a);
    const std::optional<std::string> kb = natural_sort_key(b);
    if (only_blanks(a))
        expect(!ka, "a text of only blanks has a key");
    if (ka) {
        // Built by appending: GCC 12 warns falsely about operator+ on a
        // one-character literal at -O2 (-Wrestrict).
        std::string padded(1, ' ');
        padded.append(a).push_back('\t');
        expect(natural_sort_key(padded) == ka, "blanks around a text change its key");
    }
    for (const std::optional<std::string>& key : {ka, kb})
        expect(!key || key->find('\0') == std::string::npos, "a key holds a zero byte");
    const std::string up_a = key_of(SortValue::Text, false, a, 0, 1);
    const std::string up_b = key_of(SortValue::Text, false, b, 0, 2);
    const std::string down_a = key_of(SortValue::Text, true, a, 0, 1);
    const std::string down_b = key_of(SortValue::Text, true, b, 0, 2);
    if (ka && kb && *ka != *kb) {
        expect((up_a < up_b) == (*ka < *kb), "going up, the list's key disagrees with the text key");
        expect((down_a < down_b) == (*ka > *kb), "going down is not the other way round");
    }
    if (!ka && kb)
        expect(up_a > up_b && down_a > down_b, "a text without a key doesn't come last");
    if (ka && !kb)
        expect(up_a < up_b && down_a < down_b, "a text without a key doesn't come last");
    if (ka == kb)
        expect(up_a < up_b && down_a < down_b, "equal texts don't keep the order by id");

    if (size < 2 * sizeof(double))
        return;
    double x = 0;
    double y = 0;
    std::memcpy(&x, data, sizeof x);
    std::memcpy(&y, data + sizeof x, sizeof y);
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const std::string up_x = key_of(SortValue::Amount, false, {}, x, 1);
    const std::string up_y = key_of(SortValue::Amount, false, {}, y, 2);
    const std::string down_x = key_of(SortValue::Amount, true, {}, x, 1);
    const std::string down_y = key_of(SortValue::Amount, true, {}, y, 2);
    if (x != y) {
        expect((up_x < up_y) == (x < y), "going up, amounts are not in the order of the numbers");
        expect((down_x < down_y) == (x > y), "going down, amounts are not the other way round");
    } else {
        expect(up_x < up_y && down_x < down_y, "equal amounts don't keep the order by id");
    }
}

}  // namespace fvm::fuzz
