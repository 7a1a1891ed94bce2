#include <algorithm>

#include <QtTest>

#include "core/backup/backup.h"
#include "core/backup/backup_copy.h"
#include "support/refusals.h"
#include "support/temp_app_data.h"
#include "support/backup_helpers.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// File operations that spoil the copy of one file, or take the target away
// half-way, as a faulty or pulled-out USB stick would.
class SpoilingFileOps final : public FileOps {
public:
    // Any other text, such as "full", spoils nothing, so the object then acts as plain FileOps.
    QString spoil;          // "content", "size" or "target gone"
    // With 2, one file has already arrived when things go wrong, so there is something on the
    // target to clean up.
    int at_copy = 2;        // the copy that goes wrong, counted from 1
    QString target_folder;  // removed for "target gone"

    // Counts the calls and does the real copy through the base class. "target gone" acts before
    // that copy, so that it runs into the missing folder; "content" and "size" act after it, on a
    // file that was written without an error, so only a check afterwards can notice them.
    void copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        ++copies_;
        if (copies_ == at_copy && spoil == QLatin1String("target gone"))
            QDir(target_folder).removeRecursively();
        FileOps::copy_file(from, to);
        if (copies_ != at_copy)
            return;
        QFile file(to_qstring(to));
        // ReadWrite keeps the existing bytes, so one byte is replaced and the size stays the same:
        // "photo 1" becomes "!hoto 1". A comparison of sizes alone would miss this.
        if (spoil == QLatin1String("content") && file.open(QIODevice::ReadWrite)) {
            file.seek(0);
            file.write("!");
        } else if (spoil == QLatin1String("size") && file.open(QIODevice::ReadWrite)) {
            // Cuts off the last byte, so a file of 14 bytes comes back with 13.
            file.resize(file.size() - 1);
        }
    }

private:
    // Never reset: an object spoils one copy in its lifetime, so each run needs a new one.
    int copies_ = 0;
};

