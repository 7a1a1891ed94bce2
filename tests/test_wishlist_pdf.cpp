// The wishlist PDF read back with poppler's tools: its heading, the series in
// natural order, every wish with its box to tick, long lists over pages, and
// a write that fails; and the button on the reports screen.
#include <QDir>
#include <QPushButton>
#include <QTest>

#include "core/constants.h"
#include "core/reports/pdf_layout.h"
#include "core/reports/wishlist_pdf.h"
#include "support/app_fixture.h"
#include "support/pdf_tools.h"
#include "support/temp_collection.h"
#include "ui/app.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// A scratch collection that takes a wish in one call and prints the list. The members db, dir and
// clock come from the base, and each test makes its own instance, so the expected counts need not
// allow for another test's wishes.
struct Wishes : TempCollection {
    // Arguments left out give a wish with Normaal priority and a max_prijs of 0, which the report
    // prints as "-". The priority comes before the price here, so a price can't be given without
    // it.
    qint64 wish(const QString& naam, const QString& serie = {}, const QString& code = {}, const QString& jaar = {},
                const QString& prioriteit = PRIORITY_NORMAL, double max_prijs = 0)
    {
        Wish w;
        w.naam = naam;
        w.serie = serie;
        w.artikelnummer = code;
        w.uitgiftejaar = jaar;
        w.prioriteit = prioriteit;
        w.max_prijs = max_prijs;
        return db->add_wish(w);
    }
    // Prints what the database gives back rather than what the test put in, so storing and
    // ordering are tested along with the layout. The time comes from the fixture's clock, which
    // lets the tests expect a fixed "Gemaakt op" line.
    QString pdf()
    {
        const QString path = dir.filePath(QStringLiteral("verlanglijst.pdf"));
        write_file(path, wishlist_pdf(db->list_wishes(), clock.now()));
        return path;
    }
};

// The part of the footer that is the same on every page; the tests add " • Pagina 1" and so on
// themselves.
const QString FOOTER = QStringLiteral("Dit rapport is gemaakt met Flonkerveld Manager • ") + PUBLISHER_LINE;

// The darkness of a rendered page (grey, 0 black) at a point given in points
// from the page's top left.
int grey_at(const QImage& page, double x, double y, int dpi)
{
    // A point is 1/72 inch, so at 144 dpi a point at x = 10 is read from pixel 20. The casts cut
    // off fractions, and the place must lie on the page, as QImage gives no useful colour outside
    // it.
    return qGray(page.pixel(int(x * dpi / 72.0), int(y * dpi / 72.0)));
}

}  // namespace

class TestWishlistPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wishes_stand_by_series_with_their_details()
    {
        FVM_SKIP_WITHOUT_PDF_TOOLS();
        Wishes w;
        // The wishes go in out of order and with untidy series names: "Winterdorp", "Winterdorp "
        // and " Winterdorp" must end under one heading with 3 wishes. Alpendorp 10 is added before
        // Alpendorp 2 to show that numbers in names count as numbers.
        w.wish("Molen", "Winterdorp", "8712", "1998", PRIORITY_HIGH, 45);
        w.wish("huis 10", "Winterdorp ", "", "2001", PRIORITY_NORMAL, 12.5);
        w.wish("Huis 2", " Winterdorp", "100", "", PRIORITY_LOW);
        w.wish("Kerk & <toren>", "Alpendorp 10", "7", "1990", PRIORITY_NORMAL, 1e16);
        w.wish("Slee", "Alpendorp 2");
        w.wish("Schaats", "");
        // An empty cell leaves nothing in the extracted text, so Slee, without 12NC or year, reads
        // "Slee Normaal -". The "&" and "<toren>" must come out literally, 1e16 must be written in
        // full digits, and the wishes without a series stand last.
        const QStringList expected = {
            "Verlanglijst",
            "Gemaakt op: 15-12-2025 10:15 · 6 wensen",
            "Serie: Alpendorp 2 — 1 wens",
            "12NC Naam Jaar Prioriteit Max. prijs",
            "Slee Normaal -",
            "Serie: Alpendorp 10 — 1 wens",
            "12NC Naam Jaar Prioriteit Max. prijs",
            "7 Kerk & <toren> 1990 Normaal € 10000000000000000.00",
            "Serie: Winterdorp — 3 wensen",
            "12NC Naam Jaar Prioriteit Max. prijs",
            "100 Huis 2 Laag -",
            "huis 10 2001 Normaal € 12.50",
            "8712 Molen 1998 Hoog € 45.00",
            "Zonder serie — 1 wens",
            "12NC Naam Jaar Prioriteit Max. prijs",
            "Schaats Normaal -",
            FOOTER + " • Pagina 1"};
        const QString path = w.pdf();
        QCOMPARE(text_lines(pdf_text(path)), expected);
        // The reports' fonts: Helvetica, and no other for Latin text.
        const QString fonts = pdf_fonts(path);
        QVERIFY2(fonts.contains("Helvetica") && !fonts.contains("DejaVu"), qPrintable(fonts));
    }

    void an_empty_wishlist_says_so()
    {
        FVM_SKIP_WITHOUT_PDF_TOOLS();
        Wishes w;
        // With no wishes there is no table heading either, only the sentence, and the page still
        // gets its footer. The count takes the plural for 0.
        QCOMPARE(text_lines(pdf_text(w.pdf())),
                 (QStringList{"Verlanglijst", "Gemaakt op: 15-12-2025 10:15 · 0 wensen", "De verlanglijst is leeg.",
                              FOOTER + " • Pagina 1"}));
    }

    // Each wish's row begins with an empty square: dark lines around a light inside.
    void every_wish_has_a_box_to_tick()
    {
        FVM_SKIP_WITHOUT_PDF_TOOLS();
        Wishes w;
        // The codes run from 1000 to 1059 so that the loop below can find each row by a
        // four-character word that begins with "10". The numbers in the names have two digits and
        // can't be taken for codes.
        for (int i = 0; i < 60; ++i)
            w.wish(QStringLiteral("Stuk %1").arg(i, 2, 10, QLatin1Char('0')), "Winterdorp", QString::number(1000 + i));
        const QString path = w.pdf();
        const int dpi = 144;
        // These repeat the layout's measures: a centred table of 17.5 cm whose first column is 1.1
        // cm wide, with a box of 9 points centred in it. On A4 that puts the box about 60.7 points
        // from the left. A change of column or box size in the report must be made here too.
        const double table_left = (pdf::A4_WIDTH - 17.5 * pdf::CM) / 2;
        const double box_left = table_left + (1.1 * pdf::CM - 9) / 2;
        int boxes = 0;
        // Each page is rendered once and kept, since some dozens of words share it.
        QHash<int, QImage> pages;
        for (const WordBox& word : pdf_words(path)) {
            if (word.text.size() != 4 || !word.text.startsWith("10"))
                continue;
            if (!pages.contains(word.page))
                pages.insert(word.page, render_page(path, word.page, dpi));
            const QImage& page = pages[word.page];
            QVERIFY(!page.isNull());
            // The box's top lies a little below the row's top, as the 12NC's text does.
            const double top = word.y_min - 1.5;
            const double middle = top + 4.5;
            // Half way down the box, the samples lie 0.4 points inside its left and right edges,
            // where the lines are, and at 4.5, the centre. A filled square would fail the third
            // check, and a missing one the first two.
            QVERIFY2(grey_at(page, box_left + 0.4, middle, dpi) < 128, qPrintable(word.text));
            QVERIFY2(grey_at(page, box_left + 8.6, middle, dpi) < 128, qPrintable(word.text));
            QVERIFY2(grey_at(page, box_left + 4.5, middle, dpi) > 200, qPrintable(word.text));
            ++boxes;
        }
        // Without this count the test would pass if no word matched and nothing was looked at. The
        // second check makes sure that rows after a page break were among them.
        QCOMPARE(boxes, 60);
        QVERIFY(pages.size() >= 2);
    }

    void a_long_series_goes_on_with_its_heading()
    {
        FVM_SKIP_WITHOUT_PDF_TOOLS();
        Wishes w;
        for (int i = 0; i < 200; ++i)
            w.wish(QStringLiteral("Figuur %1").arg(i, 3, 10, QLatin1Char('0')), "Winterdorp");
        w.wish("Daarna", "Zomerdorp");
        const QStringList pages = pdf_pages_text(w.pdf());
        QVERIFY(pages.size() >= 4);
        // The number of the figure expected next, carried over from page to page. Between 1 and
        // 199 the series is still under way when a page begins, so that page must repeat the
        // heading. At 0 or 200 no "(vervolg)" is asked for.
        int next = 0;
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const QStringList lines = text_lines(pages[p]);
            if (next > 0 && next < 200) {
                QCOMPARE(lines.value(0), QStringLiteral("Serie: Winterdorp (vervolg)"));
                QCOMPARE(lines.value(1), QStringLiteral("12NC Naam Jaar Prioriteit Max. prijs"));
            }
            // Counting up at each row catches a row that is lost, doubled or moved at a page
            // break, at the first row that differs.
            for (const QString& line : lines)
                if (line.startsWith("Figuur "))
                    QCOMPARE(line, QStringLiteral("Figuur %1 Normaal -").arg(next++, 3, 10, QLatin1Char('0')));
            QCOMPARE(lines.last(), FOOTER + QStringLiteral(" • Pagina %1").arg(p + 1));
        }
        QCOMPARE(next, 200);
    }

    // A plain file stands where the export folder should be, so the folder can't be made and the
    // write must fail. The result still names the path it tried, with the clock's 10:15:30 as
    // 101530.
    void failing_write_says_why()
    {
        Wishes w;
        w.wish("Molen");
        const QString export_dir = w.dir.filePath("exports");
        write_file(export_dir, "in the way");
        const ExportResult result = write_wishlist_pdf(*w.db, export_dir, w.clock.now());
        QVERIFY(!result.ok);
        QCOMPARE(result.path, export_dir + "/Verlanglijst_20251215_101530.pdf");
        QVERIFY(!result.error.isEmpty());
    }

    // Goes from the button to the file on disk. The fixture records the dialog and the opened
    // path, so the test can check both after the click.
    void the_reports_screen_makes_it_in_the_export_folder()
    {
        AppFixture fx;
        fx.create_folders();
        FlonkerveldManagerApp& app = fx.app();
        Wish wish;
        wish.naam = "Molen";
        app.db().add_wish(wish);
        app.show_reports();
        auto* button = app.body()->findChild<QPushButton*>("btn_wishlist_pdf");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("Verlanglijst PDF maken"));
        QTest::mouseClick(button, Qt::LeftButton);
        const QString path = fx.paths().export_dir + "/Verlanglijst_20251215_101530.pdf";
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(fx.dialogs.last().title, QString("PDF gemaakt"));
        QCOMPARE(fx.dialogs.last().text, "PDF opgeslagen in:\n" + QDir::toNativeSeparators(path));
        QCOMPARE(fx.desktop.opened.last(), path);
    }
};

QTEST_MAIN(TestWishlistPdf)
#include "test_wishlist_pdf.moc"
