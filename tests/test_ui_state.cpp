// The program's memory between starts (ui-state.json): what it reads from a
// file that is absent, damaged or another program's, what it writes and when,
// and that no backup or restore carries it.
#include <QDir>
#include <QFile>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "core/backup/backup.h"
#include "core/ui_state.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "ui/app.h"
#include "ui/window_state.h"

using namespace fvm;
using namespace fvm::test;

namespace {

using Json = UiState::Json;

// What a screen keeps: a window place and a folder, as the program writes them.
void fill(UiState& state, const QString& folder)
{
    // The flag after the rectangle is the maximised state, here off.
    state.set_entry("window", WindowPlace{QRect(40, 50, 1300, 720), false}.to_json());
    // What goes in is the path of a chosen file; what is kept is the folder it lies in. The photo
    // itself need not exist.
    state.remember_folder(DialogFolder::Photos, folder + QStringLiteral("/IMG_0001.JPG"));
    state.set_entry("import_mapping", Json{{"Naam;Prijs", Json{{"Naam", "naam"}}}});
}

// Compact text without line breaks, unlike the indented file on disk. Documents are therefore
// compared through this function and not by the bytes of their files.
QString text_of(const Json& value)
{
    return QString::fromStdString(value.dump());
}

}  // namespace

// Most tests follow one path: a UiState is made on a file in a temporary folder, load() reads it,
// changes are set, and flush() or the delayed write saves them. A second UiState on the same path
// then plays the next start. The window placing is tested as a plain calculation, and the last two
// tests go through the whole program.
class TestUiState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_file_that_cant_be_read_gives_the_defaults_and_is_replaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("an absent file") << "absent" << QByteArray();
        QTest::newRow("a file cut off half-way") << "file" << QByteArray("{\"window\": {\"x\": 4");
        // The length is given because the content ends in zero bytes, which would otherwise be
        // taken for the end of the string.
        QTest::newRow("a file of bytes that are no text") << "file" << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10);
        QTest::newRow("a JSON array of another program") << "file" << QByteArray("[1, 2, 3]");
        QTest::newRow("a bare JSON string") << "file" << QByteArray("\"ui\"");
        // This is well-formed JSON: an object around 100 arrays, 101 levels in all. Its depth is
        // the one reason to refuse it.
        QTest::newRow("an object nested absurdly deep")
            << "file" << QByteArray("{\"a\":") + QByteArray(100, '[') + QByteArray(100, ']') + "}";
        QTest::newRow("an empty file") << "file" << QByteArray("");
        QTest::newRow("a folder in the file's place") << "folder" << QByteArray();
        // Opening a pipe for reading waits until something opens it for writing, which would hang
        // the program at its start.
        QTest::newRow("a named pipe in the file's place") << "fifo" << QByteArray();
    }

    void a_file_that_cant_be_read_gives_the_defaults_and_is_replaced()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ui-state.json"));
        if (kind == QLatin1String("file")) {
            write_file(path, content);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("fifo")) {
#ifdef Q_OS_UNIX
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
            QSKIP("no named pipes here");
#endif
        }

        UiState state(path, system_file_ops());
        QVERIFY(!state.load());  // and it returned: a pipe is never opened
        // Another program's array or string is not taken over either: the document is an empty
        // object, ready to take entries.
        QCOMPARE(text_of(state.document()), QStringLiteral("{}"));
        QVERIFY(state.entry("window").is_null());
        // A failed load is not itself a change, so the file that could not be read stays as it is
        // until something is set.
        QVERIFY(!state.has_unwritten_changes());

        // The first change takes the place of a file (or a pipe); a folder stays
        // what it was, and the program goes on without its memory.
        fill(state, dir.path());
        QString error;
        const bool written = state.flush(&error);
        if (kind == QLatin1String("folder")) {
            QVERIFY(!written);
            QVERIFY(!error.isEmpty());
            // The changes stay marked as unwritten after the failure, so a later flush would try
            // again.
            QVERIFY(state.has_unwritten_changes());
            return;
        }
        QVERIFY2(written, qPrintable(error));
        UiState again(path, system_file_ops());
        QVERIFY(again.load());
        QCOMPARE(text_of(again.document()), text_of(state.document()));
    }

    void what_is_kept_reads_back_as_it_was_written()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ui-state.json"));
        const QString photos = dir.filePath(QStringLiteral("Foto's van de zolder"));
        // The folder has to exist, since a remembered folder that is gone is given back as an
        // empty text.
        QVERIFY(QDir().mkpath(photos));
        {
            UiState state(path, system_file_ops());
            state.load();
            fill(state, photos);
            QVERIFY(state.flush());
        }
        UiState state(path, system_file_ops());
        QVERIFY(state.load());
        const std::optional<WindowPlace> place = WindowPlace::from_json(state.entry("window"));
        QVERIFY(place);
        QCOMPARE(place->geometry, QRect(40, 50, 1300, 720));
        QVERIFY(!place->maximised);
        QCOMPARE(state.last_folder(DialogFolder::Photos), photos);
        // Each kind of dialog has its own folder; the one for photos does not stand in for the
        // import's.
        QCOMPARE(state.last_folder(DialogFolder::Import), QString());
        QCOMPARE(text_of(state.entry("import_mapping")), QStringLiteral(R"({"Naam;Prijs":{"Naam":"naam"}})"));
    }

    void values_of_the_wrong_kind_count_as_not_kept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a window that is a text") << QByteArray(R"({"window": "groot", "last_folders": "thuis"})");
        QTest::newRow("a window without a width")
            << QByteArray(R"({"window": {"x": 1, "y": 2, "height": 700}, "last_folders": [1, 2]})");
        // Digits between quotes are texts and are not converted to numbers.
        QTest::newRow("a window of texts and a folder that is a number")
            << QByteArray(R"({"window": {"x": "1", "y": "2", "width": "3", "height": "4"},)"
                          R"( "last_folders": {"photos": 12}})");
        // Here the kinds are right but the values are of no use: a window without a size and a
        // folder that is not on this disk.
        QTest::newRow("a window of zero size and a folder that is gone")
            << QByteArray(R"({"window": {"x": 1, "y": 2, "width": 0, "height": 0},)"
                          R"( "last_folders": {"photos": "/bestaat/niet/meer"}})");
        // 1e400 is beyond a double, and the twenty nines are beyond a 64-bit integer, whose
        // unsigned maximum is about 1.8e19.
        QTest::newRow("a window beyond every number")
            << QByteArray(R"({"window": {"x": 1e400, "y": 99999999999999999999, "width": 3, "height": 4}})");
    }

    void values_of_the_wrong_kind_count_as_not_kept()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ui-state.json"));
        write_file(path, content);
        UiState state(path, system_file_ops());
        // The result is not checked: whether a file is refused as a whole or value by value, the
        // answers below have to be the same.
        state.load();
        QVERIFY(!WindowPlace::from_json(state.entry("window")));
        QCOMPARE(state.last_folder(DialogFolder::Photos), QString());
        // A folder remembered now replaces the entry of the wrong kind.
        state.remember_folder(DialogFolder::Photos, dir.path());
        QCOMPARE(state.last_folder(DialogFolder::Photos), dir.path());
    }

    void changes_are_written_a_moment_later_folded_into_one_write()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ui-state.json"));
        FaultyFileOps ops;
        UiState state(path, ops);
        state.load();
        // Set before the first change, so that the write comes well within the time QTRY_VERIFY
        // keeps looking.
        state.set_write_delay(30);
        state.set_entry("a", 1);
        state.set_entry("b", 2);
        state.set_entry("a", 3);
        // The event loop has not run since the changes, so the delayed write cannot have happened
        // yet.
        QCOMPARE(ops.writes, 0);
        QTRY_VERIFY(!state.has_unwritten_changes());
        QCOMPARE(ops.writes, 1);
        // The last value set for "a" wins; the 1 set first never reaches the disk.
        QCOMPARE(read_file(path), QByteArray("{\n  \"a\": 3,\n  \"b\": 2\n}"));

        // The same value again is no change, and nothing is written.
        state.set_entry("a", 3);
        // Null stands for no entry, so setting it for a name that is not there changes nothing.
        state.set_entry("gone", nullptr);
        QVERIFY(!state.has_unwritten_changes());
        // With nothing to write, flush() reports success without touching the disk.
        QVERIFY(state.flush());
        QCOMPARE(ops.writes, 1);
    }

    void a_write_that_fails_leaves_the_file_and_is_tried_again()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ui-state.json"));
        write_file(path, "{\"a\": 1}");
        FaultyFileOps ops;
        ops.failing_write = 1;
        UiState state(path, ops);
        QVERIFY(state.load());
        state.set_entry("a", 2);
        QString error;
        QVERIFY(!state.flush(&error));
        QVERIFY(!error.isEmpty());
        // The old content is compact while the program writes indented text, so equal bytes show
        // that the file was not rewritten at all.
        QCOMPARE(read_file(path), QByteArray("{\"a\": 1}"));
        // Hidden files are listed as well, so that a temporary file left by the failed write would
        // be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ui-state.json"});
        // No new change is set in between: the failed one is still waiting, and this flush writes
        // it.
        QVERIFY(state.flush());
        QCOMPARE(read_file(path), QByteArray("{\n  \"a\": 2\n}"));
    }

    void a_kept_window_place_is_moved_onto_the_screens_there_are_data()
    {
        QTest::addColumn<QRect>("kept");
        QTest::addColumn<QRect>("placed");  // null: the first start's place
        // Two screens side by side, the second one smaller and a little lower.
        QTest::newRow("a place on the first screen stays")
            << QRect(100, 80, 1300, 700) << QRect(100, 80, 1300, 700);
        QTest::newRow("a place on the second screen stays")
            << QRect(2000, 150, 1200, 650) << QRect(2000, 150, 1200, 650);
        // The right edge would be at 2300, while the first screen ends at 1920. The size is kept
        // and the window moves left to 1920 - 1300 = 620. The first screen is chosen because it
        // holds 920 of the 1300 pixels in width.
        QTest::newRow("a place partly beyond the right edge is moved back")
            << QRect(1000, 100, 1300, 700) << QRect(620, 100, 1300, 700);
        // Both sides are cut to the screen's 1366 × 728, after which its own corner is the one
        // place left.
        QTest::newRow("a place larger than its screen is made to fit it")
            << QRect(1950, 150, 2000, 1200) << QRect(1920, 120, 1366, 728);
        // The overlap is 120 × 700 = 84,000 pixels on the first screen and 1180 × 548 = 646,640 on
        // the second. There x moves up to 1920, and y moves up the screen to 848 - 700 = 148,
        // because the second screen ends at 120 + 728 = 848.
        QTest::newRow("a place across both screens goes to the one it overlaps most")
            << QRect(1800, 300, 1300, 700) << QRect(1920, 148, 1300, 700);
        // It overlaps neither screen, so no place is returned, rather than one moved to a screen
        // the user did not choose.
        QTest::newRow("a place on a screen that was unplugged is not used")
            << QRect(-3000, 100, 1300, 700) << QRect();
        QTest::newRow("a place smaller than the window's least is widened to it")
            << QRect(100, 100, 300, 200) << QRect(100, 100, 1200, 620);
    }

    void a_kept_window_place_is_moved_onto_the_screens_there_are()
    {
        QFETCH(QRect, kept);
        QFETCH(QRect, placed);
        const QList<QRect> screens{QRect(0, 0, 1920, 1040), QRect(1920, 120, 1366, 728)};
        // The last argument is the least size of the window; a kept place below it, such as 300 ×
        // 200, grows to 1200 × 620.
        const std::optional<QRect> got = place_on_screens(kept, screens, QSize(1200, 620));
        if (placed.isNull()) {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, placed);
    }

    void the_main_window_opens_as_it_was_left_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("a window left at a place of its own") << false;
        QTest::newRow("a maximised window") << true;
    }

    void the_main_window_opens_as_it_was_left()
    {
        QFETCH(bool, maximised);
        AppFixture fx;
        fx.app().show_main_window();
        QVERIFY(fx.app().isMaximized());  // the first start
        // The window has to leave its maximised state first, so that the geometry set next is that
        // of the normal window.
        fx.app().showNormal();
        fx.app().setGeometry(QRect(120, 90, 1300, 700));
        if (maximised)
            fx.app().showMaximized();
        // The window is closed and its delayed deletion carried out, so that the next app() call
        // builds a new program on the same folders.
        fx.app().close();
        flush_deletes();
        QVERIFY(!fx.has_app());

        fx.app().show_main_window();
        QCOMPARE(fx.app().isMaximized(), maximised);
        // Expected in both rows: for a maximised window, too, the place it returns to is kept, not
        // the size of the full screen.
        QCOMPARE(window_place_of(fx.app()).geometry, QRect(120, 90, 1300, 700));
    }

    void no_backup_carries_it_and_a_restore_leaves_it()
    {
        AppFixture fx;
        fx.create_folders();
        const QByteArray kept = "{\n  \"window\": {\"x\": 1, \"y\": 2, \"width\": 1300, \"height\": 700}\n}";
        // The file is in place before the program starts, so the program loads it like the memory
        // of an earlier run.
        write_file(fx.paths().ui_state_path, kept);
        fx.app();  // the database to back up
        const BackupResult made = create_backup(fx.paths(), fx.clock.now());
        QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
        // Hidden files and subfolders are searched too, so a copy deeper in the backup would be
        // found.
        QDirIterator it(made.folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY2(!it.next().contains(QStringLiteral("ui-state")), qPrintable(it.filePath()));

        // The restore ends the program: the state is written as it was left,
        // with the folder the backup was chosen from, not replaced by anything.
        fx.dialogs.choose_file(made.folder + QStringLiteral("/velmora.db"));
        // The chosen file and the answer are set up beforehand, because restore_backup() asks for
        // both while it runs.
        fx.dialogs.answer_question(true);
        fx.app().restore_backup();
        flush_deletes();
        QVERIFY(!fx.has_app());
        UiState after(fx.paths().ui_state_path, system_file_ops());
        after.load();
        QCOMPARE(text_of(after.entry("window")), text_of(Json{{"x", 1}, {"y", 2}, {"width", 1300}, {"height", 700}}));
        // The chosen file lies in the folder of one backup, but what is remembered is the folder
        // that holds the backups, so the next restore can start where they can be chosen from.
        QCOMPARE(after.last_folder(DialogFolder::Restore), QDir::cleanPath(fx.paths().backup_dir));
    }
};

QTEST_MAIN(TestUiState)
#include "test_ui_state.moc"
