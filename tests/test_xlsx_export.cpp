/*
 * Checks the spreadsheet export by writing real workbooks and reading them back. A test fills a
 * temporary database, calls write_xlsx_export with a folder and a time, has read_workbook turn the
 * file into sheets, and compares cells as short strings made by shown(). Tests that write a file
 * build their own Collection, so no rows or files pass from one test to the next. Sheets are
 * picked by position: 0 is the collection, 1 the finances, 2 the wishlist, 3 the repairs. The last
 * test closes the loop by feeding the first sheet through the import into an empty collection.
 */
#include <memory>

#include <QDate>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "core/exchange/export_columns.h"
#include "core/exchange/import_check.h"
#include "core/exchange/import_mapping.h"
#include "core/exchange/importer.h"
#include "core/exchange/table_source.h"
#include "core/exchange/xlsx_export.h"
#include "core/store/database.h"
#include "support/app_fixture.h"
#include "support/fakes.h"
#include "support/records.h"
#include "support/temp_collection.h"
#include "support/xlsx_sheets.h"
#include "ui/app.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Two sections split by a semicolon: the first serves positive amounts and zero, the second
// negative ones. The second puts the minus after the euro sign, so -2.51 shows as the sign, a
// blank and then -2.51. Expected cells end in this text, so a change of format in the exporter has
// to be made here too.
const QString EURO = QStringLiteral("\"€ \"#,##0.00;\"€ \"-#,##0.00");

// Adds one step to the temporary collection: export with its own clock and folder, then read the
// result back. Tests that need the ExportResult itself call write_xlsx_export directly instead.
struct Collection : TempCollection {
    QList<std::pair<QString, SheetData>> write()
    {
        const ExportResult result = write_xlsx_export(*db, export_dir(), clock.now());
        // A failed export only logs its reason here, and reading goes on with result.path. QVERIFY
        // cannot stand here because it returns without a value, so it is up to the calling test to
        // check what it got back.
        if (!result.ok)
            qWarning("export failed: %s", qPrintable(result.error));
        return read_workbook(result.path);
    }
};

// A cell as "type:value" (with the format where it matters) for compact tables.
QString shown(const SheetData& sheet, const QString& ref)
{
    // Asked first so that a cell the sheet lacks gives "empty", while a cell that is there with an
    // empty text would give "text:". The two stay distinguishable in the expectations.
    if (!sheet.cells.contains(ref))
        return QStringLiteral("empty");
    const SheetCell& c = sheet.cells[ref];
    switch (c.type) {
    case SheetCell::Text:
        return QStringLiteral("text:") + c.value;
    case SheetCell::Number:
        return QStringLiteral("number:%1 %2").arg(c.value, c.number_format);
    case SheetCell::Formula:
        // The three texts go into one arg() call, which fills the places in a single pass; a
        // percent sign in a formula or value is therefore not taken for another place to fill.
        return QStringLiteral("formula:%1=%2 %3").arg(c.formula, c.value, c.number_format);
    }
    // Reached only for a type outside the three cases. The empty string equals none of the
    // expected cells, so such a type makes the comparison fail.
    return {};
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data runs first and fills a table;
// the slot of the same name then runs once for each row, and QFETCH reads the columns by name, so
// those names and types must agree between the two.
class TestXlsxExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sheets_headers_and_layout();
    void cells_are_typed_data();
    void cells_are_typed();
    void financial_totals();
    void totals_of_amounts_beyond_numbers_data();
    void totals_of_amounts_beyond_numbers();
    void every_row_in_order_on_both_sheets();
    void empty_collection_totals_without_formulas();
    void wishlist_sheet_cell_by_cell();
    void repairs_sheet_cell_by_cell();
    void date_format_follows_what_was_typed_data();
    void date_format_follows_what_was_typed();
    void broken_and_overlong_texts_still_make_a_valid_file();
    void failing_write_data();
    void failing_write();
    void replaces_a_file_of_the_same_name();
    void import_reads_it_back_to_the_same_collection();
};

