/*
 * Writes and copies files so that a target shows up whole or not at all: the content first goes to
 * a partial file beside it, named with a tag and a number, and a rename puts that in place.
 * write_atomically takes bytes at once, AtomicFileWriter takes them in pieces, and
 * copy_to_new_file copies a file. Each removes its partial when it fails, and
 * remove_unfinished_writes finds by tag what an interrupted run left behind. CopyList gathers jobs
 * first and then runs them, hard-linking to an unchanged earlier copy where it can.
 */
#include "core/file_ops.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/platform.h"

namespace fvm {

namespace fs = std::filesystem;

namespace {

// These tags both name the partial files and let remove_unfinished_writes recognise them, so after
// a change partials with the old tag are no longer found.
constexpr const char* WRITING_TAG = "writing";
constexpr const char* COPYING_TAG = "copying";

QString reason(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

// True when the name ends in ".{tag}-N".
bool has_tag_suffix(const fs::path::string_type& name, const char* tag)
{
    const fs::path::string_type marker = fs::path(std::string(".") + tag + "-").native();
    // The last marker counts, and one at position 0 is refused because no target name precedes it.
    // In "plan.writing-12" the marker is at 4 and the number starts at 13, which gives "12";
    // "plan.writing-1a" fails on the letter.
    const auto at = name.rfind(marker);
    if (at == fs::path::string_type::npos || at == 0)
        return false;
    const fs::path::string_type number = name.substr(at + marker.size());
    return !number.empty() && number.size() <= 9 &&
           std::all_of(number.begin(), number.end(), [](auto c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void FileOps::make_folder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // An existing folder is no error, but the path has to be a folder afterwards, not a file of
    // that name.
    if (!ec && !fs::is_directory(folder, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        throw FileError(QStringLiteral("De map '%1' kon niet worden aangemaakt: %2").arg(shown(folder), reason(ec)));
}

void FileOps::copy_file(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    // Copying over a file that shares its content with a backup would change
    // that backup too: such a name goes first, and the copy gets its own.
    if (fs::hard_link_count(to, ec) > 1 && !ec)
        fs::remove(to, ec);
    // When the target doesn't exist yet, the link count above leaves an error in ec. This call
    // sets ec anew, so only the outcome of the copy is judged.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw FileError(QStringLiteral("'%1' kon niet worden gekopieerd: %2").arg(shown(from), reason(ec)));
    // A file system that refuses times still holds a complete copy.
    const fs::file_time_type modified = fs::last_write_time(from, ec);
    if (!ec)
        fs::last_write_time(to, modified, ec);
}

// An existing file at the new name is replaced. put_in_place relies on that, while
// copy_to_new_file checks for such a file first.
void FileOps::rename(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        throw FileError(
            QStringLiteral("'%1' kon niet worden hernoemd naar '%2': %3").arg(shown(from), shown(to), reason(ec)));
}

void FileOps::write_new_file(const fs::path& path, const QByteArray& bytes)
{
    QString failure;
    if (!write_new_file_to_disk(to_qstring(path), bytes, &failure))
        throw FileError(QStringLiteral("'%1' kon niet worden geschreven: %2").arg(shown(path), failure));
}

// Failure is a plain false rather than a FileError, because CopyList::copy then falls back to a
// real copy.
bool FileOps::link_file(const fs::path& existing, const fs::path& to)
{
    std::error_code ec;
    fs::create_hard_link(existing, to, ec);
    return !ec;
}

// A path that doesn't exist is no error, and a symbolic link is removed itself, not what it points
// at.
void FileOps::remove_tree(const fs::path& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec)
        throw FileError(QStringLiteral("'%1' kon niet worden verwijderd: %2").arg(shown(path), reason(ec)));
}

namespace {

// The file an atomic write replaces: a link is followed, so the file it
// points at is the one replaced.
fs::path replaced_file(const fs::path& path)
{
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        // A rename onto a link would replace the link itself. When the link can't be resolved, the
        // path is used as given.
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec)
            return resolved;
    }
    return path;
}

// Puts a whole partial file in place of target; it keeps the permissions of
// the file it replaces.
void put_in_place(FileOps& ops, const fs::path& partial, const fs::path& target)
{
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    // Set before the rename, so the target never appears with other permissions. A failure here is
    // ignored, as the content matters more than the mode; a new target keeps the permissions the
    // partial was made with.
    if (!ec && fs::exists(old))
        fs::permissions(partial, old.permissions(), ec);
    ops.rename(partial, target);
}

// Turns the false results of NewDiskFile into FileErrors that name the path. The constructor
// throws too, so a writer that exists has its file open.
class DiskFileWriter final : public FileWriter {
public:
    explicit DiskFileWriter(fs::path path) : path_(std::move(path))
    {
        QString failure;
        if (!file_.open(to_qstring(path_), &failure))
            fail(failure);
    }
    void write(const char* data, qsizetype size) override
    {
        QString failure;
        if (!file_.write(data, size, &failure))
            fail(failure);
    }
    void finish() override
    {
        QString failure;
        if (!file_.finish(&failure))
            fail(failure);
    }

private:
    [[noreturn]] void fail(const QString& failure) const
    {
        throw FileError(QStringLiteral("'%1' kon niet worden geschreven: %2").arg(shown(path_), failure));
    }

    fs::path path_;
    NewDiskFile file_;
};

}  // namespace

std::unique_ptr<FileWriter> FileOps::open_new_file(const fs::path& path)
{
    return std::make_unique<DiskFileWriter>(path);
}

void FileOps::write_atomically(const fs::path& path, const QByteArray& bytes)
{
    const fs::path target = replaced_file(path);
    // Beside the target, so that the rename stays within one folder and doesn't have to cross file
    // systems.
    const fs::path partial = free_name_beside(target, WRITING_TAG);
    try {
        write_new_file(partial, bytes);
        put_in_place(*this, partial, target);
    } catch (...) {
        // Also reached when the rename fails. remove_quietly reports no error of its own, so the
        // caller gets the original exception.
        remove_quietly(partial);
        throw;
    }
}

// target_ has to be declared before partial_, whose name is derived from it.
AtomicFileWriter::AtomicFileWriter(FileOps& ops, const fs::path& path)
    : ops_(ops), target_(replaced_file(path)), partial_(free_name_beside(target_, WRITING_TAG))
{
    try {
        writer_ = ops_.open_new_file(partial_);
    } catch (...) {
        // The destructor doesn't run for an object whose constructor throws, so the partial is
        // removed here.
        remove_quietly(partial_);
        throw;
    }
}

// Without a successful commit the write is given up and the target keeps its old content.
AtomicFileWriter::~AtomicFileWriter()
{
    if (committed_)
        return;
    writer_.reset();  // closed before it is removed, which Windows needs
    remove_quietly(partial_);
}

void AtomicFileWriter::write(const char* data, qsizetype size)
{
    writer_->write(data, size);
}

void AtomicFileWriter::commit()
{
    // The order matters: the content is finished and the file closed before the rename, and
    // committed_ is set last, so that an exception at any step leaves the cleanup to the
    // destructor. After a commit writer_ is null, so no write may follow.
    writer_->finish();
    writer_.reset();
    put_in_place(ops_, partial_, target_);
    committed_ = true;
}

void FileOps::copy_to_new_file(const fs::path& from, const fs::path& to)
{
    const QString source = to_qstring(from);
    const QFileInfo info(source);
    const fs::path partial = free_name_beside(to, COPYING_TAG);
    try {
        copy_file(from, partial);
        // The modification time comes with the copy; the access time and the
        // permissions are set here, on a briefly writable copy. A file system
        // that refuses times still holds a complete copy, so that is no error.
        QFile copy(to_qstring(partial));
        // A read-only source gives a read-only copy, which could not be opened to set its times.
        // On Unix, mode 0444 becomes 0644 here and goes back to 0444 once the times are set.
        copy.setPermissions(info.permissions() | QFileDevice::WriteOwner);
        if (copy.open(QIODevice::ReadWrite)) {
            copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
            copy.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
            copy.close();
        }
        copy.setPermissions(info.permissions());
        // Never over a file that appeared meanwhile.
        if (exists_at_all(to))
            throw FileError(QStringLiteral("'%1' bestaat al.").arg(shown(to)));
        rename(partial, to);
    } catch (...) {
        remove_quietly(partial);
        throw;
    }
}

FileOps& system_file_ops()
{
    // Made on the first call and shared by all callers after that.
    static FileOps ops;
    return ops;
}

// Only a FileError becomes false; other exceptions pass through. The error pointer may be null,
// and its text is left alone on success.
bool save_file_atomically(const QString& path, const QByteArray& bytes, QString* error, FileOps& ops)
{
    try {
        ops.write_atomically(to_path(path), bytes);
        return true;
    } catch (const FileError& e) {
        if (error)
            *error = e.text();
        return false;
    }
}

void remove_unfinished_writes(const fs::path& folder)
{
    // Gathered first and removed afterwards, so that the folder doesn't change while it is being
    // iterated. Subfolders are not searched. A write still in progress has the same kind of name,
    // so this must not run alongside one in the same folder.
    std::vector<fs::path> unfinished;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path::string_type name = it->path().filename().native();
        if (has_tag_suffix(name, WRITING_TAG) || has_tag_suffix(name, COPYING_TAG))
            unfinished.push_back(it->path());
    }
    for (const fs::path& path : unfinished)
        remove_quietly(path);
}

// Windows paths hold wide characters, elsewhere they hold bytes in the encoding Qt uses for file
// names. to_qstring is the way back, so both have to change together.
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

// For messages: the path with the platform's own separators.
QString shown(const fs::path& path)
{
    return QDir::toNativeSeparators(to_qstring(path));
}

bool exists_at_all(const fs::path& path)
{
    std::error_code ec;
    // The link itself is looked at, so one that points nowhere still counts as taken. A failed
    // lookup reads as not existing.
    return fs::exists(fs::symlink_status(path, ec));
}

// Links are followed, and whatever exists without being a folder counts as a file.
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

// True when nothing is left at the path, also when nothing was there to begin with. A folder goes
// with its contents.
bool remove_quietly(const fs::path& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
    return !exists_at_all(path);
}

// For "plan.txt" and the tag "writing" this gives "plan.txt.writing-1", or "plan.txt.writing-2"
// when the first is taken. The name is only found, not reserved: the caller still has to create
// the file.
fs::path free_name_beside(const fs::path& target, const char* tag)
{
    for (int n = 1;; ++n) {
        fs::path candidate = target;
        candidate += fs::path(std::string(".") + tag + "-" + std::to_string(n));
        if (!exists_at_all(candidate))
            return candidate;
    }
}

std::vector<fs::path> tagged_beside(const fs::path& target, const char* tag)
{
    // Compared in the platform's own form of names, which any name can take.
    const fs::path::string_type prefix =
        target.filename().native() + fs::path(std::string(".") + tag + "-").native();
    std::vector<std::pair<long long, fs::path>> found;
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const fs::path::string_type name = it->path().filename().native();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const fs::path::string_type number = name.substr(prefix.size());
        // At most nine digits, which keeps std::stoll within range.
        if (number.size() > 9 || !std::all_of(number.begin(), number.end(), [](auto c) { return c >= '0' && c <= '9'; }))
            continue;
        found.emplace_back(std::stoll(number), it->path());
    }
    // Sorted by number, so 2 comes before 10, which an order by text would reverse.
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& entry : found)
        paths.push_back(std::move(entry.second));
    return paths;
}

// Compares size and modification time, not content, and so depends on copy_file carrying the time
// over. Where a file system refused the time, the file counts as changed. The copy has to be a
// regular file itself, not a link to one.
bool is_unchanged_copy(const fs::path& original, const fs::path& copy)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(copy, ec)))
        return false;
    const auto size = fs::file_size(original, ec);
    // The last test of ec catches a failure of the second file_size, which runs just before it.
    if (ec || fs::file_size(copy, ec) != size || ec)
        return false;
    const fs::file_time_type modified = fs::last_write_time(original, ec);
    return !ec && fs::last_write_time(copy, ec) == modified && !ec;
}

