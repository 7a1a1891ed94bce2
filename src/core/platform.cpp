/*
 * Does the program's file system work directly on Windows or POSIX calls, with one of two branches
 * compiled in behind the same functions. Functions that can explain a failure put a Dutch sentence
 * in an optional error string and return false. NewDiskFile is used in the order open, write and
 * seek, finish; finish flushes and reports, while the destructor merely closes what a failed step
 * left open. DeviceFileReader reads a file past the system's cache, so that its bytes come from
 * the disk. entry_kind looks at a path without opening it, and open_regular_file builds on that
 * look.
 */
#include "core/platform.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#else
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QUrl>
#endif

namespace fvm {

QString local_appdata_root()
{
    // The one environment variable the program reads. On Windows the system
    // sets it; elsewhere it lets a user (or a test) move the data folder.
    const QString env = qEnvironmentVariable("LOCALAPPDATA");
    // A variable that is set but empty counts as not set; otherwise the data folder would end up
    // directly under the root of the file system.
    if (!env.isEmpty())
        return env;
    // Windows: %USERPROFILE%\AppData\Local; Linux: $XDG_DATA_HOME or ~/.local/share.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString installed_resource_dir(const QString& executable_dir)
{
#ifdef Q_OS_WIN
    return QDir::cleanPath(executable_dir);
#else
    // The data folder is found relative to the executable, so an installed tree can be moved as a
    // whole. With the executable in /usr/bin and "share" as FVM_INSTALL_DATADIR, the result is
    // /usr/share/flonkerveld-manager once cleanPath has folded the "..".
    return QDir::cleanPath(executable_dir + QStringLiteral("/../") + QStringLiteral(FVM_INSTALL_DATADIR) +
                           QStringLiteral("/flonkerveld-manager"));
#endif
}

QString resource_root()
{
    const QString app_dir = QCoreApplication::applicationDirPath();
    if (!app_dir.isEmpty()) {
        const QString installed = installed_resource_dir(app_dir);
        // The assets subfolder is the proof of an installation. Without it the working folder
        // serves, as in a run from a source tree.
        if (QFileInfo(installed + QStringLiteral("/assets")).isDir())
            return installed;
    }
    return QDir::currentPath();
}

bool make_owner_only_folder(const QString& path)
{
#ifdef Q_OS_WIN
    return QDir().mkpath(path) && QFileInfo(path).isDir();
#else
    constexpr QFile::Permissions owner_only = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFileInfo info(path);
    // The parents are made with default permissions; only the last folder is closed to others.
    // mkdir fails if something took the name in between, and that counts as a failure here.
    if (!info.exists()) {
        // Made with its permissions, so it is never open to others, not even
        // for a moment.
        if (!QDir().mkpath(info.absolutePath()) || !QDir().mkdir(path, owner_only))
            return false;
    }
    if (!QFileInfo(path).isDir())
        return false;
    // Earlier versions left it open to every user of the machine.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    // A single group or other bit is enough to reset the folder: 0755 becomes 0700, while 0700 is
    // left untouched. The call fails when the folder belongs to another user, and so does this
    // function.
    if (QFile::permissions(path) & others)
        return QFile::setPermissions(path, owner_only);
    return true;
#endif
}

// The umask holds for the whole process, so this belongs before the first file is made. A file
// asked for with 0666, as in NewDiskFile::open, is then created as 0600. On Windows this does
// nothing.
void keep_new_files_to_owner()
{
#ifndef Q_OS_WIN
    ::umask(S_IRWXG | S_IRWXO);
#endif
}

Qt::CaseSensitivity file_name_case()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

bool is_in_use_failure(const std::error_code& ec)
{
    if (ec == std::errc::device_or_resource_busy || ec == std::errc::text_file_busy)
        return true;
#ifdef Q_OS_WIN
    // Windows reports a file held by another program under several raw codes, access denied among
    // them. On POSIX systems a denied permission is about rights, not use, so it doesn't count
    // there.
    if (ec.category() == std::system_category())
        return ec.value() == ERROR_ACCESS_DENIED || ec.value() == ERROR_SHARING_VIOLATION ||
               ec.value() == ERROR_LOCK_VIOLATION || ec.value() == ERROR_USER_MAPPED_FILE;
    return ec == std::errc::permission_denied;
#else
    return false;
#endif
}

#ifndef Q_OS_WIN
namespace {

// The folder `name` of the open folder `parent`, relative to root as `relative`.
void visit_folder(int parent, const char* name, std::string& relative,
                  const std::function<void(std::string_view, qint64, quint64)>& visit)
{
    // O_NOFOLLOW refuses a symbolic link, so the walk can't leave the tree or go round in a loop.
    // A folder that can't be opened is passed over without a word.
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // On success the DIR owns fd and closedir closes it; only after a failure must fd be closed
    // here.
    DIR* folder = fdopendir(fd);
    if (!folder) {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string_view entry_name(entry->d_name);
        if (entry_name == "." || entry_name == "..")
            continue;
        // One string is shared by the whole recursion: it grows by the entry's name and is cut
        // back afterwards, as "a" to "a/b.jpg" to "a". The view handed to visit is therefore valid
        // only during that call.
        const size_t length = relative.size();
        if (!relative.empty())
            relative += '/';
        relative += entry_name;
        struct stat facts {};
        // d_type saves a stat for folders. File systems that don't fill it in give DT_UNKNOWN, and
        // then fstatat decides. Links, FIFOs and devices are left out.
        if (entry->d_type == DT_DIR)
            visit_folder(dirfd(folder), entry->d_name, relative, visit);
        else if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) &&
                 fstatat(dirfd(folder), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISREG(facts.st_mode))
                visit(relative, static_cast<qint64>(facts.st_size), static_cast<quint64>(facts.st_nlink));
            else if (S_ISDIR(facts.st_mode))
                visit_folder(dirfd(folder), entry->d_name, relative, visit);
        }
        relative.resize(length);
    }
    closedir(folder);
}

}  // namespace
#endif

