#include <memory>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "core/constants.h"
#include "core/store/database.h"
#include "core/reports/pdf_layout.h"
#include "core/reports/pdf_reports.h"
#include "core/account/settings.h"
#include "support/app_fixture.h"
#include "support/fakes.h"
#include "support/pdf_tools.h"
#include "ui/app.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// A database in a temporary folder and the inputs of a report.
struct Reports {
    // Declared before db, so it is destroyed after it: members go in reverse order, and the folder
    // is removed only once the database object in it is gone.
    QTemporaryDir dir;
    // Every report built here carries this moment: 10:15:30 is printed as "Gemaakt op: 15-12-2025
    // 10:15", without the seconds.
    FixedClock clock{QDateTime(QDate(2025, 12, 15), QTime(10, 15, 30))};
    std::unique_ptr<Database> db;
    // Read by build() at each call, so a test changes it beforehand. The reports take these values
    // straight from memory; nothing has to be saved first.
    SettingsRecord settings = default_settings();
    // Tests turn compress off to search the page's drawing operators as plain text, or name other
    // fallback fonts. A change holds for the later build() calls of the same test.
    pdf::DocumentOptions options;

    Reports() { db = std::make_unique<Database>(dir.filePath(QStringLiteral("velmora.db")), clock); }

    // Starts from a record with empty texts and zero amounts and lays the given fields over it, so
    // a test names just what it is about. Keys outside that base, such as merk or serienummer, are
    // passed on too. The returned id is what repair() and the document records refer to.
    qint64 add(const QVariantMap& fields)
    {
        ItemData data{{"artikelnummer", ""}, {"naam", ""},          {"categorie", ""},
                      {"serie", ""},         {"aankoopdatum", ""},  {"aankoopprijs", 0.0},
                      {"verzekeringswaarde", 0.0}, {"conditie", ""}, {"winkel", ""},
                      {"opmerkingen", ""},   {"hoofdfoto", ""}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            data.insert(it.key(), it.value());
        return db->add_item(data);
    }

    // The amount is a QVariant so that a test can store a repair without a known cost; in the
    // totals such a null adds nothing.
    void repair(qint64 item, const QString& datum, const QVariant& kosten)
    {
        db->add_repair({{"item_id", item}, {"datum", datum}, {"probleem", "Lampje"}, {"oplossing", "Vervangen"},
                        {"kosten", kosten}, {"foto_voor", ""}, {"foto_na", ""}, {"uitvoerder", ""},
                        {"notities", ""}});
    }

    // Without a name, both kinds have a fixed file name, so a second build of the same kind in one
    // test writes to the same path. Read what is needed from the first file before that, or pass a
    // name of its own.
    QString build(bool insurance, const QString& name = QString())
    {
        const QString path = dir.filePath(name.isEmpty() ? (insurance ? QStringLiteral("verzekering.pdf")
                                                                     : QStringLiteral("collectie.pdf"))
                                                         : name);
        build_pdf(path, insurance ? INSURANCE_PDF_TITLE : COLLECTION_PDF_TITLE, insurance,
                  PdfReportInput{*db, settings, clock.now(), options});
        return path;
    }

    QString photo(const QString& name, int width, int height, const char* format = "JPEG")
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        // The painter is a temporary that ends with this statement, so nothing is painting on the
        // image any more when it is saved below.
        QPainter(&image).fillRect(0, 0, width / 2, height / 2, QColor(20, 60, 200));
        const QString path = dir.filePath(name);
        // A missing image writer ends the whole run here; otherwise the report would show its
        // fallback text and the failure would seem to lie in the report.
        if (!image.save(path, format))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
};

// The three details the insurance report asks about, filled in (in memory).
void fill_owner_details(SettingsRecord& settings)
{
    // With one of these empty the insurance export first puts a question to the user, and a test
    // that expects a single dialog call would then find an extra one.
    set_settings_text(settings, "owner_name", QStringLiteral("J. de Vries"));
    set_settings_text(settings, "insurance_company", QStringLiteral("Verzekeraar Noord"));
    set_settings_text(settings, "policy_number", QStringLiteral("P-1234"));
}

}  // namespace

// Empty when equal, else where the first difference is.
QString line_difference(const QStringList& actual, const QStringList& expected)
{
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i)
        if (actual.value(i) != expected.value(i))
            return QStringLiteral("line %1: got \"%2\", want \"%3\"").arg(i + 1).arg(actual.value(i), expected.value(i));
    return {};
}

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. The class has no fields: each test sets up its own Reports or AppFixture,
// so the tests don't depend on their order.
class TestPdfReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void collection_overview();
    void insurance_report();
    void empty_collection_data();
    void empty_collection();
    void owner_block_without_details();
    void latest_repair_by_calendar_date();
    void photo_cell_data();
    void photo_cell();
    void photo_file_embedded_once();
    void text_outside_winansi_data();
    void text_outside_winansi();
    void long_collection_pages();
    void long_notes_continue_on_next_page();
    void export_writes_opens_and_reports_data();
    void export_writes_opens_and_reports();
    void export_replaces_file_of_same_name();
    void export_failure_data();
    void export_failure();
    void insurance_question_data();
    void insurance_question();
};

