#pragma once

#include <optional>

#include <QString>
#include <QVariant>

namespace fvm {

// "€ 8.765.432,99": two decimals, point between thousands, comma before the decimals.
QString format_euro(double amount);

// "1 stuk", "12 stukken": a number of pieces as the screens say it.
QString pieces_text(qint64 count);

// "€ 8765432.99": two decimals and a decimal point, no grouping.
QString plain_amount(double amount);

// The number with exactly two decimals and a point, without the euro sign.
QString two_decimals(double amount);

// Reads an amount as typed ("12,50", "€ 1 250,00", "3.750,25", "1,250.00").
// The empty text (and one of only euro signs and blanks) is 0.0; anything
// else that is no number gives nothing, so a form can say which field is wrong.
std::optional<double> read_amount(const QVariant& value);

// The amount typed into the form field with the given label. When it is no
// number, nothing, and message says so: "Aankoopprijs: 'twaalf euro' is geen bedrag."
std::optional<double> read_form_amount(const QString& label, const QString& text, QString* message);

// read_amount with 0.0 for what is no number. Never fails.
double as_float(const QVariant& value);

// The shortest text that reads back as the same double, with at least one
// decimal ("12.5", "10.0", "1e+16", "5e-05").
QString shortest_double(double value);

// The same shortest digits always in plain decimal notation, which read_amount
// reads back to the same double ("12.5", "10.0", "10000000000000000.0",
// "0.00005"). The item form shows stored amounts this way.
QString plain_decimal(double value);

}  // namespace fvm
