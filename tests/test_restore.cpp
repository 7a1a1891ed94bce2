#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "core/backup/backup.h"
#include "core/account/settings.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "ui/app.h"
#include "ui/backup/backup_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

const QString FAILED_TEXT = QStringLiteral("De back-up kon niet worden teruggezet:\n");
const QString QUESTION_TEXT = QStringLiteral(
    "Weet u zeker dat u deze back-up wilt terugzetten?\n\nDe huidige database, instellingen en foto's worden "
    "overschreven.\n\nEr wordt eerst automatisch een veiligheidsback-up gemaakt.");

// What the app-data folder holds at one moment.
struct State {
    QStringList items;
    QByteArray settings;
    QMap<QString, QByteArray> photos;
};

State state_of(const QString& db, const QString& settings, const QString& photos)
{
    return {item_names_in(db), read_file(settings), tree(photos)};
}

State live_state(const AppPaths& paths)
{
    return state_of(paths.db_path, paths.settings_path, paths.photos_dir);
}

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
    explicit Scene(AppFixture& fixture) : fx(fixture)
    {
        FlonkerveldManagerApp& app = fx.app();
        app.db().add_item(item_record(QStringLiteral("Kerkje")));
        app.db().add_item(item_record(QStringLiteral("Molen")));
        set_account(app, QStringLiteral("anna"), QStringLiteral("geheim1"));
        write_file(photo(QStringLiteral("kerkje.jpg")), "kerkje oud");
        write_file(photo(QStringLiteral("Kerst é/huisje 雪.jpg")), "huisje");
        backup = app.create_backup(true);
        if (backup.isEmpty())
            qFatal("backup failed");
        backed_up = state_of(backup + QStringLiteral("/velmora.db"), backup + QStringLiteral("/settings.json"),
                             backup + QStringLiteral("/photos"));

        app.db().add_item(item_record(QStringLiteral("Schaatsbaan")));
        set_account(app, QStringLiteral("bert"), QStringLiteral("anders1"));
        write_file(photo(QStringLiteral("kerkje.jpg")), "kerkje nieuw");
        write_file(photo(QStringLiteral("nieuw.jpg")), "nieuw");
        QFile::remove(photo(QStringLiteral("Kerst é/huisje 雪.jpg")));
        before = live_state(fx.paths());

        fx.clock.advance(60);
        safety = fx.paths().backup_dir + QStringLiteral("/FVM_Backup_20251215_101630");
        fx.dialogs.clear();
    }

    QString photo(const QString& name) const { return fx.paths().photos_dir + QLatin1Char('/') + name; }

    AppFixture& fx;
    QString backup;
    QString safety;
    State backed_up;
    State before;
};

