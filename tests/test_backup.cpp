/*
 * Runs the backup functions and the app's backup screen on a fresh AppFixture per test, and
 * compares the folders on disk, the recorded dialogs and the labels with what is expected. The
 * core tests call create_backup directly with the fixture's paths, its pinned clock and a
 * file-operations object, so the folder name is known beforehand and faults can be injected. The
 * other tests go through FlonkerveldManagerApp and read the messages from fx.dialogs. The one
 * setting that outlives a test is CopyProgressWindow::progress_delay_ms, which cleanup() puts
 * back.
 */
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "core/backup/backup.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/progress_watcher.h"
#include "ui/app.h"
#include "ui/backup/backup_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

const QString STAMPED = QStringLiteral("FVM_Backup_20251215_101530");  // the fixture clock's second

// A label that isn't found yields a text such as "<no header_title>", so the comparison fails with
// the missing name in its message instead of crashing on a null pointer.
QString label_text(FlonkerveldManagerApp& app, const QString& name)
{
    auto* label = app.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// A data folder with a database, settings and a photo tree holding nested
// folders and names in several scripts.
void fill_data(const AppPaths& paths)
{
    write_file(paths.db_path, "database bytes");
    write_file(paths.settings_path, R"({"username": "anna"})");
    // Three photos at different depths, plus the empty folder "leeg". With the database and the
    // settings that makes five files, the total that the progress tests expect; adding a file here
    // changes those numbers.
    write_file(paths.photos_dir + QStringLiteral("/kerkje.jpg"), "photo 1");
    write_file(paths.photos_dir + QStringLiteral("/Kerst 2024/Huisje é ü ß 雪.jpg"), "photo 2");
    write_file(paths.photos_dir + QStringLiteral("/Kerst 2024/diep/nog dieper/molen.png"), "photo 3");
    QDir().mkpath(paths.photos_dir + QStringLiteral("/leeg"));
}

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also when one fails. Tests
    // that set the delay to 0 would otherwise pass it on to the tests after them.
    void cleanup() { CopyProgressWindow::progress_delay_ms = 500; }

    // "Laatste back-up": folders only, newest by time, whatever their names.
    void latest_backup_data()
    {
        QTest::addColumn<QString>("backups");   // "folder", "missing" or "file"
        QTest::addColumn<QStringList>("setup");  // "d:name:minutes ago" or "f:name:minutes ago"
        QTest::addColumn<QString>("expected");

        QTest::newRow("missing backups folder") << "missing" << QStringList{} << NO_BACKUP_FOUND;
        QTest::newRow("backups path is a file") << "file" << QStringList{} << NO_BACKUP_FOUND;
        QTest::newRow("empty backups folder") << "folder" << QStringList{} << NO_BACKUP_FOUND;
        // The zip carries a backup's name but is a file, so neither its name nor its recent time
        // may make it count.
        QTest::newRow("only files") << "folder"
                                    << QStringList{"f:FVM_Backup_20250101_000000.zip:1", "f:notities.txt:0"}
                                    << NO_BACKUP_FOUND;
        // The folder named for 2099 is 60 minutes old and the one named for 2020 only 5, so
        // sorting by name would give the wrong answer here.
        QTest::newRow("newest by time, not by name")
            << "folder" << QStringList{"d:FVM_Backup_20991231_235959:60", "d:FVM_Backup_20200101_000000:5"}
            << "FVM_Backup_20200101_000000";
        QTest::newRow("foreign folder that is newest")
            << "folder" << QStringList{"d:FVM_Backup_20251201_090000:30", "d:Mijn kopie é:2"} << "Mijn kopie é";
        QTest::newRow("newer file beside a folder")
            << "folder" << QStringList{"d:FVM_Backup_20251201_090000:30", "f:later.txt:0"}
            << "FVM_Backup_20251201_090000";
        // With an age of 0 the partial folder is the newest by time, so nothing but its name can
        // keep it out of the answer.
        QTest::newRow("a backup still unfinished is never the latest")
            << "folder" << QStringList{"d:FVM_Backup_20251201_090000:30", "d:.FVM_Backup_20251215_101530.partial:0"}
            << "FVM_Backup_20251201_090000";
    }
    void latest_backup()
    {
        QFETCH(QString, backups);
        QFETCH(QStringList, setup);
        QFETCH(QString, expected);
        AppFixture fx;
        fx.create_folders();
        const QString dir = fx.paths().backup_dir;
        // create_folders() has just made the backups folder. Both other cases need it gone:
        // "missing" stops there, and "file" can write a file at that path only once no folder has
        // it.
        if (backups != QLatin1String("folder"))
            QVERIFY(QDir(dir).removeRecursively());
        if (backups == QLatin1String("file"))
            write_file(dir, "not a folder");
        for (const QString& entry : setup) {
            // "d:FVM_Backup_20200101_000000:5" splits into "d", the name and "5". The names
            // themselves therefore can't hold a colon.
            const QStringList parts = entry.split(QLatin1Char(':'));
            const QString path = dir + QLatin1Char('/') + parts[1];
            if (parts[0] == QLatin1String("d"))
                QVERIFY(QDir().mkpath(path));
            else
                write_file(path, "x");
            // The age is set last, because creating the file or folder stamps it with the present
            // time.
            set_age(path, parts[2].toInt());
        }
        QCOMPARE(latest_backup_name(dir), expected);
    }

    // Whatever exists is copied; even an empty backup counts.
    void backup_copies_what_exists_data()
    {
        // The four flags say which sources exist when the backup starts. The expected names are in
        // the form entries() gives them: sorted, and a folder with a slash at its end.
        QTest::addColumn<bool>("database");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("photos");
        QTest::addColumn<bool>("documents");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything") << true << true << true << true
                                    << QStringList{"documents/", "photos/", "settings.json", "velmora.db"};
        QTest::newRow("no database") << false << true << true << true
                                     << QStringList{"documents/", "photos/", "settings.json"};
        QTest::newRow("no settings") << true << false << true << true
                                     << QStringList{"documents/", "photos/", "velmora.db"};
        QTest::newRow("no photo folder") << true << true << false << true
                                         << QStringList{"documents/", "settings.json", "velmora.db"};
        QTest::newRow("no documents folder") << true << true << true << false
                                             << QStringList{"photos/", "settings.json", "velmora.db"};
        QTest::newRow("nothing at all") << false << false << false << false << QStringList{};
    }
    void backup_copies_what_exists()
    {
        QFETCH(bool, database);
        QFETCH(bool, settings);
        QFETCH(bool, photos);
        QFETCH(bool, documents);
        QFETCH(QStringList, expected);
        AppFixture fx;
        fx.create_folders();
        // All sources are made first and the ones a row doesn't want are removed afterwards, so
        // the rows differ in nothing but what is missing.
        fill_data(fx.paths());
        write_file(fx.paths().documents_dir + QStringLiteral("/Molen_document_20251215_101530.pdf"), "%PDF-1.4 bon");
        if (!database)
            QVERIFY(QFile::remove(fx.paths().db_path));
        if (!settings)
            QVERIFY(QFile::remove(fx.paths().settings_path));
        if (!photos)
            QVERIFY(QDir(fx.paths().photos_dir).removeRecursively());
        if (!documents)
            QVERIFY(QDir(fx.paths().documents_dir).removeRecursively());

        // The empty third argument means that no progress is reported. The last one does the file
        // work under the open-file rule, so a step that breaks that rule shows up as a failed
        // backup.
        const BackupResult result = create_backup(fx.paths(), fx.clock.now(), {}, fx.open_file_rule);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.folder, fx.paths().backup_dir + QLatin1Char('/') + STAMPED);
        // The whole listing is compared, so a source that doesn't exist may not leave an empty
        // folder in the backup either.
        QCOMPARE(entries(result.folder), expected);
        // tree() maps relative paths to contents, with folders as entries of their own, so this
        // also covers the nested folders, the names in other scripts and the empty folder.
        if (photos)
            QCOMPARE(tree(result.folder + QStringLiteral("/photos")), tree(fx.paths().photos_dir));
        if (documents)
            QCOMPARE(tree(result.folder + QStringLiteral("/documents")), tree(fx.paths().documents_dir));
    }

    void backup_keeps_contents_names_and_times()
    {
        AppFixture fx;
        fx.create_folders();
        fill_data(fx.paths());
        // A time years back can't be mistaken for the moment of copying. The nested photo gets a
        // time one day later than the database, so one time applied to both files would be
        // noticed.
        const QDateTime old_time(QDate(2019, 3, 4), QTime(5, 6, 7));
        const QString nested = QStringLiteral("/Kerst 2024/Huisje é ü ß 雪.jpg");
        // The times are set after fill_data(), since writing a file would renew them.
        set_mtime(fx.paths().db_path, old_time);
        set_mtime(fx.paths().photos_dir + nested, old_time.addDays(1));

        const BackupResult result = create_backup(fx.paths(), fx.clock.now(), {}, fx.open_file_rule);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(read_file(result.folder + QStringLiteral("/velmora.db")), QByteArray("database bytes"));
        QCOMPARE(read_file(result.folder + QStringLiteral("/settings.json")), read_file(fx.paths().settings_path));
        QCOMPARE(tree(result.folder + QStringLiteral("/photos")), tree(fx.paths().photos_dir));
        QCOMPARE(QFileInfo(result.folder + QStringLiteral("/velmora.db")).lastModified(), old_time);
        QCOMPARE(QFileInfo(result.folder + QStringLiteral("/photos") + nested).lastModified(), old_time.addDays(1));
    }

    // The folder name has a resolution of one second, so two backups within the same second share
    // a folder: the second one overwrites what is there under the same name and adds what is new.
    void same_second_reuses_the_folder()
    {
        AppFixture fx;
        fx.create_folders();
        fill_data(fx.paths());
        const BackupResult first = create_backup(fx.paths(), fx.clock.now(), {}, fx.open_file_rule);
        QVERIFY2(first.ok(), qPrintable(first.error));

        // One file changed, one removed and one added between the two backups, while the clock
        // stands still: the three cases that tell merging from replacing.
        write_file(fx.paths().settings_path, R"({"username": "bert"})");
        QVERIFY(QFile::remove(fx.paths().photos_dir + QStringLiteral("/kerkje.jpg")));
        write_file(fx.paths().photos_dir + QStringLiteral("/Kerst 2024/nieuw.jpg"), "photo 4");
        const BackupResult second = create_backup(fx.paths(), fx.clock.now(), {}, fx.open_file_rule);
        QVERIFY2(second.ok(), qPrintable(second.error));

        QCOMPARE(second.folder, first.folder);
        // Exactly one entry may be left: no second stamped folder and no partial one beside it.
        QCOMPARE(entries(fx.paths().backup_dir), QStringList{STAMPED + QLatin1Char('/')});
        QCOMPARE(read_file(second.folder + QStringLiteral("/settings.json")), QByteArray(R"({"username": "bert"})"));
        // Merged: the earlier photo stays beside the new one.
        const auto photos = tree(second.folder + QStringLiteral("/photos"));
        QVERIFY(photos.contains(QStringLiteral("kerkje.jpg")));
        QCOMPARE(photos.value(QStringLiteral("Kerst 2024/nieuw.jpg")), QByteArray("photo 4"));

        // One second further the stamp goes from 101530 to 101531, which is enough for a folder of
        // its own.
        fx.clock.advance(1);
        const BackupResult third = create_backup(fx.paths(), fx.clock.now(), {}, fx.open_file_rule);
        QCOMPARE(QFileInfo(third.folder).fileName(), QStringLiteral("FVM_Backup_20251215_101531"));
        QCOMPARE(entries(fx.paths().backup_dir).size(), 2);
    }

    void progress_counts_files()
    {
        AppFixture fx;
        fx.create_folders();
        fill_data(fx.paths());
        QList<QPair<qint64, qint64>> calls;
        const BackupResult result =
            create_backup(fx.paths(), fx.clock.now(), [&](qint64 done, qint64 total) { calls.append({done, total}); },
                          fx.open_file_rule);
        QVERIFY(result.ok());
        // Database, settings and three photos; the empty folder is no file.
        QCOMPARE(calls.size(), 6);
        // The calls run (0, 5), (1, 5) up to (5, 5): one with nothing done yet and one more for
        // each file, which is why five files give six calls. The total stays the same throughout.
        for (int i = 0; i < calls.size(); ++i)
            QCOMPARE(calls[i], qMakePair(qint64(i), qint64(5)));
    }

    // A backups folder that can't take the backup: reported, or not, and the
    // data is untouched.
    void backup_failure_data()
    {
        // "backups" puts a file where the whole backups folder should be; "stamp" leaves that
        // folder alone and puts a file at the name this backup is going to need.
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("silent");
        QTest::newRow("backups folder is a file, by hand") << "backups" << false;
        QTest::newRow("backups folder is a file, silent") << "backups" << true;
        QTest::newRow("stamp folder name is a file, by hand") << "stamp" << false;
        QTest::newRow("stamp folder name is a file, silent") << "stamp" << true;
    }
    void backup_failure()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, silent);
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        app.db().add_item(item_record(QStringLiteral("Kerkje")));
        // Taken after the piece is added, so the database file in it is the one that must survive.
        // The blocker is placed later, so the comparison at the end relies on the backups folder
        // lying outside the data folder.
        const auto data_before = tree(fx.paths().data_dir);
        if (blocker == QLatin1String("backups")) {
            QVERIFY(QDir(fx.paths().backup_dir).removeRecursively());
            write_file(fx.paths().backup_dir, "in the way");
        } else {
            write_file(fx.paths().backup_dir + QLatin1Char('/') + STAMPED, "in the way");
        }

        QString error;
        // Failure shows as an empty path together with a filled error text, in the silent form
        // too: silent suppresses the dialog, not the error handed to the caller.
        QCOMPARE(app.create_backup(silent, &error), QString());
        QVERIFY(!error.isEmpty());
        if (silent) {
            QVERIFY(fx.dialogs.calls().isEmpty());
        } else {
            QCOMPARE(fx.dialogs.calls().size(), 1);
            QCOMPARE(fx.dialogs.last().kind, QStringLiteral("error"));
            QCOMPARE(fx.dialogs.last().title, QStringLiteral("Back-up mislukt"));
            QCOMPARE(fx.dialogs.last().text, QStringLiteral("De back-up kon niet worden gemaakt:\n") + error);
        }
        QCOMPARE(tree(fx.paths().data_dir), data_before);
        // Asks the open database itself, since unchanged files alone don't show that the app can
        // still use it after the failure.
        QCOMPARE(app.db().count_items(), 1);
    }

    void screen_shows_folders_and_newest_backup()
    {
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        // Made before the screen opens, so it is there when the screen looks for the newest
        // backup. Its name has no stamp, which shows that the screen accepts any folder name.
        QDir().mkpath(fx.paths().backup_dir + QStringLiteral("/Oude kopie"));
        app.show_backup_manager();
        // The lookups below search the whole app by object name, so widgets of a screen that was
        // replaced have to be gone first.
        flush_deletes();
        QCOMPARE(label_text(app, QStringLiteral("header_title")), QStringLiteral("Back-upbeheer"));
        QCOMPARE(label_text(app, QStringLiteral("header_subtitle")),
                 QStringLiteral("Maak een reservekopie of zet een eerdere back-up terug"));
        QCOMPARE(label_text(app, QStringLiteral("backup_dir_value")), QDir::toNativeSeparators(fx.paths().backup_dir));
        QCOMPARE(label_text(app, QStringLiteral("database_value")), QDir::toNativeSeparators(fx.paths().db_path));
        QCOMPARE(label_text(app, QStringLiteral("latest_backup_value")), QStringLiteral("Oude kopie"));
        QStringList titles;
        for (QLabel* title : app.findChildren<QLabel*>(QStringLiteral("card_title")))
            titles << title->text();
        // Compared as a list, so the order of the cards counts as well as their titles.
        QCOMPARE(titles, (QStringList{"Back-upinformatie", "Back-up maken", "Back-up terugzetten",
                                      "Back-ups in de back-upmap"}));
        QCOMPARE(label_text(app, QStringLiteral("backup_restore_card_text")),
                 QStringLiteral("Zet een eerdere back-up terug. Let op: de huidige gegevens worden overschreven. Er "
                                "wordt eerst automatisch een veiligheidsback-up gemaakt."));
        QCOMPARE(label_text(app, QStringLiteral("backup_advice")),
                 QStringLiteral("Advies: maak regelmatig een back-up en bewaar eventueel een extra kopie op een "
                                "USB-stick of externe schijf."));
        auto* make = app.findChild<QPushButton*>(QStringLiteral("make_backup_button"));
        auto* restore = app.findChild<QPushButton*>(QStringLiteral("restore_backup_button"));
        // Checked before the pointers are used; a missing button then fails the test instead of
        // crashing it.
        QVERIFY(make && restore);
        QCOMPARE(make->accessibleName(), QStringLiteral("Back-up maken"));
        QCOMPARE(restore->accessibleName(), QStringLiteral("Back-up terugzetten"));
        // Tab has to go straight from making a backup to restoring one, with no other widget in
        // between.
        QCOMPARE(make->nextInFocusChain(), restore);
    }

    // The button makes a backup with a progress window (the delay shortened
    // so that the tiny copy counts as long), reports it and shows it as the
    // newest; the silent form shows nothing at all.
    void hand_backup_reports_and_rebuilds_silent_shows_nothing()
    {
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        fill_data(fx.paths());
        // With no delay even this tiny copy would show a progress window, so an empty watcher
        // after the silent backup proves that none was asked for, not that the copy was quick.
        CopyProgressWindow::progress_delay_ms = 0;
        ProgressWatcher watcher;

        QVERIFY(app.create_backup(true).endsWith(STAMPED));
        QVERIFY(watcher.seen.isEmpty());
        QVERIFY(fx.dialogs.calls().isEmpty());

        // Without this step the second backup would get the same stamp and merge into the silent
        // one's folder. Five seconds later it becomes 101535, so the label can show which of the
        // two is newest.
        fx.clock.advance(5);
        app.show_backup_manager();
        flush_deletes();
        auto* make = app.findChild<QPushButton*>(QStringLiteral("make_backup_button"));
        QVERIFY(make);
        // The scripted dialogs return at once, so the backup and its report are finished when the
        // click returns.
        QTest::mouseClick(make, Qt::LeftButton);
        flush_deletes();

        const QString folder = fx.paths().backup_dir + QStringLiteral("/FVM_Backup_20251215_101535");
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(fx.dialogs.calls().size(), 1);
        QCOMPARE(fx.dialogs.last().kind, QStringLiteral("information"));
        QCOMPARE(fx.dialogs.last().title, QStringLiteral("Back-up gemaakt"));
        QCOMPARE(fx.dialogs.last().text, QStringLiteral("Back-up opgeslagen in:\n") + QDir::toNativeSeparators(folder));
        // The test doesn't open the screen again, so the new name can appear only if the button's
        // own handling refreshes it.
        QCOMPARE(label_text(app, QStringLiteral("latest_backup_value")), QStringLiteral("FVM_Backup_20251215_101535"));
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].modality, Qt::WindowModal);
        // The five files of fill_data(): the database, the settings and three photos.
        QCOMPARE(watcher.seen[0].maximum, 5);
        // The progress window must not stay behind among the app's children once the backup is
        // done.
        QVERIFY(app.findChildren<QProgressDialog*>().isEmpty());
    }

    // The sidebar's exit makes a silent backup (and ends the program even when
    // it fails); the window's close button makes none.
    void leaving_the_program_data()
    {
        // backups_expected counts folders. The blocked exit expects 0 and still has to end the
        // program without a message.
        QTest::addColumn<bool>("exit_button");
        QTest::addColumn<bool>("backup_blocked");
        QTest::addColumn<int>("backups_expected");
        QTest::newRow("exit button") << true << false << 1;
        QTest::newRow("exit button, backup fails") << true << true << 0;
        QTest::newRow("window close button") << false << false << 0;
    }
    void leaving_the_program()
    {
        QFETCH(bool, exit_button);
        QFETCH(bool, backup_blocked);
        QFETCH(int, backups_expected);
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        // As in the test above, the delay of 0 makes the watcher's silence mean something: a
        // progress window would appear if the backup on exit weren't silent.
        CopyProgressWindow::progress_delay_ms = 0;
        ProgressWatcher watcher;
        // The clock is pinned, so the name that the exit backup will want is known and can be
        // taken by a file beforehand.
        if (backup_blocked)
            write_file(fx.paths().backup_dir + QLatin1Char('/') + STAMPED, "in the way");
        if (exit_button)
            app.close_application();
        else
            app.close();
        flush_deletes();
        // The app has to be gone by now, so the checks from here on go through the fixture and no
        // longer touch the app reference.
        QVERIFY(!fx.has_app());
        QVERIFY(fx.dialogs.calls().isEmpty());
        QVERIFY(watcher.seen.isEmpty());
        // Only folders carry a slash in entries(), so the filter drops the blocking file; without
        // it the row where the backup fails would count 1 instead of 0.
        QStringList folders = entries(fx.paths().backup_dir).filter(QStringLiteral("/"));
        QCOMPARE(folders.size(), backups_expected);
        if (backups_expected)
            QCOMPARE(entries(fx.paths().backup_dir + QLatin1Char('/') + STAMPED),
                     (QStringList{"documents/", "photos/", "settings.json", "velmora.db"}));
    }

    // A backup that fails half-way (the disk full, a file that won't come)
    // leaves nothing that looks like a backup, and "Laatste back-up" still
    // names the one before.
    void backup_cut_short_leaves_no_backup_data()
    {
        // failing_copy is the number of the write that fails, counted from 1; 0 lets them all
        // through. failing_rename names an item whose rename fails, and is empty when renames
        // should work.
        QTest::addColumn<int>("failing_copy");
        QTest::addColumn<QString>("failing_rename");
        QTest::newRow("disk full at the database") << 1 << "";
        QTest::newRow("disk full at a photo") << 4 << "";
        // Here the copying itself succeeds and the last step fails: the rename from the unfinished
        // name to the stamped one. A complete copy under the unfinished name still may not remain.
        QTest::newRow("finished copy can't take its name") << 0 << unfinished_backup_name(STAMPED);
    }
    void backup_cut_short_leaves_no_backup()
    {
        QFETCH(int, failing_copy);
        QFETCH(QString, failing_rename);
        AppFixture fx;
        fx.create_folders();
        fill_data(fx.paths());
        // An earlier backup, an hour old, gives latest_backup_name() something right to answer.
        // Anything left of the failed one would be newer and could take its place.
        const QString earlier = fx.paths().backup_dir + QStringLiteral("/FVM_Backup_20251201_090000");
        QDir().mkpath(earlier);
        set_age(earlier, 60);
        FaultyFileOps ops;
        ops.failing_write = failing_copy;
        if (!failing_rename.isEmpty())
            ops.failing_renames << failing_rename;

        const BackupResult result = create_backup(fx.paths(), fx.clock.now(), {}, ops);
        QVERIFY(!result.ok());
        QVERIFY(!result.error.isEmpty());
        // The exact listing rules out both leftovers: the stamped folder and the partial one.
        QCOMPARE(entries(fx.paths().backup_dir), QStringList{QStringLiteral("FVM_Backup_20251201_090000/")});
        QCOMPARE(latest_backup_name(fx.paths().backup_dir), QStringLiteral("FVM_Backup_20251201_090000"));
    }

    // Left by a backup that the end of the program cut short: removed at the
    // next start, and never taken for a backup before that.
    void unfinished_backups_are_removed()
    {
        AppFixture fx;
        fx.create_folders();
        const QString dir = fx.paths().backup_dir;
        write_file(dir + QStringLiteral("/.FVM_Backup_20251215_101530.partial/velmora.db"), "");
        write_file(dir + QStringLiteral("/FVM_Backup_20251201_090000/velmora.db"), "heel");
        // This folder starts with a dot as well but isn't an unfinished backup. It has to stay, so
        // a leading dot alone is no reason to remove something.
        write_file(dir + QStringLiteral("/.verborgen/notitie.txt"), "van de gebruiker");
        remove_unfinished_backups(dir);
        QCOMPARE(entries(dir), (QStringList{".verborgen/", "FVM_Backup_20251201_090000/"}));
    }

    // A link is followed only to a file in the photo folder itself: a link to
    // a folder (one back up the tree would make the copy endless) and a link
    // that leads out of the photo folder (to a system file) are skipped, and
    // each is named in the confirmation.
    void links_are_followed_only_to_files_in_the_photo_folder()
    {
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        fill_data(fx.paths());
        const QString photos = fx.paths().photos_dir;
        write_file(fx.root() + QStringLiteral("/elders/ver.jpg"), "far away");
        // make_link takes the target first and the link second. In order: the photo folder linked
        // from inside itself, a folder elsewhere, a file elsewhere, a file within the photo
        // folder, and a target that doesn't exist. Where the system refuses to make links, the
        // test is skipped.
        if (!make_link(photos, photos + QStringLiteral("/Kerst 2024/terug")) ||
            !make_link(fx.root() + QStringLiteral("/elders"), photos + QStringLiteral("/elders")) ||
            !make_link(fx.root() + QStringLiteral("/elders/ver.jpg"), photos + QStringLiteral("/ver.jpg")) ||
            !make_link(photos + QStringLiteral("/kerkje.jpg"), photos + QStringLiteral("/Kerst 2024/kerkje.jpg")) ||
            !make_link(QStringLiteral("/nergens/te/vinden.jpg"), photos + QStringLiteral("/weg.jpg")))
            QSKIP("links can't be made here");

        // Not silent, because the skipped links are named in the confirmation that is read below.
        QVERIFY(!app.create_backup(false).isEmpty());
        const QString copy = fx.paths().backup_dir + QLatin1Char('/') + STAMPED + QStringLiteral("/photos");
        // The expected copy is the source tree without the four links that are skipped. Each
        // removal is verified, so a key that the tree doesn't hold, such as a folder link written
        // without its slash, fails here by name.
        auto expected = tree(photos);
        for (const char* skipped : {"Kerst 2024/terug/", "elders/", "ver.jpg", "weg.jpg"})
            QVERIFY2(expected.remove(QLatin1String(skipped)), skipped);
        // The one link that is followed must arrive as an ordinary file with the content of
        // kerkje.jpg, "photo 1"; the next check makes sure that the copy is no link itself.
        expected.insert(QStringLiteral("Kerst 2024/kerkje.jpg"), "photo 1");
        QCOMPARE(tree(copy), expected);
        QVERIFY(!QFileInfo(copy + QStringLiteral("/Kerst 2024/kerkje.jpg")).isSymLink());
        QCOMPARE(fx.dialogs.last().title, QStringLiteral("Back-up gemaakt"));
        // Only the end is compared, since the message begins with the folder's path. The link
        // without a target is reported in the same words as one that leads outside the photo
        // folder.
        QVERIFY2(fx.dialogs.last().text.endsWith(QStringLiteral(
                     "\n\nUit de fotomap overgeslagen, en dus niet in de back-up:\n"
                     "• Kerst 2024/terug: een koppeling naar een map\n"
                     "• elders: een koppeling naar een map\n"
                     "• ver.jpg: een koppeling naar iets buiten de fotomap\n"
                     "• weg.jpg: een koppeling naar iets buiten de fotomap")),
                 qPrintable(fx.dialogs.last().text));
    }
};

// The tests use widgets, so the main function made here has to set up a QApplication. The moc file
// is included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBackup)
#include "test_backup.moc"
