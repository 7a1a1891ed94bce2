#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "core/exchange/table_source.h"

class QIODevice;

namespace fvm {

// An .xlsx workbook. The zip is read with minizip and every part with Qt's XML
// stream reader, a token at a time: a sheet of 100,000 rows is never held as
// a document, only as the table it gives. Shared strings, inline strings and
// rich text runs read as their text, numbers as numbers (dates by the cell's
// number format), booleans as such, formulas as their cached value (never the
// formula text); skipped columns and rows follow their "r" references.
// Refused with an ImportError before anything big is unpacked: a file that is
// no zip (also an encrypted workbook or an .xls, which are other containers),
// a cut-short zip, an .ods under another name, entries that unpack to more
// than 1 GB, encrypted entries, and sheets past the table limits.
class XlsxWorkbook final : public TableSource {
public:
    // Opens the file at path. Throws ImportError.
    explicit XlsxWorkbook(const QString& path);
    // Reads from bytes in memory (kept by the workbook). Throws ImportError.
    explicit XlsxWorkbook(const QByteArray& bytes);
    ~XlsxWorkbook() override;
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    const QList<SheetInfo>& sheets() const override;
    SheetTable read_sheet(int index, const ImportProgress& progress = {}) override;

    // What is known of the open zip: its entries, sheets and shared parts.
    struct Parts;

private:
    void open();

    std::unique_ptr<QIODevice> device_;
    std::unique_ptr<Parts> parts_;
};

// The first sheet of a workbook in memory as a table; never crashes on any
// input (what can't be read is an ImportError).
SheetTable read_xlsx_bytes(const QByteArray& bytes, int sheet = 0);

// When the device holds a compound document (the container of an old .xls and
// of an encrypted, password-protected workbook), why it can't be read;
// otherwise nothing.
std::optional<Refusal> compound_document_refusal(QIODevice& device);

}  // namespace fvm
