#include "core/file_ops.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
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

[[noreturn]] void fail_write(const fs::path& path, const Refusal& failure)
{
    throw FileError(failure.reason,
                    QStringLiteral("'%1' kon niet worden geschreven: %2").arg(shown(path), failure.text));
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

// Clears the read-only mark of a file: one about to be replaced (which
// Windows refuses while it is marked), and every copy the program makes (a
// photo from a read-only source would otherwise make each backup that holds
// it undeletable). A failure shows in the step after it.
void make_writable(const fs::path& path)
{
    std::error_code ec;
    if (is_read_only(path))
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, ec);
}

}  // namespace

bool is_read_only(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

void FileWriter::seek(qint64)
{
    throw FileError(QStringLiteral("Dit bestand kan alleen van voor naar achter worden geschreven."));
}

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
    make_writable(to);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::error_code size_ec;
        const auto size = fs::file_size(from, size_ec);
        const Refusal failure =
            write_failure_reason(to.parent_path(), size_ec ? 0 : static_cast<qint64>(size), reason(ec));
        throw FileError(failure.reason,
                        QStringLiteral("'%1' kon niet worden gekopieerd: %2").arg(shown(from), failure.text));
    }
    // The copy is the program's own, whatever rights the original gave:
    // writable (a read-only photo can still be replaced) and its owner's
    // alone (a photo chosen from a folder open to all is private here).
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace | fs::perm_options::nofollow, ec);
    // A file system that refuses times still holds a complete copy.
    const fs::file_time_type modified = fs::last_write_time(from, ec);
    if (!ec)
        fs::last_write_time(to, modified, ec);
    flush_file(to);
}