// The items go in as gamma, Alpha, Beta and must come out in the order of their names. One has
// characters that are special in markup, one an amount too wide for its column, and one loses its
// brand and price.
void TestPdfReports::collection_overview()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    Reports r;
    r.add({{"naam", "gamma"}, {"aankoopprijs", 1.0}, {"verzekeringswaarde", 3.0}});
    r.add({{"naam", "Alpha & <Co>"}, {"merk", "Kerstdorp"}, {"artikelnummer", "12NC-1"}, {"serienummer", "SN-9"},
           {"aankoopprijs", 12.5}, {"verzekeringswaarde", 2468.5}});
    r.add({{"naam", "Beta"}, {"aankoopprijs", 8765432.987}});
    // Puts real NULLs in place of the brand and the price of 1.00. The row then prints € 0.00, and
    // the purchase total is 12.50 + 8765432.987 = 8765445.487, shown as 8765445.49; with the old
    // price it would end in 6.49.
    QSqlQuery(r.db->conn()).exec(QStringLiteral("UPDATE items SET merk = NULL, aankoopprijs = NULL WHERE naam = 'gamma'"));
    const QString path = r.build(false);

    const QStringList lines = text_lines(pdf_text(path));
    const QStringList expected = {
        "Collectie-overzicht",
        "Gemaakt op: 15-12-2025 10:15",
        "Aantal items 3",
        "Totale aankoopwaarde € 8765445.49",
        "Totale verzekeringswaarde € 2471.50",
        "Naam Merk 12NC Serienr Aankoop Verzekering",
        "Alpha & <Co> Kerstdorp 12NC-1 SN-9 € 12.50 € 2468.50",
        // An amount wider than its column is set smaller, never broken between its digits.
        "Beta € 8765432.99 € 0.00",
        "gamma € 0.00 € 3.00",
        QStringLiteral("Dit rapport is gemaakt met Flonkerveld Manager • ") + PUBLISHER_LINE + " • Pagina 1"};
    QVERIFY2(line_difference(lines, expected).isEmpty(), qPrintable(line_difference(lines, expected)));
    QCOMPARE(pdf_page_count(path), 1);

    // The "no" after WinAnsi is the column for embedding: the two standard fonts are named in the
    // file but not carried along. The € and • fit in WinAnsi, so this report must not bring in a
    // fallback font, which would add a fifth line to the table.
    const QString fonts = pdf_fonts(path);
    QVERIFY2(QRegularExpression(QStringLiteral("\nHelvetica +Type 1 +WinAnsi +no ")).match(fonts).hasMatch(), qPrintable(fonts));
    QVERIFY2(QRegularExpression(QStringLiteral("\nHelvetica-Bold +Type 1 +WinAnsi +no ")).match(fonts).hasMatch(), qPrintable(fonts));
    QCOMPARE(fonts.count(QLatin1Char('\n')), 4);  // two header lines, two fonts

    // A4 is 210 x 297 mm; at 72 points to 25.4 mm that makes 595.276 x 841.89 points.
    const QString info = run_tool(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info.contains(QStringLiteral("Title:           Collectie-overzicht")));
    QVERIFY(info.contains(QStringLiteral("Author:          Flonkerveld Manager")));
    QVERIFY(info.contains(QStringLiteral("Page size:       595.276 x 841.89 pts (A4)")));
}

