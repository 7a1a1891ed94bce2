// Every screen at the window sizes collectors have, filled with the longest
// texts and the largest amounts: nothing may be cut off, no button may lie
// outside the window, and from 1366 x 768 up nothing scrolls sideways.
//
// To add a screen: one line in kScreens, with a function that opens it on the
// filled collection and returns the window that shows it.
//
// FVM_FIT_SHOTS=<folder> saves a picture of every screen at every size there.
#include <memory>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "core/backup/backup.h"
#include "support/app_fixture.h"
#include "support/collection.h"
#include "support/fit_check.h"
#include "support/images.h"
#include "support/records.h"
#include "support/workbooks.h"
#include "ui/app.h"
#include "ui/backup/backup_list_panel.h"
#include "ui/collection/collection_screen.h"
#include "ui/collection/photo_viewer.h"
#include "ui/reports/import_window.h"
#include "ui/repairs/repair_detail_window.h"
#include "ui/repairs/repair_form_screen.h"
#include "ui/wishlist/wishlist_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// A collection of pieces with the longest texts and largest amounts the
// program meets, a repair of the longest piece, photos with long file names
// and a dozen backups, one of them a safety backup and one unreadable.
struct AwkwardCollection {
    // Declared first, so the program and its folders exist before the constructor body fills them
    // and are destroyed after the other fields.
    AppFixture fixture;
    // The ids and paths below are 0 or empty until the constructor has filled the collection; the
    // functions that open screens pass them on to the program.
    qint64 longest_item = 0;
    qint64 longest_repair = 0;
    // The id of the wish added last, since each round of the loop that adds wishes overwrites it.
    qint64 longest_wish = 0;
    QString long_photo;
    QString wide_workbook;

    AwkwardCollection();
    FlonkerveldManagerApp& app() { return fixture.app(); }
};

// 61 letters without a space or hyphen, so a label that wraps only between words can't make it
// narrower. Texts that use it twice in a row reach 122 letters.
const QString kLongWord = QStringLiteral("Kerstdorpmolenmetdraaiendewiekenenverlichtingbijnachtensneeuw");
const QString kUrl = QStringLiteral(
    "https://www.kerstdorp-verzamelaars.example.nl/collectie/stukken/molen-met-draaiende-wieken-en-verlichting"
    "?bron=nieuwsbrief&jaargang=2024&pagina=12");