namespace {

// A name the program gives a file or folder for a moment ("x.writing-2",
// "photos.replaced-1"): ".{word}-{number}" at its end.
bool is_passing_name(const fs::path& path)
{
    const fs::path::string_type name = path.filename().native();
    const auto dash = name.rfind('-');
    const auto dot = name.rfind('.', dash);
    if (dash == fs::path::string_type::npos || dot == fs::path::string_type::npos || dot == 0 || dash == dot + 1)
        return false;
    const auto letters = name.substr(dot + 1, dash - dot - 1);
    const auto number = name.substr(dash + 1);
    return !number.empty() &&
           std::all_of(letters.begin(), letters.end(), [](auto c) { return c >= 'a' && c <= 'z'; }) &&
           std::all_of(number.begin(), number.end(), [](auto c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void FileOps::rename(const fs::path& from, const fs::path& to)
{
    make_writable(to);
    std::error_code ec = rename_once(from, to);
    for (size_t i = 0; ec && is_in_use_failure(ec) && i < std::size(RENAME_RETRY_WAITS); ++i) {
        pause(RENAME_RETRY_WAITS[i]);
        ec = rename_once(from, to);
    }
    if (!ec) {
        // The rename has happened, whatever the flush says: a name that a
        // power cut still takes back leaves the old content under it, never a mix.
        try {
            flush_folder(to.parent_path());
        } catch (const FileError&) {
        }
        return;
    }
    if (is_in_use_failure(ec)) {
        // The user's name for it: the file being replaced or put in place,
        // not the program's passing name beside it.
        const fs::path named = is_passing_name(to) ? from : to;
        throw FileError(QStringLiteral("'%1' is in gebruik door een ander programma (bijvoorbeeld een virusscanner, "
                                       "de zoekindex of een programma waarin het bestand openstaat). Sluit het "
                                       "bestand daar en probeer het opnieuw.")
                            .arg(shown(named)));
    }
    throw FileError(
        QStringLiteral("'%1' kon niet worden hernoemd naar '%2': %3").arg(shown(from), shown(to), reason(ec)));
}

std::error_code FileOps::rename_once(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
}

void FileOps::pause(std::chrono::milliseconds wait)
{
    std::this_thread::sleep_for(wait);
}

void FileOps::flush_file(const fs::path& path)
{
    QString failure;
    if (!flush_file_to_disk(to_qstring(path), &failure))
        throw FileError(QStringLiteral("'%1' kon niet op de schijf worden gezet: %2").arg(shown(path), failure));
}

void FileOps::flush_folder(const fs::path& folder)
{
    QString failure;
    if (!flush_folder_to_disk(to_qstring(folder.empty() ? fs::path(".") : folder), &failure))
        throw FileError(QStringLiteral("De map '%1' kon niet op de schijf worden gezet: %2").arg(shown(folder), failure));
}

void FileOps::write_new_file(const fs::path& path, const QByteArray& bytes)
{
    QString failure;
    if (!write_new_file_to_disk(to_qstring(path), bytes, &failure))
        fail_write(path, write_failure_reason(path.parent_path(), bytes.size(), failure));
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
// the file it replaces, less a read-only mark: the program writes it again.
void put_in_place(FileOps& ops, const fs::path& partial, const fs::path& target)
{
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old))
        fs::permissions(partial, old.permissions() | fs::perms::owner_write, ec);
    ops.rename(partial, target);
}

class DiskFileWriter final : public FileWriter {
public:
    explicit DiskFileWriter(fs::path path) : path_(std::move(path))
    {
        QString failure;
        if (!file_.open(to_qstring(path_), &failure))
            fail(failure, 1);
    }
    void write(const char* data, qsizetype size) override
    {
        QString failure;
        if (!file_.write(data, size, &failure))
            fail(failure, size);
    }
    void seek(qint64 position) override
    {
        QString failure;
        if (!file_.seek(position, &failure))
            fail(failure, 1);
    }
    void finish() override
    {
        QString failure;
        if (!file_.finish(&failure))
            fail(failure, 1);
    }

private:
    [[noreturn]] void fail(const QString& failure, qint64 bytes) const
    {
        fail_write(path_, write_failure_reason(path_.parent_path(), bytes, failure));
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

void AtomicFileWriter::seek(qint64 position)
{
    writer_->seek(position);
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
        // The modification time comes with the copy; the access time is set
        // here. A file system that refuses times still holds a complete
        // copy, so that is no error. The copy is the program's: writable and
        // its owner's alone (copy_file).
        QFile copy(to_qstring(partial));
        if (copy.open(QIODevice::ReadWrite)) {
            copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
            copy.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
            copy.close();
        }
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

Refusal write_failure_reason(const fs::path& folder, qint64 bytes, const QString& reported)
{
    // Checked while the part written so far still takes its room.
    const std::optional<qint64> free = free_disk_space(to_qstring(folder.empty() ? fs::path(".") : folder));
    if (free && *free < std::max<qint64>(bytes, 1))
        return {Reason::DiskFull, QStringLiteral("De schijf is vol. In de map %1 is geen ruimte meer; maak ruimte vrij "
                                                 "en probeer het opnieuw.")
                                      .arg(shown(folder))};
    return {Reason::Other, reported};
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
    // The folder as it really lies, so that a link is told inside or out
    // whatever way the folder itself was reached.
    std::error_code ec;
    const fs::path root = fs::canonical(from, ec);
    add_below(ec ? from : root, from, to, earlier, {});
}

namespace {

// True when `path` is `root` or lies below it, both as they really lie.
bool lies_below(const fs::path& path, const fs::path& root)
{
    const auto [end_root, end_path] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return end_root == root.end();
}

}  // namespace

void CopyList::add_below(const fs::path& root, const fs::path& from, const fs::path& to, const fs::path& earlier,
                         const fs::path& relative)
{
    jobs_.push_back({from, to, true, {}});
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec)
        throw FileError(QStringLiteral("De map '%1' kon niet worden gelezen: %2").arg(shown(from), reason(ec)));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const fs::path name = entry.path().filename();
        const fs::path target = to / name;
        const fs::path earlier_copy = earlier.empty() ? earlier : earlier / name;
        std::error_code type_ec;
        // Told by the folder's own records of the entry: nothing is opened.
        if (entry.is_symlink(type_ec)) {
            std::error_code link_ec;
            const fs::path points_at = fs::canonical(entry.path(), link_ec);
            if (!link_ec && fs::is_directory(points_at, link_ec))
                skipped_.push_back({relative / name, Skipped::Why::FolderLink});
            else if (link_ec || !lies_below(points_at, root))
                skipped_.push_back({relative / name, Skipped::Why::LinkOut});
            else if (!fs::is_regular_file(points_at, link_ec))
                skipped_.push_back({relative / name, Skipped::Why::NotAFile});
            else
                jobs_.push_back({points_at, target, false, earlier_copy});
        } else if (entry.is_directory(type_ec)) {
            add_below(root, entry.path(), target, earlier_copy, relative / name);
        } else if (entry.is_regular_file(type_ec)) {
            jobs_.push_back({entry.path(), target, false, earlier_copy});
        } else {
            skipped_.push_back({relative / name, Skipped::Why::NotAFile});
        }
    }
    if (ec)
        throw FileError(QStringLiteral("De map '%1' kon niet worden gelezen: %2").arg(shown(from), reason(ec)));
}

QString skipped_entries_note(const std::vector<CopyList::Skipped>& skipped, const QString& heading,
                             const QString& folder)
{
    if (skipped.empty())
        return {};
    constexpr size_t named_at_most = 10;
    // In the order of their names, not the one the folders were read in.
    std::vector<CopyList::Skipped> sorted = skipped;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    QStringList lines{heading};
    for (size_t i = 0; i < sorted.size() && i < named_at_most; ++i) {
        QString why;
        switch (sorted[i].why) {
        case CopyList::Skipped::Why::FolderLink:
            why = QStringLiteral("een koppeling naar een map");
            break;
        case CopyList::Skipped::Why::LinkOut:
            why = QStringLiteral("een koppeling naar iets buiten %1").arg(folder);
            break;
        case CopyList::Skipped::Why::NotAFile:
            why = QStringLiteral("geen gewoon bestand");
            break;
        }
        lines << QStringLiteral("• %1: %2").arg(QDir::toNativeSeparators(to_qstring(sorted[i].path)), why);
    }
    if (skipped.size() > named_at_most)
        lines << QStringLiteral("• en nog %1").arg(skipped.size() - named_at_most);
    return lines.join(QLatin1Char('\n'));
}

namespace {

// True when both files hold the same bytes and both could be read to the end.
bool same_bytes(const fs::path& a, const fs::path& b)
{
    QFile left(to_qstring(a));
    QFile right(to_qstring(b));
    if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 piece = 256 * 1024;
    for (;;) {
        const QByteArray x = left.read(piece);
        const QByteArray y = right.read(piece);
        if (x != y || left.error() != QFileDevice::NoError || right.error() != QFileDevice::NoError)
            return false;
        if (x.isEmpty())
            return true;
    }
}

}  // namespace

bool CopyList::same_as_earlier(const FileStamp& stamp, const fs::path& earlier) const
{
    // Size and modification time alone can be put back by a rewrite; the
    // file id and the time its inode changed can't.
    const auto found = earlier_stamps_.find(earlier.lexically_normal());
    return found != earlier_stamps_.end() && found->second == stamp;
}

CopyList::Done CopyList::copy(const CopyProgress& progress, FileOps& ops, const CopiedFile& copied) const
{
    qint64 total = 0;
    for (const Job& job : jobs_)
        if (!job.folder)
            ++total;
    Done done;
    if (progress)
        progress(0, total);
    std::vector<fs::path> folders;
    for (const Job& job : jobs_) {
        if (job.folder) {
            ops.make_folder(job.to);
            folders.push_back(job.to);
            continue;
        }
        // Checked now rather than when listed: a photo changed since then is
        // copied. Its stamp is taken before its bytes are read, so that a
        // write during the copy makes the next backup copy it again. A
        // read-only earlier copy (made by an older version) is not shared:
        // the new name would be read-only too.
        // A file whose stamp is not the one noted (restored since, or noted by
        // no one) is shared only when its bytes are the copy's.
        const std::optional<FileStamp> stamp = file_stamp(job.from);
        if (stamp && !job.earlier.empty() && is_unchanged_copy(job.from, job.earlier) &&
            !is_read_only(job.earlier) && (same_as_earlier(*stamp, job.earlier) || same_bytes(job.from, job.earlier)) &&
            ops.link_file(job.earlier, job.to)) {
            ++done.linked;
        } else {
            ops.copy_file(job.from, job.to);
            ++done.copied;
        }
        if (stamp)
            done.stamps.emplace(job.to, *stamp);
        if (copied)
            copied(job.from, job.to);
        if (progress)
            progress(done.copied + done.linked, total);
    }
    for (const fs::path& folder : folders)
        ops.flush_folder(folder);
    return done;
}

}  // namespace fvm
