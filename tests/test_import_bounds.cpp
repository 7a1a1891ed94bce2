// The import readers at their limits: a text longer than a cell may hold is
// cut off as it is read (and reads as too long, for that one reason), a
// first record that never ends is read in linear time with progress and a
// way to stop, shared texts count against the limits of cells before they
// are held, and a reference to a shared text the workbook lacks is a
// warning on its row, naming the cell.

#include <QBuffer>
#include <QXmlStreamReader>
#include <QtTest>

#include "core/exchange/csv_reader.h"
#include "core/exchange/import_check.h"
#include "core/exchange/import_mapping.h"
#include "core/exchange/long_text_cutter.h"
#include "core/exchange/table_source.h"
#include "core/exchange/xlsx_reader.h"
#include "support/fakes.h"
#include "support/workbooks.h"

using namespace fvm;
using namespace fvm::test;

namespace {

constexpr qsizetype LIMIT = import_limits::MAX_CELL_CHARS;

// What the check says of the table's first data row.
QString check_of_first_row(const SheetTable& table)
{
    const FixedClock clock;
    const ImportCheck check = check_import(table, auto_map(table), ExistingPieces(), QString(), clock);
    return check.message(table, 0);
}

QString refusal_of(const std::function<void()>& read)
{
    try {
        read();
    } catch (const ImportError& e) {
        return e.text();
    }
    return QStringLiteral("(niet geweigerd)");
}

// The texts of the elements <t> of an XML document read through the cutter.
QStringList texts_through_cutter(const QByteArray& xml, qsizetype limit, QString* error)
{
    QBuffer source;
    source.setData(xml);
    source.open(QIODevice::ReadOnly);
    LongTextCutter cutter(source, limit);
    QXmlStreamReader reader(&cutter);
    QStringList texts;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"t")
            texts << reader.readElementText();
    }
    if (reader.hasError())
        *error = reader.errorString();
    return texts;
}

}  // namespace