// Fills one collection that all test rows share, through the program's own database and settings.
// The order matters: the backups come after the pieces, repairs, wishes, settings and photos, so
// that they are made of a filled collection.
AwkwardCollection::AwkwardCollection()
{
    Database& db = app().db();
    const QString photos = fixture.root() + QStringLiteral("/eigen foto's");
    // One photo serves the pieces, the repair, the wishes and the photo viewer. Its folder has a
    // space and an apostrophe in its name, and the file name has spaces, dots and brackets.
    long_photo = photos + QStringLiteral("/Schermafbeelding van de molen na de val van de bovenste plank 2024-12-31 "
                                         "om 23.59.59 (bewerkt).png");
    write_png(long_photo, 800, 600);
    // The fields that the pieces share. The name is missing on purpose: add_piece takes it as an
    // argument of its own, and the loop below sets one for each piece.
    QVariantMap longest{
        {"artikelnummer", "987654321098"},
        {"merk", "Flonkerveld Winterwonderland Verzamelaarsedities"},
        {"serie", "Winterwonderland Jubileumcollectie Tweeduizendvierentwintig"},
        {"uitgiftejaar", "2024"},
        {"serienummer", "SN-2024-000123456789-ABCDEFGH"},
        {"categorie", "Verlichte huisjes, winkeltjes en molens"},
        {"status", "In collectie"},
        {"opslaglocatie", "Zolder, kast links, bovenste plank achterin bij de schoorsteen"},
        {"baknummer", "Bak 1234567890"},
        {"doosnummer", "Doos 1234567890"},
        {"piepschuimnummer", "Inlay 1234567890"},
        {"conditie", "Zeer goed"},
        {"winkel", "Tuincentrum De Grote Kerstwinkel aan de Dorpsstraat te Oosterhout"},
        {"aankoopdatum", "31-12-2024"},
        {"aankoopprijs", 9999999.99},
        {"verzekeringswaarde", 12345678.90},
        {"verkoopprijs", 9876543.21},
        {"verkoopdatum", "31-12-2024"},
        {"verkoopstatus", "Niet verkocht"},
        {"opmerkingen", QStringLiteral("Gekocht op de najaarsbeurs; zie %1 voor de beschrijving.\n%2\n\nDe wieken "
                                       "draaien alleen met de bijgeleverde adapter.")
                            .arg(kUrl, kLongWord.repeated(2))},
        {"hoofdfoto", long_photo},
        {"foto2", long_photo},
        {"foto3", long_photo},
        {"foto4", long_photo},
        {"foto5", long_photo},
    };
    // Enough of the largest pieces for totals near a billion, some sold at a
    // loss so the profit is large and negative.
    for (int i = 0; i < 80; ++i) {
        // A copy, so that the changes for a sold piece don't end up in the map. The longest piece
        // is added from that map after the loop and must still be unsold.
        QVariantMap piece = longest;
        piece["naam"] = QStringLiteral("Verlicht kerkje met klokkentoren, kerstkoor en schaatsbaan nummer %1").arg(i);
        // Seven categories for 80 pieces, so that lists and charts by category get several long
        // names instead of one: numbers 0 to 2 get 12 pieces each, 3 to 6 get 11.
        piece["categorie"] = QStringLiteral("Categorie met een lange naam voor verlichte stukken %1").arg(i % 7);
        // Even numbers are sold: 40 pieces bought for 9,999,999.99 and sold for 0.01, a loss of
        // 399,999,999.20 together. With the longest piece there are 81 insured values of
        // 12,345,678.90, which add up to 999,999,990.90. Another number of pieces or another
        // amount changes how wide the totals are.
        if (i % 2 == 0) {
            piece["verkoopstatus"] = "Verkocht";
            piece["verkoopprijs"] = 0.01;
        }
        add_piece(db, piece["naam"].toString(), piece);
    }
    // This piece is named with the single long word, while the 80 others have names with spaces
    // that can wrap. Its id is kept for the forms, the detail view, the repairs and the documents.
    longest_item = add_piece(db, kLongWord, longest);
    // A value history: the detail view draws it, the statistics screen sums it.
    for (const char* change : {"verzekeringswaarde = 10000000, updated_at = '2025-12-20 10:00:00'",
                               "verzekeringswaarde = 12345678.90, updated_at = '2026-01-10 10:00:00'"})
        QSqlQuery(db.conn()).exec(
            QStringLiteral("UPDATE items SET %1 WHERE id = %2").arg(QLatin1String(change)).arg(longest_item));

    // repair_record takes only the piece, the date, the problem and the cost here; the lines below
    // add the remaining long texts and both photos before the repair is stored.
    RepairData repair = repair_record(longest_item, "31-12-2024", kLongWord + QStringLiteral(" en een gebroken wiek"),
                                      9999999.99);
    repair["oplossing"] = QStringLiteral("Wiek gelijmd, zie ") + kUrl;
    repair["uitvoerder"] = QStringLiteral("Reparatieatelier Sneeuwvlok en Zonen, Kerkstraat 123, Oosterhout");
    repair["notities"] = kUrl + QStringLiteral("\n") + kLongWord.repeated(2);
    repair["foto_voor"] = long_photo;
    repair["foto_na"] = long_photo;
    // The id of this first repair is kept, as it has every field filled. The twelve that follow
    // only make the list of repairs longer, to 13 for this piece.
    longest_repair = db.add_repair(repair);
    for (int i = 0; i < 12; ++i)
        db.add_repair(repair_record(longest_item, "01-01-2024", kLongWord, 9999999.99));
    // Documents with a long original name, kind and description.
    for (const QString& soort : {RECEIPT_PHOTO_KIND, APPRAISAL_KIND})
        db.add_document({0, longest_item, soort, QStringLiteral("31-12-2024"), kLongWord + QStringLiteral(" ") + kUrl,
                         QStringLiteral("weg.pdf"), kLongWord + kLongWord + QStringLiteral(".pdf"), 52428800, {}});

    // Wishes as long as the pieces, in series as long, some of which the
    // collection already has.
    for (int i = 0; i < 30; ++i) {
        // Wishes 0, 3, 6 and so on up to 27 get the series of the pieces, ten in all; the other
        // twenty are spread over five series that no piece has. The series tab thus shows both
        // series with owned pieces and series without.
        Wish wish;
        wish.naam = QStringLiteral("Verlicht kerkje met klokkentoren, kerstkoor en schaatsbaan gezocht %1").arg(i);
        wish.serie = i % 3 == 0 ? longest["serie"].toString()
                                : QStringLiteral("Serie met een lange naam voor verlichte stukken %1").arg(i % 5);
        // Adding 1000 keeps the number at twelve digits for each wish: wish 0 gets 987654321000
        // and wish 29 gets 987654321029. With the bare counter the length would vary and be
        // shorter than that of the pieces.
        wish.artikelnummer = QStringLiteral("98765432%1").arg(1000 + i);
        wish.uitgiftejaar = QStringLiteral("2024");
        wish.merk = longest["merk"].toString();
        wish.prioriteit = i % 2 ? PRIORITY_HIGH : PRIORITY_NORMAL;
        wish.max_prijs = 9999999.99;
        wish.foto = long_photo;
        longest_wish = db.add_wish(wish);
    }

    // An account, and owner details as long as people have them.
    SettingsRecord& settings = app().settings();
    // The settings are a reference to the program's own record, so the lines below change it
    // directly and save_settings, which takes no argument, stores the result.
    settings["setup_complete"] = true;
    set_password(settings, QStringLiteral("geheim"));
    set_settings_text(settings, "owner_name", "Wilhelmina Johanna Theodora van der Sneeuwvlokkenberg-Kerstenbosch");
    set_settings_text(settings, "insurance_company", "Onderlinge Verzekeringsmaatschappij voor Verzamelaars");
    app().save_settings();
    // Photos in the photo folder, so that the backups share them.
    for (int i = 0; i < 3; ++i)
        write_png(fixture.paths().photos_dir + QStringLiteral("/stuk %1/foto.png").arg(i), 1200, 900);
    for (int i = 0; i < 12; ++i) {
        // The clock of the fixture stands still unless it is moved, so each backup gets its own
        // time only because of this step.
        fixture.clock.advance(3600);
        // create_backup returns the folder of the new backup, which the two cases below change
        // afterwards: the fifth gets the marker file of a safety backup, the eighth has its
        // database replaced by plain text that can't be opened as one.
        const QString folder = app().create_backup(true);
        if (i == 4)
            write_file(folder + QLatin1Char('/') + SAFETY_MARKER_NAME, "Veiligheidsback-up");
        if (i == 7)
            write_file(folder + QStringLiteral("/velmora.db"), "geen database");
    }

    // A workbook to import with many columns under long headers, some the
    // program knows and more it doesn't, and values as long as the pieces'.
    SheetContent sheet{QStringLiteral("Zolder en kelder na verhuizing"), {}};
    // Four headers the program knows, followed by 36 it doesn't: 40 columns. Each row below must
    // add its cells in this same order, or the values end up under the wrong header.
    QList<SheetCell> header{text_cell(QStringLiteral("Naam item")), text_cell(QStringLiteral("Aankoopprijs")),
                            text_cell(QStringLiteral("Opslaglocatie")), text_cell(QStringLiteral("Foto's"))};
    for (int c = 0; c < 36; ++c)
        header << text_cell(QStringLiteral("Opmerking %1 over de staat van het stuk bij aankoop en daarna").arg(c));
    sheet.rows << header;
    for (int r = 0; r < 40; ++r) {
        // Every third row, from row 0 on, has the word \"veel\" where an amount belongs: 14 of the
        // 40 rows. The import window therefore has to show prices it can read next to prices it
        // can't.
        QList<SheetCell> row{text_cell(kLongWord + QString::number(r)), text_cell(r % 3 ? "9.999.999,99" : "veel"),
                             text_cell(longest["opslaglocatie"].toString()), text_cell(long_photo)};
        for (int c = 0; c < 36; ++c)
            row << text_cell(kUrl);
        sheet.rows << row;
    }
    wide_workbook = fixture.root() + QStringLiteral("/Inventaris met heel veel kolommen en lange koppen.xlsx");
    write_workbook(wide_workbook, {sheet});
}