// Two pieces, one with a long name and one with 300 characters of notes, make the width cap
// visible on the first and last column. Headers are compared with the column tables the exporter
// publishes, so a renamed header needs no change here, but a column added or moved does alter the
// ranges and indexes further down.
void TestXlsxExport::sheets_headers_and_layout()
{
    Collection c;
    add_piece(*c.db, QStringLiteral("Kerk met een heel lange naam die over de kolom heen zou lopen, maar niet ver"));
    add_piece(*c.db, QStringLiteral("Molen"), {{"opmerkingen", QString(300, u'x')}});
    const auto sheets = c.write();
    // QCOMPARE leaves the test when it fails, so checking the count first keeps the indexing below
    // within the list.
    QCOMPARE(sheets.size(), 4);
    QCOMPARE(sheets[0].first, QStringLiteral("Collectie"));
    QCOMPARE(sheets[1].first, QStringLiteral("Financieel"));
    QCOMPARE(sheets[2].first, QStringLiteral("Verlanglijst"));
    QCOMPARE(sheets[3].first, QStringLiteral("Reparaties"));
    const std::pair<const SheetData*, std::span<const ExportColumn>> parts[] = {
        {&sheets[0].second, collection_columns()}, {&sheets[1].second, financial_columns()}};
    for (const auto& [sheet, columns] : parts) {
        for (size_t i = 0; i < columns.size(); ++i) {
            char col[4];
            // One letter names the column, which works up to 26 columns (Z). The collection sheet
            // ends at V, the 22nd; past Z this would need two letters.
            col[0] = static_cast<char>('A' + i);
            col[1] = '1';
            col[2] = 0;
            QCOMPARE(shown(*sheet, QString::fromLatin1(col)),
                     QStringLiteral("text:") + QString::fromUtf8(columns[i].header));
        }
        // Header frozen, the filter over header and data, widths fitted but capped.
        QCOMPARE(sheet->frozen_top_left, QStringLiteral("A2"));
        // One width for each column, so none is left at the program's default.
        QCOMPARE(sheet->widths.size(), qsizetype(columns.size()));
        for (double w : sheet->widths)
            QVERIFY2(w >= 6 && w <= 52, qPrintable(QString::number(w)));
    }
    // Row 3 is the second piece. On the financial sheet the totals follow in row 4, and the filter
    // stops before them so that sorting or filtering does not move them among the pieces.
    QCOMPARE(sheets[0].second.autofilter, QStringLiteral("A1:V3"));
    QCOMPARE(sheets[1].second.autofilter, QStringLiteral("A1:H3"));
    const SheetData& collection = sheets[0].second;
    // Widths are keyed by column number counted from 1: 1 is A, 4 is D and 22 is V.
    QVERIFY(collection.widths[1] >= 50);  // the long name, at the cap
    QVERIFY(collection.widths[22] >= 50);  // the notes too
    QVERIFY(collection.widths[4] < 20);    // "Serienummer": the header's width
}

