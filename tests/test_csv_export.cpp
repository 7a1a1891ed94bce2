/*
 * Pins down the CSV export to the byte: expected files are written out as literals and compared
 * with what write_csv_export puts on disk. init() gives each test, and each data row, a new
 * Database and an empty export folder inside a temporary directory; cleanup() takes them down
 * again. The cell helpers for amounts, profits and guarded text are tested alone through data
 * tables, then together in whole files filled by add_fixture(). The last tests turn to the file
 * itself: its name, replacement of an earlier export, large output, and what remains on disk when
 * writing fails.
 */
#include <csignal>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include "core/exchange/csv_export.h"
#include "core/store/database.h"
#include "support/temp_app_data.h"
#include "support/fakes.h"

using namespace fvm;

namespace {

// The UTF-8 byte order mark. Files are compared as bytes, so this mark, the encoding and the line
// ends all count; it stands before the header even when there are no items.
const QByteArray BOM = "\xEF\xBB\xBF";
// 22 columns in the order of the export. A row has the same number of fields as the header, so an
// item without remarks ends in a semicolon right before its line end.
const QByteArray COLLECTION_HEADER =
    "Naam;Merk;12NC;Serienummer;Uitgiftejaar;Categorie;Serie;Status;Opslaglocatie;Baknummer;Doosnummer;"
    "Piepschuimnummer;Aankoopdatum;Aankoopprijs;Verkoopprijs;Winst;Verkoopdatum;Verkoopstatus;"
    "Verzekeringswaarde;Conditie;Winkel;Opmerkingen\r\n";
// Eight columns, all of which the collection export has too; for the same item both kinds must
// show the same amounts.
const QByteArray FINANCIAL_HEADER = "Naam;12NC;Status;Aankoopprijs;Verkoopprijs;Winst;Verkoopdatum;Verkoopstatus\r\n";

// The keys the item form always sends, empty; each item sets what it needs.
ItemData item(const QString& naam, const ItemData& fields = {})
{
    // Status, verkoopstatus and verkoopprijs are not among these keys. An item added without them
    // is expected in the export as "In collectie", "Niet verkocht" and 0.
    ItemData data{
        {QStringLiteral("artikelnummer"), QString()}, {QStringLiteral("naam"), naam},
        {QStringLiteral("categorie"), QString()},     {QStringLiteral("serie"), QString()},
        {QStringLiteral("aankoopdatum"), QString()},  {QStringLiteral("aankoopprijs"), 0.0},
        {QStringLiteral("verzekeringswaarde"), 0.0},  {QStringLiteral("conditie"), QString()},
        {QStringLiteral("winkel"), QString()},        {QStringLiteral("opmerkingen"), QString()},
        {QStringLiteral("hoofdfoto"), QString()},
    };
    // Inserting under a key that is already there replaces its value, so what the caller passes
    // wins over the empty default; keys without a default, such as merk, are added.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

}  // namespace

// Qt Test calls the private slots itself: init() and cleanup() run around each test, and once per
// row where a function of the same name ending in _data supplies rows. Helpers stay outside the
// slots section, or they would be run as tests.
class TestCsvExport : public QObject {
    Q_OBJECT

private:
    // Owns the folder that holds both the database file and the exports; destroying it deletes
    // them from disk.
    std::unique_ptr<QTemporaryDir> dir_;
    // Handed to the Database constructor, so it has to exist first. Declared before db_, it is
    // also destroyed after it when members go in reverse order.
    std::unique_ptr<test::FixedClock> clock_;
    std::unique_ptr<Database> db_;
    // A subfolder of its own, so that listing it shows exports and their leftovers but not the
    // database file.
    QString export_dir_;
    // The start time passed to each export. It is constant because the file name is made from it
    // and the tests spell that name out.
    const QDateTime started_{QDate(2025, 12, 15), QTime(10, 15, 30)};