using OpenScreen = QWidget* (*)(AwkwardCollection&);

// Finds a separate window by its object name. Hidden windows are skipped, so one that has been put
// away but not yet deleted isn't taken for the new one. Returns null when nothing matches, which
// every_screen_fits reports as a screen that didn't open.
QWidget* top_level(const char* object_name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(object_name) && w->isVisible())
            return w;
    return nullptr;
}

// Screens inside the main window return the main window itself, so that the check also covers what
// surrounds the screen. The functions for separate windows return that window instead.
QWidget* dashboard(AwkwardCollection& c)
{
    c.app().show_dashboard();
    return &c.app();
}

QWidget* collection(AwkwardCollection& c)
{
    c.app().show_collection();
    return &c.app();
}

QWidget* new_item_form(AwkwardCollection& c)
{
    c.app().show_item_form();
    return &c.app();
}

QWidget* item_form_of_the_longest_piece(AwkwardCollection& c)
{
    c.app().show_item_form(c.longest_item);
    return &c.app();
}

QWidget* detail_of_the_longest_piece(AwkwardCollection& c)
{
    c.app().show_item_detail(c.longest_item);
    return &c.app();
}

QWidget* repair_form_with_both_photos(AwkwardCollection& c)
{
    // The form must be open before photos can be chosen, because the choice is made on the screen
    // that is then the body of the main window.
    c.app().show_repair_form(c.longest_item);
    auto* form = qobject_cast<RepairFormScreen*>(c.app().body());
    for (const char* which : {"before", "after"}) {
        // choose_repair_photo is given only which photo is meant, not a path. The file is
        // therefore set as the answer of the file dialog first, once for each of the two photos.
        c.fixture.dialogs.choose_file(c.long_photo);
        form->choose_repair_photo(QString::fromLatin1(which));
    }
    return &c.app();
}