// Each row stores one value in one field of a single piece and names the column where it must
// appear. The rows guard the choice between text, number and date: text that merely looks like a
// number or a formula has to stay text.
void TestXlsxExport::cells_are_typed_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("column");  // of the collection sheet
    QTest::addColumn<QString>("expected");
    QTest::newRow("12NC with leading zeros stays text") << "artikelnummer" << QVariant("0012345") << "C"
                                                        << "text:0012345";
    // As a number this would keep only about 15 to 17 digits and could be shown as 1.23E+17,
    // losing the end of the code.
    QTest::newRow("long 12NC never in exponent form") << "artikelnummer" << QVariant("123456789012345678") << "C"
                                                      << "text:123456789012345678";
    QTest::newRow("year is text") << "uitgiftejaar" << QVariant("1998") << "E" << "text:1998";
    QTest::newRow("a value starting with = is text, never a formula") << "naam" << QVariant("=SUM(A1:A9)") << "A"
                                                                      << "text:=SUM(A1:A9)";
    QTest::newRow("a value starting with + is text as it is") << "merk" << QVariant("+31 winkel") << "B"
                                                              << "text:+31 winkel";
    QTest::newRow("markup characters are literal") << "naam" << QVariant("Huis & <Molen> \"oud\"") << "A"
                                                   << "text:Huis & <Molen> \"oud\"";
    QTest::newRow("text outside Latin-1") << "naam" << QVariant("Łódź Ελλάδα ☃") << "A" << "text:Łódź Ελλάδα ☃";
    QTest::newRow("line breaks kept") << "opmerkingen" << QVariant("regel 1\nregel 2") << "V"
                                      << "text:regel 1\nregel 2";
    // No cell is written at all, rather than a cell holding an empty text.
    QTest::newRow("empty text is an empty cell") << "serie" << QVariant("") << "G" << "empty";
    QTest::newRow("amount as a number in euros") << "aankoopprijs" << QVariant(12.5) << "N" << "number:12.5 " + EURO;
    QTest::newRow("zero amount") << "verzekeringswaarde" << QVariant(0.0) << "S" << "number:0 " + EURO;
    // The cell's value is compared as the characters stored in the file, hence the exponent form;
    // the format decides how it is displayed.
    QTest::newRow("amount of 10^16") << "aankoopprijs" << QVariant(1e16) << "N" << "number:1E+16 " + EURO;
    // P holds the difference, not the sale price itself. The piece gets no purchase price, which
    // counts as 0, so 19.99 - 0 gives 19.99.
    QTest::newRow("profit from the two prices") << "verkoopprijs" << QVariant(19.99) << "P"
                                                << "number:19.99 " + EURO;
    // Dates are stored as the number of days since 30 December 1899; 1 February 2020 is day 43862.
    // The following rows give the same number for other spellings of that day, and only the format
    // differs.
    QTest::newRow("calendar date as a date") << "aankoopdatum" << QVariant("01-02-2020") << "M"
                                             << "number:43862 dd\\-mm\\-yyyy";
    // Day comes before month: 1/2/2020 is 1 February. The backslashes make the slashes literal,
    // since a bare slash in a number format is replaced by the date separator of the reader's
    // locale.
    QTest::newRow("date as typed without leading zeros") << "aankoopdatum" << QVariant("1/2/2020") << "M"
                                                         << "number:43862 d\\/m\\/yyyy";
    QTest::newRow("year first") << "verkoopdatum" << QVariant("2020-02-01") << "Q" << "number:43862 yyyy\\-mm\\-dd";
    QTest::newRow("blanks around a date") << "aankoopdatum" << QVariant(" 01-02-2020 ") << "M"
                                          << "number:43862 dd\\-mm\\-yyyy";
    QTest::newRow("a no-break space after a date")
        << "aankoopdatum" << QVariant(QString::fromUtf8("01-02-2020\u00A0")) << "M" << "number:43862 dd\\-mm\\-yyyy";
    // It has the shape of a date, but February has no 31st day. Keeping the typed text avoids
    // rolling over to 2 March.
    QTest::newRow("no calendar date: text") << "aankoopdatum" << QVariant("31-02-2020") << "M" << "text:31-02-2020";
    QTest::newRow("words: text") << "aankoopdatum" << QVariant("kerst 2019") << "M" << "text:kerst 2019";
    // Spreadsheets count a 29 February 1900 that did not exist, so the count from 30 December 1899
    // agrees with theirs only from 1 March 1900 (day 61) on. Earlier dates stay text instead of
    // showing another day.
    QTest::newRow("before March 1900: text") << "aankoopdatum" << QVariant("01-01-1899") << "M" << "text:01-01-1899";
}

void TestXlsxExport::cells_are_typed()
{
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    Collection c;
    add_piece(*c.db, QStringLiteral("Stuk"), {{field, stored}});
    const auto sheets = c.write();
    QCOMPARE(sheets.size(), 4);
    // Row 1 holds the headers, so the only piece is in row 2.
    QCOMPARE(shown(sheets[0].second, column + QStringLiteral("2")), expected);
}

// Three pieces cover a complete sale, a purchase without a sale and a NULL price. They fill rows 2
// to 4 and the totals come in row 5.
void TestXlsxExport::financial_totals()
{
    Collection c;
    add_piece(*c.db, QStringLiteral("A"),
              {{"aankoopprijs", 10.0}, {"verkoopprijs", 19.99}, {"verkoopdatum", "2-3-2024"}});
    add_piece(*c.db, QStringLiteral("B"), {{"aankoopprijs", 12.5}});
    const qint64 id = add_piece(*c.db, QStringLiteral("C"), {{"artikelnummer", "007"}});
    // Written with SQL because the column must hold a real NULL, as opposed to a zero amount.
    QSqlQuery(c.db->conn()).exec(QStringLiteral("UPDATE items SET aankoopprijs = NULL WHERE id = %1").arg(id));
    const auto sheets = c.write();
    const SheetData& f = sheets[1].second;
    const QStringList row2{shown(f, "A2"), shown(f, "B2"), shown(f, "C2"), shown(f, "D2"),
                           shown(f, "E2"), shown(f, "F2"), shown(f, "G2"), shown(f, "H2")};
    // F2 is 19.99 - 10 in binary floating point, which is why it reads 9.989999999999998; the
    // profit is not rounded to cents, and the format hides the rest. H2 still says "Niet verkocht"
    // although a sale price and date are given: the sale status does not follow from them.
    QCOMPARE(row2, (QStringList{"text:A", "empty", "text:In collectie", "number:10 " + EURO, "number:19.99 " + EURO,
                                "number:9.989999999999998 " + EURO, "number:45353 d\\-m\\-yyyy",
                                "text:Niet verkocht"}));
    QCOMPARE(shown(f, "B4"), QStringLiteral("text:007"));
    QCOMPARE(shown(f, "D4"), "number:0 " + EURO);  // NULL reads as 0
    QCOMPARE(f.last_row, 5);
    QCOMPARE(shown(f, "A5"), QStringLiteral("text:Totaal"));
    // A total carries both the formula and its worked-out result, here 10 + 12.5 + 0 = 22.5, so a
    // reader that does not calculate still finds an amount.
    QCOMPARE(shown(f, "D5"), "formula:SUM(D2:D4)=22.5 " + EURO);
    QCOMPARE(shown(f, "E5"), "formula:SUM(E2:E4)=19.99 " + EURO);
    // The three profits are 9.99, -12.5 and 0, together -2.51 apart from the floating point
    // remainder. A missing sale price thus counts as 0 and turns the whole purchase price into a
    // loss.
    QCOMPARE(shown(f, "F5"), "formula:SUM(F2:F4)=-2.510000000000002 " + EURO);
    QCOMPARE(shown(f, "G5"), QStringLiteral("empty"));
    // The filter covers the pieces, not the totals.
    QCOMPARE(f.autofilter, QStringLiteral("A1:H4"));
    // One header and three pieces: the collection sheet has no totals row.
    QCOMPARE(sheets[0].second.last_row, 4);
}

