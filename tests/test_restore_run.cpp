// The restore after the user said yes, in the core: the safety backup, the
// closed connection, the files put in place, and how the program goes on
// when that fails. No window is involved.
#include <QtTest>

#include "core/backup/backup.h"
#include "core/backup/restore.h"
#include "core/backup/restore_run.h"
#include "core/store/database.h"
#include "support/temp_app_data.h"
#include "support/backup_helpers.h"
#include "support/records.h"
#include "support/refusals.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// The names of a file's schema objects, with their kind, in order.
QStringList schema_names(const QString& path)
{
    QStringList names;
    {
        // The handle and the query live in this inner block so that both are destroyed before
        // removeDatabase is called; Qt warns and leaves queries broken when a connection is
        // removed while still in use. The connection has its own name, free again after each call,
        // so it can't replace the default one.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema"));
        db.setDatabaseName(path);
        if (db.open()) {
            // The SQL text is part of each entry, so an object that keeps its name but gets
            // another body still shows up as a difference. SQLite stores NULL as the text of the
            // indexes it makes itself, and joining with NULL would turn the whole entry into NULL,
            // hence the COALESCE.
            QSqlQuery query(QStringLiteral("SELECT type || ' ' || name || ' ' || COALESCE(sql, '') FROM sqlite_master "
                                           "ORDER BY type, name"),
                            db);
            while (query.next())
                names << query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("schema"));
    return names;
}

}  // namespace

// QFETCH and addColumn carry the outcome in a QVariant, which needs this declaration at global
// scope, ahead of the first use in the class.
Q_DECLARE_METATYPE(RestoreRun::Outcome)

class TestRestoreRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What would not start is refused before anything changes, each for its
    // own reason.
    void refusals_data()
    {
        // This is a key that refusals() turns into a path: empty gives a null path, "live" gives
        // the live database, and the other values name something in the folder gekozen.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<Reason>("reason");
        QTest::newRow("no file chosen") << "" << Reason::NoFileChosen;
        // No branch in refusals() writes this file, so the path points at nothing.
        QTest::newRow("a file that is gone") << "weg.db" << Reason::FileMissing;
        QTest::newRow("a folder") << "map" << Reason::FolderChosen;
        QTest::newRow("the live database") << "live" << Reason::LiveDatabaseChosen;
        QTest::newRow("an empty file") << "leeg.db" << Reason::EmptyFile;
        QTest::newRow("a text file") << "tekst.db" << Reason::NotSqlite;
        QTest::newRow("another program's SQLite database") << "ander.db" << Reason::ForeignDatabase;
        QTest::newRow("an older layout without aankoopprijs") << "zonder prijs.db" << Reason::MissingColumns;
        QTest::newRow("another program's database with an items table") << "items.db" << Reason::MissingColumns;
        QTest::newRow("a database whose table pages are damaged can't be brought up to date")
            << "pagina.db" << Reason::NotUpgradable;
        QTest::newRow("a database with a damaged index comes through the schema step but not the check")
            << "index.db" << Reason::DamagedDatabase;
    }
    // Builds the chosen file, asks only for a plan, and then checks both the reason and that the
    // live database file and the backup folder are as they were.
    void refusals()
    {
        QFETCH(QString, chosen);
        QFETCH(Reason, reason);
        TempAppData fx;
        fx.create_folders();
        // This connection stays open during the whole test, so planning happens while the live
        // database is in use.
        Database live(fx.paths().db_path, fx.clock);
        live.add_item(item_record(QStringLiteral("Molen")));
        const QString dir = fx.root() + QStringLiteral("/gekozen");
        QDir().mkpath(dir + QStringLiteral("/map"));
        const QString path = chosen == QLatin1String("live") ? fx.paths().db_path
                             : chosen.isEmpty()              ? QString()
                                                             : dir + QLatin1Char('/') + chosen;
        if (chosen == QLatin1String("leeg.db")) {
            write_file(path, "");
        } else if (chosen == QLatin1String("tekst.db")) {
            write_file(path, "Dit is een tekstbestand.\n");
        } else if (chosen == QLatin1String("ander.db")) {
            make_foreign_database(path);
        } else if (chosen == QLatin1String("zonder prijs.db")) {
            make_older_database(path, {QStringLiteral("aankoopprijs")});
        } else if (chosen == QLatin1String("items.db")) {
            // The table has the right name but other columns, so it gets past the test for a
            // foreign database and is refused on its columns instead.
            make_database(path, {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, title TEXT)"),
                                 QStringLiteral("INSERT INTO items (title) VALUES ('Oude molen')")});
        } else if (chosen == QLatin1String("pagina.db") || chosen == QLatin1String("index.db")) {
            {
                // The database goes out of scope before the damage is done, so no open connection
                // is working on the file while its bytes are changed.
                Database made(path, fx.clock);
                for (const char* naam : {"Kerk", "Molen", "Schaatsbaan"})
                    made.add_item(item_record(QString::fromLatin1(naam)));
            }
            if (chosen == QLatin1String("pagina.db"))
                damage_second_page(path);
            else
                damage_an_index(path);
        }
        // Read after the preparation and just before the plan, so that a difference can only come
        // from plan_restore.
        const QByteArray live_before = read_file(fx.paths().db_path);
        QCOMPARE(reason_of([&] { plan_restore(path, fx.paths()); }), reason);
        QCOMPARE(read_file(fx.paths().db_path), live_before);
        // An empty folder shows that a refusal comes before any safety backup is made.
        QCOMPARE(entries(fx.paths().backup_dir), QStringList{});
    }

    // A backup's database brings no schema object of its own into the
    // restored one: what it holds beside the program's own is gone, the
    // pieces survive an edit, a repair and a new piece, and a table the
    // program reads that is no table is refused with that reason.
    void hostile_schema_objects_data()
    {
        // These statements run in order on a finished backup. A DROP comes first where the name is
        // already taken, since SQLite refuses a second object of the same name.
        QTest::addColumn<QStringList>("planted");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a trigger on items that deletes every piece at an update")
            << QStringList{"CREATE TRIGGER leeg AFTER UPDATE ON items BEGIN DELETE FROM items; END"} << false;
        QTest::newRow("a trigger on repairs that deletes the pieces when a repair is added")
            << QStringList{"CREATE TRIGGER weg AFTER INSERT ON repairs BEGIN DELETE FROM items; END"} << false;
        QTest::newRow("a body of its own under the name of one of the program's triggers")
            << QStringList{"DROP TRIGGER item_totals_update",
                           "CREATE TRIGGER item_totals_update BEFORE UPDATE ON items BEGIN "
                           "SELECT RAISE(ABORT, 'geweigerd'); END"}
            << false;
        // Kerk starts in serie Dorp and Molen in Polder, so this index can be created. Once the
        // test moves Kerk to Polder there are two equal values, and the update would fail if the
        // index had come along.
        QTest::newRow("a unique index under the name of one of the program's indexes")
            << QStringList{"DROP INDEX items_naam_nocase", "CREATE UNIQUE INDEX items_naam_nocase ON items(serie)"}
            << false;
        QTest::newRow("a view of its own")
            << QStringList{"CREATE VIEW alles AS SELECT * FROM items"} << false;
        // The view offers id and item_id, so a query for those columns would still get an answer;
        // the refusal has to look at the kind of object.
        QTest::newRow("repairs a view, not a table, is refused")
            << QStringList{"DROP TABLE repairs", "CREATE VIEW repairs AS SELECT id, id AS item_id FROM items"} << true;
    }
    void hostile_schema_objects()
    {
        QFETCH(QStringList, planted);
        QFETCH(bool, refused);
        TempAppData fx;
        fx.create_folders();
        const QString backup = fx.root() + QStringLiteral("/gekozen/velmora.db");
        QVERIFY(QDir().mkpath(fx.root() + QStringLiteral("/gekozen")));
        // The id is kept because the edit and the repair after the restore address this piece by
        // it.
        qint64 kerk = 0;
        {
            Database made(backup, fx.clock);
            ItemData item = item_record(QStringLiteral("Kerk"));
            item.insert(QStringLiteral("serie"), QStringLiteral("Dorp"));
            kerk = made.add_item(item);
            item = item_record(QStringLiteral("Molen"));
            item.insert(QStringLiteral("serie"), QStringLiteral("Polder"));
            made.add_item(item);
        }
        // Taken before anything is planted, as the list the restored database must match in the
        // end.
        const QStringList own_before = schema_names(backup);
        make_database(backup, planted);

        if (refused) {
            // A refused plan must also leave no file at the live path, where this test has not
            // made one.
            QCOMPARE(reason_of([&] { plan_restore(backup, fx.paths()); }), Reason::NotATable);
            QVERIFY(!QFileInfo::exists(fx.paths().db_path));
            return;
        }
        // Calls the file step directly, without run_restore: there is no open database to close
        // and none to back up first.
        restore_files(plan_restore(backup, fx.paths()), fx.paths());

        Database live(fx.paths().db_path, fx.clock);
        // Into the serie of the other piece, to meet a unique index.
        ItemData changed = item_record(QStringLiteral("Kerk met toren"));
        changed.insert(QStringLiteral("serie"), QStringLiteral("Polder"));
        // Each of the following calls sets off one of the planted objects: the update meets the
        // triggers on items and the unique index, the repair meets the trigger on repairs.
        live.update_item(kerk, changed);
        live.add_repair(repair_record(kerk, QStringLiteral("01-12-2026"), QStringLiteral("Toren los")));
        live.add_item(item_record(QStringLiteral("Schaatsbaan")));
        // With the trigger leeg still present, the update would have deleted Kerk and Molen, and
        // this list could not hold all three names.
        QCOMPARE(item_names(live.search_items()),
                 (QStringList{"Kerk met toren", "Molen", "Schaatsbaan"}));
        QCOMPARE(schema_names(fx.paths().db_path), own_before);
    }

    void outcomes_data()
    {
        // Empty means no fault. "safety", "stuck" and "put back once" select a setup in
        // outcomes(); another value is taken as the file name whose rename must fail.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<RestoreRun::Outcome>("outcome");
        QTest::addColumn<QStringList>("live_after");  // the pieces of the live database afterwards
        QTest::addColumn<bool>("open_after");

        // Schaatsbaan is added after the backup is made, so its presence tells the old database
        // from the restored one.
        const QStringList backed_up{QStringLiteral("Molen")};
        const QStringList current{QStringLiteral("Molen"), QStringLiteral("Schaatsbaan")};
        QTest::newRow("a backup that can be put in place is restored, the connection left closed")
            << "" << RestoreRun::Outcome::Restored << backed_up << false;
        QTest::newRow("a safety backup that can't be made changes nothing, the connection stays open")
            << "safety" << RestoreRun::Outcome::SafetyBackupFailed << current << true;
        QTest::newRow("a swap step that fails puts the old database back and opens it again")
            << "velmora.db.restoring-1" << RestoreRun::Outcome::Failed << current << true;
        // The empty list is not compared in this case; outcomes() checks that no file is left at
        // the live path.
        QTest::newRow("a swap that can put nothing back leaves the database closed and says why")
            << "stuck" << RestoreRun::Outcome::FailedClosed << QStringList{} << false;
        QTest::newRow("a put-back that fails once is finished before the database opens again")
            << "put back once" << RestoreRun::Outcome::Failed << current << true;
    }
    void outcomes()
    {
        QFETCH(QString, fault);
        QFETCH(RestoreRun::Outcome, outcome);
        QFETCH(QStringList, live_after);
        QFETCH(bool, open_after);

        TempAppData fx;
        fx.create_folders();
        Database db(fx.paths().db_path, fx.clock);
        db.add_item(item_record(QStringLiteral("Molen")));
        const BackupResult backup = create_backup(fx.paths(), fx.clock.now());
        QVERIFY(backup.ok());
        db.add_item(item_record(QStringLiteral("Schaatsbaan")));
        // Moves the clock on so that the safety backup gets another time, and with it another
        // folder name, than the backup being restored.
        fx.clock.advance(60);
        // The name is worked out beforehand from the fixed clock, because the "safety" case has to
        // put something there before the restore starts.
        const QString safety = fx.paths().backup_dir + QStringLiteral("/FVM_Backup_20251215_101630");

        FaultyFileOps ops;
        // A plain file under the name of the folder keeps that folder from being made.
        if (fault == QLatin1String("safety")) {
            write_file(safety, "in the way");
        } else if (fault == QLatin1String("stuck")) {
            ops.failing_renames << QStringLiteral("velmora.db.restoring-1");
            ops.stuck = true;
        } else if (fault == QLatin1String("put back once")) {
            // The eighth rename puts the new database in place and fails;
            // the tenth, after the journal's, puts the old one back.
            ops.failing_renames << QStringLiteral("velmora.db.restoring-1");
            // This is a position in the sequence of renames, so a rename added or dropped earlier
            // in the restore makes it hit a different step and the case no longer tests the
            // put-back.
            ops.failing_rename = 10;
        } else if (!fault.isEmpty()) {
            ops.failing_renames << fault;
        }
        // The plan is made while the database is still open; run_restore then takes care of
        // closing it.
        const RestorePlan plan = plan_restore(backup.folder + QStringLiteral("/velmora.db"), fx.paths());
        QList<RestorePhase> phases;
        const RestoreRun run = run_restore(
            db, plan, fx.paths(), fx.clock,
            [&phases](RestorePhase phase) {
                phases << phase;
                return CopyProgress();
            },
            ops);

        QCOMPARE(run.outcome, outcome);
        QCOMPARE(db.is_open(), open_after);
        // The reason is filled for every outcome but Restored, while reopen_failure is filled only
        // for FailedClosed. A plain Failed therefore has a reason and an empty reopen_failure.
        QCOMPARE(run.reason.isEmpty(), outcome == RestoreRun::Outcome::Restored);
        QCOMPARE(run.reopen_failure.isEmpty(), outcome != RestoreRun::Outcome::FailedClosed);
        // Without a safety backup the run stops before the Files phase, so the database files are
        // never touched and there is no folder to report.
        if (outcome == RestoreRun::Outcome::SafetyBackupFailed) {
            QCOMPARE(phases, QList<RestorePhase>{RestorePhase::SafetyBackup});
            QVERIFY(run.safety_folder.isEmpty());
        } else {
            // This also holds when the swap fails: the safety backup stays and is reported. It
            // contains both pieces, the state just before the restore, and not the single piece of
            // the chosen backup.
            QCOMPARE(phases, (QList<RestorePhase>{RestorePhase::SafetyBackup, RestorePhase::Files}));
            QCOMPARE(run.safety_folder, QDir::toNativeSeparators(safety));
            QCOMPARE(item_names_in(safety + QStringLiteral("/velmora.db")), (QStringList{"Molen", "Schaatsbaan"}));
        }
        // An open database is read through the same object, which shows that the reopened
        // connection works. After a restore it is closed, so the file is read separately.
        if (open_after)
            QCOMPARE(item_names(db.search_items()), live_after);
        else if (outcome == RestoreRun::Outcome::Restored)
            QCOMPARE(item_names_in(fx.paths().db_path), live_after);
        else
            QVERIFY(!QFileInfo::exists(fx.paths().db_path));  // the old one waits aside for the next start
    }
};

// Runs the tests with a QCoreApplication. The moc file is included below because a class with
// Q_OBJECT is defined in this source file itself.
QTEST_GUILESS_MAIN(TestRestoreRun)
#include "test_restore_run.moc"