// One card with nearly everything filled in and one with almost nothing, so that each line of a
// card is seen both with a value and with its "-" or zero.
void TestPdfReports::insurance_report()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    Reports r;
    // The owner's details hold markup characters, a line break and stray blanks on purpose. The
    // address must come out on one line, and postcode and city as "1234 AB Ede". The insured
    // amount is free text and is printed as typed.
    r.settings["owner_name"] = "Jan & Els <Vos>";
    r.settings["owner_address"] = "Dorpsstraat 1\nachterhuis";
    r.settings["owner_postcode"] = " 1234 AB";
    r.settings["owner_city"] = "Ede ";
    r.settings["owner_phone"] = "0318-123456";
    r.settings["owner_email"] = "jan@example.org";
    r.settings["insurance_company"] = "Verzekeraar NV";
    r.settings["policy_number"] = "P-77";
    r.settings["insured_amount"] = "25.000,-";
    // The year and storage place given here must be the ones printed, 1998 and Zolder, although
    // the SQL further down puts 2001 and Kelder into the columns uitgiftejaar and opslaglocatie:
    // the card doesn't take them from those two columns.
    const qint64 huis = r.add({{"naam", "Huis & <Molen>"}, {"artikelnummer", "12NC-1"}, {"categorie", "Huizen"},
                               {"serie", "Sneeuwdal"}, {"uitgiftejaar", "1998"}, {"conditie", "Goed"},
                               {"opslaglocatie", "Zolder"}, {"winkel", "Tuincentrum"}, {"aankoopdatum", "01-02-2020"},
                               {"aankoopprijs", 12.5}, {"verzekeringswaarde", 2468.5},
                               {"opmerkingen", "Eerste regel\nTweede   regel"}});
    // The newest repair is stored first, and as text "28-12-2024" would sort after "05-01-2025",
    // so neither the order of entry nor a text comparison gives the right date. The second repair
    // has no cost: the card counts 2 repairs but € 10.25, and with Kerk's 25.00 the report's total
    // is € 35.25.
    r.repair(huis, "05-01-2025", 10.25);
    r.repair(huis, "28-12-2024", QVariant());
    const qint64 kerk = r.add({{"naam", "Kerk"}, {"aankoopprijs", 5.0}});
    r.repair(kerk, "01-01-2020", 25.0);
    // Its documents in the order of their dates, whatever the order they came in.
    for (const auto& [soort, datum] : {std::pair{APPRAISAL_KIND, "03-02-2024"}, std::pair{RECEIPT_KIND, "12-11-2018"},
                                       std::pair{MANUAL_KIND, ""}})
        r.db->add_document({0, huis, soort, QLatin1String(datum), {}, QStringLiteral("x.pdf"), {}, 1, {}});
    // A photo of the receipt proves the purchase as well.
    r.db->add_document({0, kerk, RECEIPT_PHOTO_KIND, {}, {}, QStringLiteral("bon.jpg"), {}, 1, {}});
    // The card reads the legacy twin columns.
    QSqlQuery(r.db->conn()).exec(QStringLiteral("UPDATE items SET uitgiftejaar = '2001', opslaglocatie = 'Kelder' WHERE id = %1").arg(huis));
    // The insured value set anew on a later day dates the card; a later save
    // that leaves it alone doesn't. Kerk, without an insured value, has no such line.
    for (const char* set : {"verzekeringswaarde = 2000, updated_at = '2026-01-04 09:00:00'",
                            "verzekeringswaarde = 2468.5, updated_at = '2026-01-05 09:00:00'",
                            "verzekeringswaarde = 2468.5, updated_at = '2026-02-01 09:00:00'"})
        QSqlQuery(r.db->conn())
            .exec(QStringLiteral("UPDATE items SET %1 WHERE id = %2").arg(QLatin1String(set)).arg(huis));
    // The valuation date to expect is 05-01-2026. The first update takes the value from 2468.50 to
    // 2000, so the second, back to 2468.50, is a real change made on 5 January; the third stores
    // the same amount and moves nothing. In the document list the manual, having no date, comes
    // last.
    const QString path = r.build(true);

    const QStringList lines = text_lines(pdf_text(path));
    const QStringList expected = {
        "Verzekeringsrapport",
        "Gemaakt op: 15-12-2025 10:15",
        "Eigenaar collectie",
        "Jan & Els <Vos>",
        "Dorpsstraat 1 achterhuis",
        "1234 AB Ede",
        "Telefoon: 0318-123456",
        "E-mail: jan@example.org",
        "Verzekering",
        "Verzekeraar: Verzekeraar NV",
        "Polisnummer: P-77",
        "Verzekerd bedrag: 25.000,-",
        "Aantal items 2",
        "Totale aankoopwaarde € 17.50",
        "Totale verzekeringswaarde € 2468.50",
        "Totaal reparatiekosten € 35.25",
        "Items met aankoopbon 2",
        "Items met taxatierapport 1",
        "Inventaris per item",
        "Huis & <Molen>",
        "Artikelnummer / 12NC: 12NC-1",
        "Categorie: Huizen Serie: Sneeuwdal",
        "Jaartal: 1998 Conditie: Goed",
        "Locatie/opslag: Zolder",
        "Winkel/leverancier: Tuincentrum",
        "Aankoopdatum: 01-02-2020",
        "Aankoopwaarde: € 12.50",
        "Verzekeringswaarde: € 2468.50",
        "Waarde vastgesteld op: 05-01-2026",
        "Reparaties: 2 geregistreerd Reparatiekosten: € 10.25",
        "Laatste reparatie: 05-01-2025",
        "Documenten: aankoopbon (12-11-2018), taxatierapport (03-02-2024), handleiding",
        "Opmerkingen: Eerste regel Tweede regel",
        "Geen foto Kerk",
        "Artikelnummer / 12NC: -",
        "Categorie: - Serie: -",
        "Jaartal: - Conditie: -",
        "Locatie/opslag: -",
        "Winkel/leverancier: -",
        "Aankoopdatum: -",
        "Aankoopwaarde: € 5.00",
        "Verzekeringswaarde: € 0.00",
        "Reparaties: 1 geregistreerd Reparatiekosten: € 25.00",
        "Laatste reparatie: 01-01-2020",
        "Documenten: foto van bon",
        "Opmerkingen: -",
        // The closing note takes a second page.
        QStringLiteral("Dit rapport is gemaakt met Flonkerveld Manager • ") + PUBLISHER_LINE + " • Pagina 1",
        "Dit rapport is bedoeld als inventarisatie ten behoeve van verzekering, schadeafhandeling of eigen administratie.",
        QStringLiteral("Dit rapport is gemaakt met Flonkerveld Manager • ") + PUBLISHER_LINE + " • Pagina 2"};
    // The first card has no photo either: its "Geen foto" shares the name's line.
    QStringList got = lines;
    // One line is taken out of each list, so the remaining lines still match up place by place.
    // The assertion itself makes sure that the combined line was there.
    QVERIFY(got.removeOne(QStringLiteral("Geen foto Huis & <Molen>")));
    QStringList want = expected;
    want.removeOne(QStringLiteral("Huis & <Molen>"));
    QVERIFY2(line_difference(got, want).isEmpty(), qPrintable(line_difference(got, want)));

    // The gap between two figures is a blank, two non-breaking spaces and a blank.
    r.options.compress = false;
    // Needs the uncompressed build, in which text stands in the page as (…) Tj. Some characters
    // are written there as octal codes: \240 is the non-breaking space, \074 is < and \076 is >.
    const QString raw = pdf_raw(r.build(true, QStringLiteral("raw.pdf")));
    QVERIFY(raw.contains(QStringLiteral("(Categorie: Huizen \\240\\240 Serie: Sneeuwdal) Tj")));
    QVERIFY(raw.contains(QStringLiteral("(Huis & \\074Molen\\076) Tj")));  // drawn as text, not markup
}

