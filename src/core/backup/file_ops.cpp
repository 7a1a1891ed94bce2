/*
 * Wraps the file system steps that backup and restore are built from, and turns failures of the
 * changing ones into a BackupError with a readable reason. CopyList works in two phases: add_file
 * and add_tree only note jobs, and copy then carries them out in that order through a FileOps. The
 * path tests report an error as false instead of throwing.
 */
#include "core/backup/file_ops.h"

#include <string>
#include <system_error>

#include <QDir>
#include <QFile>

namespace fvm {

namespace fs = std::filesystem;

namespace {

QString reason(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

}  // namespace

void FileOps::make_folder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // An existing folder is fine; this catches a path that is there but isn't a folder.
    if (!ec && !fs::is_directory(folder, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        throw BackupError(QStringLiteral("De map '%1' kon niet worden aangemaakt: %2").arg(shown(folder), reason(ec)));
}

void FileOps::copy_file(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw BackupError(QStringLiteral("'%1' kon niet worden gekopieerd: %2").arg(shown(from), reason(ec)));
    // A file system that refuses times still holds a complete copy.
    const fs::file_time_type modified = fs::last_write_time(from, ec);
    if (!ec)
        fs::last_write_time(to, modified, ec);
}

void FileOps::rename(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    // An existing file at `to` is replaced without an error, so a caller that wants to keep it
    // must move it aside first.
    fs::rename(from, to, ec);
    if (ec)
        throw BackupError(
            QStringLiteral("'%1' kon niet worden hernoemd naar '%2': %3").arg(shown(from), shown(to), reason(ec)));
}

FileOps& system_file_ops()
{
    static FileOps ops;
    return ops;
}

fs::path to_path(const QString& path)
{
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString to_qstring(const fs::path& path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QString shown(const fs::path& path)
{
    return QDir::toNativeSeparators(to_qstring(path));
}

bool exists_at_all(const fs::path& path)
{
    std::error_code ec;
    // The link itself is examined, not its target, so a link that points nowhere still counts as
    // taking up the name.
    return fs::exists(fs::symlink_status(path, ec));
}

bool is_file(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

bool is_folder(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// For "velmora.db" and the tag "replaced" this tries "velmora.db.replaced-1", then "-2" and so on.
// The name is only free at the moment of the test; nothing reserves it.
fs::path free_name_beside(const fs::path& target, const char* tag)
{
    for (int n = 1;; ++n) {
        fs::path candidate = target;
        candidate += fs::path(std::string(".") + tag + "-" + std::to_string(n));
        if (!exists_at_all(candidate))
            return candidate;
    }
}

void CopyList::add_file(const fs::path& from, const fs::path& to)
{
    jobs_.push_back({from, to, false});
}

void CopyList::add_tree(const fs::path& from, const fs::path& to)
{
    // The folder's job goes in before those of its contents, so copy makes it before any file
    // needs it, and empty folders are copied too.
    jobs_.push_back({from, to, true});
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec)
        throw BackupError(QStringLiteral("De map '%1' kon niet worden gelezen: %2").arg(shown(from), reason(ec)));
    // A failed increment turns the iterator into the end one, so the loop just stops; only the
    // test of `ec` after it tells a broken listing from a complete one.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const fs::path target = to / entry.path().filename();
        std::error_code type_ec;
        // Links to folders are not followed, which also keeps a link to a parent folder from
        // recursing forever. A link to a file goes to add_file, and the copy then holds the file's
        // content.
        if (entry.is_symlink(type_ec) && fs::is_directory(entry.path(), type_ec))
            ++skipped_folder_links_;
        else if (!entry.is_symlink(type_ec) && entry.is_directory(type_ec))
            add_tree(entry.path(), target);
        else
            add_file(entry.path(), target);
    }
    if (ec)
        throw BackupError(QStringLiteral("De map '%1' kon niet worden gelezen: %2").arg(shown(from), reason(ec)));
}

void CopyList::copy(const CopyProgress& progress, FileOps& ops) const
{
    // Only files count towards progress: one folder with three files reports 0 to 3 of 3. The
    // first failing job throws and leaves the earlier copies in place, for the caller to remove.
    qint64 total = 0;
    for (const Job& job : jobs_)
        if (!job.folder)
            ++total;
    qint64 done = 0;
    if (progress)
        progress(0, total);
    for (const Job& job : jobs_) {
        if (job.folder) {
            ops.make_folder(job.to);
            continue;
        }
        ops.copy_file(job.from, job.to);
        ++done;
        if (progress)
            progress(done, total);
    }
}

}  // namespace fvm
