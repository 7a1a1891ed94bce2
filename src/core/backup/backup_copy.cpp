#include "core/backup/backup_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "core/backup/backup.h"
#include "core/platform.h"

namespace fvm {

namespace fs = std::filesystem;

namespace {

// Reads up to `size` bytes, fewer only at the end of the file; -1 on a
// read error.
qint64 read_up_to(QFile& file, char* into, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(into + got, size - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

enum class Comparison { Same, Different, OriginalUnreadable, CopyUnreadable };

// Reads both files side by side in large pieces and compares their bytes.
// Every byte of the copy is read back from the disk it was written to (not
// from what the system still holds of it in memory) and held against the
// backup's, which proves at least as much as comparing two content hashes,
// at the cost of the reading alone.
Comparison compare_contents(const fs::path& original, const fs::path& copy)
{
    QFile a(to_qstring(original));
    if (!a.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Comparison::OriginalUnreadable;
    DeviceFileReader b;
    if (!b.open(to_qstring(copy)))
        return Comparison::CopyUnreadable;
    // Buffers per checking thread: most photos are small, and fresh
    // megabytes for each of thousands of them cost more than reading them.
    constexpr qint64 piece = 1 << 20;
    thread_local QByteArray left(piece, Qt::Uninitialized);
    thread_local QByteArray right(piece, Qt::Uninitialized);
    for (;;) {
        const qint64 n = read_up_to(a, left.data(), piece);
        if (n < 0)
            return Comparison::OriginalUnreadable;
        const qint64 m = b.read(right.data(), piece);
        if (m < 0)
            return Comparison::CopyUnreadable;
        if (n != m || std::memcmp(left.constData(), right.constData(), static_cast<size_t>(n)) != 0)
            return Comparison::Different;
        if (n < piece)
            return Comparison::Same;
    }
}

QString reason(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

// Compares a copy with its original, size and content: why they differ, or
// nothing.
QString check_copy(const fs::path& original, const fs::path& copy)
{
    std::error_code ec;
    const auto size = fs::file_size(original, ec);
    if (ec)
        return QStringLiteral("'%1' kon niet worden gelezen om de kopie te controleren: %2")
            .arg(shown(original), reason(ec));
    const auto copied_size = fs::file_size(copy, ec);
    if (ec)
        return QStringLiteral("De kopie van '%1' ontbreekt of is onleesbaar: %2").arg(shown(original), reason(ec));
    if (copied_size != size)
        return QStringLiteral("De kopie van '%1' is %2 bytes groot in plaats van %3.")
            .arg(shown(original))
            .arg(copied_size)
            .arg(size);
    switch (compare_contents(original, copy)) {
    case Comparison::OriginalUnreadable:
        return QStringLiteral("'%1' kon niet worden gelezen om de kopie te controleren.").arg(shown(original));
    case Comparison::CopyUnreadable:
        return QStringLiteral("De kopie van '%1' kon niet worden teruggelezen.").arg(shown(original));
    case Comparison::Different:
        return QStringLiteral("De kopie van '%1' heeft een andere inhoud dan de back-up.").arg(shown(original));
    case Comparison::Same:
        break;
    }
    return {};
}

using FilePairs = std::vector<std::pair<fs::path, fs::path>>;

// The first problem among the copies, in their order.
QString check_copies(const FilePairs& pairs)
{
    for (const auto& [original, copy] : pairs)
        if (QString problem = check_copy(original, copy); !problem.isEmpty())
            return problem;
    return {};
}

// Checks the copied files on threads of their own while the next ones are
// being copied, so the check costs little beyond the copying itself. Files
// go in batches: a task per small photo would cost more than its check.
class CopyChecks {
public:
    // A few threads: more of them slow the copying down more than they speed
    // the checks up, as they all read the same disk.
    CopyChecks() { pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4)); }
    CopyChecks(const CopyChecks&) = delete;
    CopyChecks& operator=(const CopyChecks&) = delete;
    // Checks still running read files that are about to be removed: they
    // end first, and those not started are dropped.
    ~CopyChecks()
    {
        pool_.clear();
        pool_.waitForDone();
    }

    void add(const fs::path& original, const fs::path& copy)
    {
        std::error_code ec;
        const auto size = fs::file_size(copy, ec);
        batch_bytes_ += ec ? 0 : size;
        batch_.emplace_back(original, copy);
        ++files_;
        if (batch_.size() >= 32 || batch_bytes_ >= 2 * 1024 * 1024)
            submit();
    }
    // Waits for the checks in the order of the files. Throws BackupError for
    // the first copy that differs.
    void finish(const CopyProgress& progress)
    {
        submit();
        qint64 done = 0;
        if (progress)
            progress(0, files_);
        for (auto& [future, count] : checks_) {
            const QString problem = future.result();
            if (!problem.isEmpty())
                throw BackupError(Reason::CopyDiffers, problem);
            done += count;
            if (progress)
                progress(done, files_);
        }
    }

private:
    void submit()
    {
        if (batch_.empty())
            return;
        const qint64 count = static_cast<qint64>(batch_.size());
        checks_.append({QtConcurrent::run(&pool_, check_copies, std::move(batch_)), count});
        batch_ = {};
        batch_bytes_ = 0;
    }

    QThreadPool pool_;
    QList<std::pair<QFuture<QString>, qint64>> checks_;
    FilePairs batch_;
    std::uintmax_t batch_bytes_ = 0;
    qint64 files_ = 0;
};

// True when `inner` is `outer` or lies somewhere inside it.
bool lies_within(const fs::path& inner, const fs::path& outer)
{
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec)
        return false;
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec)
        return false;
    auto [end_b, end_a] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end_b == b.end();
}

void check_places(const fs::path& source, const fs::path& target)
{
    if (!is_folder(source))
        throw BackupError(Reason::BackupGone, QStringLiteral("De back-up '%1' bestaat niet meer.").arg(shown(source)));
    if (!is_folder(target))
        throw BackupError(Reason::TargetMissing,
                          QStringLiteral("De map '%1' bestaat niet (meer) of is geen map.").arg(shown(target)));
    if (lies_within(target, source))
        throw BackupError(Reason::TargetInsideBackup,
                          QStringLiteral("De gekozen map ligt in de back-up zelf. Kies een map daarbuiten, "
                                         "bijvoorbeeld op een USB-stick."));
    if (lies_within(target / source.filename(), source))
        throw BackupError(Reason::TargetHoldsBackup,
                          QStringLiteral("In de gekozen map staat de back-up zelf al. Kies een andere map, "
                                         "bijvoorbeeld op een USB-stick."));
}

// Puts the checked copy in its place, over an earlier copy when asked to.
void put_in_place(const fs::path& partial, const fs::path& destination, bool replace, FileOps& ops)
{
    if (!exists_at_all(destination)) {
        ops.rename(partial, destination);
        return;
    }
    if (!replace)
        throw BackupError(Reason::DestinationExists,
                          QStringLiteral("Er staat al een map '%1'.").arg(shown(destination)));
    const fs::path aside = free_name_beside(destination, "replaced");
    ops.rename(destination, aside);
    try {
        ops.rename(partial, destination);
    } catch (const BackupError&) {
        try {
            ops.rename(aside, destination);
        } catch (const BackupError&) {
        }
        throw;
    }
    remove_quietly(aside);
}

}  // namespace

QString copy_destination(const QString& backup_folder, const QString& target_dir)
{
    return QDir(target_dir).filePath(QFileInfo(backup_folder).fileName());
}

BackupCopy copy_backup_to(const QString& backup_folder, const QString& target_dir, bool replace,
                          const CopyProgress& copying, const CopyProgress& checking, FileOps& ops)
{
    const fs::path source = to_path(backup_folder);
    const fs::path target = to_path(target_dir);
    check_places(source, target);
    const QString name = to_qstring(source.filename());
    const fs::path destination = target / source.filename();
    const fs::path partial = target / to_path(unfinished_backup_name(name));
    if (exists_at_all(destination) && !replace)
        throw BackupError(Reason::DestinationExists,
                          QStringLiteral("Er staat al een map '%1'.").arg(shown(destination)));
    try {
        // What earlier copies cut short left here, of this backup or any
        // other: nothing else would ever remove it.
        remove_unfinished_backups(target_dir);
        ops.remove_tree(partial);
        CopyList list;
        list.add_tree(source, partial);
        CopyChecks checks;
        BackupCopy result;
        result.files =
            list.copy(copying, ops, [&checks](const fs::path& from, const fs::path& to) { checks.add(from, to); })
                .copied;
        checks.finish(checking);
        put_in_place(partial, destination, replace, ops);
        result.skipped = list.skipped();
        return result;
    } catch (const BackupError& e) {
        bool removed = true;
        try {
            ops.remove_tree(partial);
        } catch (const BackupError&) {
            removed = false;
        }
        const QString leftover =
            removed && !exists_at_all(partial)
                ? QStringLiteral("De onvolledige kopie is weer verwijderd.")
                : QStringLiteral("De onvolledige kopie kon niet worden verwijderd: ze staat in %1 onder de naam '%2'. "
                                 "Verwijder die map zelf; het is geen bruikbare back-up.")
                      .arg(shown(target), unfinished_backup_name(name));
        throw BackupError(e.reason(),
                          QStringLiteral("%1\n\n%2 De back-up zelf is niet gewijzigd.").arg(e.text(), leftover));
    }
}

}  // namespace fvm
