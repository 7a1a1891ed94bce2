/*
 * Turns amounts into text for screens, forms and export, and reads typed text back into doubles.
 * Writing goes two ways: fixed2 rounds to two decimals for the euro formats, while shortest_digits
 * takes a double apart so that put_fixed or put_exponent_form can lay it out without losing
 * precision. Reading goes through read_amount, which strips euro signs and spaces and then picks a
 * parser by the separators it finds. Both directions rest on std::to_chars and std::from_chars, so
 * the locale has no influence on the result.
 */
#include "core/money.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <QRegularExpression>

namespace fvm {

namespace {

// Rounds from the exact binary value, halfway cases to even, as printf does.
std::string fixed2(double amount)
{
    // The largest double has 309 digits before the point; with a sign, the point and two decimals
    // that makes 313 characters, so to_chars cannot run out of room.
    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), amount, std::chars_format::fixed, 2);
    return std::string(buf.data(), res.ptr);
}

// Expects the output of fixed2. The sign comes off first because it would count as a digit:
// "-123456.00" would otherwise become "-.123.456,00".
QString group_thousands(const std::string& fixed, char group_sep, char decimal_sep)
{
    std::string sign;
    std::string digits = fixed;
    if (!digits.empty() && digits.front() == '-') {
        // push_back rather than = "-": g++ 12 reports a false -Wrestrict on the
        // inlined assignment from a literal.
        sign.push_back('-');
        digits.erase(0, 1);
    }
    const auto dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    const std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    std::string grouped;
    const int n = static_cast<int>(whole.size());
    for (int i = 0; i < n; ++i) {
        // Counts from the right: for "8765432" n is 7, so separators go before i = 1 and i = 4,
        // giving 8.765.432. The i > 0 test keeps a separator from leading a whole part of three or
        // six digits.
        if (i > 0 && (n - i) % 3 == 0)
            grouped.push_back(group_sep);
        grouped.push_back(whole[static_cast<size_t>(i)]);
    }
    std::string out = sign + grouped;
    if (!frac.empty()) {
        out.push_back(decimal_sep);
        out += frac;
    }
    return QString::fromStdString(out);
}

// The pattern decides what counts as a number, because from_chars alone would also take "inf",
// "nan" and "1e5". out is written only on success.
bool read_plain_number(const QString& text, double* out)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!plain.match(text).hasMatch())
        return false;
    const std::string s = text.toStdString();
    const char* begin = s.data();
    // from_chars accepts a minus sign but not a plus.
    if (*begin == '+')
        ++begin;
    double value = 0.0;
    const auto res = std::from_chars(begin, s.data() + s.size(), value);
    // Refuses a value outside the range of a double. It also refuses "12" followed by a line
    // break: $ in the pattern matches before a final line break, but from_chars stops short of it.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return false;
    *out = value;
    return true;
}

// "3.750,25", "1.250,00", "1,250.00": both separators present. The last one is
// the decimal separator; the other must group the whole part in threes.
bool read_both_separators(const QString& text, double* out)
{
    static const QRegularExpression dutch(QStringLiteral("^([+-]?)(\\d{1,3}(?:\\.\\d{3})+),(\\d*)$"));
    static const QRegularExpression english(QStringLiteral("^([+-]?)(\\d{1,3}(?:,\\d{3})+)\\.(\\d*)$"));
    for (const auto* re : {&dutch, &english}) {
        const auto m = re->match(text);
        if (!m.hasMatch())
            continue;
        // "3.750,25" matches the first pattern: "3.750" becomes "3750", and "3750.25" goes to
        // read_plain_number. "12.34,5" matches neither pattern, as its groups are not threes.
        QString whole = m.captured(2);
        whole.remove(QLatin1Char('.')).remove(QLatin1Char(','));
        return read_plain_number(m.captured(1) + whole + QLatin1Char('.') + m.captured(3), out);
    }
    return false;
}

}  // namespace

QString pieces_text(qint64 count)
{
    return count == 1 ? QStringLiteral("1 stuk") : QStringLiteral("%1 stukken").arg(count);
}

QString format_euro(double amount)
{
    return QStringLiteral("€ ") + group_thousands(fixed2(amount), '.', ',');
}

QString two_decimals(double amount)
{
    return QString::fromStdString(fixed2(amount));
}

QString plain_amount(double amount)
{
    return QStringLiteral("€ ") + two_decimals(amount);
}

// These numeric variants skip the text route. Other types are read as text; an invalid variant
// gives an empty string and so 0.0.
std::optional<double> read_amount(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toDouble();
    default:
        break;
    }
    QString text = value.toString();
    text.remove(QStringLiteral("€")).remove(QLatin1Char(' '));
    if (text.isEmpty())
        return 0.0;
    double result = 0.0;
    if (text.contains(QLatin1Char('.')) && text.contains(QLatin1Char(',')))
        return read_both_separators(text, &result) ? std::optional<double>(result) : std::nullopt;
    // A single kind of separator is taken as the decimal one: "12,50" is 12.5, and "1.250" is
    // 1.25, not 1250. "1.250.000" is refused, because two points do not fit the plain pattern.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return read_plain_number(text, &result) ? std::optional<double>(result) : std::nullopt;
}

std::optional<double> read_form_amount(const QString& label, const QString& text, QString* message)
{
    const QString trimmed = text.trimmed();
    const std::optional<double> amount = read_amount(trimmed);
    // message is left alone on success, which includes an empty field, read as 0.0. Both texts go
    // into one arg call, so a percent sequence in the label is not taken for a placeholder.
    if (!amount && message)
        *message = QStringLiteral("%1: '%2' is geen bedrag.").arg(label, trimmed);
    return amount;
}

