#pragma once

#include <array>
#include <span>
#include <vector>

#include <QByteArray>
#include <QStringList>

namespace fvm {

// The columns of the collection and financial exports, shared by the CSV
// files and the workbook.
enum class Field {
    Text,      // the stored text, NULL as empty
    Fallback,  // the first column, or the second when the first is NULL or empty
    Date,      // a typed date: text in a CSV file, a date cell where it reads as one
    Amount,    // a stored amount
    Profit,    // the first column (sale) minus the second (purchase)
};

struct ExportColumn {
    QByteArray header;  // UTF-8
    Field field;
    QString first;
    QString second;  // empty when the field needs one column
};

// The columns of the two exports, in their order, from the item table.
const std::vector<ExportColumn>& collection_columns();
const std::vector<ExportColumn>& financial_columns();

// What a scan must read for a list of export columns: each database column
// once, and for each export column where its first and second value stand
// in that list (-1 for none).
struct ColumnPlan {
    QStringList names;
    std::vector<std::array<int, 2>> at;
};

ColumnPlan plan_columns(std::span<const ExportColumn> columns);

}  // namespace fvm
