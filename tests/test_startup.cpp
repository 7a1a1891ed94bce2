// The start up to the main window: one running copy per data folder, the
// app-data folder's protection, and what a cut-short restore or backup left.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "core/backup/backup.h"
#include "core/constants.h"
#include "core/exchange/csv_export.h"
#include "core/instance_lock.h"
#include "core/media/photo_storage.h"
#include "core/media/thumbnail_cache.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/images.h"
#include "ui/startup.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// The dialogs are passed separately so that a second copy on the same folder can record its
// messages apart from the first. The services hold plain pointers into fx and dialogs, so both
// must outlive the started program.
AppServices services_of(AppFixture& fx, Dialogs& dialogs)
{
    AppServices services;
    services.paths = fx.paths();
    services.dialogs = &dialogs;
    services.desktop = &fx.desktop;
    services.clock = &fx.clock;
    services.schedule_login = false;
    return services;
}

// Every entry below the folder with its bytes and modification time.
QMap<QString, QPair<QByteArray, QDateTime>> snapshot(const QString& dir)
{
    QMap<QString, QPair<QByteArray, QDateTime>> result;
    // Hidden entries are included, so a leftover whose name starts with a dot counts as well.
    // Folders are recorded with empty bytes.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        result[path] = {it.fileInfo().isFile() ? read_file(path) : QByteArray(), it.fileInfo().lastModified()};
    }
    return result;
}

