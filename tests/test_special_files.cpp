// Files that aren't files: a FIFO wherever the program meets a file from
// outside (a photo named in a sheet or chosen in a form, the sheet itself,
// the database chosen for a restore, a photo in a backup or in the photo
// folder, a piece's stored photo, the lock file). A FIFO's open waits for a writer, which
// would freeze the program for good; each place tells it by its kind,
// without opening it, says so naming the file, and goes on. The FIFO tells
// the test whether anything opened it (see WatchedFifo), so a fault shows
// as a failure, never as a hang.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/backup/backup.h"
#include "core/backup/backup_list.h"
#include "core/exchange/csv_reader.h"
#include "core/exchange/import_check.h"
#include "core/exchange/table_source.h"
#include "core/instance_lock.h"
#include "core/media/thumbnail_cache.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/fifo.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/backup/backup_actions.h"
#include "ui/startup.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Each value is one row of the table test below. act() has a branch for each, which puts the FIFO
// where that part of the program meets a file and then does the user's step. A new place needs a
// value here, a branch there and a row in the data function.
enum class Place {
    PhotoInSheet,
    PhotoInItemForm,
    PhotoInRepairForm,
    Sheet,
    RestoredDatabase,
    PhotoInRestoredBackup,
    PhotoInPhotoFolder,
    PhotoInCopiedBackup,
    StoredMainPhoto,
    PhotoInViewer,
    LockFile,
};

// Everything one row works with. The fixture is declared before the FIFO, so its root folder is
// there when the FIFO is made in it, and the FIFO is let go before the fixture is.
struct Scene {
    AppFixture fx;
    std::unique_ptr<WatchedFifo> fifo;

    Scene() { fifo = std::make_unique<WatchedFifo>(fx.root() + QStringLiteral("/pijp")); }
    // With an empty name this gives the folder itself, ending in a slash, which the sheet row
    // hands over as the folder its photo names are looked up in.
    QString source(const QString& name) const { return fx.root() + QStringLiteral("/bron/") + name; }
    // The FIFO under this name as well.
    void put(const QString& path)
    {
        // The parent folder has to exist before the FIFO can get a name in it, and several rows
        // use folders that nothing else has made yet. A failing QVERIFY leaves just put(), with
        // the test already marked as failed.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(fifo->also_at(path));
    }
};

// What the program said last, for the row to look at.
QString said(Scene& scene)
{
    // The result reads "kind title:text", with no space after the colon. A row that expects
    // "warning Foto kiezen:'" therefore checks the kind, the title and the start of the text in
    // one go.
    const ScriptedDialogs::Call call = scene.fx.dialogs.last();
    return call.kind + QLatin1Char(' ') + call.title + QLatin1Char(':') + call.text;
}

// A start as the user's, with the FIFO under the lock's name.
QString start_with_fifo_lock(Scene& scene)
{
    AppFixture& fx = scene.fx;
    fx.create_folders();
    scene.put(fx.paths().data_dir + QLatin1Char('/') + InstanceLock::FILE_NAME);
    AppServices services;
    services.paths = fx.paths();
    services.dialogs = &fx.dialogs;
    services.desktop = &fx.desktop;
    services.clock = &fx.clock;
    services.schedule_login = false;
    // The services carry the fixture's scripted dialogs, so what the start says about the lock can
    // be read back with said() afterwards.
    const StartedProgram started = start_program(services);
    // The ending is taken from the window pointer while it still stands. The test wants " started"
    // at the very end, so a start that gives the right message but then gives up still fails.
    const QString outcome = said(scene) + (started.window ? QStringLiteral(" started") : QStringLiteral(" ended"));
    delete started.window;
    return outcome;
}