void visit_files_below(const QString& root,
                       const std::function<void(std::string_view relative, qint64 size, quint64 links)>& visit)
{
#ifdef Q_OS_WIN
    namespace fs = std::filesystem;
    const fs::path base(root.toStdWString());
    std::error_code ec;
    // An error of the iterator itself ends the walk, while an error on one entry, kept apart in
    // entry_ec, skips just that entry.
    for (fs::recursive_directory_iterator it(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code entry_ec;
        if (it->is_symlink(entry_ec) || !it->is_regular_file(entry_ec))
            continue;
        const auto size = it->file_size(entry_ec);
        // hard_link_count would clear entry_ec when it succeeds and so hide a failed file_size;
        // hence it isn't called after an error.
        const auto links = entry_ec ? 1 : it->hard_link_count(entry_ec);
        if (entry_ec)
            continue;
        // Gives UTF-8 with forward slashes, so visitors see the same form of path as from the
        // POSIX walk.
        const std::u8string relative = it->path().lexically_relative(base).generic_u8string();
        visit(std::string_view(reinterpret_cast<const char*>(relative.data()), relative.size()),
              static_cast<qint64>(size), static_cast<quint64>(links));
    }
#else
    std::string relative;
    // AT_FDCWD makes a relative root count from the working folder. The empty start string keeps a
    // leading slash off the first names.
    visit_folder(AT_FDCWD, QFile::encodeName(root).constData(), relative, visit);
#endif
}

bool open_with_default_application(const QString& path)
{
#ifdef Q_OS_WIN
    // The shell's "open" action for the file's extension; returns at once.
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success with a value above 32.
    return reinterpret_cast<INT_PTR>(result) > 32;
#else
    // xdg-open (or the desktop's portal) started detached.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

namespace {

// Always returns false, so a caller can report and leave in one expression, as in "return flushed
// || failed(...)".
bool failed(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

}  // namespace

#ifdef Q_OS_WIN

bool NewDiskFile::open(const QString& path, QString* error)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // CREATE_NEW refuses a name that already exists, so nothing is overwritten. Share mode 0 keeps
    // others from opening the file until it is closed.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failed(error,
                      QStringLiteral("het bestand kon niet worden aangemaakt (Windows-fout %1).").arg(GetLastError()));
    handle_ = file;
    return true;
}

namespace {

QString windows_write_failure(DWORD code)
{
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL
        ? QStringLiteral("het bestand kon niet volledig worden geschreven: de schijf is vol.")
        : QStringLiteral("het bestand kon niet worden geschreven (Windows-fout %1).").arg(code);
}

}  // namespace

bool NewDiskFile::write(const char* data, qsizetype size, QString* error)
{
    qsizetype done = 0;
    while (done < size) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so a large buffer goes out in pieces of at most 1 GiB:
        // 2.5 GiB takes three rounds.
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(size - done, 1 << 30));
        if (!WriteFile(static_cast<HANDLE>(handle_), data + done, chunk, &written, nullptr) || written == 0)
            return failed(error, windows_write_failure(GetLastError()));
        done += written;
    }
    return true;
}

