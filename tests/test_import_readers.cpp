// Reading CSV files and .xlsx workbooks into tables, as the import does.

#include <random>

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "core/exchange/csv_reader.h"
#include "core/exchange/table_source.h"
#include "core/exchange/number_formats.h"
#include "core/exchange/xlsx_reader.h"
#include "support/refusals.h"
#include "support/temp_app_data.h"
#include "support/workbooks.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// The path starts at the source tree, which the build passes in as the macro FVM_SOURCE_DIR, so
// the tests find their fixtures whatever directory they run from. The macro has to be a string
// literal, since it is joined to its neighbour at compile time.
QString fixture(const char* name)
{
    return QStringLiteral(FVM_SOURCE_DIR "/tests/fixtures/import/") + QLatin1String(name);
}

// The cells of the sheet "Collectie" of collectie_openpyxl.xlsx (see
// make_fixtures.py), written here with the C library.
QList<QList<SheetCell>> collection_cells()
{
    // A default cell stands for a place without a value. The empty fourth row below does the same
    // for a whole row, so "Schaatsbaan" lands in sheet row 5 while it is the third data row of the
    // table.
    const SheetCell none;
    return {
        {text_cell("12NC"), text_cell("Naam item"), text_cell("Merk"), text_cell("Serie"), text_cell("Uitgiftejaar"),
         text_cell("Aankoopdatum"), text_cell("Aankoopprijs"), text_cell("Status"), text_cell("Notities"),
         text_cell("Verkocht")},
        {number_cell(123456789012.0), text_cell("Molen"), text_cell("Kerstgloed"), text_cell("Alpendorp"),
         number_cell(2019), date_cell(QDate(2023, 12, 5)), number_cell(12.5), text_cell("in collectie"),
         text_cell("Lampje\nvervangen"), boolean_cell(false)},
        {text_cell("000123"), text_cell(QStringLiteral("Kerk — Noël 🎄")), none, text_cell("Havenstad"),
         text_cell("1998"), text_cell("05-01-2024"), text_cell(QStringLiteral("€ 1.250,00")), text_cell("Verkocht"),
         none, boolean_cell(true)},
        {},
        {none, text_cell("Schaatsbaan"), none, none, number_cell(2001), none, number_cell(7)},
    };
}

// Every cell of a table as "row/column type text", to compare two tables.
QStringList describe(const SheetTable& table)
{
    // Headers get lines of their own, so two tables that differ in width or in a header differ
    // here too, even when their filled cells are the same.
    QStringList lines;
    for (int c = 0; c < table.column_count(); ++c)
        lines << QStringLiteral("header %1 %2").arg(c).arg(table.header(c));
    // Rows are named by their sheet number and columns by their index from zero: "2/1 2 5" is
    // sheet row 2, column B, a number, shown as 5. The type is the plain number of the CellType,
    // and the expected lines further down spell it out: 1 text, 2 number, 3 date, 4 boolean, 5
    // error. Reordering that enum breaks them.
    for (int r = 0; r < table.row_count(); ++r)
        for (int c = 0; c < table.column_count(); ++c) {
            // Empty cells are left out, except a formula without a stored result, which is empty
            // but must stay visible in a comparison. The text and its suffix go into one arg call,
            // so a "%5" inside a cell's text isn't taken for a place marker.
            const Cell cell = table.cell(r, c);
            if (!cell.is_empty() || cell.formula_without_value)
                lines << QStringLiteral("%1/%2 %3 %4%5")
                             .arg(table.source_row(r))
                             .arg(c)
                             .arg(int(cell.type))
                             .arg(cell.display_text(), cell.formula_without_value ? QStringLiteral(" (formule)") : "");
        }
    return lines;
}

QByteArray utf16(const QString& text, QStringConverter::Encoding encoding)
{
    // The byte-order mark is written for both byte orders. Rows that need text without one cut off
    // the first two bytes with mid(2).
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// A compound document (the container of .xls and of encrypted workbooks),
// with or without the stream an encrypted workbook keeps its package in.
QByteArray compound_document(bool encrypted)
{
    // The length is passed because these bytes are raw data and not text. What follows is zero
    // filling and no real directory, so this is enough for telling file kinds apart but can't be
    // opened as a compound document.
    QByteArray bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    bytes += QByteArray(4000, '\0');
    // Names in a compound document are stored in UTF-16, so the 16 characters take 32 bytes; the
    // closing zero of the literal is left out. The cast takes the byte order of the machine, which
    // matches the format on a little-endian one.
    if (encrypted)
        bytes += QByteArray(reinterpret_cast<const char*>(u"EncryptedPackage"), 32);
    bytes += QByteArray(4000, '\0');
    return bytes;
}

// The central directory of a zip made to claim that its entries unpack to
// about 4 GB, as a zip bomb does.
QByteArray claiming_huge_entries(QByteArray zip)
{
    // Each entry in the central directory of a zip starts with this signature and holds its
    // unpacked size in the four bytes at offset 24. The array came in by value, so the caller's
    // bytes stay as they were.
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
        // Little-endian this is 0xFFFFFFF0, or 4,294,967,280 bytes. It stays just below
        // 0xFFFFFFFF, which in a zip means that the real size is in a zip64 field elsewhere.
        const char huge[4] = {'\xF0', '\xFF', '\xFF', '\xFF'};
        zip.replace(at + 24, 4, huge, 4);
    }
    return zip;
}

}  // namespace

