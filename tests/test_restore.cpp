#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "core/backup/backup.h"
#include "core/backup/restore.h"
#include "core/account/settings.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/fifo.h"
#include "support/progress_watcher.h"
#include "support/refusals.h"
#include "ui/app.h"
#include "ui/backup/backup_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Only the start of the error text; the reason that follows differs per case and is checked with
// error_part.
const QString FAILED_TEXT = QStringLiteral("De back-up kon niet worden teruggezet:\n");
const QString QUESTION_TEXT = QStringLiteral(
    "Weet u zeker dat u deze back-up wilt terugzetten?\n\nDe huidige database, instellingen en foto's worden "
    "overschreven.\n\nEr wordt eerst automatisch een veiligheidsback-up gemaakt.");
// Follows the question after an empty line when the chosen backup brings its own account settings.
const QString ACCOUNT_QUESTION_NOTE = QStringLiteral(
    "Let op: vanaf de volgende start gelden de gebruikersnaam, het wachtwoord en de herstelcode uit deze back-up, "
    "ook als u die sindsdien hebt gewijzigd.");
const QString ACCOUNT_DONE_NOTE = QStringLiteral(
    "Vanaf de volgende start gelden de gebruikersnaam, het wachtwoord en de herstelcode uit de teruggezette back-up.");

// How a restore case ends. The parts say which of the backup's database,
// settings and photos are live afterwards.
struct Expected {
    std::optional<Reason> refused = std::nullopt;  // refused before the question, for this reason
    bool asked = true;                             // a backup was chosen, so the question could come
    bool failed = false;                           // an error after the question
    bool safety = false;                           // a safety backup was made
    bool db = false;
    bool settings = false;
    bool photos = false;
    bool ended = false;  // the program ended: only a restore that worked, or one that left no database
    QString names = {};  // what the error message names
};

// What the app-data folder holds at one moment.
struct State {
    // Piece names only; enough here, because the pieces that the tests add differ in name.
    QStringList items;
    // The raw bytes of settings.json, so even a rewrite with the same meaning counts as a change.
    QByteArray settings;
    // Path below the photo folder to content, so a missing, an extra and an altered photo each
    // make two states differ.
    QMap<QString, QByteArray> photos;
};

// Takes three separate paths because the layouts differ: a backup keeps the three parts in one
// folder, while the live photos lie outside the folder of the database.
State state_of(const QString& db, const QString& settings, const QString& photos)
{
    return {item_names_in(db), read_file(settings), tree(photos)};
}

// Reads the files themselves and not the program, so it also works once the program has ended.
State live_state(const AppPaths& paths)
{
    return state_of(paths.db_path, paths.settings_path, paths.photos_dir);
}

// Stores name and password together and saves at once. Without the save, the settings file that
// State reads would still hold the previous account.
void set_account(FlonkerveldManagerApp& app, const QString& username, const QString& password)
{
    set_settings_text(app.settings(), "username", username);
    app.settings()["setup_complete"] = true;
    app.set_password(password);
    app.save_settings();
}

// A backup of two pieces, the account anna and two photos, and after it a
// changed collection: a third piece, the account bert, photos changed.
struct Scene {
    // The order matters: fill the collection, back it up, record the backup, change everything,
    // record the live state. The fixture is kept by reference and must outlive the scene.
    explicit Scene(AppFixture& fixture) : fx(fixture)
    {
        FlonkerveldManagerApp& app = fx.app();
        app.db().add_item(item_record(QStringLiteral("Kerkje")));
        app.db().add_item(item_record(QStringLiteral("Molen")));
        set_account(app, QStringLiteral("anna"), QStringLiteral("geheim1"));
        write_file(photo(QStringLiteral("kerkje.jpg")), "kerkje oud");
        write_file(photo(QStringLiteral("Kerst é/huisje 雪.jpg")), "huisje");
        backup = app.create_backup(true);
        // Ends the whole run, because without a backup the tests that use the scene would compare
        // against nothing.
        if (backup.isEmpty())
            qFatal("backup failed");
        // Read before a test damages or removes parts of the backup folder, so the expectation
        // stays that of the intact backup.
        backed_up = state_of(backup + QStringLiteral("/velmora.db"), backup + QStringLiteral("/settings.json"),
                             backup + QStringLiteral("/photos"));

        // Each part has to differ from the backup, or a test couldn't tell whether it was
        // restored: three pieces against two, bert against anna, and one photo altered, one added
        // and one removed.
        app.db().add_item(item_record(QStringLiteral("Schaatsbaan")));
        set_account(app, QStringLiteral("bert"), QStringLiteral("anders1"));
        write_file(photo(QStringLiteral("kerkje.jpg")), "kerkje nieuw");
        write_file(photo(QStringLiteral("nieuw.jpg")), "nieuw");
        QFile::remove(photo(QStringLiteral("Kerst é/huisje 雪.jpg")));
        before = live_state(fx.paths());

        // Moves the time on so that the safety backup gets a folder name of its own, different
        // from that of the first backup.
        fx.clock.advance(60);
        safety = fx.paths().backup_dir + QStringLiteral("/FVM_Backup_20251215_101630");
        // Forgets the dialogs of the preparation, so that later counts cover the restore alone.
        fx.dialogs.clear();
    }