void CopyList::add_file(const fs::path& from, const fs::path& to)
{
    // With no earlier copy given, this file is always copied, never linked.
    jobs_.push_back({from, to, false, {}});
}

void CopyList::add_tree(const fs::path& from, const fs::path& to, const fs::path& earlier)
{
    // The folder's own job goes in before its contents, so copy makes the folder before it puts
    // files there.
    jobs_.push_back({from, to, true, {}});
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec)
        throw FileError(QStringLiteral("De map '%1' kon niet worden gelezen: %2").arg(shown(from), reason(ec)));
    // A failing increment also ends the loop, so the check of ec after it tells a folder read
    // halfway from one read to its end.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const fs::path target = to / entry.path().filename();
        std::error_code type_ec;
        // Links to folders are counted and not entered, which also avoids endless recursion
        // through a link to a parent. A link to a file becomes a job, and copy_file copies the
        // content it points at.
        if (entry.is_symlink(type_ec) && fs::is_directory(entry.path(), type_ec))
            ++skipped_folder_links_;
        else if (!entry.is_symlink(type_ec) && entry.is_directory(type_ec))
            add_tree(entry.path(), target, earlier.empty() ? earlier : earlier / entry.path().filename());
        else
            jobs_.push_back({entry.path(), target, false,
                             earlier.empty() ? earlier : earlier / entry.path().filename()});
    }
    if (ec)
        throw FileError(QStringLiteral("De map '%1' kon niet worden gelezen: %2").arg(shown(from), reason(ec)));
}

// Stops at the first file that fails, with a FileError; what was copied before it stays. Folders
// don't count for progress: one folder with three files reports from 0 to 3 of 3.
CopyList::Done CopyList::copy(const CopyProgress& progress, FileOps& ops, const CopiedFile& copied) const
{
    qint64 total = 0;
    for (const Job& job : jobs_)
        if (!job.folder)
            ++total;
    Done done;
    if (progress)
        progress(0, total);
    for (const Job& job : jobs_) {
        if (job.folder) {
            ops.make_folder(job.to);
            continue;
        }
        // Checked now rather than when listed: a photo changed since then is copied.
        if (!job.earlier.empty() && is_unchanged_copy(job.from, job.earlier) && ops.link_file(job.earlier, job.to)) {
            ++done.linked;
        } else {
            ops.copy_file(job.from, job.to);
            ++done.copied;
        }
        if (copied)
            copied(job.from, job.to);
        if (progress)
            progress(done.copied + done.linked, total);
    }
    return done;
}

}  // namespace fvm