// An amount the engine holds as infinite (a file written by another program)
// is shown as text, which the totals' SUM passes over; amounts that add up
// beyond the largest number leave the total without a worked-out value.
void TestXlsxExport::totals_of_amounts_beyond_numbers_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("total");
    // SQLite reads the literal 9e999 as infinity, which a number cell cannot hold. Only the 10 of
    // the first piece is left to add up.
    QTest::newRow("an infinite amount is text and left out of the sum")
        << "9e999" << "text:inf" << "formula:SUM(D2:D3)=10 " + EURO;
    // 1.7e308 still fits a double, but twice that is 3.4e308, above the limit of about 1.8e308.
    // The cell therefore stays a number while the sum overflows, and 0 stands where the result
    // would be.
    QTest::newRow("two huge amounts: a total without its value")
        << "1.7e308" << "number:1.7E+308 " + EURO << "formula:SUM(D2:D3)=0 " + EURO;
}

void TestXlsxExport::totals_of_amounts_beyond_numbers()
{
    QFETCH(QString, second);
    QFETCH(QString, cell);
    QFETCH(QString, total);
    Collection c;
    const qint64 first = add_piece(*c.db, QStringLiteral("A"), {{"aankoopprijs", 10.0}});
    const qint64 other = add_piece(*c.db, QStringLiteral("B"));
    QSqlQuery q(c.db->conn());
    QVERIFY(q.exec(QStringLiteral("UPDATE items SET aankoopprijs = %1 WHERE id = %2").arg(second).arg(other)));
    // For the overflow both pieces need the huge amount; in the infinite case the first keeps its
    // 10, to show that the sum still counts ordinary amounts.
    if (second != QLatin1String("9e999"))
        QVERIFY(q.exec(QStringLiteral("UPDATE items SET aankoopprijs = %1 WHERE id = %2").arg(second).arg(first)));
    const auto sheets = c.write();
    const SheetData& f = sheets[1].second;
    QCOMPARE(shown(f, "D3"), cell);
    QCOMPARE(shown(f, "D4"), total);
}