QWidget* repairs(AwkwardCollection& c)
{
    c.app().show_repairs();
    return &c.app();
}

QWidget* reports(AwkwardCollection& c)
{
    c.app().show_reports();
    return &c.app();
}

QWidget* backup(AwkwardCollection& c)
{
    c.app().show_backup_manager();
    // The list of backups is still loading when the screen appears. Without this wait the layout
    // would be measured before the rows are there. When the panel is missing or loading outlasts
    // the time limit of qWaitFor, null makes the row fail.
    auto* list = c.app().body()->findChild<BackupListPanel*>();
    if (!list || !QTest::qWaitFor([list] { return !list->is_loading(); }))
        return nullptr;
    return &c.app();
}

QWidget* settings(AwkwardCollection& c)
{
    c.app().show_settings();
    return &c.app();
}

QWidget* statistics(AwkwardCollection& c)
{
    c.app().show_statistics();
    return &c.app();
}

QWidget* repair_detail_window(AwkwardCollection& c)
{
    c.app().show_repair_detail(c.longest_repair);
    return top_level("repair_detail_window");
}

QWidget* box_labels_window(AwkwardCollection& c)
{
    c.app().show_box_labels_window();
    return top_level("box_labels_window");
}

QWidget* photo_viewer(AwkwardCollection& c)
{
    c.app().open_photo_window(c.long_photo);
    return top_level("photo_viewer");
}

// Stepping through a piece's photos: the steps and "Sluiten" under the photo.
QWidget* photo_viewer_of_several(AwkwardCollection& c)
{
    // The same photo four times is enough, since the steps depend on the number of photos and not
    // on what is in them.
    c.app().open_photo_window(QStringList{c.long_photo, c.long_photo, c.long_photo, c.long_photo}, 1);
    return top_level("photo_viewer");
}

QWidget* first_start_window(AwkwardCollection& c)
{
    c.app().show_first_setup();
    return top_level("first_setup_window");
}

QWidget* login_window(AwkwardCollection& c)
{
    c.app().show_login();
    return top_level("login_window");
}

QWidget* password_reset_window(AwkwardCollection& c)
{
    c.app().show_forgot_password_window();
    return top_level("reset_password_window");
}

QWidget* bulk_edit_window(AwkwardCollection& c)
{
    c.app().show_collection();
    CollectionScreen* screen = collection_screen(c.app());
    // The bulk edit window works on the selected rows, so the list has to be shown and rows
    // selected before edit_selection is called.
    select_rows(screen, {0, 1, 2});
    screen->edit_selection();
    return top_level("bulk_edit_window");
}

