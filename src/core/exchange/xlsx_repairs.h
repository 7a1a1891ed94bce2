#pragma once

#include <xlsxwriter.h>

namespace fvm {

class Database;
class XlsxFormats;

// Adds the sheet "Reparaties" to the workbook with every repair whose piece
// exists, newest first: Datum (a date where it reads as one, else the text
// as typed), Item, Probleem, Kosten (a number in euros), Oplossing and
// Hersteld door; a bold header, frozen and filtered, and a row "Totaal" with
// the sum of the costs. Returns the library's first error; throws
// DatabaseError.
lxw_error write_repairs_sheet(lxw_workbook* workbook, XlsxFormats& formats, const Database& db);

}  // namespace fvm