void TestXlsxExport::every_row_in_order_on_both_sheets()
{
    // Enough pieces for the rows to be typed and written in several parts:
    // none may be lost, doubled or swapped between the sheets.
    Collection c;
    // Adding this many one by one would be slow, so a single statement generates them. The zeros
    // in "Stuk 00001" make the order by name equal to the order by number, so piece i belongs in
    // row i + 1. Days run from 1 to 28, which exist in February too.
    const int pieces = 3001;
    QSqlQuery q(c.db->conn());
    QVERIFY(q.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO items (naam, artikelnummer, status, aankoopprijs, verkoopprijs, aankoopdatum, verkoopdatum) "
        "SELECT printf('Stuk %05d', i), printf('%07d', i), 'In collectie', i, i * 0.5, "
        "CASE WHEN i % 2 = 0 THEN printf('%02d-1-2020', 1 + i % 28) ELSE printf('2021/02/%02d', 1 + i % 28) END, "
        "CASE WHEN i % 3 = 0 THEN 'onbekend' ELSE printf('%02d.03.2022', 1 + i % 28) END FROM n")
                       .arg(pieces)));
    const auto sheets = c.write();
    QCOMPARE(sheets.size(), 4);
    const SheetData& collection = sheets[0].second;
    const SheetData& financial = sheets[1].second;
    QCOMPARE(collection.last_row, pieces + 1);
    // One row more than the collection sheet, for the totals.
    QCOMPARE(financial.last_row, pieces + 2);
    qint64 purchases = 0;
    // For i = 1, row 2 must hold "Stuk 00001", number 0000001, a purchase on 2021/02/02 and a sale
    // on 02.03.2022. Date spellings alternate every 2 rows and the text "onbekend" comes every 3,
    // so a swapped or shifted row shows up in more than one column.
    for (int i = 1; i <= pieces; ++i) {
        const QString row = QString::number(i + 1);
        const QString name = QStringLiteral("text:Stuk %1").arg(i, 5, 10, QLatin1Char('0'));
        const QString number = QStringLiteral("text:%1").arg(i, 7, 10, QLatin1Char('0'));
        QCOMPARE(shown(collection, "A" + row), name);
        QCOMPARE(shown(collection, "C" + row), number);
        QCOMPARE(shown(financial, "A" + row), name);
        QCOMPARE(shown(financial, "B" + row), number);
        QCOMPARE(shown(financial, "D" + row), QStringLiteral("number:%1 ").arg(i) + EURO);
        const QDate bought = i % 2 == 0 ? QDate(2020, 1, 1 + i % 28) : QDate(2021, 2, 1 + i % 28);
        // Worked out with QDate independently of the exporter, from the same day zero.
        const QString serial = QString::number(QDate(1899, 12, 30).daysTo(bought));
        QCOMPARE(shown(collection, "M" + row),
                 "number:" + serial + (i % 2 == 0 ? " dd\\-m\\-yyyy" : " yyyy\\/mm\\/dd"));
        const QString sold = i % 3 == 0 ? QStringLiteral("text:onbekend")
                                        : "number:" + QString::number(QDate(1899, 12, 30).daysTo(
                                                          QDate(2022, 3, 1 + i % 28))) +
                                              " dd\\.mm\\.yyyy";
        QCOMPARE(shown(collection, "Q" + row), sold);
        QCOMPARE(shown(financial, "G" + row), sold);
        // Summed as whole numbers: 3001 * 3002 / 2 = 4504501, small enough for a double to hold
        // exactly, so the comparison as text has no rounding in it.
        purchases += i;
    }
    const QString last = QString::number(pieces + 1);
    QCOMPARE(shown(financial, "D" + QString::number(pieces + 2)),
             "formula:SUM(D2:D" + last + ")=" + QString::number(purchases) + " " + EURO);
}

// With no pieces the totals move up to row 2, directly below the headers, and must be plain zeros.
// The same holds for the wishlist.
void TestXlsxExport::empty_collection_totals_without_formulas()
{
    Collection c;
    const auto sheets = c.write();
    QCOMPARE(sheets.size(), 4);
    QCOMPARE(sheets[0].second.last_row, 1);
    const SheetData& f = sheets[1].second;
    QCOMPARE(shown(f, "A2"), QStringLiteral("text:Totaal"));
    // A SUM over no rows would take in its own row.
    QCOMPARE(shown(f, "D2"), "number:0 " + EURO);
    // The filter shrinks to the header row and again leaves out the totals.
    QCOMPARE(f.autofilter, QStringLiteral("A1:H1"));
    const SheetData& w = sheets[2].second;
    QCOMPARE(shown(w, "A2"), QStringLiteral("text:Totaal"));
    QCOMPARE(shown(w, "H2"), "number:0 " + EURO);
    QCOMPARE(w.autofilter, QStringLiteral("A1:I1"));
}