bool NewDiskFile::seek(qint64 position, QString* error)
{
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (!SetFilePointerEx(static_cast<HANDLE>(handle_), to, nullptr, FILE_BEGIN))
        return failed(error, windows_write_failure(GetLastError()));
    return true;
}

bool NewDiskFile::finish(QString* error)
{
    const bool flushed = FlushFileBuffers(static_cast<HANDLE>(handle_));
    // The error code is taken before CloseHandle, which may replace it. Clearing handle_
    // afterwards keeps the destructor from closing the same handle twice.
    const DWORD code = flushed ? 0 : GetLastError();
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    return flushed || failed(error, windows_write_failure(code));
}

NewDiskFile::~NewDiskFile()
{
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
}

#else

namespace {

QString write_failure(int code)
{
    if (code == ENOSPC || code == EDQUOT || code == EFBIG)
        return QStringLiteral("het bestand kon niet volledig worden geschreven: de schijf is vol.");
    return QStringLiteral("het bestand kon niet worden geschreven: %1").arg(QString::fromLocal8Bit(std::strerror(code)));
}

}  // namespace

bool NewDiskFile::open(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes an existing name an error instead of overwriting it. The umask takes its bits
    // off 0666.
    fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return failed(error, QStringLiteral("het bestand kon niet worden aangemaakt: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

bool NewDiskFile::write(const char* data, qsizetype size, QString* error)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd_, data + done, static_cast<size_t>(size - done));
        // A signal before the first byte is no failure, so the same piece is tried again. A short
        // write just moves done forward, and a write of 0 bytes is reported as a full disk instead
        // of looping forever.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return failed(error, write_failure(written < 0 ? errno : ENOSPC));
        done += written;
    }
    return true;
}

bool NewDiskFile::seek(qint64 position, QString* error)
{
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0)
        return failed(error, write_failure(errno));
    return true;
}

bool NewDiskFile::finish(QString* error)
{
    // The data may still be in memory until fsync returns, and close can report a late error too.
    // The first failure is the one told. fd_ is reset even when close fails, because closing that
    // number again could hit a file opened since.
    int failure = ::fsync(fd_) != 0 ? errno : 0;
    if (::close(fd_) != 0 && failure == 0)
        failure = errno;
    fd_ = -1;
    return failure == 0 || failed(error, write_failure(failure));
}

NewDiskFile::~NewDiskFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

#endif

bool write_new_file_to_disk(const QString& path, const QByteArray& bytes, QString* error)
{
    NewDiskFile file;
    // Each step runs only if the one before succeeded. After a failed write the destructor closes
    // the file, but what was written stays at the path for the caller to deal with.
    return file.open(path, error) && file.write(bytes.constData(), bytes.size(), error) && file.finish(error);
}