// Ends a started program as closing its window does.
void end(StartedProgram& started)
{
    // The window goes first and the lock last, so that no other copy can start while the first one
    // is still closing.
    delete started.window;
    started.window = nullptr;
    started.lock.reset();
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void second_copy_says_so_and_changes_nothing()
    {
        AppFixture fx;
        // The first program keeps running, and so keeps its lock, while the second tries to start.
        StartedProgram first = start_program(services_of(fx, fx.dialogs));
        QVERIFY(first.window);
        QVERIFY(fx.dialogs.calls().isEmpty());
        const auto before = snapshot(fx.paths().appdata_dir);

        ScriptedDialogs second_dialogs;
        StartedProgram second = start_program(services_of(fx, second_dialogs));
        QVERIFY(!second.window);
        // Finding a running copy is not a failure: the exit code is 0 and the message is plain
        // information. A start that gives up on an error returns 1.
        QCOMPARE(second.exit_code, 0);
        QCOMPARE(second_dialogs.calls().size(), 1);
        QCOMPARE(second_dialogs.last().kind, QStringLiteral("information"));
        QCOMPARE(second_dialogs.last().title, APP_NAME);
        QCOMPARE(second_dialogs.last().text, QStringLiteral("Flonkerveld Manager is al geopend."));
        // Modification times are compared too, so the second copy must stop before it writes
        // anything, even the same bytes.
        QCOMPARE(snapshot(fx.paths().appdata_dir), before);

        // Once the first has ended, the next start is the only one again.
        end(first);
        StartedProgram third = start_program(services_of(fx, second_dialogs));
        QVERIFY(third.window);
        end(third);
    }

    // A lock left by a copy that no longer runs doesn't keep the program out.
    void lock_of_an_ended_copy_is_taken_over()
    {
        AppFixture fx;
        fx.create_folders();
        const QString lock_path = fx.paths().data_dir + QLatin1Char('/') + InstanceLock::FILE_NAME;
        QByteArray content;
        {
            // A real lock supplies the right file format. It has to be read inside this block,
            // because QLockFile removes the file when the lock goes out of scope.
            QLockFile lock(lock_path);
            QVERIFY(lock.tryLock(0));
            content = read_file(lock_path);
        }
        QProcess ended_copy;
        // The test program runs itself with -functions, which lists the tests and quits. That
        // gives a process id that was real but belongs to a process that has ended.
        ended_copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
        QVERIFY(ended_copy.waitForStarted());
        const qint64 pid = ended_copy.processId();
        QVERIFY(ended_copy.waitForFinished());
        // QLockFile writes the process id on the first line. Only that line is replaced; the lines
        // after it stay, so the lock still looks as if it was made on this computer.
        content.replace(0, content.indexOf('\n'), QByteArray::number(pid));
        write_file(lock_path, content);

        StartedProgram started = start_program(services_of(fx, fx.dialogs));
        QVERIFY(started.window);
        QVERIFY(fx.dialogs.calls().isEmpty());
        end(started);
    }

    // Anything under the lock's name that no running copy holds and that is
    // no lock is kept aside and taken over, with one message; before, a
    // folder or an unreadable file said "al geopend" at every start.
    void lock_that_is_no_lock_is_kept_aside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link to nothing") << "dangling link";
        QTest::newRow("an empty file, as a copy killed while taking it leaves") << "empty";
        QTest::newRow("a file that names no program") << "garbage";
        QTest::newRow("a file that can't be read") << "unreadable";
    }
    void lock_that_is_no_lock_is_kept_aside()
    {
        QFETCH(QString, kind);
        AppFixture fx;
        fx.create_folders();
        const QString lock_path = fx.paths().data_dir + QLatin1Char('/') + InstanceLock::FILE_NAME;
        if (kind == QLatin1String("folder")) {
            write_file(lock_path + QStringLiteral("/iets"), "binnenin");
        } else if (kind == QLatin1String("dangling link")) {
            if (!make_link(fx.root() + QStringLiteral("/nergens"), lock_path))
                QSKIP("links can't be made here");
        } else {
            write_file(lock_path, kind == QLatin1String("garbage") ? "geen\nslot\n" : "");
            if (kind == QLatin1String("unreadable")) {
                QVERIFY(QFile::setPermissions(lock_path, QFile::Permissions()));
                if (QFile file(lock_path); file.open(QIODevice::ReadOnly))
                    QSKIP("this user reads every file (root)");
            }
        }
        const QString kept = lock_path + QStringLiteral(".corrupt-20251215_101530");

        StartedProgram started = start_program(services_of(fx, fx.dialogs));
        QVERIFY(started.window);
        QCOMPARE(fx.dialogs.calls().size(), 1);
        QCOMPARE(fx.dialogs.last().kind, QStringLiteral("information"));
        QVERIFY2(fx.dialogs.last().text.contains(QStringLiteral("opzijgezet als:\n") + QDir::toNativeSeparators(kept)),
                 qPrintable(fx.dialogs.last().text));
        QVERIFY(exists_at_all(to_path(kept)));
        QCOMPARE(kind == QLatin1String("folder"), QFileInfo(kept).isDir());
        QVERIFY(QFileInfo(lock_path).isFile() && !QFileInfo(lock_path).isSymLink());
        // And it is a lock again: a second start finds it held.
        ScriptedDialogs second_dialogs;
        StartedProgram second = start_program(services_of(fx, second_dialogs));
        QVERIFY(!second.window);
        QCOMPARE(second_dialogs.last().text, QStringLiteral("Flonkerveld Manager is al geopend."));
        end(started);
    }

    // Only the owner can enter the app-data folder, whether the start made it
    // or an earlier version left it open to every user.
    void app_folder_is_for_its_owner_only_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("made by the start") << false;
        QTest::newRow("left open by an earlier version") << true;
    }
    void app_folder_is_for_its_owner_only()
    {
        QFETCH(bool, existing);
#ifdef Q_OS_UNIX
        AppFixture fx;
        // Together these are mode 0755: everyone may list and enter the folder, but only the owner
        // may write.
        const QFile::Permissions open_to_all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther;
        if (existing) {
            QVERIFY(QDir().mkpath(fx.paths().appdata_dir));
            QVERIFY(QFile::setPermissions(fx.paths().appdata_dir, open_to_all));
        }
        StartedProgram started = start_program(services_of(fx, fx.dialogs));
        QVERIFY(started.window);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // The mask takes the six group and other bits, 0077, and none of them may remain,
        // whichever row is running.
        QCOMPARE(QFile::permissions(fx.paths().appdata_dir) & others, QFile::Permissions());
        // The owner's own right to enter must survive; without it the settings file checked next
        // could not be reached.
        QVERIFY(QFile::permissions(fx.paths().appdata_dir) & QFile::ExeOwner);
        QVERIFY(QFileInfo::exists(fx.paths().settings_path));
        end(started);
#else
        Q_UNUSED(existing);
        QSKIP("the per-user local data folder is private by itself");
#endif
    }

    // Whatever the session's file mode mask allows others, what the program
    // makes is its owner's alone: the data after a first start, a photo
    // copied from a folder open to all, a backup of it, an export, and the
    // thumbnail cache (also a folder an earlier version left open).
    void everything_the_program_makes_is_for_its_owner_only()
    {
#ifdef Q_OS_UNIX
        const mode_t session_mask = ::umask(022);
        AppFixture fx;
        const QString source = fx.root() + QStringLiteral("/Afbeeldingen/kerk.png");
        QVERIFY(QDir().mkpath(QFileInfo(source).absolutePath()));
        write_png(source);
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther));
        const QString thumbnails = fx.root() + QStringLiteral("/cache/thumbnails");
        QVERIFY(QDir().mkpath(thumbnails));

        StartedProgram started = start_program(services_of(fx, fx.dialogs));
        QVERIFY(started.window);
        const AppPaths& paths = fx.paths();
        const QString photo = copy_photo_to_storage(source, QStringLiteral("Kerk"), paths.photos_dir, fx.clock);
        QVERIFY(create_backup(paths, fx.clock.now()).ok());
        QVERIFY(write_csv_export(CsvExport::Collection, started.window->db(), paths.export_dir, fx.clock.now()).ok);
        ThumbnailCache cache(thumbnails);
        QVERIFY(!cache.get(photo, QSize(40, 40)).image.isNull());
        end(started);
        ::umask(session_mask);

        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QStringList open_to_others;
        int files = 0;
        for (const QString& root : {paths.appdata_dir, thumbnails}) {
            QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                files += it.fileInfo().isFile() ? 1 : 0;
                if (QFile::permissions(path) & others)
                    open_to_others << QDir(fx.root()).relativeFilePath(path);
            }
            if (QFile::permissions(root) & others)
                open_to_others << QDir(fx.root()).relativeFilePath(root);
        }
        QVERIFY2(open_to_others.isEmpty(), qPrintable(open_to_others.join(QLatin1Char(' '))));
        // The database, the settings, the photo, the backup's three, the export, a thumbnail.
        QVERIFY2(files >= 8, qPrintable(QString::number(files)));