// The third sheet, read back cell by cell: every wish in the list's order,
// texts as texts (a 12NC and a year too), the price as a number in euros.
void TestXlsxExport::wishlist_sheet_cell_by_cell()
{
    Collection c;
    Wish molen;
    molen.naam = QStringLiteral("Molen");
    molen.merk = QStringLiteral("Winterhof");
    molen.serie = QStringLiteral("Winterdorp");
    molen.artikelnummer = QStringLiteral("0012");
    molen.uitgiftejaar = QStringLiteral("1998");
    molen.categorie = QStringLiteral("Molens");
    molen.prioriteit = PRIORITY_HIGH;
    molen.max_prijs = 45.5;
    molen.opmerkingen = QStringLiteral("=SOM(A1)\nmet wieken");
    // Molen is added first but expected below Kerk, so writing the wishes in order of entry would
    // fail here.
    c.db->add_wish(molen);
    Wish kerk;
    kerk.naam = QStringLiteral("Kerk");
    c.db->add_wish(kerk);
    const auto sheets = c.write();
    QCOMPARE(sheets.size(), 4);
    const SheetData& w = sheets[2].second;
    QStringList rows;
    // Whole rows are joined into one string each, up to and including last_row, so a surplus row
    // or a shifted cell fails as well as a wrong value.
    for (int row = 1; row <= w.last_row; ++row) {
        QStringList cells;
        for (char col = 'A'; col <= 'I'; ++col)
            cells << shown(w, QStringLiteral("%1%2").arg(QChar(col)).arg(row));
        rows << cells.join(QStringLiteral(" | "));
    }
    QCOMPARE(rows, (QStringList{
                       "text:Naam | text:Merk | text:Serie | text:12NC | text:Uitgiftejaar | text:Categorie | "
                       "text:Prioriteit | text:Max. prijs | text:Opmerkingen",
                       "text:Kerk | empty | empty | empty | empty | empty | text:Normaal | number:0 " + EURO + " | empty",
                       "text:Molen | text:Winterhof | text:Winterdorp | text:0012 | text:1998 | text:Molens | "
                       "text:Hoog | number:45.5 " + EURO + " | text:=SOM(A1)\nmet wieken",
                       "text:Totaal | empty | empty | empty | empty | empty | empty | formula:SUM(H2:H3)=45.5 " +
                           EURO + " | empty"}));
    QCOMPARE(w.frozen_top_left, QStringLiteral("A2"));
    QCOMPARE(w.autofilter, QStringLiteral("A1:I3"));
    QCOMPARE(w.widths.size(), 9);
}

// The expected order is newest first by calendar day, with a date that cannot be read at the end.
// The entries are added in another order and in different spellings: sorted as text from high to
// low, "ooit" and "2025-12-28" would come before "05-01-2026".
void TestXlsxExport::repairs_sheet_cell_by_cell()
{
    Collection c;
    const qint64 molen = add_piece(*c.db, QStringLiteral("Molen"));
    const qint64 kerk = add_piece(*c.db, QStringLiteral("Kerk"));
    // Starts from the record that repair_record builds and overwrites the remaining fields, so
    // that costs can also be passed as an empty QVariant, which the sheet shows as 0.
    const auto repair = [&c](qint64 item, const QString& datum, const QString& probleem, const QVariant& kosten,
                             const QString& oplossing, const QString& uitvoerder) {
        RepairData data = repair_record(item, datum, probleem);
        data[QStringLiteral("kosten")] = kosten;
        data[QStringLiteral("oplossing")] = oplossing;
        data[QStringLiteral("uitvoerder")] = uitvoerder;
        c.db->add_repair(data);
    };
    repair(kerk, QStringLiteral("ooit"), QStringLiteral("Dak los"), QVariant(), QString(), QString());
    repair(molen, QStringLiteral("05-01-2026"), QStringLiteral("Wiek gebroken"), 12.5, QStringLiteral("=SOM(A1)"),
           QStringLiteral("Zelf"));
    repair(molen, QStringLiteral("2025-12-28"), QString(), 40.0, QStringLiteral("gelijmd"), QStringLiteral("Winkel"));
    // A repair whose piece is gone is in no list.
    repair(9999, QStringLiteral("01-01-2026"), QStringLiteral("Wees"), 1.0, QString(), QString());
    const auto sheets = c.write();
    QCOMPARE(sheets.size(), 4);
    QCOMPARE(sheets[3].first, QStringLiteral("Reparaties"));
    const SheetData& r = sheets[3].second;
    QStringList rows;
    for (int row = 1; row <= r.last_row; ++row) {
        QStringList cells;
        for (char col = 'A'; col <= 'F'; ++col)
            cells << shown(r, QStringLiteral("%1%2").arg(QChar(col)).arg(row));
        rows << cells.join(QStringLiteral(" | "));
    }
    // The total is 12.5 + 40 + 0 = 52.5. Had the repair of piece 9999 been counted, it would be
    // 53.5 and there would be one more row.
    QCOMPARE(rows, (QStringList{
                       "text:Datum | text:Item | text:Probleem | text:Kosten | text:Oplossing | text:Hersteld door",
                       "number:46027 dd\\-mm\\-yyyy | text:Molen | text:Wiek gebroken | number:12.5 " + EURO +
                           " | text:=SOM(A1) | text:Zelf",
                       "number:46019 yyyy\\-mm\\-dd | text:Molen | empty | number:40 " + EURO +
                           " | text:gelijmd | text:Winkel",
                       "text:ooit | text:Kerk | text:Dak los | number:0 " + EURO + " | empty | empty",
                       "text:Totaal | empty | empty | formula:SUM(D2:D4)=52.5 " + EURO + " | empty | empty"}));
    QCOMPARE(r.frozen_top_left, QStringLiteral("A2"));
    QCOMPARE(r.autofilter, QStringLiteral("A1:F4"));
    QCOMPARE(r.widths.size(), 6);
}