QWidget* import_window(AwkwardCollection& c)
{
    // The dialog's answer has to be ready before show_import, which gets no path and asks for the
    // workbook itself.
    c.fixture.dialogs.choose_file(c.wide_workbook);
    c.app().show_import();
    return top_level("import_window");
}

QWidget* import_window_as_wishlist(AwkwardCollection& c)
{
    // qobject_cast gives null both when the import window didn't open and when the window found is
    // of another type. That null is returned, so the row fails with a message instead of crashing
    // here.
    auto* window = qobject_cast<ImportWindow*>(import_window(c));
    if (window)
        window->set_target(ImportTarget::Wishlist);
    return window;
}

QWidget* wishlist(AwkwardCollection& c)
{
    c.app().show_wishlist();
    return &c.app();
}

QWidget* series_panel(AwkwardCollection& c)
{
    // The series are a tab of the wishlist screen, so that screen is opened first and then
    // switched to the tab.
    c.app().show_wishlist();
    if (auto* screen = qobject_cast<WishlistScreen*>(c.app().body()))
        screen->show_series_tab();
    return &c.app();
}

QWidget* wish_form_of_the_longest_wish(AwkwardCollection& c)
{
    c.app().show_wish_form(c.longest_wish);
    return &c.app();
}

QWidget* item_form_of_a_bought_wish(AwkwardCollection& c)
{
    // Opens the item form from the wish but doesn't save it, so the wish is still there for the
    // rows that come after.
    c.app().show_bought_wish_form(c.longest_wish);
    return &c.app();
}

// A screen to check. The name appears in the name of the test row and, with underscores for
// spaces, in the file name of its picture, so it must be unique and fit to be a file name.
struct FitScreen {
    const char* name;
    // A plain function pointer: the function can't carry data of its own and gets all it needs
    // from the collection.
    OpenScreen open;
};

// Each line here gives one test row per screen size: 25 screens at 4 sizes make 100 rows. The rows
// pass on the index in this array. All of them use the same collection, so a function that opens a
// screen should leave its data as it was.
const FitScreen kScreens[] = {
    {"the dashboard", dashboard},
    {"the collection list", collection},
    {"the new item form", new_item_form},
    {"the item form of the longest piece", item_form_of_the_longest_piece},
    {"the detail view of the longest piece", detail_of_the_longest_piece},
    {"the repair form with both photos chosen", repair_form_with_both_photos},
    {"the repair overview", repairs},
    {"the reports screen", reports},
    {"the backup screen", backup},
    {"the settings screen", settings},
    {"the statistics screen", statistics},
    {"the repair detail window", repair_detail_window},
    {"the photo viewer", photo_viewer},
    {"the photo viewer stepping through four photos", photo_viewer_of_several},
    {"the box labels window", box_labels_window},
    {"the first-start window", first_start_window},
    {"the login window", login_window},
    {"the password reset window", password_reset_window},
    {"the bulk edit window of the collection list", bulk_edit_window},
    {"the import window of a workbook with many long headers", import_window},
    {"the import window of that workbook as a wishlist", import_window_as_wishlist},
    {"the wishlist", wishlist},
    {"the series of the wishlist", series_panel},
    {"the form of the longest wish", wish_form_of_the_longest_wish},
    {"the item form of a bought wish", item_form_of_a_bought_wish},
};

// Used both to set up the offscreen screens and to make the test rows, so a size added here gets
// its screen and its rows together.
const QSize kScreenSizes[] = {{1280, 720}, {1366, 768}, {1400, 850}, {1920, 1080}};