    QString photo(const QString& name) const { return fx.paths().photos_dir + QLatin1Char('/') + name; }

    AppFixture& fx;
    QString backup;
    // The folder where the safety backup is expected; it doesn't exist yet when the scene is
    // ready.
    QString safety;
    State backed_up;
    State before;
};

// Searches two folders because working copies stand beside what they replace: photos in the
// app-data folder, the database and settings in the data folder.
QStringList staging_leftovers(const AppPaths& paths)
{
    QStringList found;
    for (const QString& dir : {paths.appdata_dir, paths.data_dir})
        for (const QString& name : entries(dir))
            if (name.contains(QLatin1String(".restoring-")) || name.contains(QLatin1String(".replaced-")))
                found << name;
    return found;
}

}  // namespace

Q_DECLARE_METATYPE(Expected)

class TestRestore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every case stores passwords; the cheapest hash keeps the suite quick.
    void initTestCase() { set_hash_cost(lowest_hash_cost()); }

    // Each case: what is chosen and answered, and what must be on disk
    // afterwards. Whenever a safety backup was made it holds the complete
    // state from before.
    void restore_cases_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<Expected>("expected");
        const Expected all{.safety = true, .db = true, .settings = true, .photos = true, .ended = true};
        const auto refused = [](Reason reason) { return Expected{.refused = reason}; };

        QTest::newRow("full backup") << "full" << all;
        QTest::newRow("backup without settings.json")
            << "no settings" << Expected{.safety = true, .db = true, .photos = true, .ended = true};
        QTest::newRow("backup without photos")
            << "no photos" << Expected{.safety = true, .db = true, .settings = true, .ended = true};
        QTest::newRow("file dialog cancelled") << "cancel" << Expected{.asked = false};
        QTest::newRow("answered no") << "no" << Expected{};
        QTest::newRow("chosen file is empty") << "empty" << refused(Reason::EmptyFile);
        QTest::newRow("chosen file is text") << "text" << refused(Reason::NotSqlite);
        QTest::newRow("chosen file is another program's SQLite database")
            << "foreign" << refused(Reason::ForeignDatabase);
        QTest::newRow("chosen file is the live database") << "live" << refused(Reason::LiveDatabaseChosen);
        QTest::newRow("safety backup can't be made")
            << "safety blocked" << Expected{.failed = true, .names = "FVM_Backup_20251215_101630"};
        QTest::newRow("a photo of the backup can't be copied")
            << "broken photo" << Expected{.failed = true, .safety = true, .names = "kapot.jpg"};
        // What would not start is refused before anything changes.
        QTest::newRow("older layout that the start brings up to date")
            << "older" << Expected{.safety = true, .db = true, .ended = true};
        QTest::newRow("older layout without aankoopprijs") << "older without price" << refused(Reason::MissingColumns);
        QTest::newRow("another program's database with an items table")
            << "foreign items" << refused(Reason::MissingColumns);
        QTest::newRow("damaged database") << "damaged" << refused(Reason::NotUpgradable);
        // The collection comes back; the account stays the current one.
        QTest::newRow("damaged settings file")
            << "damaged settings" << Expected{.safety = true, .db = true, .photos = true, .ended = true};
        QTest::newRow("settings file nested 100,000 levels deep")
            << "deep settings" << Expected{.safety = true, .db = true, .photos = true, .ended = true};
        // A step of the swap fails: every part is put back as it was, and the
        // program goes on with the old database.
        const Expected put_back{.failed = true, .safety = true, .names = "ongewijzigd"};
        QTest::newRow("photo folder can't be moved aside (a file in it is open)") << "fail photos" << put_back;
        QTest::newRow("new photo folder can't be put in place") << "fail photos.restoring-1" << put_back;
        QTest::newRow("new database can't be put in place") << "fail velmora.db.restoring-1" << put_back;
        // ... nor can anything be put back: the program ends without a
        // database, and the next start, by the restore's journal, puts every
        // old part back (the photos and the settings too, not only the
        // database it finds aside).
        QTest::newRow("new database can't be put in place and nothing can be put back")
            << "stuck velmora.db.restoring-1"
            << Expected{.failed = true, .safety = true, .ended = true, .names = "niet opnieuw worden geopend"};
    }
    void restore_cases()
    {
        QFETCH(QString, setup);
        QFETCH(Expected, expected);
        const bool safety = expected.safety;
        const bool ended = expected.ended;

        AppFixture fx;
        Scene scene(fx);
        State expected_backup = scene.backed_up;
        QString chosen = scene.backup + QStringLiteral("/velmora.db");
        bool answer = true;
        if (setup == QLatin1String("no settings")) {
            QVERIFY(QFile::remove(scene.backup + QStringLiteral("/settings.json")));
        } else if (setup == QLatin1String("no photos")) {
            QVERIFY(QDir(scene.backup + QStringLiteral("/photos")).removeRecursively());
        } else if (setup == QLatin1String("cancel")) {
            chosen.clear();
        } else if (setup == QLatin1String("no")) {
            answer = false;
        } else if (setup == QLatin1String("empty")) {
            chosen = fx.paths().export_dir + QStringLiteral("/leeg.db");
            write_file(chosen, "");
        } else if (setup == QLatin1String("text")) {
            chosen = fx.paths().export_dir + QStringLiteral("/velmora.db");
            write_file(chosen, "Dit is een tekstbestand.\n");
        } else if (setup == QLatin1String("foreign")) {
            chosen = fx.paths().export_dir + QStringLiteral("/notities.db");
            make_foreign_database(chosen);
        } else if (setup == QLatin1String("live")) {
            chosen = fx.paths().db_path;
        } else if (setup == QLatin1String("safety blocked")) {
            write_file(scene.safety, "in the way");
        }
        const QString other = fx.paths().export_dir + QStringLiteral("/ander");
        if (setup.startsWith(QLatin1String("older")) || setup == QLatin1String("foreign items")) {
            chosen = other + QStringLiteral("/velmora.db");
            QDir().mkpath(other);
            if (setup == QLatin1String("foreign items"))
                make_database(chosen, {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, title TEXT)"),
                                       QStringLiteral("INSERT INTO items (title) VALUES ('Oude molen')")});
            else
                make_older_database(chosen, setup == QLatin1String("older") ? QStringList{}
                                                                            : QStringList{QStringLiteral("aankoopprijs")});
            expected_backup.items = QStringList{QStringLiteral("Oude molen")};
        } else if (setup == QLatin1String("damaged")) {
            damage_second_page(chosen);
        } else if (setup == QLatin1String("damaged settings")) {
            write_file(scene.backup + QStringLiteral("/settings.json"), R"({"username": "anna", )");
        } else if (setup == QLatin1String("deep settings")) {
            write_file(scene.backup + QStringLiteral("/settings.json"),
                       "{\"a\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
        }
        FaultyFileOps ops;
        if (setup.startsWith(QLatin1String("fail ")) || setup.startsWith(QLatin1String("stuck "))) {
            ops.failing_renames << setup.section(QLatin1Char(' '), 1);
            ops.stuck = setup.startsWith(QLatin1String("stuck "));
            fx.reset_app();
            fx.file_ops = &ops;
        } else if (setup == QLatin1String("broken photo")) {
            write_file(scene.backup + QStringLiteral("/photos/kapot.jpg"), "unreadable photo");
            ops.failing_copies << QStringLiteral("kapot.jpg");
            fx.reset_app();
            fx.file_ops = &ops;
        }
        // A refusal is the core's, shown as it is.
        std::optional<Refusal> refusal;
        if (expected.refused)
            refusal = refusal_of([&] { plan_restore(chosen, fx.paths()); });
        fx.dialogs.choose_file(chosen);
        fx.dialogs.answer_question(answer);
        const QStringList backups_before = entries(fx.paths().backup_dir);

        fx.app().restore_backup();
        flush_deletes();

        // The messages.
        const QList<ScriptedDialogs::Call> errors = fx.dialogs.calls(QStringLiteral("error"));
        QCOMPARE(errors.size(), expected.refused || expected.failed ? 1 : 0);
        if (expected.refused) {
            QVERIFY(refusal);
            QCOMPARE(refusal->reason, *expected.refused);
            QCOMPARE(errors[0].text, FAILED_TEXT + refusal->text);
        }
        if (!errors.isEmpty()) {
            QCOMPARE(errors[0].title, QStringLiteral("Terugzetten mislukt"));
            QVERIFY2(errors[0].text.startsWith(FAILED_TEXT), qPrintable(errors[0].text));
            QVERIFY2(errors[0].text.contains(expected.names), qPrintable(errors[0].text));
            if (safety)
                QVERIFY(errors[0].text.contains(QDir::toNativeSeparators(scene.safety)));
        }
        QCOMPARE(fx.dialogs.calls(QStringLiteral("question")).size(), expected.asked && !expected.refused ? 1 : 0);
        if (setup == QLatin1String("damaged settings") || setup == QLatin1String("deep settings")) {
            // Both messages say that the current account stays.
            QVERIFY(fx.dialogs.calls(QStringLiteral("question"))[0].text.contains(
                QStringLiteral("Het instellingenbestand in deze back-up is beschadigd: ")));
            QVERIFY(fx.dialogs.last().text.contains(QStringLiteral("de huidige instellingen en het account blijven "
                                                                   "gelden.")));
        }

        // The program ends only after a restore that worked.
        QCOMPARE(!fx.has_app(), ended);

        // The safety backup holds everything from before; without one, no
        // backup folder was added.
        if (safety) {
            const State kept = state_of(scene.safety + QStringLiteral("/velmora.db"),
                                        scene.safety + QStringLiteral("/settings.json"),
                                        scene.safety + QStringLiteral("/photos"));
            QCOMPARE(kept.items, scene.before.items);
            QCOMPARE(kept.settings, scene.before.settings);
            QCOMPARE(kept.photos, scene.before.photos);
        } else {
            QCOMPARE(entries(fx.paths().backup_dir), backups_before);
        }

        if (setup.startsWith(QLatin1String("stuck "))) {
            // The old database waits aside; the next start puts it back.
            QVERIFY(!QFileInfo::exists(fx.paths().db_path));
            QCOMPARE(finish_interrupted_restore(fx.paths()), InterruptedRestore::RolledBack);
        }

        // What is live now.
        const State now = live_state(fx.paths());
        QCOMPARE(now.items, expected.db ? expected_backup.items : scene.before.items);
        QCOMPARE(now.settings, expected.settings ? expected_backup.settings : scene.before.settings);
        QCOMPARE(now.photos, expected.photos ? expected_backup.photos : scene.before.photos);
        QCOMPARE(staging_leftovers(fx.paths()), QStringList{});

        // Still running: the connection works. Ended: the next start reads the
        // restored collection and account.
        fx.file_ops = nullptr;
        FlonkerveldManagerApp& app = fx.app();
        QCOMPARE(item_names(app.db().search_items()), now.items);
        const bool anna = expected.settings;
        QCOMPARE(settings_text(app.settings(), "username"), anna ? QStringLiteral("anna") : QStringLiteral("bert"));
        QVERIFY(app.check_password(anna ? QStringLiteral("geheim1") : QStringLiteral("anders1")));
    }

    // Follows one successful restore from the first message to the last and pins the exact texts.
    // The order is explanation, file choice, question, result.
    void restore_dialogs_in_order()
    {
        AppFixture fx;
        Scene scene(fx);
        fx.dialogs.choose_file(scene.backup + QStringLiteral("/velmora.db"));
        fx.dialogs.answer_question(true);
        // Shortened, so that this small restore counts as a long one.
        CopyProgressWindow::progress_delay_ms = 0;
        ProgressWatcher watcher;
        fx.app().restore_backup();
        // The delay is shared by all copy windows in this process, so it is set back before any
        // check can leave the test.
        CopyProgressWindow::progress_delay_ms = 500;
        flush_deletes();

        // One modal progress window for the safety backup and the restore.
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].modality, Qt::WindowModal);

        const QList<ScriptedDialogs::Call> calls = fx.dialogs.calls();
        QCOMPARE(calls.size(), 4);
        QCOMPARE(calls[0].kind, QStringLiteral("information"));
        QCOMPARE(calls[0].title, QStringLiteral("Back-up terugzetten"));
        QCOMPARE(calls[0].text,
                 QStringLiteral("Kies het bestand 'velmora.db' uit de back-upmap die u wilt terugzetten."));
        QCOMPARE(calls[1].kind, QStringLiteral("open_file"));
        QCOMPARE(calls[1].title, QStringLiteral("Kies back-up database"));
        // For the file dialog, the recorded text is the folder it opens in.
        QCOMPARE(calls[1].text, fx.paths().backup_dir);
        QCOMPARE(filter_string(calls[1].filters),
                 QStringLiteral("Flonkerveld Manager database (velmora.db *.db);;Databasebestanden (*.db);;"
                                "Alle bestanden (*.*)"));
        QCOMPARE(calls[2].kind, QStringLiteral("question"));
        QCOMPARE(calls[2].title, QStringLiteral("Back-up terugzetten"));
        // The scene's backup contains settings.json, so the note about the account has to be part
        // of the question.
        QCOMPARE(calls[2].text, QUESTION_TEXT + QStringLiteral("\n\n") + ACCOUNT_QUESTION_NOTE);
        QCOMPARE(calls[3].kind, QStringLiteral("information"));
        QCOMPARE(calls[3].title, QStringLiteral("Back-up teruggezet"));
        QCOMPARE(calls[3].text,
                 QStringLiteral("De back-up is teruggezet.\n\nFlonkerveld Manager wordt nu afgesloten.\nStart het "
                                "programma daarna opnieuw op.\n\nVeiligheidsback-up huidige situatie:\n") +
                     QDir::toNativeSeparators(scene.safety) + QStringLiteral("\n\n") + ACCOUNT_DONE_NOTE);
        // No exit backup after the restore: only the backup and the safety backup.
        QCOMPARE(entries(fx.paths().backup_dir),
                 (QStringList{QFileInfo(scene.backup).fileName() + "/", QFileInfo(scene.safety).fileName() + "/"}));
    }

    // Journals of the old database must not be applied to the restored one.
    void restore_removes_old_journals()
    {
        AppFixture fx;
        Scene scene(fx);
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            write_file(fx.paths().db_path + QLatin1String(suffix), "");
        // Gives the log some content, so that the restore can't get by with removing only empty
        // files.
        write_file(fx.paths().db_path + QStringLiteral("-wal"), "old write-ahead log");
        fx.dialogs.choose_file(scene.backup + QStringLiteral("/velmora.db"));
        fx.dialogs.answer_question(true);
        fx.app().restore_backup();
        flush_deletes();
        QVERIFY(!fx.has_app());
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QVERIFY2(!QFileInfo::exists(fx.paths().db_path + QLatin1String(suffix)), suffix);
        // Opening the restored database is the real proof: SQLite looks for a journal by the name
        // of the database and would take a leftover for its own.
        QCOMPARE(item_names(fx.app().db().search_items()), scene.backed_up.items);
    }

    // Windows refuses to rename a file the program still holds open: a swap
    // while the connection is open fails there (after the retries), and under
    // the open-file rule elsewhere. Every step before it is taken back. (The
    // restore above, under the same rule, closes the connection first and
    // succeeds.)
    void swap_with_the_database_still_open_is_refused_and_taken_back()
    {
        AppFixture fx;
        Scene scene(fx);
        const RestorePlan plan = plan_restore(scene.backup + QStringLiteral("/velmora.db"), fx.paths());
        QVERIFY(fx.app().db().count_items() > 0);  // the connection is open
        const QString failure = failure_of([&] { restore_files(plan, fx.paths(), {}, fx.open_file_rule); });
        QVERIFY2(failure.startsWith(QStringLiteral("'%1' is in gebruik door een ander programma")
                                        .arg(QDir::toNativeSeparators(fx.paths().db_path))),
                 qPrintable(failure));
        QVERIFY2(failure.endsWith(QStringLiteral("De huidige gegevens zijn ongewijzigd gebleven.")), qPrintable(failure));
        const State now = live_state(fx.paths());
        QCOMPARE(now.items, scene.before.items);
        QCOMPARE(now.settings, scene.before.settings);
        QCOMPARE(now.photos, scene.before.photos);
        QCOMPARE(staging_leftovers(fx.paths()), QStringList{});
    }

    // The restored files replace the old ones only once they are complete:
    // the core leaves the live files alone when a copy fails half-way.
    void failed_copy_leaves_live_files_whole()
    {
        AppFixture fx;
        fx.create_folders();
        const AppPaths& paths = fx.paths();
        write_file(paths.db_path, "live database");
        write_file(paths.settings_path, "live settings");
        write_file(paths.photos_dir + QStringLiteral("/a.jpg"), "live photo");
        const QString backup = paths.backup_dir + QStringLiteral("/FVM_Backup_20250101_000000");
        QDir().mkpath(backup);
        make_foreign_database(backup + QStringLiteral("/velmora.db"));
        write_file(backup + QStringLiteral("/settings.json"), "backup settings");
        for (int i = 0; i < 5; ++i)
            write_file(backup + QStringLiteral("/photos/%1.jpg").arg(i), "backup photo");
        write_file(backup + QStringLiteral("/photos/zz_kapot.jpg"), "unreadable photo");
        FaultyFileOps ops;
        ops.failing_copies << QStringLiteral("zz_kapot.jpg");

        RestorePlan plan;
        plan.database = backup + QStringLiteral("/velmora.db");
        plan.folder = backup;
        plan.settings_path = backup + QStringLiteral("/settings.json");
        plan.photos_dir = backup + QStringLiteral("/photos");
        const auto appdata_before = tree(paths.appdata_dir);
        QVERIFY_THROWS_EXCEPTION(BackupError, restore_files(plan, paths, {}, ops));
        QCOMPARE(tree(paths.appdata_dir), appdata_before);
    }

    // The swap, step by step: whichever rename fails, every old part is back
    // in place and nothing of the restore is left beside them.
    void failed_swap_step_puts_every_old_part_back_data()
    {
        QTest::addColumn<QString>("failing");  // the entry whose rename fails; empty: none
        QTest::newRow("nothing fails") << "";
        QTest::newRow("moving the photo folder aside") << "photos";
        QTest::newRow("putting the new photo folder in place") << "photos.restoring-1";
        QTest::newRow("moving the documents folder aside") << "documents";
        QTest::newRow("putting the new documents folder in place") << "documents.restoring-1";
        QTest::newRow("moving the settings file aside") << "settings.json";
        QTest::newRow("putting the new settings file in place") << "settings.json.restoring-1";
        QTest::newRow("moving the database aside") << "velmora.db";
        QTest::newRow("moving the database's journal aside") << "velmora.db-journal";
        QTest::newRow("putting the new database in place") << "velmora.db.restoring-1";
    }
    void failed_swap_step_puts_every_old_part_back()
    {
        QFETCH(QString, failing);
        AppFixture fx;
        fx.create_folders();
        const AppPaths& paths = fx.paths();
        write_file(paths.db_path, "live database");
        write_file(paths.db_path + QStringLiteral("-journal"), "live journal");
        write_file(paths.settings_path, "live settings");
        write_file(paths.photos_dir + QStringLiteral("/a.jpg"), "live photo");
        write_file(paths.documents_dir + QStringLiteral("/a.pdf"), "live document");
        const QString backup = paths.backup_dir + QStringLiteral("/FVM_Backup_20250101_000000");
        QVERIFY(QDir().mkpath(backup));
        make_database(backup + QStringLiteral("/velmora.db"), {QStringLiteral("CREATE TABLE items (naam TEXT)")});
        write_file(backup + QStringLiteral("/settings.json"), "backup settings");
        write_file(backup + QStringLiteral("/photos/b.jpg"), "backup photo");
        write_file(backup + QStringLiteral("/documents/b.pdf"), "backup document");
        RestorePlan plan;
        plan.database = backup + QStringLiteral("/velmora.db");
        plan.folder = backup;
        plan.settings_path = backup + QStringLiteral("/settings.json");
        plan.photos_dir = backup + QStringLiteral("/photos");
        plan.documents_dir = backup + QStringLiteral("/documents");
        const auto before = tree(paths.appdata_dir);
        FaultyFileOps ops;
        if (!failing.isEmpty())
            ops.failing_renames << failing;

        try {
            restore_files(plan, paths, {}, ops);
            QVERIFY(failing.isEmpty());
        } catch (const BackupError& e) {
            QVERIFY(!failing.isEmpty());
            QVERIFY2(e.text().contains(QStringLiteral("De huidige gegevens zijn ongewijzigd gebleven.")),
                     qPrintable(e.text()));
            QCOMPARE(tree(paths.appdata_dir), before);
            return;
        }
        // The restore's journal came first, then the photo folder; the old
        // database's journal went with it.
        QCOMPARE(ops.renamed, (QStringList{"restore.journal.writing-1", "photos", "photos.restoring-1", "documents",
                                           "documents.restoring-1", "settings.json", "settings.json.restoring-1",
                                           "velmora.db-journal", "velmora.db", "velmora.db.restoring-1"}));
        QCOMPARE(entries(paths.data_dir), (QStringList{"settings.json", "velmora.db"}));
        QCOMPARE(read_file(paths.db_path), read_file(backup + QStringLiteral("/velmora.db")));
        QCOMPARE(read_file(paths.settings_path), QByteArray("backup settings"));
        QCOMPARE(tree(paths.photos_dir), tree(plan.photos_dir));
        QCOMPARE(tree(paths.documents_dir), tree(plan.documents_dir));
        QCOMPARE(staging_leftovers(paths), QStringList{});
    }

    // The documents come back as the photos do; a backup from before them
    // (no folder, no table) restores and leaves the current documents alone.
    void documents_restored_as_photos_are_data()
    {
        QTest::addColumn<bool>("with_documents");
        QTest::newRow("a backup with documents brings them back") << true;
        QTest::newRow("an older backup without them keeps the current ones") << false;
    }
    void documents_restored_as_photos_are()
    {
        QFETCH(bool, with_documents);
        AppFixture fx;
        fx.create_folders();
        const AppPaths& paths = fx.paths();
        write_file(paths.documents_dir + QStringLiteral("/huidig.pdf"), "live document");
        const QString backup = paths.backup_dir + QStringLiteral("/FVM_Backup_20250101_000000");
        QDir().mkpath(backup);
        if (with_documents) {
            {
                Database db(backup + QStringLiteral("/velmora.db"), fx.clock);
                db.add_document({0, 1, RECEIPT_KIND, {}, {}, QStringLiteral("bon.pdf"), {}, 3, {}});
            }
            write_file(backup + QStringLiteral("/documents/bon.pdf"), "bon");
        } else {
            make_older_database(backup + QStringLiteral("/velmora.db"));
        }
        const RestorePlan plan = plan_restore(backup + QStringLiteral("/velmora.db"), paths);
        QCOMPARE(plan.documents_dir.isEmpty(), !with_documents);
        restore_files(plan, paths);
        QCOMPARE(entries(paths.documents_dir), with_documents ? QStringList{"bon.pdf"} : QStringList{"huidig.pdf"});
        // The restored database starts with the table, also when it came without.
        Database restored(paths.db_path, fx.clock);
        QCOMPARE(restored.get_documents().size(), size_t(with_documents ? 1 : 0));
    }

    // A link in a backup is never followed out of it, and a FIFO never read:
    // what is no file or folder of the backup is left out of the restore,
    // the current part stays where the backup has none, and the
    // confirmation names each entry left out.
    void links_in_a_backup_are_never_followed_out_of_it_data()
    {
        QTest::addColumn<QString>("entry");  // in the backup, what it is
        QTest::addColumn<QString>("named");  // the line of the confirmation
        QTest::newRow("the photo folder a link to a folder elsewhere, as to the system's documentation")
            << "photos" << "• photos: een koppeling naar een map";
        QTest::newRow("a photo a link to a file elsewhere, as to the system's passwords")
            << "photos/geheim.jpg" << "• photos/geheim.jpg: een koppeling naar iets buiten de back-up";
        QTest::newRow("the settings file a link to another settings file")
            << "settings.json" << "• settings.json: een koppeling naar iets buiten de back-up";
        QTest::newRow("a photo a FIFO") << "photos/pijp.jpg" << "• photos/pijp.jpg: geen gewoon bestand";
    }
    void links_in_a_backup_are_never_followed_out_of_it()
    {
        QFETCH(QString, entry);
        QFETCH(QString, named);
        AppFixture fx;
        Scene scene(fx);
        const QString elsewhere = fx.root() + QStringLiteral("/elders");
        write_file(elsewhere + QStringLiteral("/handleiding.txt"), "documentatie");
        write_file(elsewhere + QStringLiteral("/shadow"), "wachtwoorden");
        write_file(elsewhere + QStringLiteral("/settings.json"), read_file(scene.backup + QStringLiteral("/settings.json")));
        const QString at = scene.backup + QLatin1Char('/') + entry;
        State expected = scene.backed_up;
        bool made = true;
        if (entry == QLatin1String("photos")) {
            QVERIFY(QDir(at).removeRecursively());
            made = make_link(elsewhere, at);
            expected.photos = scene.before.photos;
        } else if (entry == QLatin1String("settings.json")) {
            QVERIFY(QFile::remove(at));
            made = make_link(elsewhere + QStringLiteral("/settings.json"), at);
            expected.settings = scene.before.settings;
        } else if (entry.endsWith(QLatin1String("geheim.jpg"))) {
            made = make_link(elsewhere + QStringLiteral("/shadow"), at);
        } else {
            made = WatchedFifo::make_plain(at);
        }
        if (!made)
            QSKIP("links or FIFOs can't be made here");

        fx.dialogs.choose_file(scene.backup + QStringLiteral("/velmora.db"));
        fx.dialogs.answer_question(true);
        fx.app().restore_backup();
        flush_deletes();

        QCOMPARE(fx.dialogs.last().title, QStringLiteral("Back-up teruggezet"));
        QVERIFY2(fx.dialogs.last().text.endsWith(QStringLiteral("Overgeslagen, en dus niet teruggezet:\n") + named),
                 qPrintable(fx.dialogs.last().text));
        const State now = live_state(fx.paths());
        QCOMPARE(now.items, expected.items);
        QCOMPARE(now.settings, expected.settings);
        QCOMPARE(now.photos, expected.photos);
        QVERIFY(!QFileInfo(fx.paths().photos_dir).isSymLink());
    }

    // What a restore cut short without a journal leaves (while it copied, or
    // one of an earlier version in its swap), and what the next start makes
    // of it: every live part whole, nothing of the restore beside it. The
    // swap with its journal is the crash loop's table (test_crash_loop).
    void interrupted_restore_is_finished_at_start_data()
    {
        QTest::addColumn<QStringList>("left");  // "path under the app-data folder=content"
        QTest::addColumn<QStringList>("expected");
        const QStringList old_parts = {"data/velmora.db=oud", "data/settings.json=oud", "photos/a.jpg=oud"};
        const QStringList new_parts = {"data/velmora.db=nieuw", "data/settings.json=nieuw", "photos/b.jpg=nieuw"};
        QTest::newRow("cut short while copying")
            << old_parts + QStringList{"data/velmora.db.restoring-1=half", "photos.restoring-1/b.jpg=half"}
            << old_parts;
        QTest::newRow("cut short with the photo folder aside")
            << QStringList{"data/velmora.db=oud", "data/settings.json=oud", "photos.replaced-1/a.jpg=oud",
                           "photos.restoring-1/b.jpg=nieuw", "data/velmora.db.restoring-1=nieuw",
                           "data/settings.json.restoring-1=nieuw"}
            << old_parts;
        QTest::newRow("cut short with the database and its journal aside")
            << QStringList{"photos/b.jpg=nieuw", "data/settings.json=nieuw", "data/velmora.db.replaced-1=oud",
                           "data/velmora.db-journal.replaced-1=oud journaal", "data/velmora.db.restoring-1=nieuw"}
            << QStringList{"photos/b.jpg=nieuw", "data/settings.json=nieuw", "data/velmora.db=oud",
                           "data/velmora.db-journal=oud journaal"};
        QTest::newRow("cut short after the new database was in place")
            << new_parts + QStringList{"photos.replaced-1/a.jpg=oud", "data/settings.json.replaced-1=oud",
                                       "data/velmora.db.replaced-1=oud", "data/velmora.db-wal.replaced-1=oud wal"}
            << new_parts;
        QTest::newRow("old photo folders of two restores that wouldn't go")
            << old_parts + QStringList{"photos.replaced-1/x.jpg=1", "photos.replaced-2/y.jpg=2"} << old_parts;
        QTest::newRow("names that merely look alike stay")
            << old_parts + QStringList{"data/velmora.db.replaced-x=eigen", "photos.restoring-1b/c.jpg=eigen"}
            << old_parts + QStringList{"data/velmora.db.replaced-x=eigen", "photos.restoring-1b/c.jpg=eigen"};
    }
    void interrupted_restore_is_finished_at_start()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, expected);
        AppFixture fx;
        for (const QString& entry : left)
            write_file(fx.paths().appdata_dir + QLatin1Char('/') + entry.section(QLatin1Char('='), 0, 0),
                       entry.section(QLatin1Char('='), 1).toUtf8());

        QCOMPARE(finish_interrupted_restore(fx.paths()), InterruptedRestore::None);

        QMap<QString, QByteArray> wanted;
        for (const QString& entry : expected)
            wanted.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1).toUtf8());
        QMap<QString, QByteArray> files;
        const auto all = tree(fx.paths().appdata_dir);
        for (auto it = all.begin(); it != all.end(); ++it)
            if (!it.key().endsWith(QLatin1Char('/')))
                files.insert(it.key(), it.value());
        QCOMPARE(files, wanted);
    }
};

// The class with Q_OBJECT stands in a .cpp file, so its generated moc code has to be included
// here, after the class definition.
QTEST_MAIN(TestRestore)
#include "test_restore.moc"