// Covers date_format_like on its own: one or two typed digits choose d or dd and m or mm, the
// typed separator is kept behind a backslash, and blanks around the date do not count. So "
// 1-12-2025 " gives a single d but a double m.
void TestXlsxExport::date_format_follows_what_was_typed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("format");
    QTest::newRow("as the form proposes") << "15-12-2025" << "dd\\-mm\\-yyyy";
    QTest::newRow("single digits") << "5.1.2025" << "d\\.m\\.yyyy";
    QTest::newRow("year first with slashes") << "2025/12/05" << "yyyy\\/mm\\/dd";
    QTest::newRow("blanks around") << " 1-12-2025 " << "d\\-mm\\-yyyy";
}

void TestXlsxExport::date_format_follows_what_was_typed()
{
    QFETCH(QString, typed);
    QFETCH(QString, format);
    QCOMPARE(date_format_like(typed), format);
}

void TestXlsxExport::broken_and_overlong_texts_still_make_a_valid_file()
{
    Collection c;
    const qint64 id = add_piece(*c.db, QStringLiteral("placeholder"), {{"opmerkingen", QString(40000, u'n')}});
    // Bytes that are no UTF-8, as a damaged or foreign database may hold.
    QSqlQuery q(c.db->conn());
    // The bytes spell "Kerk", then FF, a blank and C3. FF occurs nowhere in UTF-8, and C3 opens a
    // two-byte character that does not follow, so each becomes one replacement character. The
    // brand gets character 1, which XML 1.0 does not allow; unhandled, it would make the sheet
    // unreadable.
    QVERIFY(q.exec(QStringLiteral("UPDATE items SET naam = CAST(X'4B65726BFF20C3' AS TEXT), "
                                  "merk = 'a' || char(1) || 'b' WHERE id = %1")
                       .arg(id)));
    const auto sheets = c.write();
    QCOMPARE(sheets.size(), 4);
    const SheetData& s = sheets[0].second;
    QCOMPARE(shown(s, "A2"), QStringLiteral("text:Kerk\uFFFD \uFFFD"));
    // Only the presence of the cell is required, not what becomes of the control character.
    QVERIFY(s.cells.contains(QStringLiteral("B2")));
    QCOMPARE(s.cells[QStringLiteral("V2")].value.size(), qsizetype(32767));  // what a cell holds
}

void TestXlsxExport::failing_write_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("export folder is a file") << "folder";
    QTest::newRow("export folder missing") << "missing";
    QTest::newRow("file name taken by a folder") << "target";
}