class TestImportBounds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A name of two million characters: the row is refused for that one
    // reason, and the table holds one character past the limit of it.
    void a_text_longer_than_a_cell_is_cut_as_it_is_read_data()
    {
        QTest::addColumn<QString>("source");
        for (const char* source : {"CSV", "CSV in quotes", "shared text", "inline text", "rich text of many runs",
                                   "formula result"})
            QTest::newRow(source) << QString::fromLatin1(source);
    }
    void a_text_longer_than_a_cell_is_cut_as_it_is_read()
    {
        QFETCH(QString, source);
        const QByteArray name(2'000'000, 'k');
        SheetTable table;
        const QByteArray head = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Naam</t></is></c></row>";
        if (source == QLatin1String("CSV")) {
            table = read_csv_bytes("Naam;Merk\r\n" + name + ";Winterhof\r\n");
        } else if (source == QLatin1String("CSV in quotes")) {
            table = read_csv_bytes("Naam;Merk\r\n\"" + name + "\";Winterhof\r\n");
        } else if (source == QLatin1String("shared text")) {
            table = read_xlsx_bytes(minimal_workbook(head + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>",
                                                     "<si><t>" + name + "</t></si>"));
        } else if (source == QLatin1String("inline text")) {
            table = read_xlsx_bytes(
                minimal_workbook(head + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" + name + "</t></is></c></row>"));
        } else if (source == QLatin1String("rich text of many runs")) {
            const QByteArray run = "<r><t>" + QByteArray(60'000, 'k') + "</t></r>";
            table = read_xlsx_bytes(minimal_workbook(
                head + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is>" + run.repeated(40) + "</is></c></row>"));
        } else {
            table = read_xlsx_bytes(minimal_workbook(
                head + "<row r=\"2\"><c r=\"A2\" t=\"str\"><f>REPT(\"k\",2000000)</f><v>" + name + "</v></c></row>"));
        }
        QCOMPARE(table.cell(0, 0).text.size(), LIMIT + 1);
        QCOMPARE(check_of_first_row(table), QStringLiteral("Rij 2, 'Naam': langer dan 100.000 tekens"));
    }

    // The cutter keeps whole characters and whole references, and the part
    // stays well-formed; markup passes unchanged.
    void a_run_is_cut_after_whole_characters_data()
    {
        QTest::addColumn<QByteArray>("run");
        QTest::addColumn<QString>("kept");  // of the first <t>; the second always reads "na"
        QTest::newRow("letters") << QByteArray("abcdefghijklmnop") << "abcdefghijk";
        QTest::newRow("references to characters count as one each")
            << QByteArray("&amp;&lt;&#233;&#x00E9;&#0000000000065;bcdefghij") << QStringLiteral("&<ééAbcdefg");
        QTest::newRow("letters of two and three bytes")
            << QByteArray("\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                          "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC")
            << QStringLiteral("ééé€€€€€€€€");
        QTest::newRow("a character outside the first plane counts as two, as a QString holds it")
            << QByteArray("\xF0\x9F\x8E\x84").repeated(10) << QStringLiteral("🎄🎄🎄🎄🎄🎄");
        QTest::newRow("a CDATA section is cut as text, its end kept")
            << QByteArray("<![CDATA[abc]]]def<ghijklmnopqrst]]>") << "abc]]]def<g";
        QTest::newRow("a short text is left as it is") << QByteArray("kort") << "kort";
        QTest::newRow("a comment and an instruction pass whole")
            << QByteArray("ab<!-- lang > verhaal - zonder -einde -->cd<?pi ook > lang ?>efghijklmnop")
            << "abcdefghijk";
    }
    void a_run_is_cut_after_whole_characters()
    {
        QFETCH(QByteArray, run);
        QFETCH(QString, kept);
        QString error;
        const QStringList texts =
            texts_through_cutter("<a><t x=\"b>c\" y='\"'>" + run + "</t><t>na</t></a>", 10, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(texts, (QStringList{kept, QStringLiteral("na")}));
    }

    // Each shared text is held as a cell's text is: more of them than a
    // sheet may have cells are refused before they are held.
    void more_shared_texts_than_cells_are_refused()
    {
        const QByteArray strings = QByteArray("<si/>").repeated(import_limits::MAX_CELLS + 1);
        const QByteArray workbook = minimal_workbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", strings);
        QVERIFY(workbook.size() < strings.size() / 100);  // a small file
        const QString refusal = refusal_of([&] { read_xlsx_bytes(workbook); });
        QVERIFY2(refusal.contains(QStringLiteral("meer dan 25.000.000 gedeelde teksten")), qPrintable(refusal));
    }

    // Text in UTF-16 without a byte-order mark is read by its zero bytes;
    // zero bytes without that pattern say how to save the file as UTF-8.
    void zero_bytes_that_are_no_utf16_say_how_to_save_as_utf8()
    {
        const QString refusal = refusal_of([] { read_csv_bytes(QByteArray("Naam;Prijs\n\0\0\0;\0\0\n", 17)); });
        QVERIFY2(refusal.contains(QStringLiteral("sla het dan in uw spreadsheetprogramma op als 'CSV UTF-8'")),
                 qPrintable(refusal));
    }

    void a_missing_shared_text_is_a_warning_on_its_row()
    {
        const QByteArray sheet = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                                 "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"s\"><v>7</v></c></row>";
        const SheetTable table =
            read_xlsx_bytes(minimal_workbook(sheet, "<si><t>Naam</t></si><si><t>Merk</t></si><si><t>Molen</t></si>"));
        QCOMPARE(check_of_first_row(table),
                 QStringLiteral("Rij 2, 'Merk': cel B2 verwijst naar een tekst die niet in de werkmap staat, gelezen "
                                "als leeg"));
    }

    // A first record of 12 MB without a line break: read twice (the part
    // past what is held once more), with progress that only goes forward
    // and a way to stop in either reading; the record after it reads with
    // the delimiter the first one uses.
    void a_first_record_that_goes_on_and_on_data()
    {
        QTest::addColumn<int>("stop_at");  // the progress call that says stop; 0: none
        QTest::newRow("read to its end") << 0;
        QTest::newRow("stopped while it is read the first time") << 2;
        QTest::newRow("stopped while it is read again") << 14;
    }
    void a_first_record_that_goes_on_and_on()
    {
        QFETCH(int, stop_at);
        QByteArray bytes = "Naam;" + QByteArray(12 << 20, 'k') + ";Merk\r\nMolen;a;Winterhof\r\n";
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        QList<double> seen;
        const ImportProgress progress = [&](qint64 done, qint64 total) {
            seen << double(done) / double(total);
            return seen.size() != stop_at;
        };
        if (stop_at > 0) {
            QVERIFY_THROWS_EXCEPTION(ImportCancelled, read_csv(file, progress));
            QCOMPARE(seen.size(), stop_at);
            return;
        }
        const SheetTable table = read_csv(file, progress);
        QCOMPARE(table.header(2), QStringLiteral("Merk"));
        QCOMPARE(table.header(1).size(), LIMIT + 1);
        QCOMPARE(table.cell(0, 2).text, QStringLiteral("Winterhof"));
        QVERIFY(seen.size() > 20);
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY2(seen[i] >= seen[i - 1], qPrintable(QString::number(i)));
        QVERIFY(seen.last() <= 1.0);
    }
};

QTEST_GUILESS_MAIN(TestImportBounds)
#include "test_import_bounds.moc"