#else
        QSKIP("the per-user local data folder is private by itself");
#endif
    }

    // The start puts back the photo folder that a cut-short restore had
    // moved aside (before it makes an empty one in its place), and removes
    // the staged copies and an unfinished backup.
    void start_puts_right_what_was_cut_short()
    {
        AppFixture fx;
        const AppPaths& paths = fx.paths();
        write_file(paths.photos_dir + QStringLiteral(".replaced-1/kerkje.jpg"), "oude foto");
        write_file(paths.photos_dir + QStringLiteral(".restoring-1/molen.jpg"), "half");
        write_file(paths.db_path + QStringLiteral(".restoring-1"), "half");
        write_file(paths.backup_dir + QStringLiteral("/.FVM_Backup_20251215_101530.partial/velmora.db"), "");

        StartedProgram started = start_program(services_of(fx, fx.dialogs));
        QVERIFY(started.window);
        QCOMPARE(tree(paths.photos_dir), (QMap<QString, QByteArray>{{"kerkje.jpg", "oude foto"}}));
        QCOMPARE(entries(paths.appdata_dir), (QStringList{"backups/", "data/", "documents/", "exports/", "photos/"}));
        QCOMPARE(entries(paths.data_dir),
                 (QStringList{InstanceLock::FILE_NAME, QStringLiteral("settings.json"), QStringLiteral("velmora.db")}));
        QCOMPARE(entries(paths.backup_dir), QStringList{});
        end(started);
        QVERIFY(!QFileInfo::exists(paths.data_dir + QLatin1Char('/') + InstanceLock::FILE_NAME));
    }

    // A restore cut short whose new photo folder is gone (so it can only be
    // rolled back) while its old one is held open elsewhere: the start keeps
    // the data closed (a start on a database moved aside would make an empty
    // one) and says why; the next start, with nothing held open, rolls it
    // back and says so.
    void interrupted_restore_that_cannot_be_finished_keeps_the_data_closed()
    {
        AppFixture fx;
        fx.create_folders();
        const AppPaths& paths = fx.paths();
        QVERIFY(QDir(paths.photos_dir).removeRecursively());
        write_file(paths.photos_dir + QStringLiteral(".replaced-1/oud.jpg"), "oud");
        write_file(paths.data_dir + QStringLiteral("/restore.journal"),
                   R"({"decision": "", "parts": [{"live": "photos", "aside": "photos.replaced-1",
                       "staged": "photos.restoring-1", "had_live": true}]})");
        FaultyFileOps ops;
        ops.failing_renames << QStringLiteral("photos.replaced-1");
        AppServices services = services_of(fx, fx.dialogs);
        services.file_ops = &ops;

        StartedProgram refused = start_program(services);
        QVERIFY(!refused.window);
        QCOMPARE(refused.exit_code, 1);
        QCOMPARE(fx.dialogs.calls().size(), 1);
        QVERIFY2(fx.dialogs.last().text.contains(QStringLiteral("Een onderbroken terugzetting kon niet worden "
                                                                "afgerond of teruggedraaid")),
                 qPrintable(fx.dialogs.last().text));
        QVERIFY(!QFileInfo::exists(paths.db_path));

        fx.dialogs.clear();
        StartedProgram started = start_program(services_of(fx, fx.dialogs));
        QVERIFY(started.window);
        QCOMPARE(fx.dialogs.calls().size(), 1);
        QCOMPARE(fx.dialogs.last().text.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Een onderbroken terugzetting is teruggedraaid."));
        QCOMPARE(tree(paths.photos_dir), (QMap<QString, QByteArray>{{"oud.jpg", "oud"}}));
        QVERIFY(!QFileInfo::exists(paths.data_dir + QStringLiteral("/restore.journal")));
        end(started);
    }

    void start_that_cannot_go_on_says_why_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("text_part");
        // The data folder with the lock lies inside the app-data folder, so in this row not even
        // the lock can be made. The other two rows fail later, when it can.
        QTest::newRow("app-data folder is a file") << "appdata" << "kan niet starten";
        QTest::newRow("photo folder is a file") << "photos" << "kan niet starten";
        QTest::newRow("database is no database") << "database" << "De database kon niet worden geopend";
    }
    void start_that_cannot_go_on_says_why()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, text_part);
        AppFixture fx;
        // A plain file stands where the start needs a folder, so that folder can't be created. In
        // the last case the path is right, but it holds 1,400 bytes of ordinary text.
        if (blocked == QLatin1String("appdata"))
            write_file(fx.paths().appdata_dir, "in de weg");
        else if (blocked == QLatin1String("photos"))
            write_file(fx.paths().photos_dir, "in de weg");
        else
            write_file(fx.paths().db_path, QByteArray("geen database\n").repeated(100));
        StartedProgram started = start_program(services_of(fx, fx.dialogs));
        QVERIFY(!started.window);
        QCOMPARE(started.exit_code, 1);
        // One message and no more: the failure must not be reported again by a later step of the
        // same start.
        QCOMPARE(fx.dialogs.calls().size(), 1);
        QCOMPARE(fx.dialogs.last().kind, QStringLiteral("error"));
        QVERIFY2(fx.dialogs.last().text.contains(text_part), qPrintable(fx.dialogs.last().text));
        // The lock goes with the start that gave up.
        QVERIFY(!QFileInfo::exists(fx.paths().data_dir + QLatin1Char('/') + InstanceLock::FILE_NAME));
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
