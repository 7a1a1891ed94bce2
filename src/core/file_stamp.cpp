/*
 * Reads from the file system which file a path leads to and when it last changed, and carries a
 * map of such stamps through text and back. Each platform has its own file_stamp, which yields
 * either a full stamp or nothing. stamps_text writes the paths relative to a folder and
 * stamps_from_text joins them to the folder it is given, so the text survives a move of that
 * folder. Both must agree on the order of the six fields.
 */
#include "core/file_stamp.h"

#include <string>

#include <QList>
#include <QString>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fvm {

namespace fs = std::filesystem;

#ifdef Q_OS_WIN

std::optional<FileStamp> file_stamp(const fs::path& path)
{
    // Opened for its attributes only: the bytes aren't read and nothing is
    // locked against the user.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    // The second query is needed because the first has no change time, only creation, access and
    // write times. The outcome is kept so that the handle is closed on failure too.
    const bool read = GetFileInformationByHandle(handle, &info) &&
                      GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(handle);
    if (!read)
        return std::nullopt;
    FileStamp stamp;
    stamp.device = info.dwVolumeSerialNumber;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    stamp.file_id = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // In steps of 100 ns since 1601.
    stamp.changed_s = basic.ChangeTime.QuadPart / 10'000'000;
    // 12'345'678 steps make 1 s, and the remaining 2'345'678 steps make 234'567'800 ns.
    stamp.changed_ns = (basic.ChangeTime.QuadPart % 10'000'000) * 100;
    stamp.size = (std::int64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return stamp;
}

#else

std::optional<FileStamp> file_stamp(const fs::path& path)
{
    struct stat st {};
    // Follows a symbolic link, so the stamp is that of its target; a dangling link gives nothing.
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    FileStamp stamp;
    stamp.device = std::uint64_t(st.st_dev);
    stamp.file_id = std::uint64_t(st.st_ino);
#ifdef __APPLE__
    stamp.changed_s = st.st_ctimespec.tv_sec;
    stamp.changed_ns = st.st_ctimespec.tv_nsec;
#else
    stamp.changed_s = st.st_ctim.tv_sec;
    stamp.changed_ns = st.st_ctim.tv_nsec;
#endif
    stamp.size = st.st_size;
    return stamp;
}

#endif

namespace {

// A relative path as bytes and back, with '/' between its parts, whatever
// bytes the platform allows in a name.
QByteArray path_bytes(const fs::path& relative)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(relative.generic_wstring()).toUtf8();
#else
    // Kept as raw bytes: a name that isn't valid UTF-8 would not survive a trip through QString.
    const std::string bytes = relative.generic_string();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
#endif
}

fs::path path_from_bytes(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    return fs::path(QString::fromUtf8(bytes).toStdWString());
#else
    return fs::path(bytes.toStdString());
#endif
}

}  // namespace

QByteArray stamps_text(const FileStamps& stamps, const fs::path& folder)
{
    // One line a file: the numbers, then the path with '/' between its parts,
    // percent-encoded so that no name can break a line.
    QByteArray text;
    for (const auto& [path, stamp] : stamps) {
        // Spaces are encoded as well, which keeps the path a single field: "foto/a b.jpg" becomes
        // "foto/a%20b.jpg".
        text += QByteArray::number(stamp.device) + ' ' + QByteArray::number(stamp.file_id) + ' ' +
                QByteArray::number(stamp.changed_s) + ' ' + QByteArray::number(stamp.changed_ns) + ' ' +
                QByteArray::number(stamp.size) + ' ' + path_bytes(path.lexically_relative(folder)).toPercentEncoding("/") + '\n';
    }
    return text;
}

FileStamps stamps_from_text(const QByteArray& text, const fs::path& folder)
{
    FileStamps stamps;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Also drops the empty piece that split leaves after the last newline.
        if (fields.size() != 6 || fields[5].isEmpty())
            continue;
        bool ok[5] = {};
        FileStamp stamp;
        stamp.device = fields[0].toULongLong(&ok[0]);
        stamp.file_id = fields[1].toULongLong(&ok[1]);
        stamp.changed_s = fields[2].toLongLong(&ok[2]);
        stamp.changed_ns = fields[3].toLongLong(&ok[3]);
        stamp.size = fields[4].toLongLong(&ok[4]);
        // A failed conversion returns 0, which would otherwise pass for a real value.
        if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4]))
            continue;
        const fs::path relative = path_from_bytes(QByteArray::fromPercentEncoding(fields[5]));
        // Normalizing means a key such as "/d/./a" comes back as "/d/a". Of two lines for one
        // path, emplace keeps the first.
        stamps.emplace((folder / relative).lexically_normal(), stamp);
    }
    return stamps;
}

}  // namespace fvm
