// The dashboard, offscreen, on small collections.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "support/app_fixture.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/dashboard_screen.h"
#include "ui/repairs/repair_detail_window.h"
#include "ui/widgets.h"

using namespace fvm;

namespace {

// Returns the new item's id, which the repair tests pass on as item_id. Tests that add pieces call
// show_dashboard() before reading any label.
qint64 add_piece(FlonkerveldManagerApp& app, const QString& naam, const QVariantMap& more = {})
{
    return test::add_piece(app.db(), naam, more);
}

using test::header_title;

// findChild searches the whole subtree and returns one match. Names such as stat_title occur on
// all six cards, so the caller has to pass the card and not the dashboard.
QLabel* label(QWidget* in, const QString& name)
{
    return in ? in->findChild<QLabel*>(name) : nullptr;
}

// A missing label, or a null parent, comes back as text such as "<missing stat_title>". The
// comparison then fails with a readable message instead of dereferencing null.
QString text(QWidget* in, const QString& name)
{
    QLabel* l = label(in, name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}

// Gives null when another screen is the body, so the result has to be fetched again after
// navigating.
QWidget* dashboard(FlonkerveldManagerApp& app)
{
    return qobject_cast<DashboardScreen*>(app.body());
}

}  // namespace

// Test functions build their own AppFixture, so no pieces or repairs carry over from one test, or
// one data row, to the next.
class TestDashboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // No show_dashboard() call here: the dashboard must already be the body once the application
    // is built.
    void empty_collection()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        QWidget* d = dashboard(app);
        QVERIFY(d);
        QCOMPARE(header_title(app), QString("Dashboard"));
        // The three lists share the card number as index. Cards 0 and 5 are plain counts, cards 1
        // to 4 are amounts with a decimal comma.
        const QStringList values = {"0", "€ 0,00", "€ 0,00", "€ 0,00", "€ 0,00", "0"};
        const QStringList titles = {"Aantal items", "Aankoopwaarde", "Verzekeringswaarde",
                                    "Verkoopwaarde", "Winst verkocht", "Reparaties"};
        const QStringList subtitles = {"Onbeperkt", "Totaal betaald", "Geschatte waarde",
                                       "Verkochte items", "Gerealiseerde winst", "Geregistreerd"};
        for (int c = 0; c < 6; ++c) {
            auto* card = d->findChild<ClickableFrame*>(QString("stat_card_%1").arg(c));
            QVERIFY(card);
            QCOMPARE(text(card, "stat_title"), titles[c]);
            QCOMPARE(text(card, "stat_value"), values[c]);
            QCOMPARE(text(card, "stat_subtitle"), subtitles[c]);
        }
        // With nothing to list, the three panels show a placeholder label instead of rows.
        QCOMPARE(text(d, "recent_empty"), QString("Nog geen items toegevoegd."));
        QCOMPARE(text(d, "highlights_empty"), QString("Nog geen topstukken beschikbaar."));
        QCOMPARE(text(d, "categories_empty"), QString("Nog geen categorieën beschikbaar."));
    }

    // Eleven pieces is one more than the recent list holds, so the oldest has to drop out.
    void eleven_items_list_the_ten_newest()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        for (int i = 1; i <= 11; ++i)
            add_piece(app, QString("Stuk %1").arg(i), {{"categorie", i == 11 ? "Kerken" : ""}});
        app.show_dashboard();
        QWidget* d = dashboard(app);
        // Newest comes first: row 0 is Stuk 11 and row 9 is Stuk 2, which leaves out Stuk 1.
        for (int r = 0; r < 10; ++r)
            QCOMPARE(text(d, QString("recent_%1_name").arg(r)), QString("Stuk %1").arg(11 - r));
        QVERIFY(!label(d, "recent_10_name"));
        QCOMPARE(text(d, "recent_0_category"), QString("Kerken"));
        // Row 1 is Stuk 10, stored with an empty category, which is displayed as Onbekend.
        QCOMPARE(text(d, "recent_1_category"), QString("Onbekend"));
        // The card counts the whole collection, not just the ten rows listed.
        QCOMPARE(text(d->findChild<QWidget*>("stat_card_0"), "stat_value"), QString("11"));
        // Items but no repairs: two highlights, no latest repair.
        QVERIFY(d->findChild<QWidget*>("highlight_top"));
        QVERIFY(d->findChild<QWidget*>("highlight_newest"));
        QVERIFY(!d->findChild<QWidget*>("highlight_repair"));
        // For the newest piece the value line holds its category, whereas highlight_top puts an
        // amount there.
        QCOMPARE(text(d->findChild<QWidget*>("highlight_newest"), "highlight_name"), QString("Stuk 11"));
        QCOMPARE(text(d->findChild<QWidget*>("highlight_newest"), "highlight_value"), QString("Kerken"));
    }

    void values_fall_back_to_purchase_price()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        // An insurance value of 0.0 counts as not filled in, so the row shows the purchase price
        // of 3.0.
        add_piece(app, "Goedkoop", {{"aankoopprijs", 3.0}, {"verzekeringswaarde", 0.0}});
        add_piece(app, "Molen", {{"aankoopprijs", 1250.0}, {"verzekeringswaarde", 0.0}, {"categorie", "Huizen"}});
        // Plain SQL puts real NULLs in both amounts. Being inserted last, this piece becomes row
        // 0.
        QSqlQuery q(app.db().conn());
        QVERIFY(q.exec("INSERT INTO items (naam, aankoopprijs, verzekeringswaarde) VALUES ('Leeg', NULL, NULL)"));
        app.show_dashboard();
        QWidget* d = dashboard(app);
        QCOMPARE(text(d, "recent_0_name"), QString("Leeg"));
        // With neither amount present the row falls back to zero instead of an empty text.
        QCOMPARE(text(d, "recent_0_value"), QString("€ 0,00"));
        QCOMPARE(text(d, "recent_1_value"), QString("€ 1.250,00"));
        QCOMPARE(text(d, "recent_2_value"), QString("€ 3,00"));
        // The top piece is ranked by the value after the fallback. All three insurance values are
        // 0 or NULL, so Molen wins with 1250 against 3 and 0.
        QWidget* top = d->findChild<QWidget*>("highlight_top");
        QCOMPARE(text(top, "highlight_name"), QString("Molen"));
        QCOMPARE(text(top, "highlight_value"), QString("€ 1.250,00"));
        // The NULL price adds nothing to the total: 3 + 1250 + 0 = 1253.
        QCOMPARE(text(d->findChild<QWidget*>("stat_card_1"), "stat_value"), QString("€ 1.253,00"));
    }

    void categories_panel()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        // Three spellings of one category: " Huizen " has to be trimmed to join the other two,
        // giving 3. The empty one is grouped as Onbekend.
        for (const char* c : {"Huizen", "Huizen", " Huizen ", "", "Figuren"})
            add_piece(app, "Stuk", {{"categorie", QString::fromUtf8(c)}});
        add_piece(app, "<b>Vet</b>", {{"categorie", "<i>Kerken</i>"}});
        app.show_dashboard();
        QWidget* d = dashboard(app);
        QStringList names;
        QStringList counts;
        // Six block numbers are tried and absent ones skipped, so the comparisons below also prove
        // that just four blocks exist in that range.
        for (int c = 0; c < 6; ++c)
            if (QWidget* block = d->findChild<QWidget*>(QString("category_%1").arg(c))) {
                names << text(block, "category_name");
                counts << text(block, "category_count");
            }
        QCOMPARE(names, (QStringList{"Huizen", "<i>Kerken</i>", "Figuren", "Onbekend"}));
        // The largest group comes first. The word after the number stays "items" for a count of
        // one as well.
        QCOMPARE(counts, (QStringList{"3 items", "1 items", "1 items", "1 items"}));
        // The user's text is shown as typed, never as markup.
        QCOMPARE(label(d, "recent_0_name")->textFormat(), Qt::PlainText);
    }

    void thumbnails_data()
    {
        // The photo column selects what thumbnails() puts on disk, and picture tells whether an
        // image or the placeholder is expected.
        QTest::addColumn<QString>("photo");   // "", "missing", "broken" or "image"
        QTest::addColumn<bool>("picture");
        QTest::newRow("no main photo") << "" << false;
        QTest::newRow("file missing") << "missing" << false;
        QTest::newRow("file not an image") << "broken" << false;
        QTest::newRow("readable image") << "image" << true;
    }
    void thumbnails()
    {
        QFETCH(QString, photo);
        QFETCH(bool, picture);
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        QString path;
        // For "missing" the path is filled in but no file is written. For the empty case the path
        // itself stays empty.
        if (!photo.isEmpty()) {
            path = f.paths().photos_dir + "/foto.png";
            // The name ends in .png but the content is text, so the file can be opened and then
            // fails to decode.
            if (photo == "broken")
                test::write_file(path, "geen afbeelding");
            if (photo == "image") {
                // The 2:1 shape makes a wrong aspect ratio visible in the size check below.
                QImage image(400, 200, QImage::Format_RGB32);
                image.fill(Qt::red);
                QVERIFY(image.save(path));
            }
        }
        add_piece(app, "Huis", {{"hoofdfoto", path}});
        app.show_dashboard();
        QLabel* thumb = label(dashboard(app), "recent_0_thumb");
        QVERIFY(thumb);
        // Thumbnails are made off the interface thread.
        if (picture) {
            // QTRY_COMPARE keeps the event loop running until the value matches or time runs out.
            // The picture is scaled to width 44 with its ratio kept: 400 x 200 times 0.11 is 44 x
            // 22.
            QTRY_COMPARE(thumb->pixmap().size(), QSize(44, 22));
            QVERIFY(thumb->text().isEmpty());
        } else {
            // The camera sign stands in for all three cases without a usable picture, at a font
            // size of 24 pixels.
            QTRY_COMPARE(thumb->text(), QString("📷"));
            QCOMPARE(thumb->font().pixelSize(), 24);
        }
    }

    void card_click_opens_its_screen_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("part");  // "" for the card's background
        QTest::addColumn<QString>("screen");
        // Rows aim at the background as well as at the labels on top of it, because a click on a
        // label must also reach the card. Cards 1 to 4 share one target screen.
        QTest::newRow("items card background") << 0 << "" << "Collectie";
        QTest::newRow("items card value") << 0 << "stat_value" << "Collectie";
        QTest::newRow("purchase card title") << 1 << "stat_title" << "Rapporten";
        QTest::newRow("insurance card subtitle") << 2 << "stat_subtitle" << "Rapporten";
        QTest::newRow("sales card background") << 3 << "" << "Rapporten";
        QTest::newRow("profit card value") << 4 << "stat_value" << "Rapporten";
        QTest::newRow("repairs card subtitle") << 5 << "stat_subtitle" << "Reparaties";
        QTest::newRow("repairs card background") << 5 << "" << "Reparaties";
    }
    void card_click_opens_its_screen()
    {
        QFETCH(int, column);
        QFETCH(QString, part);
        QFETCH(QString, screen);
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        // The window is sized and shown first, so the cards have been laid out before the click
        // position is taken from their height.
        app.resize(1400, 850);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto* card = dashboard(app)->findChild<ClickableFrame*>(QString("stat_card_%1").arg(column));
        QVERIFY(card);
        // The cast gives both branches a common pointer type, as a ClickableFrame and a QLabel
        // don't convert to each other.
        QWidget* target = part.isEmpty() ? static_cast<QWidget*>(card) : label(card, part);
        QVERIFY(target);
        // For the background the point lies 4 pixels from the left and bottom edges, away from the
        // middle: a card 100 high gives (4, 96).
        const QPoint at = part.isEmpty() ? QPoint(4, card->height() - 4) : target->rect().center();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QCOMPARE(header_title(app), screen);
        // Runs while the window still exists, since the fixture is destroyed at the closing brace.
        test::flush_deletes();
    }

    void open_buttons()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        const qint64 id = add_piece(app, "Huis");
        // The date is left empty on purpose, so that the highlight has to show "-" as its value.
        app.db().add_repair(RepairData{{"item_id", id}, {"datum", ""}, {"probleem", "Barst"}, {"oplossing", ""},
                                       {"kosten", 0.0}, {"foto_voor", ""}, {"foto_na", ""}, {"uitvoerder", ""},
                                       {"notities", ""}});
        app.show_dashboard();
        QWidget* repair = dashboard(app)->findChild<QWidget*>("highlight_repair");
        QVERIFY(repair);
        QCOMPARE(text(repair, "highlight_title"), QString("🔧 Laatste reparatie"));
        QCOMPARE(text(repair, "highlight_name"), QString("Huis"));
        QCOMPARE(text(repair, "highlight_value"), QString("-"));
        QCOMPARE(text(dashboard(app)->findChild<QWidget*>("stat_card_5"), "stat_value"), QString("1"));

        auto* open = dashboard(app)->findChild<QPushButton*>("recent_0_open");
        QVERIFY(open);
        QCOMPARE(open->size(), QSize(70, 30));
        // click() calls the connected slots before it returns, so the header can be checked at
        // once. The body is then no longer the dashboard, hence show_dashboard() before the second
        // button.
        open->click();
        QCOMPARE(header_title(app), QString("Itemdetail"));

        app.show_dashboard();
        // The search starts at highlight_top because the repair highlight has a button with the
        // same name.
        dashboard(app)->findChild<QWidget*>("highlight_top")->findChild<QPushButton*>("highlight_open")->click();
        QCOMPARE(header_title(app), QString("Itemdetail"));
        test::flush_deletes();
    }

    void latest_repair_is_the_newest_by_date()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        const qint64 kerk = add_piece(app, "Kerk");
        const qint64 molen = add_piece(app, "Molen");
        // Compared as text, "28-12-2025" would come after "05-01-2026", and the highest id would
        // also pick Molen. Kerk is found only when the dates are compared as dates.
        const qint64 newest = app.db().add_repair(test::repair_record(kerk, "05-01-2026", "Toren los"));
        // Entered last, but dated earlier.
        app.db().add_repair(test::repair_record(molen, "28-12-2025", "Wiek los"));
        app.show_dashboard();
        QWidget* repair = dashboard(app)->findChild<QWidget*>("highlight_repair");
        QVERIFY(repair);
        QCOMPARE(text(repair, "highlight_name"), QString("Kerk"));
        QCOMPARE(text(repair, "highlight_value"), QString("05-01-2026"));
        repair->findChild<QPushButton*>("highlight_open")->click();
        // The detail window is looked up as a child of the main window. Exactly one may have
        // opened, and it must hold the repair that was highlighted.
        const QList<RepairDetailWindow*> windows = app.findChildren<RepairDetailWindow*>();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->repair_id(), newest);
        test::flush_deletes();
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDashboard)
#include "test_dashboard.moc"