    // Changes the database behind the back of add_item, for values the normal route may not leave
    // in a row. A failing statement marks the test as failed but returns from this helper only,
    // not from its caller.
    void sql(const QString& statement)
    {
        QSqlQuery query(db_->conn());
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }

    // Five pieces, added out of name order, covering quoting, UTF-8, the
    // amount and profit rules, the legacy twin columns and NULLs.
    void add_fixture()
    {
        // Covers three rules: 19.99 - 10.0 is written as the double gives it, 9,989999999999998;
        // 1e16 takes exponent form; and blanks around a text are kept without causing quotes.
        db_->add_item(item(QStringLiteral("dorpspomp"),
                           {{QStringLiteral("aankoopprijs"), 10.0},
                            {QStringLiteral("verkoopprijs"), 19.99},
                            {QStringLiteral("verzekeringswaarde"), 1e16},
                            {QStringLiteral("opmerkingen"), QStringLiteral("  spaties  ")}}));
        // Expected in the export: year 2001, taken from jaartal because uitgiftejaar is NULL; an
        // empty place, as both twins are NULL; an empty status, not "In collectie"; purchase 0,
        // and 5e-05 for both sale and profit.
        db_->add_item(item(QStringLiteral("Ezel")));
        // NULLs as an older program version or a hand edit may leave them.
        sql(QStringLiteral("UPDATE items SET merk = NULL, uitgiftejaar = NULL, jaartal = '2001', "
                           "opslaglocatie = NULL, locatie = NULL, aankoopprijs = NULL, verkoopprijs = 0.00005, "
                           "verzekeringswaarde = NULL, status = NULL, opmerkingen = NULL WHERE naam = 'Ezel'"));
        // Both twins are filled with different values here, and the newer column has to win: 1995
        // over 1990, "Kast 1" over "Kelder". The quotes in the name are doubled, the blanks around
        // the 12NC stay, and the line feed in the remarks puts that field in quotes. Profit is 0 -
        // 12.5, so -12,5.
        db_->add_item(item(QStringLiteral("Alpha \"Kerk\""),
                           {{QStringLiteral("merk"), QStringLiteral("Lumi")},
                            {QStringLiteral("artikelnummer"), QStringLiteral(" 12NC-1 ")},
                            {QStringLiteral("serienummer"), QStringLiteral("S1")},
                            {QStringLiteral("uitgiftejaar"), QStringLiteral("1995")},
                            {QStringLiteral("jaartal"), QStringLiteral("1990")},
                            {QStringLiteral("categorie"), QStringLiteral("Huizen")},
                            {QStringLiteral("serie"), QStringLiteral("Dorp")},
                            {QStringLiteral("opslaglocatie"), QStringLiteral("Kast 1")},
                            {QStringLiteral("locatie"), QStringLiteral("Kelder")},
                            {QStringLiteral("baknummer"), QStringLiteral("B1")},
                            {QStringLiteral("doosnummer"), QStringLiteral("D1")},
                            {QStringLiteral("piepschuimnummer"), QStringLiteral("P1")},
                            {QStringLiteral("aankoopdatum"), QStringLiteral("01-02-2020")},
                            {QStringLiteral("aankoopprijs"), 12.5},
                            {QStringLiteral("verzekeringswaarde"), 2345678.89},
                            {QStringLiteral("conditie"), QStringLiteral("Goed")},
                            {QStringLiteral("winkel"), QStringLiteral("Tuincentrum")},
                            {QStringLiteral("opmerkingen"), QStringLiteral("regel 1\nregel 2")},
                            // The stored profit is not what the export writes.
                            {QStringLiteral("winst"), 999.0}}));
        // No uitgiftejaar or opslaglocatie key: the year and place land in the legacy twins only.
        db_->add_item(item(QStringLiteral("Café Noël"),
                           {{QStringLiteral("jaartal"), QStringLiteral("1998")},
                            {QStringLiteral("locatie"), QStringLiteral("Zolder")}}));
        // Bought and sold for 10.0: the profit reads 0,0, whereas an item without amounts gets a
        // plain 0. The separator in the name and the CR LF in the shop name must both end up
        // inside quotes, unchanged.
        db_->add_item(item(QStringLiteral("bakkerij; oud"),
                           {{QStringLiteral("status"), QStringLiteral("Verkocht")},
                            {QStringLiteral("aankoopprijs"), 10.0},
                            {QStringLiteral("verkoopprijs"), 10.0},
                            {QStringLiteral("verkoopdatum"), QStringLiteral("03-04-2024")},
                            {QStringLiteral("verkoopstatus"), QStringLiteral("Verkocht")},
                            {QStringLiteral("verzekeringswaarde"), 19.99},
                            {QStringLiteral("winkel"), QStringLiteral("Markt\r\nNoord")}}));
        // Amounts as a hand edit may leave them: a text that is no number, a whole number.
        db_->add_item(item(QStringLiteral("Fout bedrag")));
        // '12,5' has a decimal comma and counts as 0 rather than 12.5; the whole number 7 is
        // written 7,0; the blanks around 3.5 don't matter, giving 3,5. The profit follows from the
        // amounts as read: 7 - 0 is 7,0.
        sql(QStringLiteral("UPDATE items SET aankoopprijs = '12,5', verkoopprijs = 7, verzekeringswaarde = ' 3.5 ' "
                           "WHERE naam = 'Fout bedrag'"));
    }

