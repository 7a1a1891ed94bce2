#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "core/file_ops.h"

namespace fvm {

class Database;

// The two CSV exports of the reports screen.
enum class CsvExport {
    Collection,  // 22 columns: identification, storage, purchase, sale, insurance
    Financial,   // 8 columns: purchase, sale and profit
};

// A text field as both CSV exports write it. A text that a spreadsheet would
// run as a formula (its first character, after any single quotes, is "=",
// "+", "-", "@", a tab or a carriage return) gets one single quote in front,
// the spreadsheet convention against formula injection; a field holding ";",
// '"', CR or LF is then put in double quotes with the inner ones doubled.
// Amounts never pass through here: a negative profit stays "-12,5".
QString csv_text_cell(const QString& text);
// The reverse for a reader of the program's own exports, given a field with
// its double quotes already undone: it drops the one single quote that
// csv_text_cell put in front, and gives every other value back as it is, so
// csv_text_from_cell(unquoted(csv_text_cell(t))) == t for every text t.
QString csv_text_from_cell(const QString& value);

// The amount as the CSV exports write it: "0" for zero, otherwise the shortest
// text that reads back as the same double, with at least one decimal and a
// comma for the point ("12,5", "10,0", "1e+16", "5e-05").
QString csv_amount_text(double amount);
// Sale minus purchase: "0" when both are zero, otherwise the difference by the
// non-zero rule even when it comes out zero or negative ("0,0", "-12,5").
QString csv_profit_text(double sale, double purchase);

// The whole file: byte-order mark, header record, one record per piece in the
// order of search_items(""); ";" between fields, CR LF after every record,
// quotes only where a field holds ";", '"', CR or LF. Throws DatabaseError.
QByteArray build_csv(CsvExport kind, const Database& db);

// "Flonkerveld_Manager_collectie_20251215_101530.csv" and the financial twin.
QString csv_file_name(CsvExport kind, const QDateTime& started);

struct CsvExportResult {
    bool ok = false;
    QString path;   // the file written (or that could not be written)
    QString error;  // the reason, when not ok
};

// Reads the whole collection in name order and writes the export into
// export_dir under the name for the given start time, atomically: it goes to
// a partial file a megabyte at a time as the pieces are read, and takes the
// name once it is whole, so memory stays flat at any size and a failure
// leaves no file.
CsvExportResult write_csv_export(CsvExport kind, const Database& db, const QString& export_dir,
                                 const QDateTime& started, FileOps& ops = system_file_ops());

}  // namespace fvm
