/*
 * Checks which files successive backups share on disk through hard links, and that sharing never
 * lets one folder change another. Each backup test fills a temporary data folder, runs a first
 * backup, changes something, then runs another and compares folder trees, storage identity and
 * link counts. The fixture clock moves on a minute after every backup, so the order of calls
 * decides which backup is the newest and so the one linked to. Further tests cover deletion,
 * copying over a linked name, and restoring, where an independent copy has to come out.
 */
#include <cstdio>

#include <QtTest>

#include "core/backup/backup.h"
#include "core/backup/restore.h"
#include "support/temp_app_data.h"
#include "support/backup_helpers.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// The tests pick photos by position: the changing cases rewrite, replace or remove the first, and
// the last is the one deleted from a backup, so the rows' expectations depend on this order. The
// second sits in a subfolder and has non-ASCII characters, which puts nested paths and name
// encoding through every backup here.
const QStringList PHOTOS = {QStringLiteral("kerkje.jpg"), QStringLiteral("Kerst é/huisje 雪.jpg"),
                            QStringLiteral("molen.png")};
const QDateTime TAKEN(QDate(2024, 12, 1), QTime(9, 30, 0));

QString photo(const AppPaths& paths, const QString& name)
{
    return paths.photos_dir + QLatin1Char('/') + name;
}

// A data folder with a database, settings and three photos of known times.
void fill_data(const AppPaths& paths)
{
    write_file(paths.db_path, "database bytes");
    write_file(paths.settings_path, R"({"username": "anna"})");
    for (const QString& name : PHOTOS) {
        // The content holds the name, so no two photos have the same bytes and a mix-up between
        // them shows when trees are compared.
        write_file(photo(paths, name), "photo " + name.toUtf8());
        set_mtime(photo(paths, name), TAKEN);
    }
}

// Under Windows' open-file rule unless the test brings file operations of its own.
BackupResult backup_at(TempAppData& fx, FileOps* ops = nullptr)
{
    const BackupResult result = create_backup(fx.paths(), fx.clock.now(), {}, ops ? *ops : fx.open_file_rule);
    // Backup folders are named by time down to the second. Without this step two backups in a row
    // would ask for the same name, and none would be the newer.
    fx.clock.advance(60);
    return result;
}

}  // namespace

