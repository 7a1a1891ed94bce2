#include "core/store/list/sort_key.h"

#include <algorithm>
#include <cstring>

#include <QList>
#include <QString>
#include <QStringDecoder>

#include <sqlite3.h>

#include "core/store/engine_handle.h"

namespace fvm {

namespace {

// Bytes below every letter and digit: a blank or punctuation mark is this
// byte followed by the mark itself; a number is kNumber, its length and its
// digits without leading zeros, so a shorter number is a smaller one.
constexpr char kSeparator = '\x01';
constexpr char kNumber = '\x02';

class KeyBuilder {
public:
    explicit KeyBuilder(std::string& key) : key_(key) { key_.clear(); }

    void blank()
    {
        end_number();
        pending_blank_ = !key_.empty();
    }
    void digit(char d) { digits_ += d; }
    void letter(std::string_view utf8)
    {
        token();
        key_.append(utf8);
    }
    void mark(std::string_view utf8)
    {
        token();
        key_ += kSeparator;
        key_.append(utf8);
    }
    bool finish()
    {
        end_number();
        return !key_.empty();
    }

private:
    // Whatever stood before the next letter or mark: a number, a blank.
    void token()
    {
        end_number();
        if (pending_blank_) {
            key_ += kSeparator;
            key_ += ' ';
            pending_blank_ = false;
        }
    }
    void end_number()
    {
        if (digits_.empty())
            return;
        const std::string number = std::move(digits_);
        digits_.clear();
        if (pending_blank_) {
            key_ += kSeparator;
            key_ += ' ';
            pending_blank_ = false;
        }
        const size_t first = number.find_first_not_of('0');
        const std::string_view value =
            first == std::string::npos ? std::string_view(number).substr(number.size() - 1)
                                       : std::string_view(number).substr(first);
        key_ += kNumber;
        key_ += static_cast<char>(std::min<size_t>(value.size(), 255));
        key_.append(value);
    }

    std::string& key_;
    std::string digits_;
    bool pending_blank_ = false;
};

bool is_ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Blanks, and control characters, which show as nothing: a zero byte never
// enters a key (list_sort_key ends a key with one).
bool is_ascii_blank(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == ' ' || c == 0x7F;
}

void ascii_key(std::string_view text, KeyBuilder& key)
{
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            key.digit(c);
        } else if (c >= 'A' && c <= 'Z') {
            const char lower = static_cast<char>(c - 'A' + 'a');
            key.letter(std::string_view(&lower, 1));
        } else if (c >= 'a' && c <= 'z') {
            key.letter(std::string_view(&c, 1));
        } else if (is_ascii_blank(c)) {
            key.blank();
        } else {
            key.mark(std::string_view(&c, 1));
        }
    }
}

// Any other text: decomposed so accents stand apart and are dropped, then
// folded for case.
void unicode_key(std::string_view text, KeyBuilder& key)
{
    // Not fromUtf8: it takes a leading U+FEFF for a byte-order mark and
    // drops it, so a blank before it would change the key. Stateless: a
    // sequence cut off at the end becomes a replacement character, as it
    // does anywhere else, instead of being kept back for more input (a
    // blank after it would change the key).
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    const QString folded = decoded.normalized(QString::NormalizationForm_KD).toCaseFolded();
    const QList<uint> code_points = folded.toUcs4();
    for (const uint cp : code_points) {
        const auto ch = static_cast<char32_t>(cp);
        if (cp >= '0' && cp <= '9') {
            key.digit(static_cast<char>(cp));
            continue;
        }
        if (QChar::isSpace(ch) || QChar::category(ch) == QChar::Other_Control) {
            key.blank();
            continue;
        }
        if (cp == 0xDF) {
            // Case folding proper makes "ss" of it; Qt folds it to itself.
            key.letter("ss");
            continue;
        }
        const QChar::Category category = QChar::category(ch);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        const QByteArray utf8 = QString::fromUcs4(&ch, 1).toUtf8();
        const std::string_view bytes(utf8.constData(), static_cast<size_t>(utf8.size()));
        if (QChar::isLetterOrNumber(ch))
            key.letter(bytes);
        else
            key.mark(bytes);
    }
}

bool build_key(std::string_view utf8, std::string& out)
{
    KeyBuilder key(out);
    if (is_ascii(utf8))
        ascii_key(utf8, key);
    else
        unicode_key(utf8, key);
    return key.finish();
}

void append_bytes(std::string& key, unsigned long long value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        key += static_cast<char>((value >> shift) & 0xFF);
}

// An amount as eight bytes in the order of the numbers.
void append_amount(std::string& key, double amount)
{
    if (amount == 0.0)
        amount = 0.0;  // -0 and 0 are one amount
    unsigned long long bits = 0;
    std::memcpy(&bits, &amount, sizeof bits);
    bits = (bits & (1ULL << 63)) ? ~bits : bits | (1ULL << 63);
    append_bytes(key, bits);
}

void invert(std::string& key, size_t from)
{
    for (size_t i = from; i < key.size(); ++i)
        key[i] = static_cast<char>(~static_cast<unsigned char>(key[i]));
}

void list_sort_key_sql(sqlite3_context* context, int, sqlite3_value** argv)
{
    SortedRow row;
    row.kind = sqlite3_value_int(argv[0]) == 1 ? SortValue::Amount : SortValue::Text;
    row.descending = sqlite3_value_int(argv[1]) != 0;
    const auto text_of = [](sqlite3_value* value) -> std::optional<std::string_view> {
        if (sqlite3_value_type(value) == SQLITE_NULL)
            return std::nullopt;
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return bytes ? std::optional(std::string_view(bytes, static_cast<size_t>(sqlite3_value_bytes(value))))
                     : std::nullopt;
    };
    if (row.kind == SortValue::Amount)
        row.amount = stored_amount(argv[2]);
    else
        row.text = text_of(argv[2]);
    row.naam = text_of(argv[3]).value_or(std::string_view());
    row.id = sqlite3_value_int64(argv[4]);
    const std::string key = list_sort_key(row);
    sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string list_sort_key(const SortedRow& row)
{
    // Keys hold no zero byte, so a zero ends one: a shorter text first, and
    // inverted, last.
    std::string key;
    std::string value;
    const bool empty = row.kind == SortValue::Text && !(row.text && build_key(*row.text, value));
    key += empty ? '\x01' : '\x00';
    const size_t start = key.size();
    if (row.kind == SortValue::Amount) {
        append_amount(key, row.amount);
    } else if (!empty) {
        key += value;
        key += '\0';
    }
    if (row.descending)
        invert(key, start);
    if (build_key(row.naam, value))
        key += value;
    key += '\0';
    append_bytes(key, static_cast<unsigned long long>(row.id) ^ (1ULL << 63));
    return key;
}

std::optional<std::string> natural_sort_key(std::string_view utf8)
{
    std::string key;
    if (!build_key(utf8, key))
        return std::nullopt;
    return key;
}

bool register_sort_key_function(sqlite3* engine)
{
    if (!engine)
        return false;
    return sqlite3_create_function_v2(engine, "list_sort_key", 5,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                      &list_sort_key_sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace fvm
