// The file operations under Windows' rules, kept here on any system: a rename
// that another program's open file holds up is tried again for about a
// second, a read-only file is replaced all the same, the program's copies are
// never read-only, and a file the program still holds open is not renamed or
// removed.

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "core/file_ops.h"
#include "core/media/photo_storage.h"
#include "support/temp_app_data.h"
#include "support/backup_helpers.h"
#include "support/open_file_rule.h"

using namespace fvm;
using namespace fvm::test;
namespace fs = std::filesystem;

namespace {

// Refuses the first renames as in use, as Windows does while a virus scanner
// or the search indexer has the file open; records the waits between tries.
class HeldOpenOps final : public OpenFileRuleOps {
public:
    int refused_tries = 0;  // -1: every try
    // Counts the renames tried while refused_tries is zero or more. With -1 the test in
    // rename_once stops before the count, so it stays 0.
    int tries = 0;
    std::vector<std::chrono::milliseconds> waits;

protected:
    // One single try. The repeating is done by the rename of the base class, which calls this and
    // pause in turn. With refused_tries at 2, tries 1 and 2 are refused and the third goes on to
    // the real rename.
    std::error_code rename_once(const fs::path& from, const fs::path& to) override
    {
        // This error is the one that counts as "in use" and is tried again. Another error ends the
        // rename at once, as other_rename_failures_are_not_tried_again shows.
        if (refused_tries < 0 || ++tries <= refused_tries)
            return std::make_error_code(std::errc::device_or_resource_busy);
        return OpenFileRuleOps::rename_once(from, to);
    }
    // Only notes the wait and doesn't sleep, so a test that covers a second of waiting takes no
    // time.
    void pause(std::chrono::milliseconds wait) override { waits.push_back(wait); }
};

QFile::Permissions read_only()
{
    return QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
}

// Looks at the owner's write bit alone, the one that read_only() leaves out.
bool writable(const QString& path)
{
    return QFile::permissions(path) & QFile::WriteOwner;
}

// How a file is written whole, and what the path written names.
enum class Writing { AtOnce, PieceByPiece };  // write_atomically, AtomicFileWriter
enum class Target { File, Link };

std::chrono::milliseconds sum(const std::vector<std::chrono::milliseconds>& waits)
{
    std::chrono::milliseconds total{0};
    for (const auto wait : waits)
        total += wait;
    return total;
}

}  // namespace

// QtTest needs both enums registered to carry them as columns, and the macro has to stand outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Writing)
Q_DECLARE_METATYPE(Target)