std::optional<qint64> free_disk_space(const QString& folder)
{
    std::error_code ec;
#ifdef Q_OS_WIN
    const std::filesystem::space_info space = std::filesystem::space(folder.toStdWString(), ec);
#else
    const std::filesystem::space_info space = std::filesystem::space(QFile::encodeName(folder).toStdString(), ec);
#endif
    // space() gives the largest unsigned value for a figure it can't tell; cast to qint64 that
    // would read as -1 bytes. The available figure is used, which leaves out room reserved for the
    // system.
    if (ec || space.available == static_cast<std::uintmax_t>(-1))
        return std::nullopt;
    return static_cast<qint64>(std::min<std::uintmax_t>(space.available, std::numeric_limits<qint64>::max()));
}

EntryKind entry_kind(const QString& path)
{
    namespace fs = std::filesystem;
    if (path.isEmpty())
        return EntryKind::Missing;
    std::error_code ec;
#ifdef Q_OS_WIN
    const fs::file_status status = fs::status(fs::path(path.toStdWString()), ec);
#else
    const fs::file_status status = fs::status(fs::path(QFile::encodeName(path).toStdString()), ec);
#endif
    // status() follows links, so a link to a file counts as File and a dangling one as Missing. A
    // look that fails without yielding any kind counts as Missing as well.
    if (status.type() == fs::file_type::not_found || (ec && status.type() == fs::file_type::none))
        return EntryKind::Missing;
    if (fs::is_regular_file(status))
        return EntryKind::File;
    if (fs::is_directory(status))
        return EntryKind::Folder;
    return EntryKind::Other;
}

#ifdef Q_OS_WIN

bool flush_file_to_disk(const QString& path, QString* error)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Only a handle with the right to write may be flushed: a copy that came
    // with the read-only mark of its original loses it for the moment.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    const bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (read_only)
        SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Kept at once, because the calls below can overwrite the last error. It also separates a
    // failed open from a failed flush in the message.
    const DWORD open_code = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    const bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    const DWORD code = flushed ? 0 : GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (read_only)
        SetFileAttributesW(name.c_str(), attributes);
    if (open_code != 0)
        return failed(error, QStringLiteral("het bestand kon niet worden geopend (Windows-fout %1).").arg(open_code));
    return flushed || failed(error, windows_write_failure(code));
}

bool flush_folder_to_disk(const QString&, QString*)
{
    // Reports success without doing anything, so code for both systems can call it without a check
    // of its own.
    return true;
}

bool open_regular_file(QFile& file, const QString& path, EntryKind* kind, QString* error)
{
    // Windows has no FIFOs or devices among the files of a folder; a pipe or
    // device path is no regular file by its kind.
    const EntryKind found = entry_kind(path);
    if (kind)
        *kind = found;
    if (found != EntryKind::File)
        return false;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(error, file.errorString());
    return true;
}

bool file_locked_elsewhere(const QString& path)
{
    if (entry_kind(path) != EntryKind::File)
        return false;
    // A lock file is held open without leave for others to share it.
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Share mode 0 asks for the file alone, which fails with a sharing violation while anyone else
    // has it open. Other failures, such as missing rights, don't count as locked.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}

namespace {

constexpr DWORD UNCACHED_PIECE = 1 << 20;  // a multiple of every sector size

}  // namespace

bool DeviceFileReader::open(const QString& path)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Unbuffered reads bypass the cache but must be whole sectors into aligned memory. That is why
    // the reader has its own buffer and doesn't read straight into the caller's.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // VirtualAlloc gives page-aligned memory, aligned for every sector size.
    aligned_ = static_cast<char*>(VirtualAlloc(nullptr, UNCACHED_PIECE, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!aligned_) {
        CloseHandle(file);
        return false;
    }
    handle_ = file;
    return true;
}

qint64 DeviceFileReader::read(char* into, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        // given_ to held_ is the part of the buffer not handed out yet. With calls of 100,000
        // bytes, ten are served from the first 1,048,576; the eleventh takes the last 48,576 and
        // refills for the rest.
        if (given_ == held_) {
            if (at_end_)
                break;
            DWORD read = 0;
            if (!ReadFile(static_cast<HANDLE>(handle_), aligned_, UNCACHED_PIECE, &read, nullptr))
                return -1;
            held_ = read;
            given_ = 0;
            // A short piece is the end of the file. Reading on from there could start in the
            // middle of a sector, which an unbuffered handle refuses. A file of exactly 1 MiB ends
            // with a second read of 0 bytes.
            at_end_ = read < UNCACHED_PIECE;
            continue;
        }
        const qint64 n = std::min(size - got, held_ - given_);
        std::memcpy(into + got, aligned_ + given_, static_cast<size_t>(n));
        given_ += n;
        got += n;
    }
    return got;
}