// Whatever the obstacle, the result has to be not ok, carry a message and still name the path that
// was meant. Comparing paths relies on the clock giving the same time to both calls, since the
// file name is made from it.
void TestXlsxExport::failing_write()
{
    QFETCH(QString, obstacle);
    Collection c;
    add_piece(*c.db, QStringLiteral("Kerk"));
    const QString dir = c.dir.filePath(QStringLiteral("exports"));
    const QString path = QDir(dir).filePath(xlsx_file_name(c.clock.now()));
    // For "missing" neither branch applies and the folder simply does not exist; the export is
    // expected to report that, not to create it. For "target", mkpath makes the folder together
    // with a subfolder that bears the file's name.
    if (obstacle == QLatin1String("folder"))
        write_file(dir, "in the way");
    else if (obstacle == QLatin1String("target"))
        QVERIFY(QDir().mkpath(path));
    const ExportResult result = write_xlsx_export(*c.db, dir, c.clock.now());
    QVERIFY(!result.ok);
    QCOMPARE(result.path, path);
    QVERIFY(!result.error.isEmpty());
    // isFile() is used because in the "target" case something does exist at that path, namely the
    // folder. The listing that follows counts files only, hidden ones included, so a leftover
    // temporary file would be found.
    QVERIFY(!QFileInfo(path).isFile());
    // Nothing half-written is left behind.
    if (QFileInfo(dir).isDir())
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The old content is no workbook, so reading "Kerk" back proves that it was replaced. Exactly one
// file may remain, which rules out both a second name and a leftover temporary file.
void TestXlsxExport::replaces_a_file_of_the_same_name()
{
    Collection c;
    add_piece(*c.db, QStringLiteral("Kerk"));
    const QString path = QDir(c.export_dir()).filePath(xlsx_file_name(c.clock.now()));
    write_file(path, "old");
    const ExportResult result = write_xlsx_export(*c.db, c.export_dir(), c.clock.now());
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(shown(read_workbook(path)[0].second, "A2"), QStringLiteral("text:Kerk"));
    QCOMPARE(QDir(c.export_dir()).entryList(QDir::Files | QDir::Hidden), QStringList{xlsx_file_name(c.clock.now())});
}

void TestXlsxExport::import_reads_it_back_to_the_same_collection()
{
    Collection c;
    // Picks values that are easily damaged on the way: leading zeros, a sale date in words, an
    // amount of 10^16 and notes over two lines.
    const QVariantMap first{{"artikelnummer", "0012345"}, {"merk", "Winterhof"}, {"serienummer", "SN-7"},
                            {"uitgiftejaar", "1998"}, {"categorie", "Huizen"}, {"serie", "Dorpsplein"},
                            {"status", "In opslag"}, {"piepschuimnummer", "4"}, {"aankoopdatum", "01-02-2020"},
                            {"aankoopprijs", 12.5}, {"verkoopprijs", 19.99}, {"verkoopdatum", "kerst 2021"},
                            {"verkoopstatus", "Verkocht"}, {"verzekeringswaarde", 1e16}, {"conditie", "Goed"},
                            {"winkel", "Kringloop"}, {"opmerkingen", "regel 1\nregel 2"}};
    c.add(QStringLiteral("=SOM(A1) & <Molen>"), QStringLiteral("Zolder"), QStringLiteral("2"), QStringLiteral("10"),
          first);
    c.add(QStringLiteral("Łódź kerk"), QStringLiteral("Kelder"), QString(), QStringLiteral("1"),
          {{"aankoopprijs", 0.1 + 0.2}, {"aankoopdatum", "2020-02-01"}});
    const ExportResult written = write_xlsx_export(*c.db, c.export_dir(), c.clock.now());
    QVERIFY2(written.ok, qPrintable(written.error));

    // Into an empty collection through the import, as the import window does it.
    AppFixture fx;
    Database& target = fx.app().db();
    // The steps depend on each other: the headers of the first sheet give the mapping, the check
    // needs table and mapping, and the import takes all three. The target has no pieces yet, so
    // nothing can count as a duplicate of an existing one.
    const SheetTable table = open_table_source(written.path)->read_sheet(0);
    const ColumnMapping mapping = auto_map(table);
    const ImportCheck check =
        check_import(table, mapping, ExistingPieces(target.item_keys()), c.export_dir(), fx.clock);
    QCOMPARE(check.errors, 0);
    const ImportResult imported = run_import(target, fx.paths(), fx.clock, {table, mapping, check});
    QCOMPARE(imported.added, 2);

    const char* const fields[] = {"naam", "artikelnummer", "merk", "serienummer", "uitgiftejaar", "categorie",
                                  "serie", "status", "opslaglocatie", "baknummer", "doosnummer",
                                  "piepschuimnummer", "aankoopdatum", "aankoopprijs", "verkoopprijs",
                                  "verkoopdatum", "verkoopstatus", "verzekeringswaarde", "conditie", "winkel",
                                  "opmerkingen"};
    const Rows before = c.db->search_items();
    const Rows after = target.search_items();
    // Equal counts have to be sure before the loop uses one index for both lists. Both come from
    // search_items, so pieces with the same names stand at the same place.
    QCOMPARE(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        for (const char* field : fields) {
            const QString key = QString::fromLatin1(field);
            const QVariant got = row_value(after[i], key);
            QVariant want = row_value(before[i], key);
            if (key.endsWith(QLatin1String("prijs")) || key == QLatin1String("verzekeringswaarde")) {
                // The library writes 16 significant digits: an amount that
                // only 17 name (0.1 + 0.2, never a typed one) comes back as
                // its neighbour.
                QVERIFY2(qFuzzyCompare(1 + got.toDouble(), 1 + want.toDouble()), qPrintable(key));
                continue;
            }
            // A date typed year first comes back as the same day, written as
            // the item form proposes dates.
            if (want == QVariant(QStringLiteral("2020-02-01")))
                want = QStringLiteral("01-02-2020");
            // Compared as text, so "0012345" coming back as 12345 would fail. The sale date "kerst
            // 2021" must return word for word.
            QCOMPARE(got.toString(), want.toString());
        }
}

QTEST_MAIN(TestXlsxExport)
#include "test_xlsx_export.moc"