class TestBackupLinks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A second backup links what is unchanged to the first backup's copy and
    // copies the rest; the first backup keeps what it had, and no live file
    // shares its storage with either.
    void second_backup_links_what_is_unchanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("linked");  // photos of the second backup that share the first's copy
        QTest::newRow("nothing changed: every photo shares the first backup's copy") << "none" << PHOTOS;
        QTest::newRow("a photo rewritten in place with the same size: copied")
            << "rewritten" << PHOTOS.mid(1);
        QTest::newRow("a photo rewritten in place with the same size and its time put back: copied")
            << "rewritten, time put back" << PHOTOS.mid(1);
        QTest::newRow("a photo replaced by another file of the same size and time: copied")
            << "replaced, time put back" << PHOTOS.mid(1);
        QTest::newRow("a photo of another size: copied") << "resized" << PHOTOS.mid(1);
        // The new photo is left out of the expected list, so the loop below demands a copy of its
        // own for it, with a link count of 1.
        QTest::newRow("a new photo: copied, the others shared") << "added" << PHOTOS;
        // The loop below walks the live photos and so never meets the removed one; its absence
        // from the second backup follows from the tree comparison.
        QTest::newRow("a photo removed from the photo folder: not in the second backup")
            << "removed" << PHOTOS.mid(1);
        QTest::newRow("a photo deleted by hand from the first backup: copied again") << "deleted in backup"
                                                                                     << PHOTOS.mid(0, 2);
        QTest::newRow("the file system refuses links: every photo copied") << "refused" << QStringList{};
        QTest::newRow("the first backup noted nothing of its files (an older version's): shared after a byte check")
            << "no stamps" << PHOTOS;
        QTest::newRow("a photo rewritten with its time put back, and no stamps noted: copied")
            << "rewritten, no stamps" << PHOTOS.mid(1);
    }
    void second_backup_links_what_is_unchanged()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, linked);
        TempAppData fx;
        fx.create_folders();
        const AppPaths& paths = fx.paths();
        fill_data(paths);
        write_file(paths.documents_dir + QStringLiteral("/Molen_document_20251215_101530.pdf"), "%PDF-1.4 bon");
        const BackupResult first = backup_at(fx);
        QVERIFY2(first.ok(), qPrintable(first.error));
        const QString first_photos = first.folder + QStringLiteral("/photos");
        // Taken before the change is made, so it shows what the first backup has to keep. It isn't
        // const because one case deletes a photo from that backup on purpose.
        auto first_expected = tree(first_photos);

        // The second backup runs with these operations in every row; only the "refused" row
        // switches a fault on.
        FaultyFileOps ops;
        if (change == QLatin1String("rewritten")) {
            // The old size is read before the write replaces the file, since arguments are
            // evaluated before the call. For the first photo that gives 16 bytes of X, as long as
            // "photo kerkje.jpg".
            write_file(photo(paths, PHOTOS[0]), QByteArray(read_file(photo(paths, PHOTOS[0])).size(), 'X'));
            set_mtime(photo(paths, PHOTOS[0]), TAKEN.addSecs(5));
        } else if (change == QLatin1String("rewritten, time put back")) {
            write_file(photo(paths, PHOTOS[0]), QByteArray(read_file(photo(paths, PHOTOS[0])).size(), 'X'));
            // Size and modification time now equal those of the first backup's copy while the
            // bytes differ. A backup that compared just those two would link the old content.
            set_mtime(photo(paths, PHOTOS[0]), TAKEN);
        } else if (change == QLatin1String("replaced, time put back")) {
            // Made inside the photo folder, so that the rename stays within one file system. The
            // rename also takes this name away again, and no extra file turns up in the tree
            // comparison.
            const QString other = paths.photos_dir + QStringLiteral("/ander.tmp");
            write_file(other, QByteArray(read_file(photo(paths, PHOTOS[0])).size(), 'Y'));
            set_mtime(other, TAKEN);
            // std::rename replaces an existing file on POSIX systems, where QFile::rename refuses
            // to. The name then belongs to a different file, rather than to the old one with new
            // content.
            QVERIFY(std::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(photo(paths, PHOTOS[0])).constData()) == 0);
        } else if (change.endsWith(QLatin1String("no stamps"))) {
            // Two rows come here, as both end in "no stamps". The stamps lie in the data folder,
            // not in the backup, so the first backup's own tree stays as it was.
            QVERIFY(QFile::remove(paths.data_dir + QLatin1Char('/') + BACKUP_STAMPS_NAME));
            if (change.startsWith(QLatin1String("rewritten"))) {
                write_file(photo(paths, PHOTOS[0]), QByteArray(read_file(photo(paths, PHOTOS[0])).size(), 'X'));
                set_mtime(photo(paths, PHOTOS[0]), TAKEN);
            }
        } else if (change == QLatin1String("resized")) {
            // 19 bytes against the earlier 16, with the time put back: of size and time, only the
            // size tells the change.
            write_file(photo(paths, PHOTOS[0]), "a new, longer photo");
            set_mtime(photo(paths, PHOTOS[0]), TAKEN);
        } else if (change == QLatin1String("added")) {
            write_file(photo(paths, QStringLiteral("nieuw.jpg")), "new photo");
        } else if (change == QLatin1String("removed")) {
            QVERIFY(QFile::remove(photo(paths, PHOTOS[0])));
        } else if (change == QLatin1String("deleted in backup")) {
            QVERIFY(QFile::remove(first_photos + QLatin1Char('/') + PHOTOS[2]));
            // The test itself took this photo out, so the first backup is expected without it; the
            // second backup must not put it back there.
            first_expected.remove(PHOTOS[2]);
        } else if (change == QLatin1String("refused")) {
            ops.refuse_links = true;
        }
        const BackupResult second = backup_at(fx, &ops);
        QVERIFY2(second.ok(), qPrintable(second.error));
        const QString second_photos = second.folder + QStringLiteral("/photos");

        QCOMPARE(tree(second_photos), tree(paths.photos_dir));
        QCOMPARE(tree(first_photos), first_expected);
        const auto live = tree(paths.photos_dir);
        for (auto it = live.begin(); it != live.end(); ++it) {
            // Keys that end in a slash are folders, which have no content to share.
            if (it.key().endsWith(QLatin1Char('/')))
                continue;
            const QString name = it.key();
            const QString in_second = second_photos + QLatin1Char('/') + name;
            const bool shared = linked.contains(name);
            QVERIFY2(same_storage(in_second, first_photos + QLatin1Char('/') + name) == shared, qPrintable(name));
            // Two names for a shared photo: the first backup's and the second's. A third would
            // mean that the live file is linked as well, which the next check rules out from the
            // other side.
            QCOMPARE(link_count(in_second), shared ? 2 : 1);
            QCOMPARE(link_count(photo(paths, name)), 1);
            QCOMPARE(QFileInfo(in_second).lastModified(), QFileInfo(photo(paths, name)).lastModified());
        }
        // An unchanged document is shared as a photo is, unless links are refused.
        const QString document = QStringLiteral("/documents/Molen_document_20251215_101530.pdf");
        QCOMPARE(same_storage(second.folder + document, first.folder + document),
                 change != QLatin1String("refused"));
        // The database and the settings are always copies of their own.
        QCOMPARE(link_count(second.folder + QStringLiteral("/velmora.db")), 1);
        QCOMPARE(link_count(second.folder + QStringLiteral("/settings.json")), 1);
    }

    // A later backup links to the newest backup only: what that one lacks is
    // copied afresh, even when an older backup still holds it.
    void links_go_to_the_newest_backup_only()
    {
        TempAppData fx;
        fx.create_folders();
        fill_data(fx.paths());
        const BackupResult first = backup_at(fx);
        const BackupResult second = backup_at(fx);
        QVERIFY(first.ok() && second.ok());
        const QString missing = QStringLiteral("/photos/") + PHOTOS[2];
        // The first backup still holds this photo, so a search through older backups would find
        // something to link to. That is what the third backup must not do.
        QVERIFY(QFile::remove(second.folder + missing));
        // Neither a foreign folder nor an unfinished backup is taken for newer.
        QDir().mkpath(fx.paths().backup_dir + QStringLiteral("/FVM_Backup_kopie"));
        // The stamp in 2099 is later than any the fixture clock gives, so a choice by stamp alone,
        // without regard to the unfinished name, would pick this folder.
        QDir().mkpath(fx.paths().backup_dir + QLatin1Char('/') +
                      unfinished_backup_name(QStringLiteral("FVM_Backup_20991231_235959")));
        QCOMPARE(newest_backup_folder(fx.paths().backup_dir), second.folder);

        const BackupResult third = backup_at(fx);
        QVERIFY(third.ok());
        const QString shared = QStringLiteral("/photos/") + PHOTOS[0];
        QVERIFY(same_storage(third.folder + shared, second.folder + shared));
        // One name in each of the three backups: linking to the second backup's copy joins the
        // storage it already shares with the first.
        QCOMPARE(link_count(third.folder + shared), 3);
        QCOMPARE(link_count(third.folder + missing), 1);
        QVERIFY(!same_storage(third.folder + missing, first.folder + missing));
        QCOMPARE(read_file(third.folder + missing), read_file(fx.paths().photos_dir + QLatin1Char('/') + PHOTOS[2]));
    }

    // Removing either of two backups that share photos leaves the other whole.
    void removing_one_of_two_linked_backups_leaves_the_other_whole_data()
    {
        QTest::addColumn<bool>("remove_older");
        QTest::newRow("the older one removed") << true;
        QTest::newRow("the newer one removed") << false;
    }
    void removing_one_of_two_linked_backups_leaves_the_other_whole()
    {
        QFETCH(bool, remove_older);
        TempAppData fx;
        fx.create_folders();
        fill_data(fx.paths());
        const BackupResult first = backup_at(fx);
        const BackupResult second = backup_at(fx);
        QVERIFY(first.ok() && second.ok());
        const QString kept = remove_older ? second.folder : first.folder;
        const auto kept_before = tree(kept);

        delete_backup(remove_older ? first.folder : second.folder, fx.paths().backup_dir);

        QCOMPARE(entries(fx.paths().backup_dir), QStringList{QFileInfo(kept).fileName() + QLatin1Char('/')});
        QCOMPARE(tree(kept), kept_before);
        // Each photo had two names before the deletion; a count of 1 shows that the other name
        // went while the content stayed.
        for (const QString& name : PHOTOS)
            QCOMPARE(link_count(kept + QStringLiteral("/photos/") + name), 1);
    }

    // Copying over a name that shares its content would change the other
    // backups too: the name gets content of its own instead.
    void copying_over_a_shared_name_leaves_the_other_names_alone()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.jpg"));
        const QString b = dir.filePath(QStringLiteral("b.jpg"));
        const QString c = dir.filePath(QStringLiteral("c.jpg"));
        write_file(a, "old");
        write_file(c, "new");
        // From here a and b are two names for one content, so a copy that wrote into b in place
        // would change a too.
        QVERIFY(system_file_ops().link_file(fs_path(a), fs_path(b)));
        system_file_ops().copy_file(fs_path(c), fs_path(b));
        QCOMPARE(read_file(a), QByteArray("old"));
        QCOMPARE(read_file(b), QByteArray("new"));
        // Back from 2 to 1: b no longer refers to a's content, rather than both happening to read
        // as expected.
        QCOMPARE(link_count(a), 1);
    }

    // A restore copies the backup's photos: the live folder never shares its
    // storage with a backup, so editing a photo can't change a backup.
    void restored_photos_are_copies_of_their_own()
    {
        TempAppData fx;
        fx.create_folders();
        fill_data(fx.paths());
        const BackupResult backup = backup_at(fx);
        QVERIFY(backup.ok());
        RestorePlan plan;
        plan.database = backup.folder + QStringLiteral("/velmora.db");
        // A restore reads the database it puts in place.
        QVERIFY(QFile::remove(plan.database));
        make_database(plan.database, {QStringLiteral("CREATE TABLE items (naam TEXT)")});
        plan.folder = backup.folder;
        plan.photos_dir = backup.folder + QStringLiteral("/photos");
        restore_files(plan, fx.paths());
        for (const QString& name : PHOTOS) {
            QVERIFY(!same_storage(photo(fx.paths(), name), plan.photos_dir + QLatin1Char('/') + name));
            QCOMPARE(link_count(photo(fx.paths(), name)), 1);
        }
        // The next backup still shares the earlier copies: times came along.
        const BackupResult next = backup_at(fx);
        QVERIFY(next.ok());
        // The restored photo is a new file on disk, yet the next backup links to the earlier copy:
        // one name in each backup makes 2. Had the restore given the photo another time, this
        // would be 1.
        QCOMPARE(link_count(next.folder + QStringLiteral("/photos/") + PHOTOS[0]), 2);
    }
};

// The generated code has to be included after the class, because Q_OBJECT is used in a .cpp file
// and not in a header.
QTEST_MAIN(TestBackupLinks)
#include "test_backup_links.moc"
