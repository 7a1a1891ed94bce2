#pragma once

#include <QString>
#include <QVariant>

namespace fvm {

// "€ 8.765.432,99": two decimals, point between thousands, comma before the decimals.
QString format_euro(double amount);

// "€ 8765432.99": two decimals and a decimal point, no grouping.
QString plain_amount(double amount);

// The number with exactly two decimals and a point, without the euro sign.
QString two_decimals(double amount);

// Reads an amount as typed ("12,50", "€ 1 250,00", "3.750,25", "1,250.00");
// anything that is no number gives 0.0. Never fails.
double as_float(const QVariant& value);

// The shortest text that reads back as the same double, with at least one
// decimal ("12.5", "10.0", "1e+16", "5e-05").
QString shortest_double(double value);

}  // namespace fvm
