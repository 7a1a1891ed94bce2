#include "core/backup/backup.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "core/constants.h"

namespace fvm {

namespace fs = std::filesystem;

namespace {

// Paths cross between Qt and std::filesystem in the platform's own encoding,
// so names in any script (and on Linux even names that aren't valid UTF-8)
// come through unchanged.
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

QString reason(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

// One step of a copy: a folder to create or a file to copy.
struct CopyJob {
    fs::path from;
    fs::path to;
    bool folder = false;
};

// Lists a folder tree into jobs, folders before what they hold. Links are
// followed, so a linked photo is copied as its content.
void list_tree(const fs::path& from, const fs::path& to, std::vector<CopyJob>& jobs)
{
    jobs.push_back({from, to, true});
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec)
        throw BackupError(QStringLiteral("De map '%1' kon niet worden gelezen: %2").arg(shown(from), reason(ec)));
    for (const fs::directory_entry& entry : it) {
        const fs::path target = to / entry.path().filename();
        std::error_code type_ec;
        if (entry.is_directory(type_ec))
            list_tree(entry.path(), target, jobs);
        else
            jobs.push_back({entry.path(), target, false});
    }
}

void make_folder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec && !fs::is_directory(folder, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        throw BackupError(QStringLiteral("De map '%1' kon niet worden aangemaakt: %2").arg(shown(folder), reason(ec)));
}

void copy_file_with_time(const fs::path& from, const fs::path& to)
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

qint64 file_count(const std::vector<CopyJob>& jobs)
{
    qint64 n = 0;
    for (const CopyJob& job : jobs)
        if (!job.folder)
            ++n;
    return n;
}

void run_jobs(const std::vector<CopyJob>& jobs, const CopyProgress& progress)
{
    const qint64 total = file_count(jobs);
    qint64 done = 0;
    if (progress)
        progress(0, total);
    for (const CopyJob& job : jobs) {
        if (job.folder) {
            make_folder(job.to);
            continue;
        }
        copy_file_with_time(job.from, job.to);
        ++done;
        if (progress)
            progress(done, total);
    }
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

// A name beside `target` that nothing uses yet: "{name}.{tag}-1", "-2", ...
fs::path free_name_beside(const fs::path& target, const char* tag)
{
    for (int n = 1;; ++n) {
        fs::path candidate = target;
        candidate += fs::path(std::string(".") + tag + "-" + std::to_string(n));
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return candidate;
    }
}

void rename_into_place(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        throw BackupError(QStringLiteral("'%1' kon niet worden vervangen: %2").arg(shown(to), reason(ec)));
}

// Removes what a restore staged but didn't put in place.
class StagedFiles {
public:
    ~StagedFiles()
    {
        for (const fs::path& path : paths_) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
    void add(const fs::path& path) { paths_.push_back(path); }
    void placed(const fs::path& path) { std::erase(paths_, path); }

private:
    std::vector<fs::path> paths_;
};

bool has_sqlite_header(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Opens the file read-only on a connection of its own and looks for `items`.
// Returns the reason it is not this program's database, or nothing.
QString check_items_table(const QString& path)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("fvm_restore_check_%1").arg(++counter);
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            problem = QStringLiteral("Het gekozen bestand kon niet als database worden geopend: %1")
                          .arg(db.lastError().text().trimmed());
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'items'"))) {
                problem = QStringLiteral("Het gekozen bestand kon niet als database worden gelezen: %1")
                              .arg(query.lastError().text().trimmed());
            } else if (!query.next()) {
                problem = QStringLiteral("Het gekozen bestand is een database van een ander programma: de tabel "
                                         "'items' met de collectie ontbreekt.");
            } else {
                query.finish();
                if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM items")))
                    problem = QStringLiteral("De collectie in het gekozen bestand kon niet worden gelezen: %1")
                                  .arg(query.lastError().text().trimmed());
            }
            query.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

}  // namespace

QString backup_folder_name(const QDateTime& at)
{
    return QStringLiteral("FVM_Backup_") + at.toString(FILE_STAMP_FORMAT);
}

QString latest_backup_name(const QString& backup_dir)
{
    std::error_code ec;
    fs::directory_iterator it(to_path(backup_dir), ec);
    if (ec)
        return NO_BACKUP_FOUND;
    QString newest = NO_BACKUP_FOUND;
    fs::file_time_type newest_time{};
    bool found = false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return NO_BACKUP_FOUND;
        std::error_code entry_ec;
        if (!it->is_directory(entry_ec))
            continue;
        const fs::file_time_type modified = fs::last_write_time(it->path(), entry_ec);
        if (entry_ec)
            return NO_BACKUP_FOUND;
        // Strictly later only: on equal times the first in the listing stays.
        if (!found || modified > newest_time) {
            found = true;
            newest_time = modified;
            newest = to_qstring(it->path().filename());
        }
    }
    if (ec)
        return NO_BACKUP_FOUND;
    return newest;
}

BackupResult create_backup(const AppPaths& paths, const QDateTime& at, const CopyProgress& progress)
{
    const QString folder_text = paths.backup_dir + QLatin1Char('/') + backup_folder_name(at);
    const fs::path folder = to_path(folder_text);
    BackupResult result;
    try {
        make_folder(folder);
        std::vector<CopyJob> jobs;
        const fs::path db = to_path(paths.db_path);
        const fs::path settings = to_path(paths.settings_path);
        const fs::path photos = to_path(paths.photos_dir);
        if (is_file(db))
            jobs.push_back({db, folder / "velmora.db", false});
        if (is_file(settings))
            jobs.push_back({settings, folder / "settings.json", false});
        if (is_folder(photos))
            list_tree(photos, folder / "photos", jobs);
        run_jobs(jobs, progress);
        result.folder = folder_text;
    } catch (const BackupError& e) {
        result.error = e.text();
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
    }
    return result;
}

RestorePlan plan_restore(const QString& chosen_file, const AppPaths& paths)
{
    if (chosen_file.isEmpty())
        throw BackupError(QStringLiteral("Er is geen bestand gekozen."));
    const fs::path chosen = to_path(chosen_file);
    std::error_code ec;
    if (!fs::exists(chosen, ec))
        throw BackupError(QStringLiteral("Het gekozen bestand bestaat niet (meer): %1").arg(shown(chosen)));
    if (fs::is_directory(chosen, ec))
        throw BackupError(QStringLiteral("'%1' is een map, geen databasebestand.").arg(shown(chosen)));
    const fs::path live = to_path(paths.db_path);
    if (fs::exists(live, ec) && fs::equivalent(chosen, live, ec))
        throw BackupError(QStringLiteral("U hebt de database gekozen die Flonkerveld Manager nu gebruikt. Kies het "
                                         "bestand 'velmora.db' in een back-upmap in %1.")
                              .arg(QDir::toNativeSeparators(paths.backup_dir)));
    const auto size = fs::file_size(chosen, ec);
    if (ec)
        throw BackupError(QStringLiteral("Het gekozen bestand kon niet worden gelezen: %1").arg(reason(ec)));
    if (size == 0)
        throw BackupError(QStringLiteral("Het gekozen bestand is leeg; het is geen database van Flonkerveld Manager."));
    if (!has_sqlite_header(chosen_file))
        throw BackupError(QStringLiteral("Het gekozen bestand is geen database van Flonkerveld Manager (het is "
                                         "geen SQLite-database)."));
    const QString problem = check_items_table(chosen_file);
    if (!problem.isEmpty())
        throw BackupError(problem);

    RestorePlan plan;
    plan.database = chosen_file;
    plan.folder = QFileInfo(chosen_file).absolutePath();
    const QString settings = plan.folder + QStringLiteral("/settings.json");
    const QString photos = plan.folder + QStringLiteral("/photos");
    if (is_file(to_path(settings)))
        plan.settings_path = settings;
    if (is_folder(to_path(photos)))
        plan.photos_dir = photos;
    return plan;
}

void restore_files(const RestorePlan& plan, const AppPaths& paths, const CopyProgress& progress)
{
    const fs::path db = to_path(paths.db_path);
    const fs::path settings = to_path(paths.settings_path);
    const fs::path photos = to_path(paths.photos_dir);

    make_folder(to_path(paths.data_dir));

    // Stage everything beside its target first; nothing live changes yet.
    StagedFiles staged;
    std::vector<CopyJob> jobs;
    const fs::path new_db = free_name_beside(db, "restoring");
    jobs.push_back({to_path(plan.database), new_db, false});
    fs::path new_settings;
    if (!plan.settings_path.isEmpty()) {
        new_settings = free_name_beside(settings, "restoring");
        jobs.push_back({to_path(plan.settings_path), new_settings, false});
    }
    fs::path new_photos;
    if (!plan.photos_dir.isEmpty()) {
        new_photos = free_name_beside(photos, "restoring");
        list_tree(to_path(plan.photos_dir), new_photos, jobs);
    }
    staged.add(new_db);
    if (!new_settings.empty())
        staged.add(new_settings);
    if (!new_photos.empty())
        staged.add(new_photos);
    run_jobs(jobs, progress);

    // The old database's journals must not be applied to the new file.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path journal = db;
        journal += suffix;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(journal, ec)) && !fs::remove(journal, ec))
            throw BackupError(QStringLiteral("'%1' kon niet worden verwijderd: %2").arg(shown(journal), reason(ec)));
    }
    rename_into_place(new_db, db);
    staged.placed(new_db);

    if (!new_settings.empty()) {
        rename_into_place(new_settings, settings);
        staged.placed(new_settings);
    }

    if (!new_photos.empty()) {
        fs::path old_photos;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(photos, ec))) {
            old_photos = free_name_beside(photos, "replaced");
            rename_into_place(photos, old_photos);
        }
        fs::rename(new_photos, photos, ec);
        if (ec) {
            std::error_code back_ec;
            if (!old_photos.empty())
                fs::rename(old_photos, photos, back_ec);
            throw BackupError(QStringLiteral("De fotomap '%1' kon niet worden vervangen: %2").arg(shown(photos), reason(ec)));
        }
        staged.placed(new_photos);
        // The old photos are in the safety backup; a folder that won't go
        // away costs space, not data.
        if (!old_photos.empty())
            fs::remove_all(old_photos, ec);
    }
}

}  // namespace fvm
