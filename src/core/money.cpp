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
    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), amount, std::chars_format::fixed, 2);
    return std::string(buf.data(), res.ptr);
}

QString group_thousands(const std::string& fixed, char group_sep, char decimal_sep)
{
    std::string sign;
    std::string digits = fixed;
    if (!digits.empty() && digits.front() == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    const auto dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    const std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    std::string grouped;
    const int n = static_cast<int>(whole.size());
    for (int i = 0; i < n; ++i) {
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

bool read_plain_number(const QString& text, double* out)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!plain.match(text).hasMatch())
        return false;
    const std::string s = text.toStdString();
    const char* begin = s.data();
    if (*begin == '+')
        ++begin;
    double value = 0.0;
    const auto res = std::from_chars(begin, s.data() + s.size(), value);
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
        QString whole = m.captured(2);
        whole.remove(QLatin1Char('.')).remove(QLatin1Char(','));
        return read_plain_number(m.captured(1) + whole + QLatin1Char('.') + m.captured(3), out);
    }
    return false;
}

}  // namespace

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

double as_float(const QVariant& value)
{
    QString text = value.toString();
    text.remove(QStringLiteral("€")).remove(QLatin1Char(' '));
    if (text.isEmpty())
        return 0.0;
    double result = 0.0;
    if (text.contains(QLatin1Char('.')) && text.contains(QLatin1Char(',')))
        return read_both_separators(text, &result) ? result : 0.0;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return read_plain_number(text, &result) ? result : 0.0;
}

QString shortest_double(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]XX.
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    std::string sci(buf.data(), res.ptr);
    bool negative = false;
    if (!sci.empty() && sci.front() == '-') {
        negative = true;
        sci.erase(0, 1);
    }
    const auto e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    const int exponent = std::atoi(sci.c_str() + e + 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits.push_back(c);

    std::string out;
    if (exponent >= -4 && exponent < 16) {
        const int point = exponent + 1;  // digits before the decimal point
        if (point <= 0) {
            out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
        } else if (static_cast<size_t>(point) >= digits.size()) {
            out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        char exp_buf[16];
        std::snprintf(exp_buf, sizeof exp_buf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp_buf;
    }
    return QString::fromStdString((negative ? "-" : "") + out);
}

}  // namespace fvm
