/*
 * Checks the backup list: what it reads from each backup folder, which folders it leaves out, how
 * sizes are worded and when a deletion is refused. Most tests start from two backups made through
 * the app, a minute apart and with two photos in common, or from a folder built by hand where the
 * database has to be odd. Tests that take away write permission give it back right after the call
 * under test, before a failing check can end the function and leave a folder that can't be cleaned
 * up.
 */
#include <QtTest>

#include "core/backup/backup.h"
#include "core/backup/backup_copy.h"
#include "core/backup/backup_list.h"
#include "support/refusals.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/records.h"
#include "ui/app.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// QFileInfo gives 0 for a file that doesn't exist, so a missing file lowers the expected sum
// instead of stopping the test.
qint64 file_size(const QString& path)
{
    return QFileInfo(path).size();
}

// Two backups of a collection of three pieces and two repairs, the second a
// minute later with one photo more; the first two photos are shared.
struct TwoBackups {
    explicit TwoBackups(AppFixture& fx)
    {
        FlonkerveldManagerApp& app = fx.app();
        const qint64 kerkje = add_piece(app.db(), QStringLiteral("Kerkje"));
        add_piece(app.db(), QStringLiteral("Molen"));
        add_piece(app.db(), QStringLiteral("Schaatsbaan"));
        app.db().add_repair(repair_record(kerkje, QStringLiteral("01-12-2025"), QStringLiteral("Lampje")));
        app.db().add_repair(repair_record(kerkje, QStringLiteral("02-12-2025"), QStringLiteral("Dak")));
        // The sizes 100, 250, 50 and 30 differ, so a wrong total shows which file was missed or
        // counted twice. The first two add up to the 350 shared bytes the tests expect.
        write_file(fx.paths().photos_dir + QStringLiteral("/kerkje.jpg"), QByteArray(100, 'k'));
        write_file(fx.paths().photos_dir + QStringLiteral("/Kerst é/molen.jpg"), QByteArray(250, 'm'));
        first = app.create_backup(true);
        // Gives the second backup a folder name of its own: the stamp goes from 101530 to 101630.
        fx.clock.advance(60);
        write_file(fx.paths().photos_dir + QStringLiteral("/nieuw.jpg"), QByteArray(50, 'n'));
        write_file(fx.paths().documents_dir + QStringLiteral("/bon.pdf"), QByteArray(30, 'b'));
        second = app.create_backup(true);
        // A failed QVERIFY would only return from this constructor, and the test would go on with
        // empty folder paths. qFatal ends the whole run instead.
        if (first.isEmpty() || second.isEmpty())
            qFatal("backup failed");
    }
    // What a backup holds on its own besides photos: the database and the settings.
    static qint64 data_bytes(const QString& folder)
    {
        return file_size(folder + QStringLiteral("/velmora.db")) + file_size(folder + QStringLiteral("/settings.json"));
    }

    QString first;
    QString second;
};

QStringList names(const BackupEntries& entries)
{
    QStringList result;
    for (const BackupEntry& entry : entries)
        result << entry.name;
    return result;
}

// A backup folder of the given stamp by hand, with a database made by `make`.
QString hand_made_backup(const AppPaths& paths, const QString& stamp, const std::function<void(const QString&)>& make)
{
    const QString folder = paths.backup_dir + QStringLiteral("/FVM_Backup_") + stamp;
    QDir().mkpath(folder + QStringLiteral("/photos"));
    write_file(folder + QStringLiteral("/photos/a.jpg"), "a");
    // An empty function means a backup without a database; the photo is there either way, so a
    // photo count of 1 can be expected in every case.
    if (make)
        make(folder + QStringLiteral("/velmora.db"));
    return folder;
}

}  // namespace

