#include <memory>
#include <utility>
#include <vector>

#include <QtEndian>

#include "core/exchange/xlsx_reader.h"
#include "properties/properties.h"
#include "properties/sheet_tables.h"

namespace fvm::fuzz {

namespace {

std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(QByteArray& out, std::uint32_t value)
{
    char bytes[2];
    qToLittleEndian(static_cast<std::uint16_t>(value), bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, std::uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

struct Part {
    QByteArray name;
    QByteArray data;
};

// A zip of stored (uncompressed) entries, so that the fuzzer's changes reach
// the XML of the parts instead of breaking the compressed stream.
QByteArray stored_zip(const std::vector<Part>& parts)
{
    QByteArray zip;
    QByteArray directory;
    for (const Part& part : parts) {
        const auto offset = static_cast<std::uint32_t>(zip.size());
        const std::uint32_t crc = crc32(part.data);
        const auto size = static_cast<std::uint32_t>(part.data.size());
        put32(zip, 0x04034b50);
        for (const std::uint32_t v : {20u, 0u, 0u, 0u, 0x21u})  // version, flags, stored, time, date
            put16(zip, v);
        put32(zip, crc);
        put32(zip, size);
        put32(zip, size);
        put16(zip, static_cast<std::uint32_t>(part.name.size()));
        put16(zip, 0);
        zip += part.name;
        zip += part.data;

        put32(directory, 0x02014b50);
        for (const std::uint32_t v : {20u, 20u, 0u, 0u, 0u, 0x21u})  // made by, needed, flags, stored, time, date
            put16(directory, v);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, static_cast<std::uint32_t>(part.name.size()));
        for (int i = 0; i < 4; ++i)  // extra, comment, disk, internal attributes
            put16(directory, 0);
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory += part.name;
    }
    const auto directory_offset = static_cast<std::uint32_t>(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<std::uint32_t>(parts.size()));
    put16(zip, static_cast<std::uint32_t>(parts.size()));
    put32(zip, static_cast<std::uint32_t>(directory.size()));
    put32(zip, directory_offset);
    put16(zip, 0);
    return zip;
}

// A relationships part: each (type, target) gets the id rId1, rId2, ...
QByteArray relationships(const std::vector<std::pair<const char*, const char*>>& list)
{
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    int id = 0;
    for (const auto& [type, target] : list)
        xml += QByteArray(R"(<Relationship Id="rId)") + QByteArray::number(++id) +
               R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" + type +
               R"(" Target=")" + target + R"("/>)";
    return xml + "</Relationships>";
}

const char* const WORKBOOK =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
    R"(<sheet name="Blad1" sheetId="1" r:id="rId1"/></sheets></workbook>)";

// The parts of a workbook from the input: its sheet, shared strings, styles
// and (when given) workbook part, separated by NUL bytes; the package and
// its relationships around them are fixed.
QByteArray workbook_from_parts(const QByteArray& input)
{
    const QList<QByteArray> pieces = input.split('\0');
    return stored_zip({{"_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}})},
                       {"xl/_rels/workbook.xml.rels", relationships({{"worksheet", "worksheets/sheet1.xml"},
                                                                     {"sharedStrings", "sharedStrings.xml"},
                                                                     {"styles", "styles.xml"}})},
                       {"xl/workbook.xml", pieces.size() > 3 ? pieces[3] : QByteArray(WORKBOOK)},
                       {"xl/worksheets/sheet1.xml", pieces.value(0)},
                       {"xl/sharedStrings.xml", pieces.value(1)},
                       {"xl/styles.xml", pieces.value(2)}});
}

std::string read_once(XlsxWorkbook& workbook, int sheet)
{
    try {
        const SheetTable table = workbook.read_sheet(sheet, checked_progress());
        check_table(table);
        return describe_table(table);
    } catch (const ImportError& error) {
        return std::string("refused: ") + error.what();
    }
}

}  // namespace

// Input: a whole file (it begins with "PK", or is a compound document), or
// else the XML parts of a one-sheet workbook (see workbook_from_parts).
// Opening refuses it with a reason or lists sheets with valid names; every
// sheet is refused with a reason or gives a table that holds together, and
// reading a sheet again gives the same table. The limits are the reader's
// own: no allocation past the fuzzer's memory limit is allowed.
void check_xlsx_import(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool whole_file = input.startsWith("PK") || input.startsWith("\xD0\xCF\x11\xE0");
    const QByteArray bytes = whole_file ? input : workbook_from_parts(input);
    std::unique_ptr<XlsxWorkbook> workbook;
    try {
        workbook = std::make_unique<XlsxWorkbook>(bytes);
    } catch (const ImportError&) {
        return;
    }
    const int sheets = static_cast<int>(workbook->sheets().size());
    for (const SheetInfo& sheet : workbook->sheets())
        expect(QString::fromUtf8(sheet.name.toUtf8()) == sheet.name, "a sheet's name is no valid Unicode text");
    for (int sheet = 0; sheet < sheets; ++sheet) {
        const std::string first = read_once(*workbook, sheet);
        expect(read_once(*workbook, sheet) == first, "reading a sheet again gave another table");
    }
    expect(read_once(*workbook, sheets).starts_with("refused: "), "a sheet past the last one was read");
}

}  // namespace fvm::fuzz