// Qt Test pairs the slots by name: x_data fills a table and x then runs once for each row of it,
// fetching the columns by the names given there. A renamed slot or column therefore has to be
// renamed on both sides. Slots without a _data partner run once.
class TestImportReaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Row and column count from zero and leave the header out, so 0 and 1 mean the second field of
    // the first record after the header. The first header has to be "Naam" in all these samples,
    // because the test checks it as well.
    void csv_fields_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");

        QTest::newRow("a quoted field keeps the delimiter inside it")
            << QByteArray("Naam;Merk\r\n\"Huis; groot\";Kerstgloed\r\n") << 0 << 0 << "Huis; groot";
        // The field is written as "De ""Ster""" with three quotes at its end: the first two give
        // one quote of the text and the third closes the field.
        QTest::newRow("doubled quotes inside quotes are one quote")
            << QByteArray("Naam\n\"De \"\"Ster\"\"\"\n") << 0 << 0 << "De \"Ster\"";
        QTest::newRow("a line break inside quotes stays in the field")
            << QByteArray("Naam;Notities\nMolen;\"Regel 1\r\nRegel 2\"\n") << 0 << 1 << "Regel 1\r\nRegel 2";
        QTest::newRow("commas in the header make commas the delimiter")
            << QByteArray("Naam,Merk\nHuis,Winterhof\n") << 0 << 1 << "Winterhof";
        // The semicolon in the data must not count: the header has two tabs and no semicolon, so
        // "Huis;1" stays one field.
        QTest::newRow("tabs in the header make tabs the delimiter")
            << QByteArray("Naam\tMerk\tSerie\nHuis;1\tWinterhof\tA\n") << 0 << 0 << "Huis;1";
        // If the mark stayed, the first header would be U+FEFF followed by "Naam" and no longer
        // match. When changing such samples, mind that a \x escape swallows all hex digits behind
        // it: \xAB may be followed by l, but not by a letter from a to f.
        QTest::newRow("a byte-order mark is no part of the first header")
            << QByteArray("\xEF\xBB\xBFNaam\nNo\xC3\xABl\n") << 0 << 0 << QStringLiteral("Noël");
        QTest::newRow("UTF-8 without byte-order mark")
            << QByteArray("Naam\nKerk \xE2\x80\x94 \xF0\x9F\x8E\x84\n") << 0 << 0 << QStringLiteral("Kerk — 🎄");
        QTest::newRow("UTF-16 little-endian with byte-order mark")
            << utf16(QStringLiteral("Naam;Merk\r\nNoël;Kerstgloed 🎄\r\n"), QStringConverter::Utf16LE) << 0 << 1
            << QStringLiteral("Kerstgloed 🎄");
        QTest::newRow("UTF-16 big-endian with byte-order mark")
            << utf16(QStringLiteral("Naam\nNoël\n"), QStringConverter::Utf16BE) << 0 << 0 << QStringLiteral("Noël");
        QTest::newRow("UTF-16 little-endian without byte-order mark, told by its zero bytes")
            << utf16(QStringLiteral("Naam;Merk\r\nNoël;Kerstgloed 🎄\r\n"), QStringConverter::Utf16LE).mid(2) << 0 << 1
            << QStringLiteral("Kerstgloed 🎄");
        QTest::newRow("UTF-16 big-endian without byte-order mark, told by its zero bytes")
            << utf16(QStringLiteral("Naam\nNoël\n"), QStringConverter::Utf16BE).mid(2) << 0 << 0 << QStringLiteral("Noël");
        // 0xEB would start a three-byte sequence in UTF-8, but a plain l follows, so the bytes
        // can't be UTF-8. In Windows-1252 it is ë, and 0x80 is the euro sign.
        QTest::newRow("bytes that are not UTF-8 are Windows-1252")
            << QByteArray("Naam;Prijs\nNo\xEBl;\x80 5\n") << 0 << 1 << QStringLiteral("€ 5");
        // 0xE9 also starts a longer sequence in UTF-8. Here the file ends before the sequence
        // does, which has to count as invalid and not as a letter still to come.
        QTest::newRow("a Windows-1252 letter at the very end of the file")
            << QByteArray("Naam\nCaf\xE9") << 0 << 0 << QStringLiteral("Café");
        // The mark doesn't settle the encoding, as the bytes behind it are no valid UTF-8. It
        // still has to be taken off, or the check of the first header would fail.
        QTest::newRow("Windows-1252 behind the byte-order mark of UTF-8 is still Windows-1252")
            << QByteArray("\xEF\xBB\xBFNaam;Prijs\nNo\xEBl;\x80 5\n") << 0 << 0 << QStringLiteral("Noël");
        // These are the same three bytes as the byte-order mark, but they have that meaning only
        // at the start of the file. Here they are a character of the value.
        QTest::newRow("a zero-width no-break space that begins a field stays")
            << QByteArray("Naam;Merk\nA;\xEF\xBB\xBFWinterhof\n") << 0 << 1 << QStringLiteral("\uFEFFWinterhof");
        QTest::newRow("leading zeros stay") << QByteArray("Naam;12NC\nHuis;000123\n") << 0 << 1 << "000123";
        // The records end with CR LF, LF, CR and CR LF in turn, which makes A, B and C the rows 0,
        // 1 and 2. If a lone CR were passed over, B and C would run together.
        QTest::newRow("mixed line endings end records alike")
            << QByteArray("Naam\r\nA\nB\rC\r\n") << 2 << 0 << "C";
        QTest::newRow("the exports' quote before a formula sign goes")
            << QByteArray("Naam;Notities\nA;'=SOM(A1)\n") << 0 << 1 << "=SOM(A1)";
        QTest::newRow("the exports' quote before a minus goes")
            << QByteArray("Naam;Notities\nA;'-5 graden\n") << 0 << 1 << "-5 graden";
        // The field's own quotes come off first, and what is left starts with an apostrophe and a
        // tab. Taking the apostrophe off before unquoting would miss this one.
        QTest::newRow("the exports' quote before a tab goes, also in quotes")
            << QByteArray("Naam;Notities\nA;\"'\tingesprongen\"\n") << 0 << 1 << "\tingesprongen";
        QTest::newRow("a quote before an ordinary letter stays")
            << QByteArray("Naam\n'Pietje\n") << 0 << 0 << "'Pietje";
        QTest::newRow("a value starting with = is text, never worked out")
            << QByteArray("Naam\n=1+1\n") << 0 << 0 << "=1+1";
        QTest::newRow("a value starting with @ is text") << QByteArray("Naam\n@huis\n") << 0 << 0 << "@huis";
    }

    void csv_fields()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, expected);
        const SheetTable table = read_csv_bytes(bytes);
        QCOMPARE(table.header(0), QStringLiteral("Naam"));
        const Cell cell = table.cell(row, column);
        // The type is checked apart from the text: a CSV field stays text even when it looks like
        // a number or a formula, which is what keeps the zeros of "000123".
        QCOMPARE(cell.type, CellType::Text);
        QCOMPARE(cell.text, expected);
    }

    void csv_rows_are_numbered_as_a_spreadsheet_shows_them()
    {
        // Blank lines count as rows, a line break in quotes doesn't end one.
        const SheetTable table = read_csv_bytes("Naam;Merk;Serie\n\nA;b;c\n\"B\nC\";x\nD;b;c;d\n");
        // Row 1 is the header and row 2 the blank line, so A is row 3. The record with B and C
        // covers two lines of the file but is one row, 4, and D comes at 5 although it stands on
        // the sixth line.
        QCOMPARE(table.row_count(), 3);
        QCOMPARE(table.source_row(0), 3);
        QCOMPARE(table.source_row(1), 4);
        QCOMPARE(table.cell(1, 0).text, QStringLiteral("B\nC"));
        QCOMPARE(table.source_row(2), 5);
        // The number of fields is kept as it was written for each record, so one that is too short
        // (2) or too long (4) can still be told from the 3 of the header.
        QCOMPARE(table.header_field_count(), 3);
        QCOMPARE(table.field_count(0), 3);
        QCOMPARE(table.field_count(1), 2);
        QCOMPARE(table.field_count(2), 4);
    }

    void csv_encoding_detection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::newRow("plain ASCII is UTF-8") << QByteArray("Naam\nHuis\n") << int(CsvEncoding::Utf8);
        // 0xC0 0xAF would be a slash spread over two bytes. UTF-8 allows the shortest form alone,
        // so a decoder that merely follows the bit pattern would wrongly accept this.
        QTest::newRow("an overlong UTF-8 form is no UTF-8") << QByteArray("Naam\n\xC0\xAF\n")
                                                             << int(CsvEncoding::Windows1252);
        // The three bytes would decode to U+D800, half of a surrogate pair, which UTF-8 doesn't
        // allow as a character.
        QTest::newRow("an encoded surrogate is no UTF-8") << QByteArray("\xED\xA0\x80") << int(CsvEncoding::Windows1252);
        // These are the first two of the three bytes of the euro sign, E2 82 AC.
        QTest::newRow("a sequence cut off at the end is no UTF-8") << QByteArray("Naam\nA\xE2\x82")
                                                                    << int(CsvEncoding::Windows1252);
        // The length has to be given in samples with zero bytes, because QByteArray would
        // otherwise end the literal at the first one.
        QTest::newRow("UTF-16 byte-order mark") << QByteArray("\xFF\xFEN\0", 4) << int(CsvEncoding::Utf16LittleEndian);
        // Seven characters of two bytes make 14. In little-endian order the zero bytes stand at
        // the odd offsets, and in the big-endian sample below at the even ones. The é has a zero
        // byte as well, since it lies below U+0100.
        QTest::newRow("UTF-16 without a byte-order mark, little-endian, by its zero bytes")
            << QByteArray("N\0a\0a\0m\0;\0\xE9\0\n\0", 14) << int(CsvEncoding::Utf16LittleEndian);
        QTest::newRow("UTF-16 without a byte-order mark, big-endian, by its zero bytes")
            << QByteArray("\0N\0a\0a\0m\0;\0\xE9\0\n", 14) << int(CsvEncoding::Utf16BigEndian);
        QTest::newRow("the byte-order mark of UTF-8 before bytes that are no UTF-8")
            << QByteArray("\xEF\xBB\xBFNo\xEBl") << int(CsvEncoding::Windows1252);
    }

    void csv_encoding_detection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QCOMPARE(int(detect_csv_encoding(bytes)), encoding);
    }

    void bad_csv_is_refused_with_a_reason_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Reason>("reason");
        QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000001000000010080600000000");
        png += QByteArray(200, '\0');
        QTest::newRow("an empty file") << QByteArray() << Reason::EmptyFile;
        QTest::newRow("a picture named .csv") << png << Reason::BinaryCsv;
        // In UTF-16 the zero bytes of Latin text fall on every other place. Here they come in runs
        // after plain one-byte text, so neither byte order fits.
        QTest::newRow("zero bytes without the pattern of UTF-16") << QByteArray("Naam;Prijs\n\0\0\0;\0\0\n", 17)
                                                                 << Reason::BinaryCsv;
        QTest::newRow("a quote that is never closed")
            << QByteArray("Naam;Notities\nA;\"open\nnog steeds\n") << Reason::UnclosedQuote;
        // 16,384 semicolons separate 16,385 fields, one more than allowed.
        QByteArray wide("Naam");
        wide += QByteArray(16384, ';');
        QTest::newRow("a header of more than 16,384 fields") << wide << Reason::TooManyFields;
    }

    void bad_csv_is_refused_with_a_reason()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Reason, reason);
        // The read is wrapped in a lambda so that reason_of can run it itself and give back why it
        // was refused.
        QCOMPARE(reason_of([&] { read_csv_bytes(bytes); }), reason);
    }

    void more_than_a_million_rows_are_refused()
    {
        QByteArray bytes("Naam\n");
        // The header doesn't count towards the limit, so these 1,000,001 records are one too many.
        // Chopping the last "x" and its line break leaves exactly a million, which tests both
        // sides of the limit with the same bytes.
        bytes += QByteArray("x\n").repeated(1'000'001);
        QCOMPARE(reason_of([&] { read_csv_bytes(bytes); }), Reason::TooManyRows);
        // A million is still fine.
        bytes.chop(2);
        QCOMPARE(read_csv_bytes(bytes).row_count(), 1'000'000);
    }

    void workbooks_of_two_writers_read_the_same()
    {
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("gedeeld.xlsx"));
        const QString inline_strings = dir.filePath(QStringLiteral("inline.xlsx"));
        // The first file keeps its texts in the shared string table and the second, through the
        // last argument, inside the cells. Readers take different paths for the two, and the
        // result must not show which one it was.
        write_workbook(shared, {{QStringLiteral("Collectie"), collection_cells()}});
        write_workbook(inline_strings, {{QStringLiteral("Collectie"), collection_cells()}}, true);

        // The fixture sets the standard here, so collection_cells() and the script that makes the
        // fixture have to be changed together.
        const QStringList expected = describe(XlsxWorkbook(fixture("collectie_openpyxl.xlsx")).read_sheet(0));
        QCOMPARE(describe(XlsxWorkbook(shared).read_sheet(0)), expected);
        QCOMPARE(describe(XlsxWorkbook(inline_strings).read_sheet(0)), expected);

        // And what they read is what was written.
        const SheetTable table = XlsxWorkbook(shared).read_sheet(0);
        // The sheet has four rows under the header, but the empty one is dropped from the table.
        // The last row still knows its place: index 2 is sheet row 5.
        QCOMPARE(table.row_count(), 3);
        QCOMPARE(table.cell(0, 0).type, CellType::Number);
        // Twelve digits must come back whole; a short general notation would turn the number into
        // one with an exponent.
        QCOMPARE(table.cell(0, 0).display_text(), QStringLiteral("123456789012"));
        QCOMPARE(table.cell(0, 4).display_text(), QStringLiteral("2019"));
        QCOMPARE(table.cell(0, 5).type, CellType::Date);
        QCOMPARE(table.cell(0, 5).text, QStringLiteral("05-12-2023"));
        QCOMPARE(table.cell(0, 6).number, 12.5);
        QCOMPARE(table.cell(0, 8).text, QStringLiteral("Lampje\nvervangen"));
        QCOMPARE(table.cell(0, 9).display_text(), QStringLiteral("ONWAAR"));
        QCOMPARE(table.cell(1, 0).text, QStringLiteral("000123"));
        QCOMPARE(table.cell(1, 1).text, QStringLiteral("Kerk — Noël 🎄"));
        QCOMPARE(table.cell(1, 2).type, CellType::Empty);
        QCOMPARE(table.source_row(2), 5);
        QCOMPARE(table.cell(2, 1).text, QStringLiteral("Schaatsbaan"));
    }

    void hidden_sheets_are_offered_last()
    {
        // read_sheet takes the place in the list that sheets() gives, so 2 is the hidden "Archief"
        // and 1 the empty "Leeg". An empty sheet is read as a table without rows and not refused.
        XlsxWorkbook workbook(fixture("collectie_openpyxl.xlsx"));
        QCOMPARE(workbook.sheets().size(), 3);
        QCOMPARE(workbook.sheets()[0].name, QStringLiteral("Collectie"));
        QCOMPARE(workbook.sheets()[1].name, QStringLiteral("Leeg"));
        QCOMPARE(workbook.sheets()[2].name, QStringLiteral("Archief"));
        QVERIFY(workbook.sheets()[2].hidden);
        QCOMPARE(workbook.read_sheet(2).cell(0, 0).text, QStringLiteral("Oud stuk"));
        QCOMPARE(workbook.read_sheet(1).row_count(), 0);
    }

    void awkward_sheet_reads_as_it_shows()
    {
        const SheetTable table = XlsxWorkbook(fixture("lastig_openpyxl.xlsx")).read_sheet(0);
        // Rows 3 and 5 are empty: the others keep their sheet numbers.
        QCOMPARE(table.row_count(), 3);
        // The header is sheet row 1, so the first data row is 2.
        QCOMPARE(table.source_row(0), 2);
        QCOMPARE(table.source_row(1), 4);
        QCOMPARE(table.source_row(2), 6);
        // A formula without a stored result is empty, and said to be one.
        QVERIFY(table.cell(0, 3).is_empty());
        QVERIFY(table.cell(0, 3).formula_without_value);
        // The workbook counts days from 1904.
        QCOMPARE(table.cell(0, 4).text, QStringLiteral("01-03-2024 14:30"));
        QCOMPARE(table.cell(0, 5).text, QStringLiteral("09:05"));
        QCOMPARE(table.cell(0, 6).text, QStringLiteral("=niet uitrekenen"));
        // A merged range has its value in one cell, here the first. The cell beside it reads as
        // empty rather than repeating the value, and the count tells that there was a merge.
        QCOMPARE(table.merged_ranges, 1);
        QCOMPARE(table.cell(1, 0).text, QStringLiteral("Samengevoegd"));
        QVERIFY(table.cell(1, 1).is_empty());
        QCOMPARE(table.cell(2, 6).text, QStringLiteral("ver weg"));
    }

    void rich_text_and_formula_results()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rijk.xlsx"));
        // The three runs of the rich text have to be joined without anything between them, as the
        // spaces are in the runs themselves. The formula carries a stored result of 3, and that is
        // what should be read, as a number.
        write_workbook(path, {{QStringLiteral("Blad"),
                               {{text_cell("Naam"), text_cell("Aankoopprijs")},
                                {rich_cell({"Kerk ", QStringLiteral("Noël"), " groot"}), formula_cell("=1+2", 3)}}}});
        const SheetTable table = XlsxWorkbook(path).read_sheet(0);
        QCOMPARE(table.cell(0, 0).text, QStringLiteral("Kerk Noël groot"));
        QCOMPARE(table.cell(0, 1).type, CellType::Number);
        QCOMPARE(table.cell(0, 1).number, 3.0);
    }

    void cells_no_common_writer_makes_data()
    {
        // These are fragments of XML, not whole parts: minimal_workbook builds a workbook around
        // the rows, the shared strings and the styles.
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<QByteArray>("styles");
        QTest::addColumn<QString>("cell");  // "row/column type text"

        // Without references the place follows from the order, so the second cell of the second
        // row becomes sheet row 2, column 1.
        QTest::newRow("cells without references follow each other")
            << QByteArray("<row><c t=\"inlineStr\"><is><t>Naam</t></is></c><c t=\"inlineStr\"><is><t>Merk</t></is>"
                          "</c></row><row><c t=\"inlineStr\"><is><t>A</t></is></c><c><v>5</v></c></row>")
            << QByteArray() << QByteArray() << "2/1 2 5";
        // Index 1 of the shared strings is built from two runs, "Me" and "rk". The text in rPh is
        // a reading aid and must not be added. The reference C7 gives row 7 and column 2, though
        // only one row came before it.
        QTest::newRow("a skipped column is empty, the next one found by its reference")
            << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>"
                          "<row r=\"7\"><c r=\"C7\" t=\"s\"><v>1</v></c></row>")
            << QByteArray("<si><t>Naam</t></si><si><r><t>Me</t></r><r><rPr><b/></rPr><t>rk</t></r>"
                          "<rPh><t>fonetisch</t></rPh></si>")
            << QByteArray() << "7/2 1 Merk";
        // The expected line is that of the cell next to the bad index: one string exists, 99 is
        // asked for, and reading has to carry on behind it.
        QTest::newRow("a shared string index past the table reads as empty")
            << QByteArray("<row><c t=\"s\"><v>0</v></c></row><row><c t=\"s\"><v>99</v></c><c t=\"s\"><v>0</v></c></row>")
            << QByteArray("<si><t>Naam</t></si>") << QByteArray() << "2/1 1 Naam";
        QTest::newRow("an ISO date cell")
            << QByteArray("<row><c t=\"inlineStr\"><is><t>Naam</t></is></c></row>"
                          "<row><c t=\"d\"><v>2024-02-29T00:00:00</v></c></row>")
            << QByteArray() << QByteArray() << "2/0 3 29-02-2024";
        // The s of a cell is an index from zero into cellXfs, so 1 is the second xf. That one
        // names format 170, whose code in numFmts shows a date, and so 45641 becomes 15-12-2024.
        QTest::newRow("a number with a custom date format")
            << QByteArray("<row><c t=\"inlineStr\"><is><t>Naam</t></is></c></row><row><c s=\"1\"><v>45641</v></c></row>")
            << QByteArray()
            << QByteArray("<numFmts><numFmt numFmtId=\"170\" formatCode=\"[$-413]d mmmm yyyy;@\"/></numFmts>"
                          "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/></cellXfs>")
            << "2/0 3 15-12-2024";
        QTest::newRow("a number with a money format stays a number")
            << QByteArray("<row><c t=\"inlineStr\"><is><t>Naam</t></is></c></row><row><c s=\"1\"><v>45641</v></c></row>")
            << QByteArray()
            << QByteArray("<numFmts><numFmt numFmtId=\"171\" formatCode=\"#,##0.00 &quot;€&quot;\"/></numFmts>"
                          "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"171\"/></cellXfs>")
            << "2/0 2 45641";
        // Number 14 is built into the file format and isn't listed in numFmts, so it has to be
        // known without a format code.
        QTest::newRow("a built-in date format named by number only")
            << QByteArray("<row><c t=\"inlineStr\"><is><t>Naam</t></is></c></row><row><c s=\"1\"><v>1</v></c></row>")
            << QByteArray() << QByteArray("<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>")
            << "2/0 3 01-01-1900";
        QTest::newRow("an error value")
            << QByteArray("<row><c t=\"inlineStr\"><is><t>Naam</t></is></c></row><row><c t=\"e\"><v>#N/A</v></c></row>")
            << QByteArray() << QByteArray() << "2/0 5 #N/A";
        QTest::newRow("a cached text result of a formula, not the formula")
            << QByteArray("<row><c t=\"inlineStr\"><is><t>Naam</t></is></c></row>"
                          "<row><c t=\"str\"><f>A1&amp;\"x\"</f><v>Naamx</v></c></row>")
            << QByteArray() << QByteArray() << "2/0 1 Naamx";
        // The first row uses a prefix and the second doesn't, in the same sheet. The names have to
        // match without looking at the prefix.
        QTest::newRow("prefixed element names")
            << QByteArray("<x:row xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:c t=\"inlineStr\">"
                          "<x:is><x:t>Naam</x:t></x:is></x:c></x:row><row><c t=\"b\"><v>1</v></c></row>")
            << QByteArray() << QByteArray() << "2/0 4 WAAR";
    }

    void cells_no_common_writer_makes()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, shared);
        QFETCH(QByteArray, styles);
        QFETCH(QString, cell);
        const QStringList cells = describe(read_xlsx_bytes(minimal_workbook(sheet, shared, styles)));
        // One expected line is looked for among all cells, so the header and other cells don't
        // matter. When it is missing, the message lists everything that was read.
        QVERIFY2(cells.contains(cell), qPrintable(cells.join(u" | ")));
    }

    void number_formats_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        const int number = int(NumberFormatKind::Number);
        const int date = int(NumberFormatKind::Date);
        const int time = int(NumberFormatKind::Time);
        const int both = int(NumberFormatKind::DateTime);
        QTest::newRow("General") << "General" << number;
        QTest::newRow("two decimals") << "0.00" << number;
        QTest::newRow("euro amount with quoted sign") << "#,##0.00 \"€\"" << number;
        QTest::newRow("scientific") << "0.00E+00" << number;
        // "Red" contains a d and would look like a day if the text in brackets counted.
        QTest::newRow("colour and condition in brackets") << "[Red][>100]0.00" << number;
        QTest::newRow("a quoted m is no month") << "0\" m\"" << number;
        QTest::newRow("escaped d is no day") << "0\\d" << number;
        QTest::newRow("Dutch date") << "dd-mm-yyyy" << date;
        QTest::newRow("locale tag and text section") << "[$-413]d mmmm yyyy;@" << date;
        QTest::newRow("month and year only") << "mmm yy" << date;
        QTest::newRow("hours and minutes") << "h:mm" << time;
        // An m can be a month or a minute: next to ss it is minutes here, while the mmm next to yy
        // above is a month.
        QTest::newRow("minutes and seconds") << "mm:ss" << time;
        // Brackets can't simply be skipped, because [h] is an hour that may run past 24. The M of
        // AM/PM in the next row is no month either.
        QTest::newRow("elapsed hours") << "[h]:mm" << time;
        QTest::newRow("twelve-hour clock") << "h AM/PM" << time;
        QTest::newRow("date and time") << "yyyy-mm-dd h:mm:ss" << both;
    }

    void number_formats()
    {
        QFETCH(QString, code);
        QFETCH(int, kind);
        QCOMPARE(int(number_format_kind(code)), kind);
    }

    void serial_dates_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("text");
        const int date = int(NumberFormatKind::Date);
        QTest::newRow("a day in 2023") << 45265.0 << date << false << "05-12-2023";
        QTest::newRow("the first day") << 1.0 << date << false << "01-01-1900";
        // The numbering of spreadsheets gives 60 to 29 February 1900, a day that never existed.
        // QDate can't hold it, so it has to be written as text on its own. From 61 on the numbers
        // lie one day ahead of the real count, which the next row checks.
        QTest::newRow("the day 1900 counts but never had") << 60.0 << date << false << "29-02-1900";
        QTest::newRow("the day after it") << 61.0 << date << false << "01-03-1900";
        // Counted from 1904 the first day is 0, while counted from 1900 it is 1.
        QTest::newRow("the first day counted from 1904") << 0.0 << date << true << "01-01-1904";
        QTest::newRow("a date and time at noon") << 45265.5 << int(NumberFormatKind::DateTime) << false
                                                 << "05-12-2023 12:00";
        QTest::newRow("a date-time format at midnight shows the date") << 45265.0 << int(NumberFormatKind::DateTime)
                                                                       << false << "05-12-2023";
        // 3,662 seconds are 1 hour, 1 minute and 2 seconds. As a part of a day this has no exact
        // binary form, so cutting off instead of rounding may end a second short.
        QTest::newRow("a time with seconds") << (3600.0 + 62) / 86400 << int(NumberFormatKind::Time) << false
                                             << "01:01:02";
        // No date gives an empty text. QString compares a null and an empty string as equal, so
        // either one passes.
        QTest::newRow("a negative number is no date") << -1.0 << date << false << QString();
    }

    void serial_dates()
    {
        QFETCH(double, serial);
        QFETCH(int, kind);
        QFETCH(bool, date1904);
        QFETCH(QString, text);
        QCOMPARE(serial_date_text(serial, NumberFormatKind(kind), date1904), text);
    }

    void number_texts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("a 12NC keeps all twelve digits") << 123456789012.0 << "123456789012";
        QTest::newRow("a year has no .0") << 2019.0 << "2019";
        // 1e20 is larger than a 64-bit integer can hold, so whole numbers can't simply be
        // converted to one before they are written.
        QTest::newRow("a large whole number has no exponent") << 1e20 << "100000000000000000000";
        QTest::newRow("a fraction in its shortest form") << 12.5 << "12.5";
        QTest::newRow("a small fraction without exponent") << 0.0001 << "0.0001";
        QTest::newRow("a negative whole number") << -3.0 << "-3";
    }

    void number_texts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(number_text(value), text);
    }

    void files_that_are_no_workbook_are_refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Reason>("reason");
        const QByteArray fixture_bytes = read_file(fixture("collectie_openpyxl.xlsx"));
        QTest::newRow("an empty file") << "leeg.xlsx" << QByteArray() << Reason::EmptyFile;
        QTest::newRow("a text file named .xlsx") << "tekst.xlsx" << QByteArray("Naam\nHuis\n") << Reason::NotZip;
        // A zip has its central directory at the end, so half a file still begins like a zip but
        // can't be opened as one.
        QTest::newRow("a workbook cut short")
            << "half.xlsx" << fixture_bytes.left(fixture_bytes.size() / 2) << Reason::DamagedWorkbook;
        // This sample and the old .xls below start with the same signature. The name of the stream
        // is the one difference between them.
        QTest::newRow("a password-protected workbook")
            << "geheim.xlsx" << compound_document(true) << Reason::EncryptedWorkbook;
        QTest::newRow("an old .xls named .xlsx") << "oud.xlsx" << compound_document(false) << Reason::OldWorkbook;
        QTest::newRow("an .ods named .xlsx")
            << "rekenblad.xlsx"
            << zip_bytes({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                          {QStringLiteral("content.xml"), "<office:document-content/>"}})
            << Reason::OpenDocument;
        QTest::newRow("a zip of something else")
            << "brief.xlsx" << zip_bytes({{QStringLiteral("word/document.xml"), "<w/>"}}) << Reason::NotWorkbook;
        QTest::newRow("entries that claim to unpack to gigabytes")
            << "bom.xlsx" << claiming_huge_entries(fixture_bytes) << Reason::TooLargeUnpacked;
        // The entity is small and harmless in itself; a document type definition is reason enough
        // to refuse the part.
        QTest::newRow("a workbook part with a document type definition")
            << "dtd.xlsx"
            << zip_bytes(
                   {{QStringLiteral("xl/workbook.xml"), "<!DOCTYPE w [<!ENTITY w \"w\">]><workbook>&w;</workbook>"}})
            << Reason::DamagedWorkbook;
        // What counts is the number of filled columns. All 16,384 are filled here and that is
        // refused, while a_stray_value_far_right_is_fine has a sheet just as wide with two columns
        // in use and is read.
        QByteArray header("<row>");
        for (int c = 0; c < 16384; ++c)
            header += "<c t=\"inlineStr\"><is><t>k</t></is></c>";
        header += "</row>";
        QTest::newRow("a sheet with 16,384 filled columns")
            << "breed.xlsx" << minimal_workbook(header) << Reason::TooManyColumns;
        // XFD is column 16,384 (24 × 676 + 6 × 26 + 4) and the last one a sheet can have, so XFE
        // is one past it.
        QTest::newRow("a cell past the last column")
            << "verweg.xlsx" << minimal_workbook("<row><c r=\"XFE1\"><v>1</v></c></row>") << Reason::TooManyColumns;
    }

    void files_that_are_no_workbook_are_refused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(Reason, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        write_file(path, bytes);
        // Opening and reading stand in the same lambda, since a file may be refused at either
        // step: by its first bytes, or not until a sheet is read.
        QCOMPARE(reason_of([&] { open_table_source(path)->read_sheet(0); }), reason);
    }

    void a_stray_value_far_right_is_fine()
    {
        const SheetTable table =
            read_xlsx_bytes(minimal_workbook("<row><c t=\"inlineStr\"><is><t>Naam</t></is></c></row>"
                                             "<row><c><v>1</v></c><c r=\"XFD2\"><v>2</v></c></row>"));
        // The width follows the cell furthest to the right, so XFD2 makes 16,384 columns, but just
        // A and XFD are in use. The last column has index 16383 and no header, and gets its
        // letters as a label.
        QCOMPARE(table.column_count(), 16384);
        QCOMPARE(table.used_columns().size(), size_t(2));
        QCOMPARE(table.column_label(16383), QStringLiteral("Kolom XFD"));
    }

    void a_workbook_named_csv_is_read_as_a_workbook()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("eigenlijk.csv"));
        // The name says .csv while the bytes are a workbook, and the three sheets show that the
        // bytes decide.
        QVERIFY(QFile::copy(fixture("collectie_openpyxl.xlsx"), path));
        QCOMPARE(open_table_source(path)->sheets().size(), 3);
    }

    // The readers are fed broken bytes in the thousands elsewhere; this keeps a
    // quick, repeatable share of that in every run.
    void mangled_files_never_crash_a_reader()
    {
        // The fixed seed makes a failure repeatable. The standard lays down the numbers of mt19937
        // but not those of its distributions, so plain remainders are used to get the same bytes
        // with any library.
        std::mt19937 random(20251215);
        const QByteArray workbook = read_file(fixture("lastig_openpyxl.xlsx"));
        const QByteArray csv("Naam;Merk\r\n\"Huis; groot\";\"De \"\"Ster\"\"\"\r\nNo\xEBl;x\n");
        int refused = 0;
        for (int round = 0; round < 300; ++round) {
            for (const QByteArray* original : {&workbook, &csv}) {
                // Each round starts from a fresh copy, so the damage doesn't pile up. The address
                // of the original tells below which reader to use.
                QByteArray bytes = *original;
                const int changes = 1 + int(random() % 8);
                // Since C++17 the right side of an assignment is worked out first, so the new
                // value is drawn before the position. Changing the order of the draws changes all
                // files after it. The size may not be zero, as it is the divisor here.
                for (int i = 0; i < changes; ++i)
                    bytes[qsizetype(random() % bytes.size())] = char(random() % 256);
                // About one in four is cut short as well, to a length from zero up to one less
                // than it had.
                if (random() % 4 == 0)
                    bytes.truncate(qsizetype(random() % bytes.size()));
                // An ImportError is a proper refusal and counts as a good outcome. Any other
                // exception isn't caught and fails the test.
                try {
                    if (original == &workbook)
                        read_xlsx_bytes(bytes);
                    else
                        read_csv_bytes(bytes);
                } catch (const ImportError&) {
                    ++refused;
                }
            }
        }
        // Without this the test would also pass if the damage never reached anything that matters.
        QVERIFY(refused > 0);
    }

    // The same for the parts inside a whole zip, where the XML reader meets
    // the broken bytes rather than the unpacking.
    void mangled_sheet_parts_never_crash_the_reader()
    {
        std::mt19937 random(20251216);
        // The sample brings together a shared string, an inline one, a number with a date style, a
        // boolean, a formula with its result and a skipped column, so the damage can hit the
        // different ways a cell is read.
        const QByteArray sheet = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>Merk"
                                 "</t></is></c></row><row r=\"2\"><c r=\"A2\" s=\"1\"><v>45265</v></c><c r=\"C2\" "
                                 "t=\"b\"><v>1</v></c><c r=\"D2\"><f>A2+1</f><v>2</v></c></row>";
        const QByteArray shared = "<si><t>Naam</t></si><si><r><t>a</t></r><rPh><t>b</t></rPh></si>";
        const QByteArray styles = "<numFmts><numFmt numFmtId=\"170\" formatCode=\"d-m-yyyy\"/></numFmts>"
                                  "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/></cellXfs>";
        int read = 0;
        for (int round = 0; round < 100; ++round) {
            // The parts are copied anew for each round and one of the three is damaged through the
            // reference. The other two stay whole, so the reader gets as far as the broken one.
            QByteArray parts[] = {sheet, shared, styles};
            QByteArray& part = parts[random() % 3];
            // The characters are mostly those with a meaning in XML, which break tags, attributes
            // and entities sooner than random bytes do. The literal has 17 of them; the 18th place
            // is its closing zero byte, so that can land in a part too.
            for (int i = 0, n = 1 + int(random() % 6); i < n; ++i)
                part[qsizetype(random() % part.size())] = "<>\"/=&;#x0 AZaz19"[random() % 18];
            try {
                read_xlsx_bytes(minimal_workbook(parts[0], parts[1], parts[2]));
                ++read;
            } catch (const ImportError&) {
            }
        }
        // Here some damaged files have to be read to the end. If all were refused, the damage
        // might never get past the first check.
        QVERIFY(read > 0);
    }
};

// The generated moc file has to be included below, because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(TestImportReaders)
#include "test_import_readers.moc"
