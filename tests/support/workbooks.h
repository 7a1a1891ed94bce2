#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace fvm::test {

// One cell that a test writes into a workbook with the C spreadsheet library:
// text, a number, a date (shown as dd-mm-yyyy), a boolean, a formula with its
// cached value, or rich text made of runs (every other run bold).
struct SheetCell {
    enum class Kind { Empty, Text, Number, Date, Boolean, Formula, Rich };
    Kind kind = Kind::Empty;
    QString text;  // text, or the formula
    double number = 0.0;
    QDate date;
    QStringList runs;
};

SheetCell text_cell(const QString& text);
SheetCell number_cell(double number);
SheetCell date_cell(const QDate& date);
SheetCell boolean_cell(bool value);
SheetCell formula_cell(const QString& formula, double cached);
SheetCell rich_cell(const QStringList& runs);

struct SheetContent {
    QString name;
    QList<QList<SheetCell>> rows;  // the first one is sheet row 1
    bool hidden = false;
};

// Writes the sheets into a new workbook. In constant-memory mode the library
// writes every text as an inline string, otherwise through the shared strings.
void write_workbook(const QString& path, const QList<SheetContent>& sheets, bool constant_memory = false);

// A zip file in memory with these entries (name, content), deflated.
QByteArray zip_bytes(const QList<QPair<QString, QByteArray>>& entries);

// The smallest workbook a reader accepts, around one sheet's XML (and, when
// given, the shared strings and styles parts), for cells no writer makes.
QByteArray minimal_workbook(const QByteArray& sheet_xml, const QByteArray& shared_strings_xml = {},
                            const QByteArray& styles_xml = {});

}  // namespace fvm::test