// Each row holds the complete text of a report without items: the headings stay, the amounts are
// zero and the missing owner details show as "-". Here the closing note still fits on the first
// page, so there is one footer.
void TestPdfReports::empty_collection_data()
{
    QTest::addColumn<bool>("insurance");
    QTest::addColumn<QStringList>("expected");
    const QString footer = QStringLiteral("Dit rapport is gemaakt met Flonkerveld Manager • ") + PUBLISHER_LINE + " • Pagina 1";
    QTest::newRow("collection overview")
        << false
        << QStringList{"Collectie-overzicht", "Gemaakt op: 15-12-2025 10:15", "Aantal items 0",
                       "Totale aankoopwaarde € 0.00", "Totale verzekeringswaarde € 0.00",
                       "Naam Merk 12NC Serienr Aankoop Verzekering", footer};
    QTest::newRow("insurance report")
        << true
        << QStringList{"Verzekeringsrapport", "Gemaakt op: 15-12-2025 10:15", "Eigenaar collectie", "-",
                       "Telefoon: -", "E-mail: -", "Verzekering", "Verzekeraar: -", "Polisnummer: -",
                       "Verzekerd bedrag: -", "Aantal items 0", "Totale aankoopwaarde € 0.00",
                       "Totale verzekeringswaarde € 0.00", "Totaal reparatiekosten € 0.00", "Items met aankoopbon 0",
                       "Items met taxatierapport 0", "Inventaris per item",
                       "Dit rapport is bedoeld als inventarisatie ten behoeve van verzekering, schadeafhandeling of eigen "
                       "administratie.",
                       footer};
}

void TestPdfReports::empty_collection()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    QFETCH(bool, insurance);
    QFETCH(QStringList, expected);
    Reports r;
    const QString path = r.build(insurance);
    const QStringList lines = text_lines(pdf_text(path));
    QVERIFY2(line_difference(lines, expected).isEmpty(), qPrintable(line_difference(lines, expected)));
    QCOMPARE(pdf_page_count(path), 1);
}

// The empty lines of the owner block leave no trace in the extracted text, so this test measures
// positions: a line that was dropped instead of left blank would move the ones below it up by 11
// points.
void TestPdfReports::owner_block_without_details()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    Reports r;
    r.settings.erase("owner_city");  // an absent key counts as empty
    const QList<WordBox> words = pdf_words(r.build(true));
    // The first word of each of the eleven lines, and the lines it stands on.
    QMap<QString, double> top;
    // Keeps the first place of each word, as later ones may be elsewhere on the page or on another
    // page. The positions count downwards from the top of the page.
    for (const WordBox& w : words)
        if (!top.contains(w.text))
            top.insert(w.text, w.y_min);
    // value() gives 0 for a word that wasn't found, so this also proves that the heading is there
    // to measure from.
    const double first = top.value(QStringLiteral("Eigenaar"));
    QVERIFY(first > 0);
    // Line 2 holds "-"; lines 3 and 4 are empty; 5 and 6 the phone and e-mail;
    // 7 empty; 8 "Verzekering"; 9 to 11 the insurance details.
    const QList<std::pair<QString, int>> at = {{"Telefoon:", 4}, {"E-mail:", 5}, {"Verzekering", 7},
                                               {"Verzekeraar:", 8}, {"Polisnummer:", 9}, {"Verzekerd", 10}};
    for (const auto& [word, line] : at)
        QVERIFY2(qAbs(top.value(word) - first - 11.0 * line) < 0.6,
                 qPrintable(QStringLiteral("%1 at %2").arg(word).arg(top.value(word) - first)));
    int dashes_on_line_2 = 0;
    for (const WordBox& w : words)
        if (w.text == QLatin1String("-") && qAbs(w.y_min - first - 11.0) < 1.5)
            ++dashes_on_line_2;
    QCOMPARE(dashes_on_line_2, 1);
    const QStringList lines = text_lines(pdf_text(r.build(true)));
    for (const char* line : {"Telefoon: -", "E-mail: -", "Verzekeraar: -", "Polisnummer: -", "Verzekerd bedrag: -"})
        QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
}

