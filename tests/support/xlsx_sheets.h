#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace fvm::test {

// A workbook as a reader sees it, read straight from its zip and XML parts
// (an independent reader of what the program writes).
struct SheetCell {
    enum Type { Text, Number, Formula };
    Type type = Text;
    QString value;          // the text, the number as written, or a formula's stored result
    QString formula;        // without the "="
    QString number_format;  // "General" when the cell has none
};

struct SheetData {
    QMap<QString, SheetCell> cells;  // by reference: "A1"
    QString frozen_top_left;         // the first cell under the frozen panes
    QString autofilter;              // "A1:V3"
    QMap<int, double> widths;        // by column, from 1
    int last_row = 0;
};

// The sheets by name, in their order; empty when the file can't be read.
QList<std::pair<QString, SheetData>> read_workbook(const QString& path);

}  // namespace fvm::test