void make_database(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("made"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString& statement : statements)
            QVERIFY2(query.exec(statement), qPrintable(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("made"));
}

// An SQLite database of some other program.
void make_foreign_database(const QString& path)
{
    make_database(path, {QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"),
                         QStringLiteral("INSERT INTO notes (body) VALUES ('boodschappen')")});
}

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

class TestRestore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each case: what is chosen and answered, and what must be on disk
    // afterwards. Whenever a safety backup was made it holds the complete
    // state from before.
    void restore_cases_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error_part");  // empty: no error expected
        QTest::addColumn<bool>("safety");
        QTest::addColumn<bool>("db_restored");
        QTest::addColumn<bool>("settings_restored");
        QTest::addColumn<bool>("photos_restored");
        QTest::addColumn<bool>("ended");

        QTest::newRow("full backup") << "full" << "" << true << true << true << true << true;
        QTest::newRow("backup without settings.json") << "no settings" << "" << true << true << false << true << true;
        QTest::newRow("backup without photos") << "no photos" << "" << true << true << true << false << true;
        QTest::newRow("file dialog cancelled") << "cancel" << "" << false << false << false << false << false;
        QTest::newRow("answered no") << "no" << "" << false << false << false << false << false;
        QTest::newRow("chosen file is empty") << "empty" << "leeg" << false << false << false << false << false;
        QTest::newRow("chosen file is text") << "text" << "geen SQLite-database" << false << false << false << false
                                             << false;
        QTest::newRow("chosen file is another program's SQLite database")
            << "foreign" << "ander programma" << false << false << false << false << false;
        QTest::newRow("chosen file is the live database")
            << "live" << "nu gebruikt" << false << false << false << false << false;
        QTest::newRow("safety backup can't be made")
            << "safety blocked" << "FVM_Backup_20251215_101630" << false << false << false << false << false;
        QTest::newRow("a photo of the backup can't be copied")
            << "broken photo" << "kapot.jpg" << true << false << false << false << false;
        // Fails after the new database is in place: the program goes on with it.
        QTest::newRow("settings file can't be replaced")
            << "settings blocked" << "settings.json" << true << true << false << false << false;
        // ... and when that database won't open, the program ends.
        QTest::newRow("settings file can't be replaced, restored database won't open")
            << "settings blocked, odd database" << "niet opnieuw worden geopend" << true << true << false << false
            << true;
    }
    void restore_cases()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error_part);
        QFETCH(bool, safety);
        QFETCH(bool, db_restored);
        QFETCH(bool, settings_restored);
        QFETCH(bool, photos_restored);
        QFETCH(bool, ended);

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
        } else if (setup == QLatin1String("broken photo")) {
            if (!QFile::link(QStringLiteral("/nonexistent/target.jpg"), scene.backup + QStringLiteral("/photos/kapot.jpg")))
                QSKIP("links can't be made here");
        }
        if (setup.startsWith(QLatin1String("settings blocked"))) {
            // A folder where the settings file should be: it is no file to back
            // up, and no file can be renamed over it.
            QVERIFY(QFile::remove(fx.paths().settings_path));
            write_file(fx.paths().settings_path + QStringLiteral("/inhoud.txt"), "x");
            scene.before = live_state(fx.paths());
        }
        if (setup == QLatin1String("settings blocked, odd database")) {
            // Passes the check (SQLite, an items table) but can't be brought
            // up to date: repairs is a view.
            const QString folder = fx.paths().export_dir + QStringLiteral("/vreemd");
            chosen = folder + QStringLiteral("/velmora.db");
            QDir().mkpath(folder);
            make_database(chosen, {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, naam TEXT NOT NULL)"),
                                   QStringLiteral("INSERT INTO items (naam) VALUES ('Vreemd')"),
                                   QStringLiteral("CREATE VIEW repairs AS SELECT 1 AS id")});
            write_file(folder + QStringLiteral("/settings.json"), R"({"username": "carla"})");
            expected_backup.items = QStringList{QStringLiteral("Vreemd")};
        }
        fx.dialogs.choose_file(chosen);
        fx.dialogs.answer_question(answer);
        const QStringList backups_before = entries(fx.paths().backup_dir);

        fx.app().restore_backup();
        flush_deletes();

        // The messages.
        const QList<ScriptedDialogs::Call> errors = fx.dialogs.calls(QStringLiteral("error"));
        if (error_part.isEmpty()) {
            QVERIFY(errors.isEmpty());
        } else {
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors[0].title, QStringLiteral("Terugzetten mislukt"));
            QVERIFY2(errors[0].text.startsWith(FAILED_TEXT), qPrintable(errors[0].text));
            QVERIFY2(errors[0].text.contains(error_part), qPrintable(errors[0].text));
            if (safety)
                QVERIFY(errors[0].text.contains(QDir::toNativeSeparators(scene.safety)));
        }
        const bool refused = setup == QLatin1String("empty") || setup == QLatin1String("text") ||
                             setup == QLatin1String("foreign") || setup == QLatin1String("live");
        const bool asked = setup != QLatin1String("cancel") && !refused;
        QCOMPARE(fx.dialogs.calls(QStringLiteral("question")).size(), asked ? 1 : 0);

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

        // What is live now.
        const State now = live_state(fx.paths());
        QCOMPARE(now.items, db_restored ? expected_backup.items : scene.before.items);
        QCOMPARE(now.settings, settings_restored ? expected_backup.settings : scene.before.settings);
        QCOMPARE(now.photos, photos_restored ? expected_backup.photos : scene.before.photos);
        QCOMPARE(staging_leftovers(fx.paths()), QStringList{});

        if (setup == QLatin1String("settings blocked, odd database"))
            return;
        // Still running: the connection works. Ended: the next start reads the
        // restored collection and account.
        FlonkerveldManagerApp& app = fx.app();
        QCOMPARE(item_names(app.db().search_items()), now.items);
        const bool anna = settings_restored;
        QCOMPARE(settings_text(app.settings(), "username"), anna ? QStringLiteral("anna") : QStringLiteral("bert"));
        QVERIFY(app.check_password(anna ? QStringLiteral("geheim1") : QStringLiteral("anders1")));
    }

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
        QCOMPARE(calls[1].text, fx.paths().backup_dir);
        QCOMPARE(filter_string(calls[1].filters),
                 QStringLiteral("Flonkerveld Manager database (velmora.db *.db);;Databasebestanden (*.db);;"
                                "Alle bestanden (*.*)"));
        QCOMPARE(calls[2].kind, QStringLiteral("question"));
        QCOMPARE(calls[2].title, QStringLiteral("Back-up terugzetten"));
        QCOMPARE(calls[2].text, QUESTION_TEXT);
        QCOMPARE(calls[3].kind, QStringLiteral("information"));
        QCOMPARE(calls[3].title, QStringLiteral("Back-up teruggezet"));
        QCOMPARE(calls[3].text,
                 QStringLiteral("De back-up is teruggezet.\n\nFlonkerveld Manager wordt nu afgesloten.\nStart het "
                                "programma daarna opnieuw op.\n\nVeiligheidsback-up huidige situatie:\n") +
                     QDir::toNativeSeparators(scene.safety));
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
        write_file(fx.paths().db_path + QStringLiteral("-wal"), "old write-ahead log");
        fx.dialogs.choose_file(scene.backup + QStringLiteral("/velmora.db"));
        fx.dialogs.answer_question(true);
        fx.app().restore_backup();
        flush_deletes();
        QVERIFY(!fx.has_app());
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QVERIFY2(!QFileInfo::exists(fx.paths().db_path + QLatin1String(suffix)), suffix);
        QCOMPARE(item_names(fx.app().db().search_items()), scene.backed_up.items);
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
        if (!QFile::link(QStringLiteral("/nonexistent.jpg"), backup + QStringLiteral("/photos/zz_kapot.jpg")))
            QSKIP("links can't be made here");

        RestorePlan plan;
        plan.database = backup + QStringLiteral("/velmora.db");
        plan.folder = backup;
        plan.settings_path = backup + QStringLiteral("/settings.json");
        plan.photos_dir = backup + QStringLiteral("/photos");
        const auto appdata_before = tree(paths.appdata_dir);
        QVERIFY_THROWS_EXCEPTION(BackupError, restore_files(plan, paths));
        QCOMPARE(tree(paths.appdata_dir), appdata_before);
    }
};

QTEST_MAIN(TestRestore)
#include "test_restore.moc"