// As text "31-01-2024" is greater than "01-12-2024", so a comparison of the stored strings would
// print the January repair as the latest. The costs add up to 5.00 + 7.50 = 12.50.
void TestPdfReports::latest_repair_by_calendar_date()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    Reports r;
    const qint64 id = r.add({{"naam", "Molen"}});
    r.repair(id, "31-01-2024", 5.0);
    r.repair(id, "01-12-2024", 7.5);
    const QString text = squeeze(pdf_text(r.build(true)));
    QVERIFY2(text.contains(QStringLiteral("Laatste reparatie: 01-12-2024")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Reparaties: 2 geregistreerd Reparatiekosten: € 12.50")));
}

// The kind is both the name of the photo file and the key by which the test decides how to make
// it. A file that exists but can't be read gets another text than one that is missing.
void TestPdfReports::photo_cell_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");  // "picture" or the fallback text
    QTest::newRow("wide jpeg stretched to the box") << "wide.jpg" << "picture";
    QTest::newRow("tall png stretched to the box") << "tall.png" << "picture";
    QTest::newRow("small bmp") << "small.bmp" << "picture";
    QTest::newRow("webp") << "photo.webp" << "picture";
    QTest::newRow("file that is no picture") << "broken.jpg" << "Foto niet leesbaar";
    QTest::newRow("photo deleted from disk") << "deleted.jpg" << "Geen foto";
    QTest::newRow("no photo") << "" << "Geen foto";
}

void TestPdfReports::photo_cell()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    Reports r;
    r.options.compress = false;
    // Stays empty for the row without a photo, which matches none of the names below.
    QString path;
    if (kind == QLatin1String("wide.jpg"))
        path = r.photo(kind, 2400, 300);
    else if (kind == QLatin1String("tall.png"))
        path = r.photo(kind, 300, 1600, "PNG");
    else if (kind == QLatin1String("small.bmp"))
        path = r.photo(kind, 60, 40, "BMP");
    else if (kind == QLatin1String("photo.webp"))
        path = r.photo(kind, 800, 600, "WEBP");
    else if (kind == QLatin1String("broken.jpg"))
        write_file(path = r.dir.filePath(kind), "not a picture at all");
    else if (kind == QLatin1String("deleted.jpg"))
        QFile::remove(path = r.photo(kind, 100, 100));
    // Photo 2 is a good picture in every row, so a report that fell back on it would show an image
    // where the fallback text belongs.
    r.add({{"naam", "Huis"}, {"hoofdfoto", path}, {"foto2", r.photo("second.jpg", 50, 50)}});
    const QString pdf = r.build(true);
    const QString text = squeeze(pdf_text(pdf));
    const QString images = pdf_images(pdf);
    // The first two lines of the listing are the table's heading; what remains is one line for
    // each picture drawn.
    const QStringList image_lines = images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    if (shown != QLatin1String("picture")) {
        QVERIFY2(text.contains(shown + QStringLiteral(" Huis")), qPrintable(text));
        QCOMPARE(image_lines.size(), 0);  // never photo 2 to 5 in its place
        return;
    }
    QVERIFY(!text.contains(QStringLiteral("Geen foto")) && !text.contains(QStringLiteral("niet leesbaar")));
    QCOMPARE(image_lines.size(), 1);
    // Never embedded above 300 dpi for the 3.6 x 2.8 cm box.
    const QStringList f = image_lines.first().simplified().split(QLatin1Char(' '));
    // Fields 3 and 4 are width and height in pixels. At 300 dpi the box takes 3.6 / 2.54 x 300 =
    // 425 by 2.8 / 2.54 x 300 = 331 pixels, so the 2400 x 300 photo has to be scaled down before
    // it is embedded.
    QVERIFY2(f[3].toInt() <= 425 && f[4].toInt() <= 331, qPrintable(image_lines.first()));
    // Drawn at exactly 3.6 x 2.8 cm whatever its proportions.
    const QString raw = pdf_raw(pdf);
    // An image is drawn as a unit square scaled by this matrix, so its numbers are the size in
    // points: 3.6 / 2.54 x 72 = 102.04724 and 2.8 / 2.54 x 72 = 79.37008. Each " Do" paints one
    // image.
    QVERIFY2(raw.contains(QStringLiteral("\n102.04724 0 0 79.37008 ")), "picture not drawn at 3.6 x 2.8 cm");
    QCOMPARE(raw.count(QStringLiteral(" Do\n")), 1);
}