    // Goes through a real file, so that writing is tested along with the building of the text. A
    // failed export doesn't end the test here: its reason is logged and the caller's comparison
    // decides.
    QByteArray export_bytes(CsvExport kind)
    {
        const CsvExportResult result = write_csv_export(kind, *db_, export_dir_, started_);
        if (!result.ok)
            qWarning("export failed: %s", qPrintable(result.error));
        return test::read_file(result.path);
    }

private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        clock_ = std::make_unique<test::FixedClock>();
        const QString db_path = dir_->filePath(QStringLiteral("velmora.db"));
        if (qstrcmp(QTest::currentDataTag(), "UTF-16 database") == 0) {
            // A file whose texts the engine keeps as UTF-16 (the encoding is
            // fixed when the first table is made).
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("utf16"));
            raw.setDatabaseName(db_path);
            QVERIFY(raw.open());
            // Has to come before the first CREATE TABLE, as later the encoding can't be changed.
            // Both queries are temporaries, gone at the end of their statement, so none is open
            // when the connection closes.
            QSqlQuery(raw).exec(QStringLiteral("PRAGMA encoding = 'UTF-16le'"));
            QSqlQuery(raw).exec(QStringLiteral("CREATE TABLE first (x)"));
            raw.close();
            // Lets go of the last handle on the connection; removeDatabase warns that it is still
            // in use when one remains.
            raw = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("utf16"));
        }
        // Opens the file made above if there is one, and so inherits its encoding; otherwise the
        // file is new.
        db_ = std::make_unique<Database>(db_path, *clock_);
        export_dir_ = dir_->filePath(QStringLiteral("exports"));
        // The export doesn't make its folder: a_failed_write_reports_the_reason() expects a
        // missing one to be an error.
        QVERIFY(QDir().mkpath(export_dir_));
    }
    void cleanup()
    {
        // The order matters: the database lets go of its file before the folder is deleted, and of
        // the clock it was built with before that is destroyed.
        db_.reset();
        clock_.reset();
        dir_.reset();
    }

    // The rules behind the rows: zero of either sign is "0"; any other amount gets the fewest
    // digits that read back as the same double, with a decimal comma. From 0.0001 up to but not
    // including 1e16 it is in fixed form with at least one decimal, outside that in exponent form
    // with at least two exponent digits.
    void amount_text_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero is a whole 0") << 0.0 << "0";
        // -0.0 equals 0.0 in a comparison but carries a sign bit, which must not turn up as "-0".
        QTest::newRow("negative zero is a whole 0") << -0.0 << "0";
        QTest::newRow("one decimal") << 12.5 << "12,5";
        QTest::newRow("whole number keeps ,0") << 10.0 << "10,0";
        QTest::newRow("two decimals") << 19.99 << "19,99";
        QTest::newRow("no thousands separator") << 2345678.89 << "2345678,89";
        QTest::newRow("negative") << -12.5 << "-12,5";
        // In binary the sum lies just beside 0.3 and takes 17 digits to read back as the same
        // double. Rounding to cents would give 0,3 here.
        QTest::newRow("shortest round trip, not two decimals") << 0.1 + 0.2 << "0,30000000000000004";
        // Doubles of this size lie 2 apart, so this is the last one below 1e16.
        QTest::newRow("largest fixed form") << 9999999999999998.0 << "9999999999999998,0";
        QTest::newRow("1e15 still fixed") << 1e15 << "1000000000000000,0";
        QTest::newRow("1e16 takes exponent form") << 1e16 << "1e+16";
        QTest::newRow("exponent with decimals") << 1.5e16 << "1,5e+16";
        QTest::newRow("three-digit exponent") << 1e100 << "1e+100";
        QTest::newRow("0.0001 still fixed") << 0.0001 << "0,0001";
        QTest::newRow("below 0.0001 takes exponent form") << 0.00005 << "5e-05";
        // Shows that the choice of form looks at the value itself: rounded to fewer digits this
        // would become 0,0001, which is in fixed form.
        QTest::newRow("just below 0.0001") << 0.00009999999999999999 << "9,999999999999999e-05";
        QTest::newRow("negative small") << -0.00005 << "-5e-05";
        QTest::newRow("smallest subnormal") << 5e-324 << "5e-324";
        QTest::newRow("largest double") << 1.7976931348623157e308 << "1,7976931348623157e+308";
    }
    void amount_text()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(csv_amount_text(amount), expected);
    }

    // Profit is sale minus purchase, but the difference alone doesn't settle the text: 0 - 0 gives
    // "0" while 10 - 10 gives "0,0". So csv_profit_text needs both amounts, and passing the
    // difference to csv_amount_text would lose the break-even case.
    void profit_text_data()
    {
        QTest::addColumn<double>("sale");
        QTest::addColumn<double>("purchase");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both zero") << 0.0 << 0.0 << "0";
        QTest::newRow("unsold") << 0.0 << 12.5 << "-12,5";
        QTest::newRow("break-even is 0,0") << 10.0 << 10.0 << "0,0";
        // The subtraction isn't rounded to cents: 19.99 has no exact binary form, and the error
        // shows once 10 is taken off.
        QTest::newRow("computed in double") << 19.99 << 10.0 << "9,989999999999998";
        QTest::newRow("sale without purchase") << 0.00005 << 0.0 << "5e-05";
        QTest::newRow("gain") << 25.0 << 12.5 << "12,5";
    }
    void profit_text()
    {
        QFETCH(double, sale);
        QFETCH(double, purchase);
        QFETCH(QString, expected);
        QCOMPARE(csv_profit_text(sale, purchase), expected);
    }

    // The same expected bytes for both encodings, since the export is UTF-8 however the database
    // keeps its texts. init() looks for the second row's name to make the UTF-16 file.
    void collection_export_is_byte_exact_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("UTF-8 database") << "UTF-8";
        QTest::newRow("UTF-16 database") << "UTF-16le";
    }
    void collection_export_is_byte_exact()
    {
        QFETCH(QString, encoding);
        // Makes sure that the row runs on the encoding it names; without this check a UTF-16 row
        // on a UTF-8 file would pass unnoticed.
        QSqlQuery pragma(db_->conn());
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA encoding")) && pragma.next());
        QCOMPARE(pragma.value(0).toString(), encoding);
        add_fixture();
        // Rows come in order of name without regard to case, not in the order of adding: Alpha,
        // bakkerij, Café, dorpspomp, Ezel, Fout. Take care when editing the escapes: a \x escape
        // swallows all hex digits after it, so one followed by a letter from a to f needs the
        // literal split.
        const QByteArray expected = BOM + COLLECTION_HEADER +
            "\"Alpha \"\"Kerk\"\"\";Lumi; 12NC-1 ;S1;1995;Huizen;Dorp;In collectie;Kast 1;B1;D1;P1;01-02-2020;"
            "12,5;0;-12,5;;Niet verkocht;2345678,89;Goed;Tuincentrum;\"regel 1\nregel 2\"\r\n"
            "\"bakkerij; oud\";;;;;;;Verkocht;;;;;;10,0;10,0;0,0;03-04-2024;Verkocht;19,99;;\"Markt\r\nNoord\";\r\n"
            "Caf\xC3\xA9 No\xC3\xABl;;;;1998;;;In collectie;Zolder;;;;;0;0;0;;Niet verkocht;0;;;\r\n"
            "dorpspomp;;;;;;;In collectie;;;;;;10,0;19,99;9,989999999999998;;Niet verkocht;1e+16;;;  spaties  \r\n"
            "Ezel;;;;2001;;;;;;;;;0;5e-05;5e-05;;Niet verkocht;0;;;\r\n"
            "Fout bedrag;;;;;;;In collectie;;;;;;0;7,0;7,0;;Niet verkocht;3,5;;;\r\n";
        QCOMPARE(export_bytes(CsvExport::Collection), expected);
    }

    void financial_export_is_byte_exact()
    {
        // Same items and same order as in the collection export, with only the eight columns. Year
        // and place are absent, so the twin columns play no part here.
        add_fixture();
        const QByteArray expected = BOM + FINANCIAL_HEADER +
            "\"Alpha \"\"Kerk\"\"\"; 12NC-1 ;In collectie;12,5;0;-12,5;;Niet verkocht\r\n"
            "\"bakkerij; oud\";;Verkocht;10,0;10,0;0,0;03-04-2024;Verkocht\r\n"
            "Caf\xC3\xA9 No\xC3\xABl;;In collectie;0;0;0;;Niet verkocht\r\n"
            "dorpspomp;;In collectie;10,0;19,99;9,989999999999998;;Niet verkocht\r\n"
            "Ezel;;;0;5e-05;5e-05;;Niet verkocht\r\n"
            "Fout bedrag;;In collectie;0;7,0;7,0;;Niet verkocht\r\n";
        QCOMPARE(export_bytes(CsvExport::Financial), expected);
    }

    // The export reads the pieces by its own scan; it must list them exactly
    // as search_items("") does, with the same values.
    void export_follows_search_items()
    {
        add_fixture();
        // Names on which sort orders tend to differ: capitals against small letters, a leading
        // underscore, a leading accented letter. The expected order isn't spelled out but taken
        // from search_items(), so the two can't drift apart unnoticed. Each of these items shows
        // 1,25;0;-1,25.
        for (const char* name : {"zwaan", "Zeef", "\xC3\x89sdoorn", "eik", "_streep", "Ans", "aap"})
            db_->add_item(item(QString::fromUtf8(name), {{QStringLiteral("aankoopprijs"), 1.25}}));
        QByteArray expected = BOM + FINANCIAL_HEADER;
        for (const Row& row : db_->search_items(QString())) {
            QStringList fields;
            for (const QString& column : {QStringLiteral("naam"), QStringLiteral("artikelnummer"),
                                          QStringLiteral("status")}) {
                const QString text = row_text(row, column);
                // The quoting rule written out again, apart from the exporter: separator, quote,
                // line feed or carriage return. The formula guard isn't repeated here, so no text
                // in this test may start with a character that calls for it, such as = or -.
                const bool quote = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) ||
                                   text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
                fields << (quote ? QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                                       QLatin1Char('"')
                                 : text);
            }
            // The same conversion has to hold for odd stored values too: the '12,5' of "Fout
            // bedrag" must give 0 here as in the export.
            const double purchase = row_amount(row, QStringLiteral("aankoopprijs"));
            const double sale = row_amount(row, QStringLiteral("verkoopprijs"));
            fields << csv_amount_text(purchase) << csv_amount_text(sale) << csv_profit_text(sale, purchase)
                   << row_text(row, QStringLiteral("verkoopdatum")) << row_text(row, QStringLiteral("verkoopstatus"));
            expected += fields.join(QLatin1Char(';')).toUtf8() + "\r\n";
        }
        QCOMPARE(export_bytes(CsvExport::Financial), expected);
    }

    // A spreadsheet may run a cell that begins with =, +, -, @, a tab or a carriage return as a
    // formula, so such a text gets an apostrophe in front. Only the first character after any
    // leading apostrophes counts; a blank before the sign means no guard.
    void text_cells_that_start_a_formula_are_guarded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::newRow("equals sign") << "=SOM(A1:A9)" << "'=SOM(A1:A9)";
        QTest::newRow("plus sign") << "+31 6 1234" << "'+31 6 1234";
        QTest::newRow("minus sign") << "-korting" << "'-korting";
        QTest::newRow("a lone dash") << "-" << "'-";
        QTest::newRow("at sign") << "@huis" << "'@huis";
        QTest::newRow("tab") << "\tinspringen" << "'\tinspringen";
        // The guard is put on first and the quotes go around the result, so the apostrophe stands
        // inside them.
        QTest::newRow("carriage return, also in double quotes") << "\rregel" << "\"'\rregel\"";
        QTest::newRow("equals sign with a separator in it") << "=1;2" << "\"'=1;2\"";
        // Without the extra apostrophe, '=x and =x would both be written as '=x, and reading back
        // couldn't tell them apart. 't Huis needs none, as no formula sign follows its apostrophe.
        QTest::newRow("a quote before a starter gets one more") << "'=x" << "''=x";
        QTest::newRow("a quote before other text stays") << "'t Huis" << "'t Huis";
        QTest::newRow("starter later in the text") << "Huis = kerk" << "Huis = kerk";
        QTest::newRow("blank before a starter") << " =x" << " =x";
        QTest::newRow("a negative number as text is text") << "-12,5" << "'-12,5";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only quotes") << "''" << "''";
    }
    void text_cells_that_start_a_formula_are_guarded()
    {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QCOMPARE(csv_text_cell(text), cell);
        // A reader that undoes the double quotes and drops the guard gets the text back.
        QString unquoted = cell;
        // A cell that opens with a double quote is always a quoted one: a text with a quote of its
        // own in front contains a quote and is therefore quoted itself. Dropping the outer pair
        // and halving the doubled ones restores it.
        if (unquoted.startsWith(QLatin1Char('"')))
            unquoted = unquoted.mid(1, unquoted.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        QCOMPARE(csv_text_from_cell(unquoted), text);
    }

    void both_exports_guard_text_but_not_amounts()
    {
        // Guard and quoting meet in the name: its quotes are doubled, and the apostrophe goes
        // inside the outer pair.
        db_->add_item(item(QStringLiteral("=HYPERLINK(\"x\")"),
                           {{QStringLiteral("artikelnummer"), QStringLiteral("+12NC")},
                            {QStringLiteral("status"), QStringLiteral("@Verkocht")},
                            {QStringLiteral("opmerkingen"), QStringLiteral("-kapot")},
                            {QStringLiteral("aankoopprijs"), 12.5}}));
        const QByteArray collection = export_bytes(CsvExport::Collection);
        QVERIFY2(collection.contains("\"'=HYPERLINK(\"\"x\"\")\";;'+12NC;;;;;'@Verkocht;"), collection.constData());
        // Opmerkingen is the last column, so its cell stands directly before the line end.
        QVERIFY2(collection.endsWith(";'-kapot\r\n"), collection.constData());
        // The negative profit has no apostrophe: it is a number, and with a guard a spreadsheet
        // would take it for text.
        QVERIFY2(collection.contains(";12,5;0;-12,5;"), collection.constData());
        const QByteArray financial = export_bytes(CsvExport::Financial);
        QCOMPARE(financial, BOM + FINANCIAL_HEADER +
                                "\"'=HYPERLINK(\"\"x\"\")\";'+12NC;'@Verkocht;12,5;0;-12,5;;Niet verkocht\r\n");
    }

    // In a QString this character is a surrogate pair. It must come out as one sequence of four
    // bytes, not as two of three bytes, one for each half.
    void characters_beyond_the_basic_plane_are_utf8()
    {
        db_->add_item(item(QStringLiteral("Sneeuwpop \U0001F384")));
        QCOMPARE(export_bytes(CsvExport::Financial),
                 BOM + FINANCIAL_HEADER + "Sneeuwpop \xF0\x9F\x8E\x84;;In collectie;0;0;0;;Niet verkocht\r\n");
    }

    void empty_collection_gives_bom_and_header_data()
    {
        QTest::addColumn<CsvExport>("kind");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("collection") << CsvExport::Collection << COLLECTION_HEADER;
        QTest::newRow("financial") << CsvExport::Financial << FINANCIAL_HEADER;
    }
    // An empty collection is no error: the export succeeds and the file ends after the header's
    // line end.
    void empty_collection_gives_bom_and_header()
    {
        QFETCH(CsvExport, kind);
        QFETCH(QByteArray, header);
        QCOMPARE(export_bytes(kind), BOM + header);
    }

    void file_is_named_after_the_start_time_data()
    {
        QTest::addColumn<CsvExport>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("collection") << CsvExport::Collection
                                    << "Flonkerveld_Manager_collectie_20251215_101530.csv";
        QTest::newRow("financial") << CsvExport::Financial << "Flonkerveld_Manager_financieel_20251215_101530.csv";
    }
    // The name holds the kind and the start time passed in, to the second. The listing shows one
    // file, so no visible helper file stays behind after a successful export.
    void file_is_named_after_the_start_time()
    {
        QFETCH(CsvExport, kind);
        QFETCH(QString, name);
        const CsvExportResult result = write_csv_export(kind, *db_, export_dir_, started_);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.path, QDir(export_dir_).filePath(name));
        QCOMPARE(QDir(export_dir_).entryList(QDir::Files), QStringList{name});
    }

    void a_second_export_in_the_same_second_replaces_the_first()
    {
        QVERIFY(write_csv_export(CsvExport::Financial, *db_, export_dir_, started_).ok);
        // The item added in between makes the two exports differ; otherwise a first file left in
        // place would look just like a replaced one.
        db_->add_item(item(QStringLiteral("Kerk")));
        const CsvExportResult second = write_csv_export(CsvExport::Financial, *db_, export_dir_, started_);
        QVERIFY2(second.ok, qPrintable(second.error));
        QCOMPARE(test::read_file(second.path),
                 BOM + FINANCIAL_HEADER + "Kerk;;In collectie;0;0;0;;Niet verkocht\r\n");
        // Hidden files are listed too, so a temporary file left over from the replacement would be
        // counted.
        QCOMPARE(QDir(export_dir_).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Written to its file a megabyte at a time: fields that cross from one
    // megabyte into the next, quoted ones among them, come out whole.
    void a_file_of_several_megabytes_is_written_whole()
    {
        // The remarks run from 3007 to 7900 characters, about 3.8 million in all, which is past
        // three megabytes (3,145,728 bytes). As each row is longer than the one before, the
        // megabyte limits fall at varying places in a row. Every third remark ends in ;" and so
        // needs quotes. The padded numbers make the order of names the order of insertion.
        sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
                           "INSERT INTO items (naam, opmerkingen, aankoopprijs) SELECT printf('Stuk %04d', i), "
                           "printf('%.*c', 3000 + i * 7, 'x') || CASE WHEN i % 3 = 0 THEN ';\"' ELSE '' END, "
                           "i / 8.0 FROM n"));
        // The same content built in memory serves as the expected value, so a difference points at
        // the writing in pieces.
        const QByteArray built = build_csv(CsvExport::Collection, *db_);
        QVERIFY(built.size() > 3 * (qsizetype{1} << 20));
        // The header and 700 rows; none of the texts holds a CR LF of its own.
        QCOMPARE(built.count("\r\n"), qsizetype(701));
        QVERIFY(export_bytes(CsvExport::Collection) == built);
    }

    void a_failed_write_reports_the_reason_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("export folder is a file") << "folder-is-file";
        QTest::newRow("export folder missing") << "folder-missing";
        QTest::newRow("target name is a folder") << "target-is-folder";
    }
    void a_failed_write_reports_the_reason()
    {
        QFETCH(QString, obstacle);
        db_->add_item(item(QStringLiteral("Kerk")));
        // Worked out beforehand with csv_file_name, so that a folder can be put in the way under
        // the exact name, and because a failed result must still say which file it was about.
        const QString target = QDir(export_dir_).filePath(csv_file_name(CsvExport::Collection, started_));
        if (obstacle == QLatin1String("folder-is-file")) {
            QVERIFY(QDir(export_dir_).removeRecursively());
            test::write_file(export_dir_, "not a folder");
        } else if (obstacle == QLatin1String("folder-missing")) {
            QVERIFY(QDir(export_dir_).removeRecursively());
        } else {
            // Makes a folder with the name of the CSV file: the export folder itself can be
            // written to, but the finished file can't take its place.
            QVERIFY(QDir().mkpath(target));
        }

        const CsvExportResult result = write_csv_export(CsvExport::Collection, *db_, export_dir_, started_);
        QVERIFY(!result.ok);
        QCOMPARE(result.path, target);
        QVERIFY(!result.error.isEmpty());
        // Nothing half-written is left behind.
        if (obstacle == QLatin1String("target-is-folder")) {
            QVERIFY(QFileInfo(target).isDir());
            QCOMPARE(QDir(export_dir_).entryList(QDir::Files | QDir::Hidden), QStringList());
        } else {
            QVERIFY(!QFileInfo(target).isFile());
        }
    }

