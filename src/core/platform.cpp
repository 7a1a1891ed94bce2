#include "core/platform.h"

#include <algorithm>
#include <filesystem>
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
    return QDir::cleanPath(executable_dir + QStringLiteral("/../") + QStringLiteral(FVM_INSTALL_DATADIR) +
                           QStringLiteral("/flonkerveld-manager"));
#endif
}

QString resource_root()
{
    const QString app_dir = QCoreApplication::applicationDirPath();
    if (!app_dir.isEmpty()) {
        const QString installed = installed_resource_dir(app_dir);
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
    if (QFile::permissions(path) & others)
        return QFile::setPermissions(path, owner_only);
    return true;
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

#ifndef Q_OS_WIN
namespace {

// The folder `name` of the open folder `parent`, relative to root as `relative`.
void visit_folder(int parent, const char* name, std::string& relative,
                  const std::function<void(std::string_view, qint64, quint64)>& visit)
{
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* folder = fdopendir(fd);
    if (!folder) {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string_view entry_name(entry->d_name);
        if (entry_name == "." || entry_name == "..")
            continue;
        const size_t length = relative.size();
        if (!relative.empty())
            relative += '/';
        relative += entry_name;
        struct stat facts {};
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
    for (fs::recursive_directory_iterator it(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code entry_ec;
        if (it->is_symlink(entry_ec) || !it->is_regular_file(entry_ec))
            continue;
        const auto size = it->file_size(entry_ec);
        const auto links = entry_ec ? 1 : it->hard_link_count(entry_ec);
        if (entry_ec)
            continue;
        const std::u8string relative = it->path().lexically_relative(base).generic_u8string();
        visit(std::string_view(reinterpret_cast<const char*>(relative.data()), relative.size()),
              static_cast<qint64>(size), static_cast<quint64>(links));
    }
#else
    std::string relative;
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

bool write_new_file_to_disk(const QString& path, const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
#ifdef Q_OS_WIN
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(QStringLiteral("het bestand kon niet worden aangemaakt (Windows-fout %1).").arg(GetLastError()));
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        ok = WriteFile(file, bytes.constData() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    const DWORD write_error = ok ? 0 : GetLastError();
    ok = ok && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok)
        return fail(write_error == ERROR_DISK_FULL || write_error == ERROR_HANDLE_DISK_FULL
                        ? QStringLiteral("het bestand kon niet volledig worden geschreven (schijf vol?).")
                        : QStringLiteral("het bestand kon niet worden geschreven (Windows-fout %1).")
                              .arg(write_error ? write_error : GetLastError()));
    return true;
#else
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(QStringLiteral("het bestand kon niet worden aangemaakt: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    qsizetype done = 0;
    int failure = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failure = written < 0 ? errno : ENOSPC;
            break;
        }
        done += written;
    }
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == ENOSPC || failure == EDQUOT || failure == EFBIG)
        return fail(QStringLiteral("het bestand kon niet volledig worden geschreven (schijf vol?)."));
    if (failure != 0)
        return fail(QStringLiteral("het bestand kon niet worden geschreven: %1").arg(QString::fromLocal8Bit(std::strerror(failure))));
    return true;
#endif
}

}  // namespace fvm
