#pragma once

#include <QDateTime>
#include <QString>

#include "core/export_file.h"
#include "core/progress.h"

namespace fvm {

class Database;

// "Collectie_20251215_101530.xlsx"
QString xlsx_file_name(const QDateTime& started);

// The number format that shows a date as it was typed: "1-2-2020" as
// d\-m\-yyyy, "2020/02/01" as yyyy\/mm\/dd.
QString date_format_like(const QString& typed);

// Writes the collection as a workbook into export_dir: a sheet "Collectie"
// with the columns of the collection CSV export, a sheet "Financieel" with
// those of the financial export and a row of totals, and the sheet
// "Verlanglijst" of the wishes (xlsx_wishlist.h), then the sheet "Reparaties"
// (xlsx_repairs.h). Cells are typed: texts
// (12NC and years too) as text, amounts as numbers in euros, dates that read
// as calendar dates as dates. The file of that name is replaced only once
// the new one is complete; the rename goes through ops.
ExportResult write_xlsx_export(const Database& db, const QString& export_dir, const QDateTime& started,
                               const Progress& progress = {}, FileOps& ops = system_file_ops());

}  // namespace fvm