// The caller cannot tell unreadable text from a real zero here; read_amount keeps the two apart.
double as_float(const QVariant& value)
{
    return read_amount(value).value_or(0.0);
}

namespace {

// The shortest round-trip digits of a finite double: [-]d.ddd times ten to
// the exponent, at most 17 significant digits.
struct ShortestDigits {
    bool negative = false;
    // Characters '0' to '9' without the point; the first count entries are in use.
    std::array<char, 24> digits{};
    int count = 0;
    // Power of ten of the first digit: 12.5 is "125" with exponent 1, 0.05 is "5" with exponent
    // -2.
    int exponent = 0;
};

// value must be finite, as the letters of "inf" or "nan" would be stored as digits; both callers
// test that first. Zero comes out as the single digit 0 with exponent 0.
ShortestDigits shortest_digits(double value)
{
    // Scientific form from the library: [-]d[.ddd]e[+-]XX. The CSV export
    // calls this for every amount, so it works in stack buffers.
    std::array<char, 64> sci{};
    const auto res = std::to_chars(sci.data(), sci.data() + sci.size(), value, std::chars_format::scientific);
    const char* p = sci.data();
    const char* const end = res.ptr;
    ShortestDigits out;
    out.negative = *p == '-';
    if (out.negative)
        ++p;
    while (p < end && *p != 'e') {
        if (*p != '.')
            out.digits[static_cast<size_t>(out.count++)] = *p;
        ++p;
    }
    if (p < end) {
        ++p;  // 'e'
        bool negative_exponent = false;
        if (*p == '+' || *p == '-')
            negative_exponent = *p++ == '-';
        for (; p < end; ++p)
            out.exponent = out.exponent * 10 + (*p - '0');
        if (negative_exponent)
            out.exponent = -out.exponent;
    }
    return out;
}

// Writes the digits in plain decimal notation, with at least one decimal.
char* put_fixed(const ShortestDigits& d, char* out)
{
    const auto put = [&out](char c) { *out++ = c; };
    const auto digit = [&d](int i) { return d.digits[static_cast<size_t>(i)]; };
    if (d.negative)
        put('-');
    // For 12.5 the exponent 1 gives point 2. Zero or less means the number is below 1.
    const int point = d.exponent + 1;  // digits before the decimal point
    if (point <= 0) {
        put('0');
        put('.');
        // 0.00005 has the digit 5 and point -4, so four zeros stand between the point and the 5.
        for (int i = 0; i < -point; ++i)
            put('0');
        for (int i = 0; i < d.count; ++i)
            put(digit(i));
    } else if (point >= d.count) {
        for (int i = 0; i < d.count; ++i)
            put(digit(i));
        // 1e16 has one digit and point 17, so sixteen zeros follow it.
        for (int i = d.count; i < point; ++i)
            put('0');
        put('.');
        put('0');
    } else {
        for (int i = 0; i < d.count; ++i) {
            if (i == point)
                put('.');
            put(digit(i));
        }
    }
    return out;
}

// A single digit gets no point, as in "1e+16", and the exponent gets a sign and at least two
// digits, as in "5e-05". Like put_fixed it returns the end of the text and adds no terminating
// zero.
char* put_exponent_form(const ShortestDigits& d, char* out)
{
    const auto put = [&out](char c) { *out++ = c; };
    if (d.negative)
        put('-');
    put(d.digits[0]);
    if (d.count > 1) {
        put('.');
        for (int i = 1; i < d.count; ++i)
            put(d.digits[static_cast<size_t>(i)]);
    }
    put('e');
    put(d.exponent < 0 ? '-' : '+');
    const int magnitude = std::abs(d.exponent);
    if (magnitude >= 100)
        put(static_cast<char>('0' + magnitude / 100));
    put(static_cast<char>('0' + magnitude / 10 % 10));
    put(static_cast<char>('0' + magnitude % 10));
    return out;
}

QString not_finite_text(double value)
{
    // NaN goes first: it compares false with 0 and would come out as "inf".
    if (std::isnan(value))
        return QStringLiteral("nan");
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

}  // namespace

QString shortest_double(double value)
{
    if (!std::isfinite(value))
        return not_finite_text(value);
    const ShortestDigits d = shortest_digits(value);
    // The longest text is 24 characters: a sign, 17 digits, a point, the e, the exponent's sign
    // and three exponent digits.
    std::array<char, 64> buffer{};
    // Fixed notation from 1e-4 up to below 1e16, exponent form outside.
    const bool fixed = d.exponent >= -4 && d.exponent < 16;
    char* end = fixed ? put_fixed(d, buffer.data()) : put_exponent_form(d, buffer.data());
    return QString::fromLatin1(buffer.data(), static_cast<qsizetype>(end - buffer.data()));
}

// Leaves out the exponent form because read_plain_number refuses an "e": "1e+16" in a form field
// would be rejected when read back.
QString plain_decimal(double value)
{
    if (!std::isfinite(value))
        return not_finite_text(value);
    // The smallest subnormal has its last digit 324 places after the point,
    // the largest double 309 digits before it.
    std::array<char, 400> buffer{};
    char* end = put_fixed(shortest_digits(value), buffer.data());
    return QString::fromLatin1(buffer.data(), static_cast<qsizetype>(end - buffer.data()));
}

}  // namespace fvm
