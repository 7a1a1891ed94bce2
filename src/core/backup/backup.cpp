#include "core/backup/backup.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/constants.h"

namespace fvm {

namespace fs = std::filesystem;

namespace {

// Moves every file of `from` into `to`, over what is there, folders merged.
void merge_into(const fs::path& from, const fs::path& to, FileOps& ops)
{
    // Works depth first and moves files only, so the source folders stay behind for the caller to
    // remove. Files in the target without a counterpart in the source are kept.
    ops.make_folder(to);
    std::error_code ec;
    for (fs::directory_iterator it(from, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        std::error_code type_ec;
        if (it->is_directory(type_ec))
            merge_into(it->path(), target, ops);
        else
            ops.rename(it->path(), target);
    }
    // A listing that fails ends the loop just as a finished one does; without this test a
    // half-merged folder would count as complete.
    if (ec)
        throw BackupError(QStringLiteral("De map '%1' kon niet worden gelezen: %2")
                              .arg(shown(from), QString::fromLocal8Bit(ec.message().c_str())));
}

QByteArray safety_marker_text(const QDateTime& at, const QString& restoring)
{
    return QStringLiteral("Veiligheidsback-up, automatisch gemaakt op %1, vlak voordat deze back-up werd "
                          "teruggezet:\n%2\n")
        .arg(at.toString(SETTINGS_TIME_FORMAT), QDir::toNativeSeparators(restoring))
        .toUtf8();
}

}  // namespace

QString backup_folder_name(const QDateTime& at)
{
    return QStringLiteral("FVM_Backup_") + at.toString(FILE_STAMP_FORMAT);
}

// The leading dot keeps backup_stamp from matching the name, so backup_folders leaves such a
// folder out.
QString unfinished_backup_name(const QString& folder_name)
{
    return QLatin1Char('.') + folder_name + QStringLiteral(".partial");
}

bool is_unfinished_backup_name(const QString& name)
{
    return name.startsWith(QStringLiteral(".FVM_Backup_")) && name.endsWith(QStringLiteral(".partial"));
}

std::optional<QDateTime> backup_stamp(const QString& folder_name)
{
    static const QString prefix = QStringLiteral("FVM_Backup_");
    // The length test relies on FILE_STAMP_FORMAT producing exactly as many characters as it has
    // itself. With a format that doesn't, no folder would be recognised.
    if (!folder_name.startsWith(prefix) || folder_name.size() != prefix.size() + FILE_STAMP_FORMAT.size())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(folder_name.mid(prefix.size()), FILE_STAMP_FORMAT);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

// A folder that can't be listed gives an empty or shorter list, not an exception.
QStringList backup_folders(const QString& backup_dir)
{
    QStringList folders;
    std::error_code ec;
    for (fs::directory_iterator it(to_path(backup_dir), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code entry_ec;
        const QString name = to_qstring(it->path().filename());
        if (it->is_directory(entry_ec) && backup_stamp(name))
            folders << backup_dir + QLatin1Char('/') + name;
    }
    // The stamp's digits sort as its time does.
    std::sort(folders.begin(), folders.end(), std::greater<>());
    return folders;
}

QString newest_backup_folder(const QString& backup_dir)
{
    // value(0) gives an empty text for an empty list, which create_backup reads as having no
    // earlier backup to share photos with.
    return backup_folders(backup_dir).value(0);
}

// Goes by modification time and accepts any folder name except an unfinished one, unlike
// newest_backup_folder, which goes by the stamp in the name. The two can therefore name different
// folders.
QString latest_backup_name(const QString& backup_dir)
{
    std::error_code ec;
    fs::directory_iterator it(to_path(backup_dir), ec);
    if (ec)
        return NO_BACKUP_FOUND;
    QString newest = NO_BACKUP_FOUND;
    fs::file_time_type newest_time{};
    // The first candidate needs this flag: newest_time starts at the file clock's epoch, which on
    // some platforms lies later than real file times, so comparing alone could reject them all.
    bool found = false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return NO_BACKUP_FOUND;
        std::error_code entry_ec;
        if (!it->is_directory(entry_ec))
            continue;
        const QString name = to_qstring(it->path().filename());
        if (is_unfinished_backup_name(name))
            continue;
        const fs::file_time_type modified = fs::last_write_time(it->path(), entry_ec);
        // One unreadable time makes the whole answer unknown, since that folder might have been
        // the newest.
        if (entry_ec)
            return NO_BACKUP_FOUND;
        // Strictly later only: on equal times the first in the listing stays.
        if (!found || modified > newest_time) {
            found = true;
            newest_time = modified;
            newest = name;
        }
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops without
    // reaching its own test; the error shows up here.
    if (ec)
        return NO_BACKUP_FOUND;
    return newest;
}

namespace {

QString stamps_path(const AppPaths& paths)
{
    return paths.data_dir + QLatin1Char('/') + BACKUP_STAMPS_NAME;
}

// The stamps noted for the backup `earlier`; none when they are of another
// backup (or none were noted, by an older version), or the file isn't a plain one.
FileStamps read_stamps(const AppPaths& paths, const QString& earlier)
{
    const QString path = stamps_path(paths);
    if (!is_file(to_path(path)))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray folder = file.readLine();
    folder.chop(1);
    if (QString::fromUtf8(folder) != QFileInfo(earlier).fileName())
        return {};
    return stamps_from_text(file.readAll(), to_path(earlier));
}

// Notes the stamps of the backup just made. Without them the next backup
// compares the files' bytes instead, so a failure here costs only time: it
// is no failure of the backup, and the note is written apart from it.
void note_stamps(const AppPaths& paths, const QString& name, const FileStamps& stamps, const fs::path& folder)
{
    try {
        system_file_ops().write_atomically(to_path(stamps_path(paths)), name.toUtf8() + '\n' + stamps_text(stamps, folder));
    } catch (const std::exception&) {
        remove_quietly(to_path(stamps_path(paths)));
    }
}

}  // namespace

BackupResult create_backup(const AppPaths& paths, const QDateTime& at, const CopyProgress& progress, FileOps& ops,
                           const QString& restoring)
{
    const QString name = backup_folder_name(at);
    const QString folder_text = paths.backup_dir + QLatin1Char('/') + name;
    const fs::path folder = to_path(folder_text);
    const fs::path unfinished = to_path(paths.backup_dir + QLatin1Char('/') + unfinished_backup_name(name));
    BackupResult result;
    try {
        if (exists_at_all(folder) && !is_folder(folder))
            throw BackupError(QStringLiteral("De map '%1' kon niet worden aangemaakt: er staat al een bestand met "
                                             "die naam.")
                                  .arg(shown(folder)));
        // Photos unchanged since the newest backup share its copies. Looked
        // up before this backup's own folder exists under its unfinished name.
        const QString earlier = newest_backup_folder(paths.backup_dir);
        remove_quietly(unfinished);
        ops.make_folder(unfinished);
        if (!restoring.isEmpty())
            ops.write_new_file(unfinished / to_path(SAFETY_MARKER_NAME), safety_marker_text(at, restoring));
        CopyList list;
        if (!earlier.isEmpty())
            list.set_earlier_stamps(read_stamps(paths, earlier));
        const fs::path db = to_path(paths.db_path);
        const fs::path settings = to_path(paths.settings_path);
        const fs::path photos = to_path(paths.photos_dir);
        if (is_file(db))
            list.add_file(db, unfinished / "velmora.db");
        if (is_file(settings))
            list.add_file(settings, unfinished / "settings.json");
        // The documents as the photos: unchanged ones share the earlier copy.
        for (const auto& [live, folder_name] :
             {std::pair{photos, "photos"}, std::pair{to_path(paths.documents_dir), "documents"}})
            if (is_folder(live))
                list.add_tree(live, unfinished / folder_name,
                              earlier.isEmpty() ? fs::path()
                                                : to_path(earlier + QLatin1Char('/') + QLatin1String(folder_name)));
        const CopyList::Done done = list.copy(progress, ops);
        // Its own names (the database, the settings, the marker) before it counts.
        ops.flush_folder(unfinished);
        if (is_folder(folder))
            merge_into(unfinished, folder, ops);
        else
            ops.rename(unfinished, folder);
        note_stamps(paths, name, done.stamps, unfinished);
        result.folder = folder_text;
        result.skipped = list.skipped();
    } catch (const BackupError& e) {
        result.error = e.text();
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
    }
    remove_quietly(unfinished);
    return result;
}

QString skipped_photos_note(const std::vector<CopyList::Skipped>& skipped)
{
    return skipped_entries_note(skipped, QStringLiteral("Uit de fotomap overgeslagen, en dus niet in de back-up:"),
                                QStringLiteral("de fotomap"));
}

namespace {

bool is_read_only(const fs::path& path, [[maybe_unused]] bool folder)
{
#ifndef _WIN32
    // Elsewhere a file goes with its folder, whatever its own rights say; a
    // photo shared with a backup the user protected takes those rights along.
    if (!folder)
        return false;
#endif
    std::error_code ec;
    const fs::perms perms = fs::status(path, ec).permissions();
    // Only the owner's write bit counts: mode 0555 is read-only, 0755 is not. When the rights
    // can't be read, the entry is treated as writable.
    return !ec && (perms & fs::perms::owner_write) == fs::perms::none;
}

// The first entry of the backup that the user made read-only, or nothing.
std::optional<fs::path> read_only_part(const fs::path& folder)
{
    if (is_read_only(folder, true))
        return folder;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code type_ec;
        // A link to a folder is not treated as a folder, so outside Windows the rights of its
        // target don't block the deletion. The iterator doesn't descend into such links either.
        const bool is_dir = it->is_directory(type_ec) && !it->is_symlink(type_ec);
        if (is_read_only(it->path(), is_dir))
            return it->path();
    }
    return std::nullopt;
}

}  // namespace

void delete_backup(const QString& folder, const QString& backup_dir, FileOps& ops)
{
    const fs::path path = to_path(folder);
    const QString name = to_qstring(path.filename());
    std::error_code ec;
    if (!backup_stamp(name) || !fs::equivalent(path.parent_path(), to_path(backup_dir), ec) || !is_folder(path))
        throw BackupError(
            Reason::NotABackup,
            QStringLiteral("'%1' is geen back-upmap in %2.").arg(shown(path), shown(to_path(backup_dir))));
    if (const auto read_only = read_only_part(path))
        throw BackupError(Reason::ReadOnlyBackup,
                          QStringLiteral("'%1' is alleen-lezen. Er is niets verwijderd; maak de back-up eerst "
                                         "beschrijfbaar als u hem echt wilt verwijderen.")
                              .arg(shown(*read_only)));
    // Under the unfinished name it no longer looks like a backup, even when
    // the removal stops half-way; the next start removes what is left.
    const fs::path doomed = path.parent_path() / to_path(unfinished_backup_name(name));
    remove_quietly(doomed);
    try {
        ops.rename(path, doomed);
    } catch (const BackupError& e) {
        throw BackupError(Reason::BackupNotRemoved, e.text() + QStringLiteral("\nEr is niets verwijderd."));
    }
    try {
        ops.remove_tree(doomed);
    } catch (const BackupError& e) {
        throw BackupError(Reason::BackupPartlyRemoved,
                          e.text() + QStringLiteral("\nDe back-up is maar voor een deel verwijderd; wat over is, "
                                                    "wordt bij de volgende start opgeruimd."));
    }
}

void remove_unfinished_backups(const QString& backup_dir)
{
    // Paths are collected first and removed afterwards, because whether a directory iterator
    // notices entries removed during its walk is unspecified.
    std::vector<fs::path> unfinished;
    std::error_code ec;
    for (fs::directory_iterator it(to_path(backup_dir), ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (is_unfinished_backup_name(to_qstring(it->path().filename())))
            unfinished.push_back(it->path());
    for (const fs::path& path : unfinished)
        remove_quietly(path);
}

}  // namespace fvm
