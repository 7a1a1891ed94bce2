#pragma once

#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <string_view>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <Qt>
#include <QtGlobal>

// Everything that differs between Windows and the other platforms lives here,
// so the rest of the program stays portable.
namespace fvm {

// The per-user local data folder: LOCALAPPDATA when set (always so on
// Windows), else the platform's per-user data folder (~/.local/share on Linux).
QString local_appdata_root();

// Where an installed program keeps its resources, given the folder of the
// executable: on Windows that folder itself (the installer puts assets\ beside
// the .exe), elsewhere <prefix>/share/flonkerveld-manager for <prefix>/bin.
QString installed_resource_dir(const QString& executable_dir);

// The resource folder of this run: the installed one when it holds an assets
// folder, else the current working folder.
QString resource_root();

// Creates the folder (with its parents) so that only its owner can enter it,
// and takes that right from others on an existing one. Windows keeps a user's
// local application data private by itself. False when that fails.
bool make_owner_only_folder(const QString& path);

// From here on every file and folder the program makes is its owner's
// alone (files 0600, folders 0700: a process-wide file mode mask), whatever
// the session's mask allows others: the data, photos, backups, thumbnails
// and exports of a private collection. Windows keeps a user's local
// application data private by itself.
void keep_new_files_to_owner();

// How this platform's file systems compare names: without regard to case on
// Windows, exactly elsewhere.
Qt::CaseSensitivity file_name_case();

// Whether a failure of a rename or removal means that another program holds
// the file open, which passes: on Windows a sharing or lock violation, or
// access denied (what replacing a file open elsewhere gives); everywhere a
// busy file.
bool is_in_use_failure(const std::error_code& ec);

// Calls visit for every plain file below root, with its path relative to
// root ("photos/a.jpg", "/" between the names), its size and the number of
// names its content has (hard links). Links are neither followed nor
// counted; what can't be read is passed over. On Linux one call to the file
// system per file, where std::filesystem makes two and builds full paths: a
// list of a hundred backups reads hundreds of thousands of files.
void visit_files_below(const QString& root,
                       const std::function<void(std::string_view relative, qint64 size, quint64 links)>& visit);

// Hands the file to the desktop's default application for its type, without
// waiting for it. False when no application could be started.
bool open_with_default_application(const QString& path);

// A file created new (it must not exist yet) and written piece by piece;
// finish has the bytes on the disk (fsync) and closes it. Each step returns
// false with the reason in error. A file that isn't finished is closed when
// this object goes and left where it is, for the caller to remove.
class NewDiskFile {
public:
    NewDiskFile() = default;
    ~NewDiskFile();
    NewDiskFile(const NewDiskFile&) = delete;
    NewDiskFile& operator=(const NewDiskFile&) = delete;

    bool open(const QString& path, QString* error);
    bool write(const char* data, qsizetype size, QString* error);
    // The next write goes to `position` bytes from the start.
    bool seek(qint64 position, QString* error);
    bool finish(QString* error);

private:
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Creates the file, which must not exist yet, writes the bytes and has them
// on the disk (fsync) before it returns. False with the reason in error.
bool write_new_file_to_disk(const QString& path, const QByteArray& bytes, QString* error);

// Has a file that was written already (a copy) on the disk, content and
// size. False with the reason in error.
bool flush_file_to_disk(const QString& path, QString* error);
// Has the names in a folder (a file just made, renamed or removed there) on
// the disk. Windows keeps a folder's entries in the file system's own
// journal, so there it has nothing to do.
bool flush_folder_to_disk(const QString& folder, QString* error);

// The bytes still free for this user on the disk that holds the folder;
// nothing when that can't be told.
std::optional<qint64> free_disk_space(const QString& folder);

// What a path names, told from the file system's records of it without
// opening it: opening a FIFO waits for a writer that may never come, and a
// device may never end. A link counts as what it points at.
enum class EntryKind { Missing, File, Folder, Other };
EntryKind entry_kind(const QString& path);

// Opens `path` for reading into `file` only when it is a regular file, in a
// way that never waits: a FIFO or device swapped in after a look at its kind
// is told by the opened handle and closed again at once. False when it isn't
// one (kind then says what it is) or can't be opened (error says why).
bool open_regular_file(QFile& file, const QString& path, EntryKind* kind, QString* error);

// True when another open handle holds the regular file at path locked, as a
// lock file of a running program is (Qt's lock files are, on every
// platform). Never opens anything but a regular file.
bool file_locked_elsewhere(const QString& path);

// Reads a file as it stands on the device rather than what the system still
// holds of it in memory (on Linux its cached pages are dropped first, on
// Windows it is read without the cache), so that reading a copy back proves
// the disk holds it.
class DeviceFileReader {
public:
    DeviceFileReader() = default;
    ~DeviceFileReader();
    DeviceFileReader(const DeviceFileReader&) = delete;
    DeviceFileReader& operator=(const DeviceFileReader&) = delete;

    bool open(const QString& path);
    // Up to size bytes, fewer only at the end of the file; -1 on a read error.
    qint64 read(char* into, qint64 size);

private:
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
    char* aligned_ = nullptr;  // reads without the cache go through a sector-aligned buffer
    qint64 held_ = 0;          // bytes in aligned_
    qint64 given_ = 0;         // of which handed out
    bool at_end_ = false;
#else
    int fd_ = -1;
#endif
};

}  // namespace fvm
