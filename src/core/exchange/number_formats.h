#pragma once

#include <QString>

namespace fvm {

// Where a number format puts a cell: a plain number, or a date, a time or both.
enum class NumberFormatKind { Number, Date, Time, DateTime };

// Reads a number format code ("dd-mm-yyyy", "[$-413]d mmmm yyyy;@", "h:mm",
// "#,##0.00 \"€\"") as a spreadsheet does: quoted text, escaped characters and
// bracketed parts don't count; "m" is minutes next to hours or seconds.
NumberFormatKind number_format_kind(const QString& code);
// The kind of one of the built-in formats that a workbook names only by number.
NumberFormatKind builtin_number_format_kind(int id);

// A spreadsheet's serial day number as a date text the way the item form
// proposes dates ("%d-%m-%Y"), with the time when the format shows one and the
// value has one. Workbooks count from 1900 (with its phantom 29 February) or,
// when date1904 is set, from 1904. Empty when the number is no date at all.
QString serial_date_text(double serial, NumberFormatKind kind, bool date1904);

}  // namespace fvm