// A backup of a database, settings and photos in nested folders.
QString make_backup(TempAppData& fx)
{
    fx.create_folders();
    write_file(fx.paths().db_path, "database bytes");
    write_file(fx.paths().settings_path, R"({"username": "anna"})");
    write_file(fx.paths().photos_dir + QStringLiteral("/kerkje.jpg"), "photo 1");
    write_file(fx.paths().photos_dir + QStringLiteral("/Kerst é/huisje 雪.jpg"), "photo 2");
    set_mtime(fx.paths().photos_dir + QStringLiteral("/kerkje.jpg"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    const BackupResult result = create_backup(fx.paths(), fx.clock.now());
    if (!result.ok())
        qFatal("%s", qPrintable(result.error));
    return result.folder;
}

}  // namespace

class TestBackupCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The copy holds every file with its content and time, as files of its
    // own, and the progress counts the copying and the check. What copies
    // cut short left there, of this backup and of another, is gone.
    void copy_is_whole_and_checked()
    {
        TempAppData fx;
        const QString backup = make_backup(fx);
        fx.clock.advance(60);
        QVERIFY(create_backup(fx.paths(), fx.clock.now()).ok());  // its photos now share their storage
        const QString stick = fx.root() + QStringLiteral("/stick");
        QDir().mkpath(stick);
        for (const QString& name : {QFileInfo(backup).fileName(), QStringLiteral("FVM_Backup_20230101_000000")})
            write_file(stick + QLatin1Char('/') + unfinished_backup_name(name) + QStringLiteral("/velmora.db"), "half");
        QList<qint64> copied;
        QList<qint64> checked;

        const qint64 files = copy_backup_to(
                                 backup, stick, false, [&](qint64 done, qint64) { copied << done; },
                                 [&](qint64 done, qint64) { checked << done; })
                                 .files;

        const QString copy = copy_destination(backup, stick);
        QCOMPARE(copy, stick + QLatin1Char('/') + QFileInfo(backup).fileName());
        QCOMPARE(files, 4);
        QCOMPARE(tree(copy), tree(backup));
        QCOMPARE(entries(stick), QStringList{QFileInfo(backup).fileName() + QLatin1Char('/')});
        QCOMPARE(QFileInfo(copy + QStringLiteral("/photos/kerkje.jpg")).lastModified(),
                 QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(link_count(copy + QStringLiteral("/photos/kerkje.jpg")), 1);
        QCOMPARE(copied, (QList<qint64>{0, 1, 2, 3, 4}));
        // The checks report in batches, from none to all.
        QCOMPARE(checked.first(), 0);
        QCOMPARE(checked.last(), 4);
        QVERIFY(std::is_sorted(checked.begin(), checked.end()));
    }

    // Whatever goes wrong, the copy there is removed (or marked incomplete
    // when it can't be), the message says so, and the backup is untouched.
    void failed_copies_leave_no_copy_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<bool>("left_marked");  // what was copied stays, under the unfinished name
        QTest::newRow("the stick is full") << "full" << Reason::DiskFull << false;
        QTest::newRow("the stick is full and what was copied won't go") << "full, stuck" << Reason::DiskFull << true;
        QTest::newRow("a file comes back with other content") << "content" << Reason::CopyDiffers << false;
        QTest::newRow("a file comes back shorter") << "size" << Reason::CopyDiffers << false;
        // The system's own words: the copy itself failed.
        QTest::newRow("the stick is pulled out half-way") << "target gone" << Reason::Other << false;
    }
    void failed_copies_leave_no_copy()
    {
        QFETCH(QString, failure);
        QFETCH(Reason, reason);
        QFETCH(bool, left_marked);
        TempAppData fx;
        const QString backup = make_backup(fx);
        const QString stick = fx.root() + QStringLiteral("/stick");
        QDir().mkpath(stick);
        const auto backup_before = tree(backup);
        FaultyFileOps full;
        full.failing_write = 3;
        full.failing_removal = failure.endsWith(QLatin1String("stuck"));
        SpoilingFileOps spoiling;
        spoiling.spoil = failure;
        spoiling.target_folder = stick;
        FileOps& ops = failure.startsWith(QLatin1String("full")) ? static_cast<FileOps&>(full) : spoiling;

        const std::optional<Refusal> refusal = refusal_of([&] { copy_backup_to(backup, stick, false, {}, {}, ops); });
        QVERIFY(refusal);
        QCOMPARE(refusal->reason, reason);
        const QString error = refusal->text;
        QVERIFY2(error.endsWith(QStringLiteral("De back-up zelf is niet gewijzigd.")), qPrintable(error));
        QCOMPARE(tree(backup), backup_before);
        const QString marked = unfinished_backup_name(QFileInfo(backup).fileName());
        if (left_marked) {
            QVERIFY2(error.contains(QStringLiteral("onder de naam '%1'").arg(marked)), qPrintable(error));
            QCOMPARE(entries(stick), QStringList{marked + QLatin1Char('/')});
        } else {
            QVERIFY2(error.contains(QStringLiteral("De onvolledige kopie is weer verwijderd.")), qPrintable(error));
            QCOMPARE(entries(stick), QStringList{});
        }
    }

    // A copy already there is replaced only when asked, and only by a copy
    // that checked out; places inside the backup itself are refused.
    void destinations_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<std::optional<Reason>>("refused");  // none: the copy is made
        using R = std::optional<Reason>;
        QTest::newRow("an earlier copy, not to be replaced") << "earlier" << false << R(Reason::DestinationExists);
        QTest::newRow("an earlier copy, replaced") << "earlier" << true << R();
        QTest::newRow("an earlier copy, replaced by one that fails")
            << "earlier failing" << true << R(Reason::DiskFull);
        QTest::newRow("the backups folder itself") << "backups" << false << R(Reason::TargetHoldsBackup);
        QTest::newRow("a folder inside the backup") << "inside" << false << R(Reason::TargetInsideBackup);
        QTest::newRow("a folder that no longer exists") << "missing" << false << R(Reason::TargetMissing);
    }
    void destinations()
    {
        QFETCH(QString, target);
        QFETCH(bool, replace);
        QFETCH(std::optional<Reason>, refused);
        TempAppData fx;
        const QString backup = make_backup(fx);
        QString dir = fx.root() + QStringLiteral("/stick");
        QDir().mkpath(dir);
        const QString earlier = copy_destination(backup, dir);
        if (target.startsWith(QLatin1String("earlier")))
            write_file(earlier + QStringLiteral("/oud.txt"), "earlier copy");
        else if (target == QLatin1String("backups"))
            dir = fx.paths().backup_dir;
        else if (target == QLatin1String("inside"))
            dir = backup + QStringLiteral("/photos");
        else if (target == QLatin1String("missing"))
            dir = fx.root() + QStringLiteral("/weg");
        FaultyFileOps ops;
        if (target == QLatin1String("earlier failing"))
            ops.failing_write = 2;
        const auto backup_before = tree(backup);
        const auto earlier_before = tree(earlier);

        const std::optional<Refusal> refusal = refusal_of([&] { copy_backup_to(backup, dir, replace, {}, {}, ops); });
        QCOMPARE(tree(backup), backup_before);
        QCOMPARE(refusal ? std::optional<Reason>(refusal->reason) : std::nullopt, refused);
        if (refused) {
            QCOMPARE(tree(earlier), earlier_before);
            return;
        }
        QCOMPARE(tree(earlier), backup_before);
        QCOMPARE(entries(dir), QStringList{QFileInfo(backup).fileName() + QLatin1Char('/')});
    }
};

// Supplies main() for this test program. The .moc include below is needed because the Q_OBJECT
// class is defined in this .cpp file, so its generated code must be compiled here, after the
// class.
QTEST_MAIN(TestBackupCopy)
#include "test_backup_copy.moc"