// Does what the user would do at one place and returns the text the row is judged by. Whether the
// FIFO was opened isn't looked at here; the test asks that of the scene afterwards.
QString act(Scene& scene, Place place)
{
    AppFixture& fx = scene.fx;
    // Handled before fx.app() is called, because this row starts the program itself, through
    // start_program(), and needs the FIFO under the lock's name before that.
    if (place == Place::LockFile)
        return start_with_fifo_lock(scene);
    FlonkerveldManagerApp& app = fx.app();
    switch (place) {
    case Place::PhotoInSheet: {
        scene.put(scene.source(QStringLiteral("pijp.jpg")));
        // The header is row 1 of the sheet, so the single piece stands on row 2, which is the "Rij
        // 2" the expected warning begins with.
        const SheetTable table = read_csv_bytes("Naam;Foto's\r\nKerkje;pijp.jpg\r\n");
        const ImportCheck check =
            check_import(table, auto_map(table), ExistingPieces(), scene.source(QString()), fx.clock);
        return check.message(table, 0);
    }
    case Place::PhotoInItemForm:
        scene.put(scene.source(QStringLiteral("pijp.jpg")));
        app.show_item_form();
        // The answer is set before the click, as mouseClick() runs the button's slot before it
        // returns and the slot asks for the file at once.
        fx.dialogs.choose_file(scene.source(QStringLiteral("pijp.jpg")));
        QTest::mouseClick(app.body()->findChild<QPushButton*>(QStringLiteral("choose_photo_1")), Qt::LeftButton);
        return said(scene);
    case Place::PhotoInRepairForm:
        scene.put(scene.source(QStringLiteral("pijp.jpg")));
        app.show_repair_form(add_piece(app.db(), QStringLiteral("Kerkje")));
        fx.dialogs.choose_file(scene.source(QStringLiteral("pijp.jpg")));
        QTest::mouseClick(app.body()->findChild<QPushButton*>(QStringLiteral("repair_choose_before")),
                          Qt::LeftButton);
        return said(scene);
    case Place::Sheet:
        scene.put(scene.source(QStringLiteral("blad.csv")));
        fx.dialogs.choose_file(scene.source(QStringLiteral("blad.csv")));
        app.show_import();
        return said(scene);
    case Place::RestoredDatabase:
        scene.put(scene.source(QStringLiteral("velmora.db")));
        app.restore_backup_file(scene.source(QStringLiteral("velmora.db")));
        return said(scene);
    case Place::PhotoInRestoredBackup: {
        // The backup is made first and the FIFO added to it afterwards, so what is tested is the
        // restore meeting the FIFO and not the backup that went before.
        const QString backup = app.create_backup(true);
        scene.put(backup + QStringLiteral("/photos/pijp.jpg"));
        fx.dialogs.answer_question(true);
        fx.clock.advance(60);
        app.restore_backup_file(backup + QStringLiteral("/velmora.db"));
        // The listing of the photo folder goes behind its own mark, " photos:", so that the test
        // can look at the names in the folder apart from the message.
        return said(scene) + QStringLiteral(" photos:") + entries(fx.paths().photos_dir).join(QLatin1Char(','));
    }
    case Place::PhotoInPhotoFolder:
        scene.put(fx.paths().photos_dir + QStringLiteral("/pijp.jpg"));
        app.create_backup(false);
        return said(scene);
    case Place::PhotoInCopiedBackup: {
        const QString backup = app.create_backup(true);
        scene.put(backup + QStringLiteral("/photos/pijp.jpg"));
        const QString stick = fx.root() + QStringLiteral("/stick");
        QDir().mkpath(stick);
        fx.dialogs.choose_folder_answer(stick);
        copy_backup_asked(app, read_backup(backup));
        return said(scene);
    }
    case Place::StoredMainPhoto: {
        const QString photo = fx.paths().photos_dir + QStringLiteral("/kerkje.jpg");
        scene.put(photo);
        app.show_item_detail(add_piece(app.db(), QStringLiteral("Kerkje"), {{QStringLiteral("hoofdfoto"), photo}}));
        // The thumbnail is made on a worker thread, and its answer comes by the event loop.
        app.thumbnails().get(photo, QSize(300, 300));
        QCoreApplication::processEvents();
        return app.body() ? QStringLiteral("shown") : QStringLiteral("not shown");
    }
    case Place::PhotoInViewer: {
        const QString photo = fx.paths().photos_dir + QStringLiteral("/kerkje.jpg");
        scene.put(photo);
        app.open_photo_window(photo);
        // Looked up by object name. If no viewer was opened the list of texts stays empty and the
        // row fails on its expected text, without a null pointer being used.
        auto* viewer = app.findChild<QWidget*>(QStringLiteral("photo_viewer"));
        QStringList texts;
        if (viewer)
            for (const QLabel* label : viewer->findChildren<QLabel*>())
                texts << label->text();
        return texts.join(QLatin1Char('|'));
    }
    // Dealt with above the switch; the case stands here so that the switch names every Place.
    case Place::LockFile:
        break;
    }
    return {};
}

}  // namespace

class TestSpecialFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first row, so whatever the program hashes in any of the rows costs the
    // least work.
    void initTestCase() { set_hash_cost(lowest_hash_cost()); }

    void a_fifo_is_never_opened_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("told");  // what the outcome holds
        // The end of the sentence, full stop included, shared by the rows that expect the whole
        // message about a chosen file.
        const QString not_a_file = QStringLiteral("is geen gewoon bestand.");
        QTest::newRow("a FIFO named as a photo in an import sheet is a warning on its row")
            << Place::PhotoInSheet
            << "Rij 2, 'Foto's': foto 'pijp.jpg' is geen gewoon bestand, het stuk wordt zonder deze foto geïmporteerd";
        QTest::newRow("a FIFO chosen as a photo in the item form is refused with a warning")
            << Place::PhotoInItemForm << "warning Foto kiezen:'" + scene_path("pijp.jpg") + "' " + not_a_file;
        QTest::newRow("a FIFO chosen as a photo in the repair form is refused with a warning")
            << Place::PhotoInRepairForm << "warning Foto kiezen:'" + scene_path("pijp.jpg") + "' " + not_a_file;
        QTest::newRow("a FIFO chosen as the sheet to import is refused")
            << Place::Sheet << not_a_file;
        QTest::newRow("a FIFO chosen as the database to restore is refused")
            << Place::RestoredDatabase << "geen gewoon bestand";
        QTest::newRow("a FIFO among the photos of a backup is left out of the restore, and named")
            << Place::PhotoInRestoredBackup << "• photos/pijp.jpg: geen gewoon bestand";
        QTest::newRow("a FIFO in the photo folder is left out of a backup, and named")
            << Place::PhotoInPhotoFolder << "• pijp.jpg: geen gewoon bestand";
        QTest::newRow("a FIFO in a backup is left out of its copy to a folder, and named")
            << Place::PhotoInCopiedBackup << "• photos/pijp.jpg: geen gewoon bestand";
        QTest::newRow("a FIFO as a piece's main photo shows no photo in the detail view")
            << Place::StoredMainPhoto << "shown";
        QTest::newRow("a FIFO as a photo in the viewer shows that it can't be loaded")
            << Place::PhotoInViewer << "Foto kan niet worden geladen";
        QTest::newRow("a FIFO under the lock's name is kept aside at the start, which goes on")
            << Place::LockFile << "opzijgezet als";
    }
    void a_fifo_is_never_opened()
    {
        QFETCH(Place, place);
        QFETCH(QString, told);
        Scene scene;
        // Where the system can't make a FIFO there is nothing to test, so the row is skipped and
        // not failed.
        if (!scene.fifo->made())
            QSKIP("FIFOs can't be made here");
        const QString outcome = act(scene, place);
        // Checked before the text, since a program that opened the FIFO could still give the right
        // message.
        QVERIFY2(!scene.fifo->opened(), "the FIFO was opened");
        // The row's text was written before its scene existed, so the real root folder is filled
        // in for "{root}" here.
        QVERIFY2(outcome.contains(told.replace(QStringLiteral("{root}"), scene.fx.root())), qPrintable(outcome));
        if (place == Place::LockFile)
            QVERIFY2(outcome.endsWith(QStringLiteral(" started")), qPrintable(outcome));
        // The message itself names photos/pijp.jpg, so a search through the whole outcome would
        // find the name every time. section() with -1 takes what follows the last " photos:",
        // which is the folder's listing alone.
        if (place == Place::PhotoInRestoredBackup)
            QVERIFY2(!outcome.section(QStringLiteral(" photos:"), -1).contains(QStringLiteral("pijp.jpg")),
                     qPrintable(outcome));
        // The slot keeps what it had.
        if (place == Place::PhotoInItemForm)
            QCOMPARE(scene.fx.app().body()->findChild<QLabel*>(QStringLiteral("photo_label_1"))->text(),
                     QStringLiteral("Geen hoofdfoto geselecteerd"));
        if (place == Place::PhotoInRepairForm)
            QCOMPARE(scene.fx.app().body()->findChild<QLabel*>(QStringLiteral("repair_before_label"))->text(),
                     QStringLiteral("Geen foto vóór"));
    }

private:
    // The data function runs before any Scene is made and can't know its root. It writes
    // "{root}/bron/pijp.jpg", and the test puts the folder in.
    static QString scene_path(const char* name) { return QStringLiteral("{root}/bron/") + QLatin1String(name); }
};

// The rows click buttons and read labels, so this main makes a full QApplication; one without
// widgets wouldn't do.
QTEST_MAIN(TestSpecialFiles)
#include "test_special_files.moc"