// Three items share one photo file. The image data must be in the PDF once and be painted three
// times; a copy for each item would make the file grow with every card.
void TestPdfReports::photo_file_embedded_once()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    Reports r;
    r.options.compress = false;
    const QString photo = r.photo(QStringLiteral("shared.jpg"), 2000, 1500);
    for (const char* name : {"Een", "Twee", "Drie"})
        r.add({{"naam", name}, {"hoofdfoto", photo}});
    const QString pdf = r.build(true);
    QCOMPARE(pdf_images(pdf).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2 + 3);  // listed per use
    QCOMPARE(pdf_raw(pdf).count(QStringLiteral("/Subtype /Image")), 1);
    QCOMPARE(pdf_raw(pdf).count(QStringLiteral(" Do\n")), 3);
}

// The text outside WinAnsi is set in whichever Unicode font the system has
// (one on Debian, another on Windows): also in a stand-in for the Windows
// one, of its metrics but another name and other glyph tables.
void TestPdfReports::text_outside_winansi_data()
{
    QTest::addColumn<QString>("regular");
    QTest::addColumn<QString>("bold");
    QTest::newRow("the system's fallback font") << pdf::system_fallback_font(false) << pdf::system_fallback_font(true);
    const QString liberation = QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-");
    QTest::newRow("a stand-in for the Windows fallback font, of its metrics")
        << liberation + QStringLiteral("Regular.ttf") << liberation + QStringLiteral("Bold.ttf");
}

void TestPdfReports::text_outside_winansi()
{
    QFETCH(QString, regular);
    QFETCH(QString, bold);
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    // The second row names a fixed path, and a system without that font skips the row instead of
    // failing it.
    if (!QFileInfo(regular).isFile())
        QSKIP(qPrintable(QStringLiteral("no font at %1").arg(regular)));
    Reports r;
    r.options.fallback_font = regular;
    r.options.fallback_bold_font = bold;
    // Ł, ź and the Greek letters are outside WinAnsi, while Ž, ž, € and • are in it. One table row
    // therefore needs both the fallback font and plain Helvetica, and the text must still read
    // back whole.
    r.add({{"naam", "Łódź Ελλάδα"}, {"merk", "Žž € •"}});
    const QString collection = r.build(false);
    const QString text = squeeze(pdf_text(collection));
    QVERIFY2(text.contains(QStringLiteral("Łódź Ελλάδα Žž € •")), qPrintable(text));
    const QString fonts = pdf_fonts(collection);
    QVERIFY2(QRegularExpression(QStringLiteral("\nHelvetica +Type 1 +WinAnsi +no ")).match(fonts).hasMatch(), qPrintable(fonts));
    // Embedded as a subset under the font file's name.
    QString name = QFileInfo(regular).completeBaseName();
    // The name in the PDF has letters, digits and hyphens only, after a tag of six capitals and a
    // plus sign that marks a subset, as in ABCDEF+LiberationSans-Regular. The "yes" in the pattern
    // is the embedding column.
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")));
    QVERIFY2(QRegularExpression(QStringLiteral("\n[A-Z]{6}\\+") + QRegularExpression::escape(name) +
                                QStringLiteral(" +CID TrueType +Identity-H +yes"))
                 .match(fonts)
                 .hasMatch(),
             qPrintable(fonts));
    QCOMPARE(pdf_warnings(collection), QString());
    // In the card too, where the name is bold.
    const QString insurance = r.build(true);
    QVERIFY(squeeze(pdf_text(insurance)).contains(QStringLiteral("Geen foto Łódź Ελλάδα")));
    QCOMPARE(pdf_warnings(insurance), QString());
}

// The numbers in the names are padded to three digits, so that the order by name is also the order
// by number: Stuk 002 comes before Stuk 010.
void TestPdfReports::long_collection_pages()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    Reports r;
    for (int i = 0; i < 150; ++i)
        r.add({{"naam", QStringLiteral("Stuk %1").arg(i, 3, 10, QLatin1Char('0'))}, {"aankoopprijs", 1.0}});
    const QString path = r.build(false);
    const QStringList pages = pdf_pages_text(path);
    const int count = pdf_page_count(path);
    QVERIFY(count >= 4);
    QCOMPARE(pages.size(), count);
    // Counts on across the pages. A row that is lost, doubled or out of place at a page break
    // makes the next comparison fail, and the final count shows that the end wasn't cut off.
    int seen = 0;
    for (int p = 0; p < count; ++p) {
        const QStringList lines = text_lines(pages[p]);
        QCOMPARE(lines.last(), QStringLiteral("Dit rapport is gemaakt met Flonkerveld Manager • ") + PUBLISHER_LINE + " • Pagina " +
                                   QString::number(p + 1));
        // The column heading belongs on the first page and isn't repeated on the later ones.
        QCOMPARE(lines.contains(QStringLiteral("Naam Merk 12NC Serienr Aankoop Verzekering")), p == 0);
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("Stuk ")))
                QCOMPARE(line, QStringLiteral("Stuk %1 € 1.00 € 0.00").arg(seen++, 3, 10, QLatin1Char('0')));
    }
    QCOMPARE(seen, 150);
}