// The offscreen screens, side by side, one per size; each is the free area of
// a screen of that size with a task bar, as a maximised window gets it.
QByteArray screens_configuration()
{
    // Qt's offscreen platform reads its screens from JSON. The name holds the full size, while the
    // height is that size less the task bar, so the name is the only place where the full height
    // can be found again.
    QStringList screens;
    int x = 0;
    for (const QSize& size : kScreenSizes) {
        screens << QStringLiteral("{\"name\": \"%1x%2\", \"x\": %3, \"y\": 0, \"width\": %1, \"height\": %4, "
                                  "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(x)
                       .arg(size.height() - TASK_BAR);
        // The next screen starts where this one ends, so that they don't overlap: x is 0, 1280,
        // 2646 and 4046 for the four sizes.
        x += size.width();
    }
    return QStringLiteral("{\"screens\": [%1]}").arg(screens.join(QStringLiteral(", "))).toUtf8();
}

// Looks a screen up by the name that screens_configuration gave it; both must write the size in
// the same way. Comparing the geometry wouldn't work, as the screen is lower than its size by the
// task bar. Returns null when there is no such screen.
QScreen* screen_of_size(const QSize& size)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QStringLiteral("%1x%2").arg(size.width()).arg(size.height()))
            return screen;
    return nullptr;
}

// Takes the text by value because replace changes it in place; the caller's text stays as it was.
QString slug(QString text)
{
    return text.replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Gone without being closed: closing the login or first-start window would
// end the program.
void remove_separate_windows(FlonkerveldManagerApp& app)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &app && w->isVisible()) {
            // Hidden at once, so that top_level no longer finds it. The deletion is put off until
            // the loop is done, because deleting a window here could also delete others that are
            // still in the list.
            w->hide();
            w->deleteLater();
        }
    flush_deletes();
}

}  // namespace

