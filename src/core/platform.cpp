#include "core/platform.h"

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

}  // namespace fvm