class TestBackupList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The figures come from each backup's own database and files; what
    // unchanged photos share counts apart from what a backup holds alone.
    void list_figures_match_the_backups()
    {
        AppFixture fx;
        const TwoBackups backups(fx);
        const BackupEntries entries = list_backups(fx.paths().backup_dir);
        // The newest backup comes first, and the entries are taken by position below.
        QCOMPARE(names(entries), (QStringList{"FVM_Backup_20251215_101630", "FVM_Backup_20251215_101530"}));

        const BackupEntry& newest = entries[0];
        QVERIFY(newest.readable);
        QCOMPARE(newest.made_at, QDateTime(QDate(2025, 12, 15), QTime(10, 16, 30)));
        QCOMPARE(newest.items, 3);
        QCOMPARE(newest.repairs, 2);
        QCOMPARE(newest.photos, 3);
        QCOMPARE(newest.documents, 1);
        // The second backup's own part is its database and settings plus 50 bytes of photo and 30
        // of document, both written after the first backup.
        QCOMPARE(newest.own_bytes, TwoBackups::data_bytes(backups.second) + 50 + 30);  // the new photo and the document
        QCOMPARE(newest.shared_bytes, 350);
        QVERIFY(!newest.safety);

        const BackupEntry& older = entries[1];
        QCOMPARE(older.photos, 2);
        QCOMPARE(older.documents, 0);
        QCOMPARE(older.own_bytes, TwoBackups::data_bytes(backups.first));
        // Both backups report the full 350 bytes as shared, so adding up the figures of the list
        // would count that storage twice.
        QCOMPARE(older.shared_bytes, 350);

        // With the newer one gone, its photos are the older one's own.
        delete_backup(backups.second, fx.paths().backup_dir);
        const BackupEntry alone = read_backup(backups.first);
        // The deletion leaves one name for each of the two photos, so their 350 bytes move from
        // the shared figure to the backup's own.
        QCOMPARE(alone.own_bytes, TwoBackups::data_bytes(backups.first) + 350);
        QCOMPARE(alone.shared_bytes, 0);
    }

    // Only folders named as backups are listed; a backup whose database
    // can't be read is listed as unreadable, with the reason.
    void foreign_and_unreadable_entries_data()
    {
        QTest::addColumn<QString>("made");
        // Not listed at all (none), listed as readable (Other) or as unreadable for the reason.
        QTest::addColumn<std::optional<Reason>>("listed");
        using R = std::optional<Reason>;
        QTest::newRow("a folder of another name") << "foreign folder" << R();
        // The stamp used is 20241301, with 13 as its month: the right number of digits isn't
        // enough, it has to be a real date.
        QTest::newRow("a folder named almost like a backup") << "almost" << R();
        QTest::newRow("a backup still being written") << "unfinished" << R();
        QTest::newRow("a file named like a backup") << "file" << R();
        QTest::newRow("no database in the backup") << "no database" << R(Reason::FileMissing);
        QTest::newRow("a text file as its database") << "text" << R(Reason::NotOpenable);
        QTest::newRow("another program's database") << "foreign database" << R(Reason::ForeignDatabase);
        QTest::newRow("an older database without repairs") << "older" << R(Reason::Other);
    }
    void foreign_and_unreadable_entries()
    {
        QFETCH(QString, made);
        QFETCH(std::optional<Reason>, listed);
        // An empty optional equals no reason, so rows that expect no entry give false here.
        const bool readable = listed == Reason::Other;
        AppFixture fx;
        fx.create_folders();
        const AppPaths& paths = fx.paths();
        const QString stamp = QStringLiteral("20240101_120000");
        if (made == QLatin1String("foreign folder")) {
            QDir().mkpath(paths.backup_dir + QStringLiteral("/Mijn kopie"));
            make_foreign_database(paths.backup_dir + QStringLiteral("/Mijn kopie/velmora.db"));
        }
        else if (made == QLatin1String("almost"))
            QDir().mkpath(paths.backup_dir + QStringLiteral("/FVM_Backup_20241301_120000"));
        else if (made == QLatin1String("unfinished"))
            QDir().mkpath(paths.backup_dir + QLatin1Char('/') +
                          unfinished_backup_name(QStringLiteral("FVM_Backup_") + stamp));
        else if (made == QLatin1String("file"))
            write_file(paths.backup_dir + QStringLiteral("/FVM_Backup_") + stamp, "x");
        else if (made == QLatin1String("no database"))
            hand_made_backup(paths, stamp, {});
        else if (made == QLatin1String("text"))
            hand_made_backup(paths, stamp, [](const QString& db) { write_file(db, "Dit is geen database."); });
        else if (made == QLatin1String("foreign database"))
            hand_made_backup(paths, stamp, make_foreign_database);
        else if (made == QLatin1String("older"))
            hand_made_backup(paths, stamp, [](const QString& db) {
                // There is no repairs table at all. The entry still has to be readable, with 1
                // item and 0 repairs, and not fail on the missing table.
                make_database(db, {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, naam TEXT)"),
                                   QStringLiteral("INSERT INTO items (naam) VALUES ('Oude molen')")});
            });

        const BackupEntries entries = list_backups(paths.backup_dir);
        QCOMPARE(entries.size(), listed ? 1 : 0);
        if (!listed)
            return;
        QCOMPARE(entries[0].readable, readable);
        // A readable entry carries Reason::Other here, which is why the rows use that value for
        // "readable".
        QCOMPARE(entries[0].unreadable.reason, *listed);
        // Photos are counted from the files, so the figure holds even where the database is
        // missing or can't be read.
        QCOMPARE(entries[0].photos, 1);
        if (readable) {
            QCOMPARE(entries[0].items, 1);
            QCOMPARE(entries[0].repairs, 0);
        }
    }

    // Reading a backup writes nothing, not even beside its database, and
    // works in a read-only folder and under a path with URI characters.
    void reading_leaves_the_backup_untouched_data()
    {
        QTest::addColumn<QString>("folder_name");
        QTest::newRow("the backups folder") << "";
        // In a URI a ? starts the query, a # the fragment and a % an escape, so a path put into
        // one unescaped would point to another file.
        QTest::newRow("a folder with ? # % and accents in its name") << "kopie ?#%20 é";
    }
    void reading_leaves_the_backup_untouched()
    {
        QFETCH(QString, folder_name);
        AppFixture fx;
        const TwoBackups backups(fx);
        QString dir = fx.paths().backup_dir;
        if (!folder_name.isEmpty()) {
            dir = fx.root() + QLatin1Char('/') + folder_name;
            QDir().mkpath(dir);
            // The backup keeps its folder name in the copy, which is how both rows can build the
            // path to read in the same way.
            copy_backup_to(backups.first, dir, false);
        }
        const QString folder = dir + QLatin1Char('/') + QFileInfo(backups.first).fileName();
        const auto before = tree(folder);
        const QDateTime db_time = QFileInfo(folder + QStringLiteral("/velmora.db")).lastModified();
        // Without write permission nothing can be created in the folder, such as a journal beside
        // the database. The execute bit has to stay, since it is needed to reach the files inside.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);

        const BackupEntry entry = read_backup(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(entry.readable, qPrintable(entry.unreadable.text));
        QCOMPARE(entry.items, 3);
        QCOMPARE(tree(folder), before);
        QCOMPARE(QFileInfo(folder + QStringLiteral("/velmora.db")).lastModified(), db_time);
    }

    // The last argument of create_backup makes this a safety backup, and its text has to turn up
    // in the marker file. The database is only placeholder text, so the test looks at the mark and
    // the age and leaves the entry's readability alone. The checks lie an hour on either side of a
    // day, at 23 and 25 hours; the exact limit isn't pinned down.
    void safety_backups_are_marked_and_recent_for_a_day()
    {
        AppFixture fx;
        fx.create_folders();
        write_file(fx.paths().db_path, "database bytes");
        const BackupResult safety =
            create_backup(fx.paths(), fx.clock.now(), {}, system_file_ops(), QStringLiteral("/elders/FVM_Backup_x"));
        QVERIFY(safety.ok());
        const BackupEntry entry = read_backup(safety.folder);
        QVERIFY(entry.safety);
        QVERIFY(read_file(safety.folder + QLatin1Char('/') + SAFETY_MARKER_NAME).contains("FVM_Backup_x"));
        QVERIFY(is_recent_safety_backup(entry, fx.clock.now().addSecs(23 * 3600)));
        QVERIFY(!is_recent_safety_backup(entry, fx.clock.now().addSecs(25 * 3600)));
        // The same entry with only the mark taken off, asked about at the very time it was made:
        // age alone must not make a backup count as a recent safety backup.
        BackupEntry ordinary = entry;
        ordinary.safety = false;
        QVERIFY(!is_recent_safety_backup(ordinary, fx.clock.now()));
    }

    // Units step by 1024, so 1023 is the last value given in bytes and 1536 / 1024 gives 1,5 kB. 3
    // MB and 300 kB make 3 + 300 / 1024 = 3.29, rounded to 3,3. The values are cast to qint64
    // because QtTest wants the type of a value to match its column exactly.
    void size_texts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << qint64(0) << "0 bytes";
        QTest::newRow("one byte") << qint64(1) << "1 byte";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023 bytes";
        QTest::newRow("kilobytes with a decimal comma") << qint64(1536) << "1,5 kB";
        QTest::newRow("megabytes") << qint64(3 * 1024 * 1024 + 300 * 1024) << "3,3 MB";
        QTest::newRow("gigabytes") << qint64(1024) * 1024 * 1024 << "1,0 GB";
    }
    void size_texts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(size_text(bytes), expected);
    }

    // Only backup folders of the backups folder are deleted, and nothing of
    // one the user protected; a removal cut short leaves no backup behind.
    void deletion_refusals_and_failures_data()
    {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<bool>("still_there");
        QTest::newRow("a foreign folder of the backups folder") << "foreign" << Reason::NotABackup << true;
        QTest::newRow("a backup folder elsewhere") << "elsewhere" << Reason::NotABackup << true;
        QTest::newRow("a backup the user made read-only") << "read-only" << Reason::ReadOnlyBackup << true;
        QTest::newRow("a backup whose name can't be changed") << "rename" << Reason::BackupNotRemoved << true;
        QTest::newRow("a removal that stops half-way") << "half" << Reason::BackupPartlyRemoved << false;
    }
    void deletion_refusals_and_failures()
    {
        QFETCH(QString, case_name);
        QFETCH(Reason, reason);
        QFETCH(bool, still_there);
        AppFixture fx;
        const TwoBackups backups(fx);
        QString folder = backups.first;
        FaultyFileOps ops;
        if (case_name == QLatin1String("foreign")) {
            // The folder holds a file with the database's name, so its content can't be the ground
            // for the refusal; its own name is.
            folder = fx.paths().backup_dir + QStringLiteral("/Mijn kopie");
            write_file(folder + QStringLiteral("/velmora.db"), "x");
        } else if (case_name == QLatin1String("elsewhere")) {
            // A whole backup with a proper name, but directly under the fixture's root: here the
            // place is what makes it refused.
            folder = fx.root() + QLatin1Char('/') + QFileInfo(backups.first).fileName();
            copy_backup_to(backups.first, fx.root(), false);
        } else if (case_name == QLatin1String("read-only")) {
            // Only the photos folder inside the backup is protected, not the backup folder itself,
            // so the deletion has to notice protection deeper down before it removes anything.
            QFile::setPermissions(backups.first + QStringLiteral("/photos"), QFile::ReadOwner | QFile::ExeOwner);
        } else if (case_name == QLatin1String("rename")) {
            // With a name that can't be changed the backup must stay complete, so the rename has
            // to be tried before the first file goes.
            ops.failing_renames << QFileInfo(backups.first).fileName();
        } else {
            ops.failing_removal = true;
        }
        // Taken after the case is set up, so that the comparison shows only what the deletion did.
        const auto before = tree(folder);
        const auto newer_before = tree(backups.second);

        const Reason refused = reason_of([&] { delete_backup(folder, fx.paths().backup_dir, ops); });
        // Done in every row. It matters for the read-only one; where the backup is gone,
        // setPermissions merely returns false.
        QFile::setPermissions(backups.first + QStringLiteral("/photos"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(refused, reason);
        QCOMPARE(QFileInfo::exists(folder), still_there);
        if (still_there)
            QCOMPARE(tree(folder), before);
        // The newer backup shares two photos with the one being deleted, so this also shows that a
        // removal, whole or cut short, doesn't reach content through the shared names.
        QCOMPARE(tree(backups.second), newer_before);
        // What a removal cut short left is no backup, and goes at the next start.
        const bool a_backup = case_name != QLatin1String("foreign");
        // The list is searched by folder name. In the "elsewhere" row the copy has the same name
        // as the first backup, which is still in the backups folder, so the name is expected there
        // too.
        QCOMPARE(names(list_backups(fx.paths().backup_dir)).contains(QFileInfo(folder).fileName()),
                 a_backup && still_there);
        remove_unfinished_backups(fx.paths().backup_dir);
        QCOMPARE(entries(fx.paths().backup_dir).filter(QStringLiteral(".partial")), QStringList{});
    }
};

QTEST_MAIN(TestBackupList)
#include "test_backup_list.moc"