// The notes are 2500 numbered words, each on a line of its own in the input, which is far more
// than fits on one page. The second item shows that the report goes on normally after such a card.
void TestPdfReports::long_notes_continue_on_next_page()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    Reports r;
    QStringList words;
    for (int i = 0; i < 2500; ++i)
        words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
    r.add({{"naam", "Lang"}, {"opmerkingen", words.join(QStringLiteral("\n"))}});
    r.add({{"naam", "Na"}});
    const QString path = r.build(true);
    QVERIFY(pdf_page_count(path) >= 3);
    // Every word, in order, none cut off; and all inside the pages' margins.
    QStringList seen;
    for (const WordBox& w : pdf_words(path)) {
        if (w.text.startsWith(QLatin1Char('w')) && w.text.size() == 5)
            seen << w.text;
        // The footer stands inside the bottom margin, so words that begin in the last 30 points
        // are left out. All other text must end above 841.89 - 1.5 cm, which is about 799.37
        // points from the top; the 0.01 allows for rounding.
        const bool footer = w.y_min > 841.89 - 30;
        if (!footer && w.y_max > 841.89 - 1.5 * pdf::CM + 0.01)
            QFAIL(qPrintable(QStringLiteral("%1 runs into the bottom margin on page %2").arg(w.text).arg(w.page)));
    }
    QCOMPARE(seen, words);
    QVERIFY(squeeze(pdf_text(path)).contains(QStringLiteral("Geen foto Na")));
}

void TestPdfReports::export_writes_opens_and_reports_data()
{
    QTest::addColumn<bool>("insurance");
    QTest::addColumn<QString>("file_name");
    QTest::newRow("collection overview") << false << "Flonkerveld Manager_collectie_20251215_101530.pdf";
    QTest::newRow("insurance report") << true << "Flonkerveld Manager_verzekeringsrapport_20251215_101530.pdf";
}

// Runs the export as the user would and checks what they notice of it: the file under its dated
// name, that file opened once, and a single message with its path.
void TestPdfReports::export_writes_opens_and_reports()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    QFETCH(bool, insurance);
    QFETCH(QString, file_name);
    AppFixture fx;
    auto& app = fx.app();
    app.db().add_item({{"artikelnummer", "1"}, {"naam", "Kerk"}, {"categorie", ""}, {"serie", ""},
                       {"aankoopdatum", ""}, {"aankoopprijs", 1.0}, {"verzekeringswaarde", 2.0},
                       {"conditie", ""}, {"winkel", ""}, {"opmerkingen", ""}, {"hoofdfoto", ""}});
    fill_owner_details(app.settings());
    insurance ? app.export_insurance_pdf() : app.export_collection_pdf();
    const QString path = QDir(fx.paths().export_dir).filePath(file_name);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(fx.desktop.opened, QStringList{path});
    QCOMPARE(fx.dialogs.calls().size(), 1);
    QCOMPARE(fx.dialogs.last().kind, QStringLiteral("information"));
    QCOMPARE(fx.dialogs.last().title, QStringLiteral("PDF gemaakt"));
    QCOMPARE(fx.dialogs.last().text, QStringLiteral("PDF opgeslagen in:\n") + QDir::toNativeSeparators(path));
    QVERIFY(squeeze(pdf_text(path)).contains(QStringLiteral("Kerk")));
    // Nothing but the report is left in the folder.
    QCOMPARE(QDir(fx.paths().export_dir).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{file_name});
}

void TestPdfReports::export_replaces_file_of_same_name()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    AppFixture fx;
    auto& app = fx.app();
    // Made from the same folder and clock as the application uses, so the old file really is in
    // the way of the new report.
    const QString path = pdf_report_path(fx.paths().export_dir, false, fx.clock.now());
    write_file(path, QByteArray(100000, 'x'));
    app.export_collection_pdf();
    QVERIFY(read_file(path).startsWith("%PDF-"));
    QCOMPARE(pdf_page_count(path), 1);
    QCOMPARE(fx.dialogs.last().title, QStringLiteral("PDF gemaakt"));
}

void TestPdfReports::export_failure_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("insurance");
    QTest::newRow("export folder is a file") << "folder" << false;
    QTest::newRow("report name taken by a folder") << "target" << true;
}

