#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include "core/exchange/table_source.h"

class QIODevice;

namespace fvm {

enum class CsvEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Windows1252 };

// A CSV file as a table: the delimiter (";", "," or tab) is the one the header
// line uses most; fields may be quoted, with doubled quotes and line breaks
// inside; records end in CR LF, LF or CR, mixed. The text is UTF-8 (with or
// without byte-order mark) or UTF-16 (with a byte-order mark, or without one
// when its zero bytes show it); bytes that are not valid UTF-8 are read as
// Windows-1252. The single quote that the program's
// own exports put before a text a spreadsheet would run as a formula is
// dropped again (csv_text_from_cell). Every record keeps its number of fields,
// so the import check can point out records that have more or fewer fields
// than the header. Throws ImportError (a binary file, an unclosed quote, a
// passed limit) or ImportCancelled. The device must be open and seekable.
SheetTable read_csv(QIODevice& device, const ImportProgress& progress = {});
// The same on bytes in memory; never crashes on any input.
SheetTable read_csv_bytes(const QByteArray& bytes);

// The text encoding read_csv takes the bytes to be in.
CsvEncoding detect_csv_encoding(const QByteArray& bytes);

// A CSV file as a table source of one sheet, named after the file.
std::unique_ptr<TableSource> open_csv_file(const QString& path);

}  // namespace fvm
