/*
 * Makes workbooks for tests in two ways. write_workbook sends SheetCell values through the C
 * spreadsheet library, with write_cell choosing the library call by the kind of cell.
 * minimal_workbook wraps raw XML in the few parts a workbook needs and packs them with zip_bytes,
 * which writes a temporary file and returns its bytes. A workbook or zip that can't be created or
 * finished ends the program through qFatal, so callers have no error to check.
 */
#include "support/workbooks.h"

#include <vector>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <xlsxwriter.h>
#include <minizip/zip.h>

namespace fvm::test {

SheetCell text_cell(const QString& text)
{
    return {SheetCell::Kind::Text, text, 0.0, {}, {}};
}

SheetCell number_cell(double number)
{
    return {SheetCell::Kind::Number, {}, number, {}, {}};
}

SheetCell date_cell(const QDate& date)
{
    return {SheetCell::Kind::Date, {}, 0.0, date, {}};
}

SheetCell boolean_cell(bool value)
{
    // The boolean travels in number as 1.0 or 0.0, and write_cell turns it back with a test
    // against 0.0.
    return {SheetCell::Kind::Boolean, {}, value ? 1.0 : 0.0, {}, {}};
}

SheetCell formula_cell(const QString& formula, double cached)
{
    return {SheetCell::Kind::Formula, formula, cached, {}, {}};
}

// Needs at least two runs, because the library takes no rich string with fewer.
SheetCell rich_cell(const QStringList& runs)
{
    return {SheetCell::Kind::Rich, {}, 0.0, {}, runs};
}

namespace {

// The library wants an array of pointers to fragments that ends in a null pointer. texts owns the
// UTF-8 bytes, tuples points into texts and pointers points into tuples, so each vector is filled
// completely before addresses are taken from it.
void write_rich(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const QStringList& runs, lxw_format* bold)
{
    std::vector<QByteArray> texts;
    std::vector<lxw_rich_string_tuple> tuples;
    std::vector<lxw_rich_string_tuple*> pointers;
    for (const QString& run : runs)
        texts.push_back(run.toUtf8());
    tuples.reserve(texts.size());
    // Runs at an odd index are bold: of "a", "b" and "c" only "b" gets the format. texts no longer
    // grows here, so the pointers into it stay valid.
    for (size_t i = 0; i < texts.size(); ++i)
        tuples.push_back({i % 2 == 1 ? bold : nullptr, texts[i].data()});
    for (auto& tuple : tuples)
        pointers.push_back(&tuple);
    pointers.push_back(nullptr);
    worksheet_write_rich_string(sheet, row, column, pointers.data(), nullptr);
}

void write_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const SheetCell& cell, lxw_format* date,
                lxw_format* bold)
{
    switch (cell.kind) {
    // Nothing is written, but the cell still holds its place in the row, so the cells after it
    // keep their columns.
    case SheetCell::Kind::Empty:
        break;
    case SheetCell::Kind::Text:
        worksheet_write_string(sheet, row, column, cell.text.toUtf8().constData(), nullptr);
        break;
    case SheetCell::Kind::Number:
        worksheet_write_number(sheet, row, column, cell.number, nullptr);
        break;
    case SheetCell::Kind::Date: {
        // A workbook stores a date as a serial number; the format passed along is what makes it
        // show as a date.
        lxw_datetime at = {cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0.0};
        worksheet_write_datetime(sheet, row, column, &at, date);
        break;
    }
    case SheetCell::Kind::Boolean:
        worksheet_write_boolean(sheet, row, column, cell.number != 0.0, nullptr);
        break;
    case SheetCell::Kind::Formula:
        // The library doesn't calculate formulas, so the given number is stored as the result that
        // a reader will find.
        worksheet_write_formula_num(sheet, row, column, cell.text.toUtf8().constData(), nullptr, cell.number);
        break;
    case SheetCell::Kind::Rich:
        write_rich(sheet, row, column, cell.runs, bold);
        break;
    }
}

}  // namespace

void write_workbook(const QString& path, const QList<SheetContent>& sheets, bool constant_memory)
{
    lxw_workbook_options options = {};
    options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(path.toUtf8().constData(), &options);
    if (!workbook)
        qFatal("cannot create workbook %s", qPrintable(path));
    // Both formats belong to this workbook, are shared by all its sheets and are freed with it.
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "dd-mm-yyyy");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    for (const SheetContent& content : sheets) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, content.name.toUtf8().constData());
        // Row by row from the top: in constant-memory mode the library writes a row out once a
        // later one starts, so it can't go back to an earlier row.
        for (int r = 0; r < content.rows.size(); ++r)
            for (int c = 0; c < content.rows[r].size(); ++c)
                write_cell(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), content.rows[r][c], date, bold);
        if (content.hidden)
            worksheet_hide(sheet);
    }
    // The file is put together here, so this is where most write errors show up. The call also
    // frees the workbook, so the sheet and format pointers end with it.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        qFatal("cannot write workbook %s", qPrintable(path));
}

QByteArray zip_bytes(const QList<QPair<QString, QByteArray>>& entries)
{
    QTemporaryDir dir;
    // The zip library takes a path as bytes, so the name is encoded for the file system here and
    // decoded again for QFile below.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("archief.zip")));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip)
        qFatal("cannot create zip");
    for (const auto& [name, content] : entries) {
        zip_fileinfo info{};
        // The steps must run in this order, and the chain stops at the first one that fails.
        if (zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, content.constData(), static_cast<unsigned>(content.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            qFatal("cannot write zip entry %s", qPrintable(name));
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        qFatal("cannot close zip");
    QFile file(QFile::decodeName(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// sheet_xml goes inside sheetData, so it consists of row elements; likewise shared_strings_xml
// consists of si elements and styles_xml of the children of styleSheet.
QByteArray minimal_workbook(const QByteArray& sheet_xml, const QByteArray& shared_strings_xml,
                            const QByteArray& styles_xml)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + rel_ns + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    QList<QPair<QString, QByteArray>> entries;
    // An optional part gets both its relation and its zip entry or neither, so no relation points
    // to a part that isn't in the archive.
    if (!shared_strings_xml.isEmpty()) {
        rels += "<Relationship Id=\"rId2\" Type=\"" + rel_ns + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        entries.append({QStringLiteral("xl/sharedStrings.xml"), "<sst " + ns + ">" + shared_strings_xml + "</sst>"});
    }
    if (!styles_xml.isEmpty()) {
        rels += "<Relationship Id=\"rId3\" Type=\"" + rel_ns + "/styles\" Target=\"styles.xml\"/>";
        entries.append({QStringLiteral("xl/styles.xml"), "<styleSheet " + ns + ">" + styles_xml + "</styleSheet>"});
    }
    rels += "</Relationships>";
    // The r:id here has to match the first relation above: rId1 is what ties the sheet name Blad1
    // to worksheets/sheet1.xml.
    entries.append({QStringLiteral("xl/workbook.xml"),
                    "<workbook " + ns + " xmlns:r=\"" + rel_ns + "\"><sheets><sheet name=\"Blad1\" sheetId=\"1\" "
                    "r:id=\"rId1\"/></sheets></workbook>"});
    entries.append({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
    entries.append({QStringLiteral("xl/worksheets/sheet1.xml"),
                    "<worksheet " + ns + "><sheetData>" + sheet_xml + "</sheetData></worksheet>"});
    return zip_bytes(entries);
}

}  // namespace fvm::test