// Nothing is read back from a PDF here, so the test also runs where the PDF tools are missing. In
// both cases the user must get one error message and no opened file.
void TestPdfReports::export_failure()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, insurance);
    AppFixture fx;
    auto& app = fx.app();
    const QString export_dir = fx.paths().export_dir;
    const QString path = pdf_report_path(export_dir, insurance, fx.clock.now());
    // Either the folder can't hold a file, because a plain file has taken its place, or the folder
    // is fine but a directory already bears the report's own name.
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir(export_dir).removeRecursively());
        write_file(export_dir, "a file where the folder should be");
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    fill_owner_details(app.settings());
    // Read after the details were filled in, which happens in memory only. The comparison at the
    // end shows that a failed export doesn't write the settings file.
    const QByteArray settings_before = read_file(fx.paths().settings_path);
    insurance ? app.export_insurance_pdf() : app.export_collection_pdf();

    QVERIFY(fx.desktop.opened.isEmpty());
    QCOMPARE(fx.dialogs.calls().size(), 1);
    const auto call = fx.dialogs.last();
    QCOMPARE(call.kind, QStringLiteral("error"));
    QCOMPARE(call.title, QStringLiteral("Export mislukt"));
    QVERIFY2(call.text.contains(QDir::toNativeSeparators(path)), qPrintable(call.text));
    // The same form as a failed CSV export: the file, then the reason.
    QVERIFY2(call.text.startsWith(QStringLiteral("Het rapport kon niet worden opgeslagen:\n")), qPrintable(call.text));
    const QStringList parts = call.text.split(QStringLiteral("\n\n"));
    // The message must have exactly two parts with a blank line between them. mid(7) skips the
    // seven characters of "Reden: ", so a label without a reason after it fails.
    QVERIFY2(parts.size() == 2 && parts[1].startsWith(QStringLiteral("Reden: ")) &&
                 !parts[1].mid(7).trimmed().isEmpty(),
             qPrintable(call.text));
    QCOMPARE(read_file(fx.paths().settings_path), settings_before);
    if (obstacle == QLatin1String("target"))
        QVERIFY(QFileInfo(path).isDir());
}

// An answer of 0 or more is the index of a button: 0 Ja, 1 Nee, 2 Naar instellingen. A blank in
// front of the key, as in " policy_number", tells the test to fill that detail with spaces instead
// of leaving it empty.
void TestPdfReports::insurance_question_data()
{
    QTest::addColumn<QString>("empty_key");  // the detail left empty; none: all filled in
    QTest::addColumn<int>("answer");         // -1: no question expected; -2: closed with Escape
    QTest::addColumn<bool>("report_made");
    QTest::addColumn<QString>("screen_after");
    QTest::newRow("with every detail there is no question") << QString() << -1 << true << "Rapporten";
    QTest::newRow("Ja makes the report without the owner's name") << "owner_name" << 0 << true << "Rapporten";
    QTest::newRow("Nee makes nothing") << "insurance_company" << 1 << false << "Rapporten";
    QTest::newRow("Naar instellingen opens the settings and makes nothing")
        << "policy_number" << 2 << false << "Instellingen";
    QTest::newRow("Escape makes nothing") << "owner_name" << -2 << false << "Rapporten";
    QTest::newRow("a policy number of blanks counts as empty") << " policy_number" << 0 << true << "Rapporten";
}

void TestPdfReports::insurance_question()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    QFETCH(QString, empty_key);
    QFETCH(int, answer);
    QFETCH(bool, report_made);
    QFETCH(QString, screen_after);
    AppFixture fx;
    auto& app = fx.app();
    // The export starts from the reports screen, so "Rapporten" afterwards means that the user was
    // left where they were.
    app.show_reports();
    fill_owner_details(app.settings());
    if (!empty_key.isEmpty()) {
        const bool blanks = empty_key.startsWith(QLatin1Char(' '));
        set_settings_text(app.settings(), empty_key.trimmed().toLatin1().constData(),
                          blanks ? QStringLiteral("   ") : QString());
    }
    // Has to be set before the export, which asks its question while it runs. For -2 no answer is
    // given, and the dialog ends as if closed with Escape.
    if (answer >= 0)
        fx.dialogs.answer_choice(answer);
    app.export_insurance_pdf();

    const auto choices = fx.dialogs.calls(QStringLiteral("choice"));
    if (answer == -1) {
        QVERIFY(choices.isEmpty());
    } else {
        QCOMPARE(choices.size(), 1);
        QCOMPARE(choices[0].title, QStringLiteral("Verzekeringsrapport"));
        QCOMPARE(choices[0].text,
                 QStringLiteral("De gegevens van eigenaar of verzekeraar zijn niet ingevuld. Rapport toch maken?"));
        QCOMPARE(choices[0].answers,
                 (QStringList{QStringLiteral("Ja"), QStringLiteral("Nee"), QStringLiteral("Naar instellingen")}));
        // Enter leads to the settings, where the details can be filled in, and Escape counts as
        // Nee; neither key makes an incomplete report by accident.
        QCOMPARE(choices[0].default_choice, 2);
        QCOMPARE(choices[0].escape_choice, 1);
    }
    const QString path = pdf_report_path(fx.paths().export_dir, true, fx.clock.now());
    QCOMPARE(QFileInfo::exists(path), report_made);
    QCOMPARE(fx.desktop.opened.size(), report_made ? 1 : 0);
    QCOMPARE(header_title(app), screen_after);
    // With the name left out, the line under the heading holds a dash in its place, and the
    // squeezed text shows the two next to each other.
    if (report_made && empty_key == QLatin1String("owner_name"))
        QVERIFY(squeeze(pdf_text(path)).contains(QStringLiteral("Eigenaar collectie - ")));
}

// Unlike a test without a user interface, this one needs the full application object: it drives
// the real screens. The moc file is included below because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(TestPdfReports)
#include "test_pdf_reports.moc"
