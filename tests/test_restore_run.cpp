// The restore after the user said yes, in the core: the safety backup, the
// closed connection, the files put in place, and how the program goes on
// when that fails. No window is involved.
#include <QtTest>

#include "core/backup/backup.h"
#include "core/backup/restore_run.h"
#include "support/temp_app_data.h"
#include "support/backup_helpers.h"
#include "support/refusals.h"

using namespace fvm;
using namespace fvm::test;

Q_DECLARE_METATYPE(RestoreRun::Outcome)

class TestRestoreRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What would not start is refused before anything changes, each for its
    // own reason.
    void refusals_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<Reason>("reason");
        QTest::newRow("no file chosen") << "" << Reason::NoFileChosen;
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
    void refusals()
    {
        QFETCH(QString, chosen);
        QFETCH(Reason, reason);
        TempAppData fx;
        fx.create_folders();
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
            make_database(path, {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, title TEXT)"),
                                 QStringLiteral("INSERT INTO items (title) VALUES ('Oude molen')")});
        } else if (chosen == QLatin1String("pagina.db") || chosen == QLatin1String("index.db")) {
            {
                Database made(path, fx.clock);
                for (const char* naam : {"Kerk", "Molen", "Schaatsbaan"})
                    made.add_item(item_record(QString::fromLatin1(naam)));
            }
            if (chosen == QLatin1String("pagina.db"))
                damage_second_page(path);
            else
                damage_an_index(path);
        }
        const QByteArray live_before = read_file(fx.paths().db_path);
        QCOMPARE(reason_of([&] { plan_restore(path, fx.paths()); }), reason);
        QCOMPARE(read_file(fx.paths().db_path), live_before);
        QCOMPARE(entries(fx.paths().backup_dir), QStringList{});
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<RestoreRun::Outcome>("outcome");
        QTest::addColumn<QStringList>("live_after");  // the pieces of the live database afterwards
        QTest::addColumn<bool>("open_after");

        const QStringList backed_up{QStringLiteral("Molen")};
        const QStringList current{QStringLiteral("Molen"), QStringLiteral("Schaatsbaan")};
        QTest::newRow("a backup that can be put in place is restored, the connection left closed")
            << "" << RestoreRun::Outcome::Restored << backed_up << false;
        QTest::newRow("a safety backup that can't be made changes nothing, the connection stays open")
            << "safety" << RestoreRun::Outcome::SafetyBackupFailed << current << true;
        QTest::newRow("a swap step that fails puts the old database back and opens it again")
            << "velmora.db.restoring-1" << RestoreRun::Outcome::Failed << current << true;
        QTest::newRow("a swap that can put nothing back leaves the database closed and says why")
            << "stuck" << RestoreRun::Outcome::FailedClosed << QStringList{} << false;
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
        fx.clock.advance(60);
        const QString safety = fx.paths().backup_dir + QStringLiteral("/FVM_Backup_20251215_101630");

        FaultyFileOps ops;
        if (fault == QLatin1String("safety")) {
            write_file(safety, "in the way");
        } else if (fault == QLatin1String("stuck")) {
            ops.failing_renames << QStringLiteral("velmora.db.restoring-1");
            ops.stuck = true;
        } else if (!fault.isEmpty()) {
            ops.failing_renames << fault;
        }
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
        QCOMPARE(run.reason.isEmpty(), outcome == RestoreRun::Outcome::Restored);
        QCOMPARE(run.reopen_failure.isEmpty(), outcome != RestoreRun::Outcome::FailedClosed);
        if (outcome == RestoreRun::Outcome::SafetyBackupFailed) {
            QCOMPARE(phases, QList<RestorePhase>{RestorePhase::SafetyBackup});
            QVERIFY(run.safety_folder.isEmpty());
        } else {
            QCOMPARE(phases, (QList<RestorePhase>{RestorePhase::SafetyBackup, RestorePhase::Files}));
            QCOMPARE(run.safety_folder, QDir::toNativeSeparators(safety));
            QCOMPARE(item_names_in(safety + QStringLiteral("/velmora.db")), (QStringList{"Molen", "Schaatsbaan"}));
        }
        if (open_after)
            QCOMPARE(item_names(db.search_items()), live_after);
        else if (outcome == RestoreRun::Outcome::Restored)
            QCOMPARE(item_names_in(fx.paths().db_path), live_after);
        else
            QVERIFY(!QFileInfo::exists(fx.paths().db_path));  // the old one waits aside for the next start
    }
};

QTEST_GUILESS_MAIN(TestRestoreRun)
#include "test_restore_run.moc"