// The collection is built once and shared by all rows of both tests, as filling it takes many
// records, photos and backups. Each row therefore starts by removing the windows of the row before
// it and setting the size of the main window again.
class TestFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { collection_ = std::make_unique<AwkwardCollection>(); }
    // Destroys the collection and its program while the QApplication in main still exists, which
    // widgets need.
    void cleanupTestCase() { collection_.reset(); }

    void every_screen_fits_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QSize>("screen_size");
        for (int s = 0; s < static_cast<int>(std::size(kScreens)); ++s)
            for (const QSize& size : kScreenSizes)
                QTest::newRow(qPrintable(QStringLiteral("%1 fits a %2x%3 screen")
                                             .arg(QString::fromLatin1(kScreens[s].name))
                                             .arg(size.width())
                                             .arg(size.height())))
                    << s << size;
    }

    // Puts the main window on the screen of the wanted size, opens one screen from kScreens and
    // checks the window it returns: first its outer size, then everything inside it.
    void every_screen_fits()
    {
        QFETCH(int, screen);
        QFETCH(QSize, screen_size);
        const FitScreen& fit = kScreens[screen];
        FlonkerveldManagerApp& app = collection_->app();
        remove_separate_windows(app);
        QScreen* on = screen_of_size(screen_size);
        QVERIFY(on);
        // Screen, position and size are set before the screen is opened, so that a window which
        // adapts to its screen when it opens sees the right one.
        app.setScreen(on);
        app.move(on->geometry().topLeft());
        app.resize(maximised_client_size(screen_size));
        app.show();
        QWidget* window = fit.open(*collection_);
        QVERIFY2(window, "the screen didn't open");
        // Widgets replaced while opening may still wait for deleteLater. They are deleted first
        // and the layout is settled after that, so that the measurements are of the final state.
        flush_deletes();
        settle_layout(window);
        // A window of its own must fit the screen's free area with its title bar.
        const QSize room = on->availableGeometry().size() - QSize(0, TITLE_BAR);
        QVERIFY2(window->width() <= room.width() && window->height() <= room.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(window->width()).arg(window->height())
                                .arg(room.width()).arg(room.height())));

        const QString shots = qEnvironmentVariable("FVM_FIT_SHOTS");
        if (!shots.isEmpty()) {
            // The picture is taken before the check of the contents, so a row with places that
            // don't fit still leaves one to look at. A file is called, for example,
            // the_dashboard_1280x720.png.
            QDir().mkpath(shots);
            window->grab().save(QStringLiteral("%1/%2_%3x%4.png")
                                    .arg(shots, slug(QString::fromLatin1(fit.name)))
                                    .arg(screen_size.width())
                                    .arg(screen_size.height()));
        }

        // The second argument allows sideways scrolling. Only the 1280 wide screen gets it; from
        // 1366 on it counts as a problem.
        const QStringList problems = fit_problems(window, screen_size.width() < 1366);
        // Each problem is printed on its own line first, because the failure below ends the row
        // and gives only their number.
        for (const QString& problem : problems)
            qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 places don't fit").arg(problems.size())));
    }

    // The list on the laptops people have and a large screen, with the columns
    // a user sets: nothing scrolls sideways, the 12NC and the amounts are whole,
    // and with all columns the spare width goes to the name.
    void the_collection_list_fits_data()
    {
        // Three window sizes with three sets of columns make nine rows. The text of the set is
        // both part of the row's name and the value on which the test decides what to show.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("columns");
        const QList<QPair<QString, QSize>> windows{{"1280x690", QSize(1280, 690)},
                                                   {"1366x768", maximised_client_size(QSize(1366, 768))},
                                                   {"1920x1080", maximised_client_size(QSize(1920, 1080))}};
        for (const auto& [name, size] : windows)
            for (const char* columns : {"the default columns", "all columns",
                                        "all columns and then Serie and Opslaglocatie hidden"})
                QTest::newRow(qPrintable(QStringLiteral("the list with %1 fits %2").arg(QLatin1String(columns), name)))
                    << size << QString::fromLatin1(columns);
    }

    void the_collection_list_fits()
    {
        QFETCH(QSize, window);
        QFETCH(QString, columns);
        FlonkerveldManagerApp& app = collection_->app();
        remove_separate_windows(app);
        // The largest screen is used for every window size, so that only the size of the window
        // limits the list.
        app.setScreen(screen_of_size(QSize(1920, 1080)));
        app.move(app.screen()->geometry().topLeft());
        app.resize(window);
        app.show();
        app.show_collection();
        CollectionTableView* view = collection_screen(app)->view();
        // True for both sets that begin with all columns. The set with two hidden columns first
        // shows them all as well and hides the two later.
        const bool all = columns != QLatin1String("the default columns");
        // Sets every column again, so that the row doesn't depend on what an earlier row left
        // shown.
        for (int c = 0; c < CollectionTableModel::ColumnCount; ++c)
            view->set_optional_column_shown(c, all);
        settle_layout(&app);
        // The two columns are hidden only after the layout with all columns has settled, as when a
        // user does it. The list then has to divide the freed width again, which is why the layout
        // is settled a second time.
        if (columns.endsWith(QLatin1String("hidden"))) {
            view->set_optional_column_shown(CollectionTableModel::Serie, false);
            view->set_optional_column_shown(CollectionTableModel::Opslaglocatie, false);
            settle_layout(&app);
        }
        const QString shots = qEnvironmentVariable("FVM_FIT_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            app.grab().save(QStringLiteral("%1/the_list_with_%2_%3x%4.png")
                                .arg(shots, slug(columns))
                                .arg(window.width())
                                .arg(window.height()));
        }
        // All columns at once scroll sideways on a laptop; nothing else does.
        const bool sideways = all && window.width() < 1920;
        QStringList problems = fit_problems(&app, sideways);
        // The last flag asks for the check that the spare width goes to the name. It is set only
        // for the full set of columns in a window that needn't scroll, so not for the set with two
        // columns hidden.
        problems << collection_list_problems(view, {sideways, columns == QLatin1String("all columns") && !sideways});
        for (const QString& problem : problems)
            qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 places don't fit").arg(problems.size())));
        // Where three buttons with their names leave the name too little room they are icons.
        QCOMPARE(view->compact_actions(), window.width() < 1920 || all);
        // Leaves the list without optional columns. A row that fails has returned before this
        // point, so the next row sets its columns itself.
        for (int c = 0; c < CollectionTableModel::ColumnCount; ++c)
            view->set_optional_column_shown(c, false);
    }

private:
    std::unique_ptr<AwkwardCollection> collection_;
};

int main(int argc, char** argv)
{
    // The screens must be known before the application starts. The platform
    // splits its arguments at every colon, so the file is named relative to
    // the working folder, never with a drive letter.
    QTemporaryDir config_dir(QStringLiteral("test_fit-XXXXXX"));
    // Only the last part of the folder's path is kept. The temporary folder is made from a
    // relative template in the working folder, so this short path leads to the same file.
    const QString config = QDir(config_dir.path()).dirName() + QStringLiteral("/screens.json");
    write_file(config, screens_configuration());
    // Set before the QApplication is made, since that is when Qt chooses its platform and reads
    // the screens. The temporary folder is declared before the application and so outlives it.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    TestFit test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_fit.moc"