#ifdef Q_OS_UNIX
    // The disk filling up halfway: a file-size limit makes the write fail
    // after the first kilobyte. The earlier export of that name must survive.
    void a_write_that_fails_halfway_keeps_the_earlier_file()
    {
        // The extra items come before the limit is set, because the limit holds for the whole
        // process and would hit the database file as well. Each adds a row of more than 50 bytes,
        // so 100 of them go far beyond 1024.
        db_->add_item(item(QStringLiteral("Kerk")));
        const CsvExportResult first = write_csv_export(CsvExport::Collection, *db_, export_dir_, started_);
        QVERIFY2(first.ok, qPrintable(first.error));
        const QByteArray good = test::read_file(first.path);
        for (int i = 0; i < 100; ++i)
            db_->add_item(item(QStringLiteral("Stuk %1").arg(i)));

        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the export can report.
        const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so that an ordinary
        // process may raise the soft one again afterwards.
        limited.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const CsvExportResult second = write_csv_export(CsvExport::Collection, *db_, export_dir_, started_);
        // Limit and handler are put back before any check on the result: a failing check returns
        // at once and would leave the limit on for the rest of the run.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previous_handler);

        QVERIFY(!second.ok);
        QVERIFY(!second.error.isEmpty());
        QCOMPARE(test::read_file(first.path), good);
        QCOMPARE(QDir(export_dir_).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
#endif
};

// Needs no display: the application object made here is the one without a GUI.
QTEST_GUILESS_MAIN(TestCsvExport)
#include "test_csv_export.moc"
