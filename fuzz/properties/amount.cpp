#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <QString>

#include "core/money.h"
#include "properties/properties.h"

namespace fvm::fuzz {

namespace {

// What the two-decimal displays promise: the amount rounded to cents.
double cents(double amount)
{
    return std::stod(two_decimals(amount).toStdString());
}

}  // namespace

// Any typed text gives a finite number or none and never fails; an amount
// the program displays itself ("€ 1.250,00", "€ 1250.00", "1250.00") reads
// back as the amount it shows, and the plain decimals the form shows read back
// as the very same number. The first eight bytes, when there are as many, are such an
// amount; all bytes are the typed text.
void check_amount(const std::uint8_t* data, std::size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const double read = as_float(typed);
    expect(std::isfinite(read), "a typed text gave an amount that is no finite number");
    const std::optional<double> exact = read_amount(typed);
    expect(!exact || (std::isfinite(*exact) && *exact == read), "read_amount and as_float disagree");

    if (size < sizeof(double))
        return;
    double amount = 0;
    std::memcpy(&amount, data, sizeof amount);
    // Amounts of up to a thousand billion euros, where cents are exact in a double.
    if (!std::isfinite(amount))
        return;
    // The form shows a stored amount in plain decimals; saving it unchanged
    // must store the same number.
    expect(read_amount(plain_decimal(amount)) == amount,
           "the plain decimals of an amount don't read back: " + plain_decimal(amount).toStdString());
    if (std::fabs(amount) >= 1e12)
        return;
    const double shown = cents(amount);
    expect(as_float(format_euro(amount)) == shown, "format_euro does not read back: " + format_euro(amount).toStdString());
    expect(as_float(plain_amount(amount)) == shown,
           "the plain amount display does not read back: " + plain_amount(amount).toStdString());
    QString dutch = two_decimals(amount);
    dutch.replace(QLatin1Char('.'), QLatin1Char(','));
    expect(as_float(dutch) == shown, "the amount with a decimal comma does not read back: " + dutch.toStdString());
}

}  // namespace fvm::fuzz
