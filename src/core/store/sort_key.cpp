#include "core/store/sort_key.h"

#include <algorithm>

#include <QList>
#include <QString>

#include <sqlite3.h>

namespace fvm {

namespace {

// Bytes below every letter and digit: a blank or punctuation mark is this
// byte followed by the mark itself; a number is kNumber, its length and its
// digits without leading zeros, so a shorter number is a smaller one.
constexpr char kSeparator = '\x01';
constexpr char kNumber = '\x02';

// Writes into the caller's string, which must outlive the builder. " Huis 010" becomes "huis", 01
// and a space for the blank, then 02, the length 02 and "10"; the blank in front is dropped.
class KeyBuilder {
public:
    explicit KeyBuilder(std::string& key) : key_(key) { key_.clear(); }

    void blank()
    {
        // The number is closed first: while its digits are held back, the key of "12 a" would
        // still look empty and the blank would be lost.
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
        // A moved-from string has no specified content, so it is emptied before the next digits
        // arrive.
        digits_.clear();
        // This blank stood before the digits, since a blank after them would have closed the
        // number already.
        if (pending_blank_) {
            key_ += kSeparator;
            key_ += ' ';
            pending_blank_ = false;
        }
        // "007" gives "7", and "000" keeps its last zero and gives "0".
        const size_t first = number.find_first_not_of('0');
        const std::string_view value =
            first == std::string::npos ? std::string_view(number).substr(number.size() - 1)
                                       : std::string_view(number).substr(first);
        key_ += kNumber;
        // The length comes before the digits, so 9 (length 1) sorts before 10 (length 2). It is at
        // least 1 and thus no zero byte; from 255 digits on it stays 255 and the digits alone
        // decide.
        key_ += static_cast<char>(std::min<size_t>(value.size(), 255));
        key_.append(value);
    }

    std::string& key_;
    std::string digits_;
    bool pending_blank_ = false;
};

bool is_ascii(std::string_view text)
{
    // Where char is signed, a byte from 0x80 up is negative and would pass the test without the
    // cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_ascii_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Must give the same key as unicode_key would for such a text, because keys from both are compared
// with each other.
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
    const QString folded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                               .normalized(QString::NormalizationForm_KD)
                               .toCaseFolded();
    const QList<uint> code_points = folded.toUcs4();
    for (const uint cp : code_points) {
        const auto ch = static_cast<char32_t>(cp);
        if (cp >= '0' && cp <= '9') {
            key.digit(static_cast<char>(cp));
            continue;
        }
        if (QChar::isSpace(ch)) {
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

void sort_key_sql(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    // One buffer per thread: the engine calls this once for every row it sorts.
    thread_local std::string key;
    if (!text || !build_key(std::string_view(text, static_cast<size_t>(bytes)), key)) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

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
    return sqlite3_create_function_v2(engine, "sort_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, &sort_key_sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace fvm