DeviceFileReader::~DeviceFileReader()
{
    if (aligned_)
        VirtualFree(aligned_, 0, MEM_RELEASE);
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
}

#else

bool flush_file_to_disk(const QString& path, QString* error)
{
    // fsync needs no right to write, so a read-only copy can be flushed as it is. O_NONBLOCK keeps
    // the open from waiting on a FIFO.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(error, QStringLiteral("het bestand kon niet worden geopend: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    const int failure = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return failure == 0 || failed(error, write_failure(failure));
}

// Flushing a file doesn't secure its name: a new or renamed entry is sure to survive a power cut
// only once its folder is flushed too.
bool flush_folder_to_disk(const QString& folder, QString* error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(error, QStringLiteral("de map kon niet worden geopend: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    int failure = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    // Some file systems keep no folder of their own to flush.
    if (failure == EINVAL || failure == ENOTSUP)
        failure = 0;
    return failure == 0 || failed(error, write_failure(failure));
}

bool open_regular_file(QFile& file, const QString& path, EntryKind* kind, QString* error)
{
    EntryKind found = entry_kind(path);
    if (kind)
        *kind = found;
    if (found != EntryKind::File)
        return false;
    // Without waiting: a FIFO opened so returns at once, and is then told by
    // the handle itself, whatever the name named a moment before.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(error, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat facts {};
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(fd);
        // Corrects the kind told earlier, since the handle shows what was really opened. facts
        // starts zeroed, so a failed fstat gives Other.
        if (kind)
            *kind = S_ISDIR(facts.st_mode) ? EntryKind::Folder : EntryKind::Other;
        return false;
    }
    // The flag was needed for the open alone; it is taken off so that later reads behave as on any
    // ordinary handle.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // From here the QFile owns fd and closes it; only when this open fails is it still ours to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(error, file.errorString());
    }
    return true;
}

bool file_locked_elsewhere(const QString& path)
{
    QFile file;
    if (!open_regular_file(file, path, nullptr, nullptr))
        return false;
    // Qt locks its lock files with flock as long as it holds them.
    const int fd = file.handle();
    // LOCK_NB answers at once instead of waiting for the holder. Getting the lock proves nobody
    // had it, and it is given back right away. flock belongs to the open handle, so a lock this
    // program holds through another handle is seen as well.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

bool DeviceFileReader::open(const QString& path)
{
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    struct stat facts {};
    // fd_ stays set on this failure and is closed by the destructor.
    if (::fstat(fd_, &facts) != 0 || !S_ISREG(facts.st_mode))
        return false;
    // Pages still waiting to be written can't be dropped: written first, then
    // every page goes, and what is read next comes from the disk.
    ::fdatasync(fd_);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

qint64 DeviceFileReader::read(char* into, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        // Repeats until size bytes are in, so a count below size means the end of the file. An
        // error gives -1 even when part was already read, and the caller must then discard the
        // buffer.
        const ssize_t n = ::read(fd_, into + got, static_cast<size_t>(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

DeviceFileReader::~DeviceFileReader()
{
    if (fd_ >= 0) {
        // What was read for the check needs no room in memory either.
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd_);
    }
}

#endif

}  // namespace fvm