class TestFileOps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rename_waits_for_a_file_held_open_data()
    {
        QTest::addColumn<int>("refused");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<int>("waits");

        QTest::newRow("a file free at once is renamed without waiting") << 0 << true << 0;
        QTest::newRow("a file held open for two tries is renamed at the third") << 2 << true << 2;
        // Five refusals still fit, because there are six tries with a wait between each two. The
        // row below uses the same five waits and then fails, so no wait follows the last try.
        QTest::newRow("a file held open until the last try is renamed at it") << 5 << true << 5;
        QTest::newRow("a file held open for good fails after about a second") << -1 << false << 5;
    }

    void rename_waits_for_a_file_held_open()
    {
        QFETCH(int, refused);
        QFETCH(bool, renamed);
        QFETCH(int, waits);

        TempAppData fx;
        const QString from = fx.root() + QStringLiteral("/Collectie_nieuw.xlsx");
        const QString to = fx.root() + QStringLiteral("/Collectie_20251215_101530.xlsx");
        write_file(from, "new");
        write_file(to, "old");
        HeldOpenOps ops;
        ops.refused_tries = refused;
        // failure_of gives the message of the error thrown, or an empty text when the operation
        // went through.
        const QString failure = failure_of([&] { ops.rename(fs_path(from), fs_path(to)); });

        QCOMPARE(int(ops.waits.size()), waits);
        QCOMPARE(read_file(to), renamed ? QByteArray("new") : QByteArray("old"));
        // A rename that fails must leave both files as they were: the new one still under its own
        // name, the old one untouched.
        QCOMPARE(QFileInfo::exists(from), !renamed);
        if (renamed) {
            QCOMPARE(failure, QString());
        } else {
            // The waits may be spread as the code likes, but together they come to exactly 1000
            // ms.
            QCOMPARE(sum(ops.waits), std::chrono::milliseconds(1000));
            // The message names the target, the file the user may have open. Only its start is
            // compared, so more text may follow.
            QVERIFY2(failure.startsWith(QStringLiteral("'%1' is in gebruik door een ander programma")
                                            .arg(QDir::toNativeSeparators(to))),
                     qPrintable(failure));
        }
    }

    void other_rename_failures_are_not_tried_again()
    {
        TempAppData fx;
        // Refuses nothing by itself, so the rename reaches the system and fails there because the
        // source doesn't exist. Waiting can't help against that, so no wait may be noted.
        HeldOpenOps ops;
        const QString missing = fx.root() + QStringLiteral("/weg.txt");
        const QString failure =
            failure_of([&] { ops.rename(fs_path(missing), fs_path(fx.root() + QStringLiteral("/ander.txt"))); });
        QVERIFY2(failure.startsWith(QStringLiteral("'%1' kon niet worden hernoemd naar ")
                                        .arg(QDir::toNativeSeparators(missing))),
                 qPrintable(failure));
        QVERIFY(ops.waits.empty());
    }

    // The partial file is the program's own name for a moment; the message
    // names the file the user knows.
    void file_in_use_is_named_as_the_user_knows_it_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("an atomic write names the file it replaces") << "atomic write";
        QTest::newRow("a copy names the new file") << "copy";
        QTest::newRow("moving a file aside names the file") << "move aside";
    }

    void file_in_use_is_named_as_the_user_knows_it()
    {
        QFETCH(QString, operation);
        TempAppData fx;
        const QString file = fx.root() + QStringLiteral("/Opslagoverzicht.pdf");
        HeldOpenOps ops;
        // Refuses every rename. A write and a copy both end with a rename from the partial file to
        // the real name, so all three operations fail at that step.
        ops.refused_tries = -1;
        QString failure;
        if (operation == QLatin1String("atomic write")) {
            write_file(file, "old");
            failure = failure_of([&] { ops.write_atomically(fs_path(file), "new"); });
        } else if (operation == QLatin1String("copy")) {
            const QString source = fx.root() + QStringLiteral("/bron.pdf");
            write_file(source, "new");
            // The new file doesn't exist yet and the rename that fails starts from the partial
            // file, yet the message has to name the file the user asked for.
            failure = failure_of([&] { ops.copy_to_new_file(fs_path(source), fs_path(file)); });
        } else {
            write_file(file, "old");
            // Here it is the other way round: the new name ending in ".replaced-1" is the
            // program's own, so the source has to be named.
            failure = failure_of([&] { ops.rename(fs_path(file), fs_path(file + QStringLiteral(".replaced-1"))); });
        }
        QVERIFY2(failure.startsWith(QStringLiteral("'%1' is in gebruik").arg(QDir::toNativeSeparators(file))),
                 qPrintable(failure));
        // The partial file must be removed after the failure as well, or each refused write would
        // leave one behind.
        QCOMPARE(half_made(fx.root()), QStringList());
    }

    void read_only_target_is_replaced_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("a rename over a read-only file") << "rename";
        QTest::newRow("an atomic write over a read-only file") << "atomic write";
        QTest::newRow("a copy over a read-only file") << "copy";
    }

    void read_only_target_is_replaced()
    {
        QFETCH(QString, operation);
        TempAppData fx;
        const QString target = fx.root() + QStringLiteral("/settings.json");
        const QString source = fx.root() + QStringLiteral("/nieuw.json");
        write_file(target, "old");
        write_file(source, "new");
        // Set only after the old content has been written, since the file can't be written in the
        // ordinary way from here on.
        QVERIFY(QFile::setPermissions(target, read_only()));
        OpenFileRuleOps ops;
        const QString failure = failure_of([&] {
            if (operation == QLatin1String("rename"))
                ops.rename(fs_path(source), fs_path(target));
            else if (operation == QLatin1String("atomic write"))
                ops.write_atomically(fs_path(target), "new");
            else
                ops.copy_file(fs_path(source), fs_path(target));
        });
        QCOMPARE(failure, QString());
        QCOMPARE(read_file(target), QByteArray("new"));
        // The new file doesn't inherit the read-only mark, unlike the owner-only permissions in
        // the test below. Otherwise the next save would meet a read-only file again.
        QVERIFY(writable(target));
    }

    // Both ways of writing a file whole replace the file a symbolic link
    // names, so the link stays, and the new file takes the permissions of the
    // one it replaces (a settings file kept for its owner alone stays so).
    void atomic_writes_follow_a_link_and_keep_the_permissions_data()
    {
        QTest::addColumn<Writing>("writing");
        QTest::addColumn<Target>("target");
        QTest::newRow("written at once over the file") << Writing::AtOnce << Target::File;
        QTest::newRow("written at once through a link") << Writing::AtOnce << Target::Link;
        QTest::newRow("written piece by piece over the file") << Writing::PieceByPiece << Target::File;
        QTest::newRow("written piece by piece through a link") << Writing::PieceByPiece << Target::Link;
    }
    void atomic_writes_follow_a_link_and_keep_the_permissions()
    {
        QFETCH(Writing, writing);
        QFETCH(Target, target);
        const bool through_link = target == Target::Link;
#ifdef Q_OS_WIN
        QSKIP("links and permission bits are the Unix kind");
#endif
        TempAppData fx;
        // The real file lies in another folder than the link, so it can be seen which of the two
        // was replaced.
        const QString file = fx.root() + QStringLiteral("/elders/settings.json");
        const QString link = fx.root() + QStringLiteral("/settings.json");
        write_file(file, "old");
        const QFile::Permissions owner_only = QFile::ReadOwner | QFile::WriteOwner;
        QVERIFY(QFile::setPermissions(file, owner_only));
        // A link is tried only in the rows that need one, and those rows are skipped where the
        // system allows none.
        if (through_link && !make_link(file, link))
            QSKIP("links can't be made here");
        const QString written = through_link ? link : file;

        OpenFileRuleOps ops;
        if (writing == Writing::PieceByPiece) {
            // The pieces "ne" and "w" make up the same "new" that the other way writes at once, so
            // the checks below serve both.
            AtomicFileWriter writer(ops, fs_path(written));
            writer.write(QByteArray("ne"));
            writer.write(QByteArray("w"));
            writer.commit();
        } else {
            ops.write_atomically(fs_path(written), "new");
        }
        QCOMPARE(read_file(file), QByteArray("new"));
        // A rename onto the link itself would have put a plain file in its place. In the rows
        // without a link this path doesn't exist and the answer is false as well.
        QCOMPARE(QFileInfo(link).isSymLink(), through_link);
        // The mask holds the bits that the owner-only file lacked. Comparing with no permissions
        // at all shows that none of them was added, so group and others still can't read the new
        // file.
        QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                             QFile::WriteOther | QFile::ExeOwner),
                 QFile::Permissions());
        QVERIFY(QFile::permissions(file) & QFile::ReadOwner);
        // The folder of the real file holds nothing else, so no partial file was left there.
        QCOMPARE(entries(fx.root() + QStringLiteral("/elders")), QStringList{QStringLiteral("settings.json")});
    }

    void copies_of_a_read_only_file_are_writable_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("a copy of a file") << "copy";
        QTest::newRow("a copy to a new file") << "copy to new";
        QTest::newRow("a stored photo") << "photo";
        QTest::newRow("a backup's copy of a photo linked before to a read-only copy") << "linked backup";
    }

    void copies_of_a_read_only_file_are_writable()
    {
        QFETCH(QString, operation);
        TempAppData fx;
        const QString source = fx.root() + QStringLiteral("/cd/kerk.jpg");
        write_file(source, "photo");
        // The source is read-only, like a file on a CD. A copy that took this over could not be
        // changed or replaced later in the ordinary way.
        QVERIFY(QFile::setPermissions(source, read_only()));
        QString copy = fx.root() + QStringLiteral("/kopie.jpg");
        if (operation == QLatin1String("copy")) {
            system_file_ops().copy_file(fs_path(source), fs_path(copy));
        } else if (operation == QLatin1String("copy to new")) {
            system_file_ops().copy_to_new_file(fs_path(source), fs_path(copy));
        } else if (operation == QLatin1String("photo")) {
            // The storage picks the file name itself, so the path to check is the one returned.
            copy = copy_photo_to_storage(source, QStringLiteral("Kerk"), fx.paths().photos_dir, fx.clock);
        } else {
            // An older backup holds the photo read-only, unchanged since.
            const QString earlier = fx.root() + QStringLiteral("/eerder/kerk.jpg");
            write_file(earlier, "photo");
            system_file_ops().copy_file(fs_path(source), fs_path(earlier));
            // Marked after the copying, because copy_file gives a writable file even from a
            // read-only source.
            QVERIFY(QFile::setPermissions(earlier, read_only()));
            CopyList list;
            // Copies the tree "cd" to "nu", with "eerder" as the earlier backup whose unchanged
            // files could be linked instead of copied.
            list.add_tree(fs_path(fx.root() + QStringLiteral("/cd")), fs_path(fx.root() + QStringLiteral("/nu")),
                          fs_path(fx.root() + QStringLiteral("/eerder")));
            list.copy({}, system_file_ops());
            copy = fx.root() + QStringLiteral("/nu/kerk.jpg");
            // A hard link shares its permissions with the file it was made from. A linked photo
            // would be read-only too, and making it writable would change the earlier backup, so a
            // copy of its own is needed.
            QVERIFY(!same_storage(copy, earlier));
        }
        QCOMPARE(read_file(copy), QByteArray("photo"));
        QVERIFY(writable(copy));
    }

    void open_file_rule_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("refused");

        QTest::newRow("renaming a file held open is refused") << "a.db" << "rename a.db" << true;
        QTest::newRow("replacing a file held open is refused") << "a.db" << "rename b.db over a.db" << true;
        QTest::newRow("renaming a folder with a file held open in it is refused")
            << "photos/x.jpg" << "rename photos" << true;
        QTest::newRow("removing a folder with a file held open in it is refused")
            << "photos/x.jpg" << "remove photos" << true;
        QTest::newRow("a file beside the one held open is renamed") << "a.db" << "rename b.db" << false;
        // "photos/x.jpg" begins with the letters "pho" but doesn't lie in that folder. Comparing
        // the paths as bare text would refuse this removal wrongly.
        QTest::newRow("a folder with a like name is removed") << "photos/x.jpg" << "remove pho" << false;
        QTest::newRow("a file closed again is renamed") << "" << "rename a.db" << false;
    }

    void open_file_rule()
    {
        QFETCH(QString, held);
        QFETCH(QString, operation);
        QFETCH(bool, refused);
#ifdef Q_OS_WIN
        // The class under test imitates Windows for other systems, so there is nothing to imitate
        // there.
        QSKIP("Windows keeps this rule itself");
#endif
        TempAppData fx;
        const QString root = fx.root() + QLatin1Char('/');
        for (const char* name : {"a.db", "b.db", "photos/x.jpg", "pho/y.jpg"})
            write_file(root + QLatin1String(name), name);
        // Without a held name a.db is opened all the same and closed again below, which shows that
        // the rule ends with the closing of the file.
        QFile open(root + (held.isEmpty() ? QStringLiteral("a.db") : held));
        QVERIFY(open.open(QIODevice::ReadOnly));
        if (held.isEmpty())
            open.close();
        OpenFileRuleOps ops;
        // The operation is read as words. "rename b.db over a.db" has four, with the source at 1
        // and the target at 3; "rename" with one name moves that file or folder aside; "remove"
        // takes away a whole folder.
        const QStringList words = operation.split(QLatin1Char(' '));
        const QString failure = failure_of([&] {
            if (words[0] == QLatin1String("remove"))
                ops.remove_tree(fs_path(root + words[1]));
            else if (words.size() == 4)
                ops.rename(fs_path(root + words[1]), fs_path(root + words[3]));
            else
                ops.rename(fs_path(root + words[1]), fs_path(root + words[1] + QStringLiteral(".replaced-1")));
        });
        QCOMPARE(!failure.isEmpty(), refused);
        // Makes sure that the rule itself refused, and that the failure didn't come from some
        // other error, such as a path that is missing.
        QCOMPARE(ops.refusals > 0, refused);
        // words[1] is what would be moved or removed, so it is still there exactly when the
        // operation was refused.
        QCOMPARE(QFileInfo::exists(root + words[1]), refused);
    }
};

// Files alone are handled here, so no graphical application is started.
QTEST_GUILESS_MAIN(TestFileOps)
#include "test_file_ops.moc"
