#include "core/backup/restore.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "core/account/settings.h"
#include "core/clock.h"
#include "core/outside_file.h"
#include "core/store/database.h"

namespace fvm {

namespace fs = std::filesystem;

namespace {

constexpr const char* RESTORING_TAG = "restoring";
constexpr const char* REPLACED_TAG = "replaced";
constexpr const char* JOURNAL_SUFFIXES[] = {"-journal", "-wal", "-shm"};

fs::path with_suffix(const fs::path& path, const char* suffix)
{
    fs::path result = path;
    result += suffix;
    return result;
}

// Removes what a restore staged, whether or not it was put in place: once in
// place a staged name is free again.
class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles()
    {
        for (const fs::path& path : paths_)
            remove_quietly(path);
    }
    fs::path add_beside(const fs::path& target)
    {
        paths_.push_back(free_name_beside(target, RESTORING_TAG));
        return paths_.back();
    }

private:
    std::vector<fs::path> paths_;
};

// The renames that swap the new parts in, remembered so they can be taken back.
class Swap {
public:
    explicit Swap(FileOps& ops) : ops_(ops) {}
    Swap(const Swap&) = delete;
    Swap& operator=(const Swap&) = delete;

    void move_aside(const fs::path& live)
    {
        if (!exists_at_all(live))
            return;
        const fs::path aside = free_name_beside(live, REPLACED_TAG);
        ops_.rename(live, aside);
        steps_.push_back({live, aside, false});
    }
    void put_in(const fs::path& staged, const fs::path& live)
    {
        ops_.rename(staged, live);
        steps_.push_back({live, staged, true});
    }
    // Takes back every rename, the last first; false when one of them failed.
    bool roll_back() noexcept
    {
        bool whole = true;
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            try {
                if (it->placed)
                    ops_.rename(it->live, it->other);
                else
                    ops_.rename(it->other, it->live);
            } catch (...) {
                whole = false;
            }
        }
        steps_.clear();
        return whole;
    }
    // The new parts stand: the old ones go. One that won't go costs space,
    // not data (the safety backup holds it), and the next start tries again.
    void remove_old()
    {
        for (const Step& step : steps_)
            if (!step.placed)
                remove_quietly(step.other);
        steps_.clear();
    }

private:
    struct Step {
        fs::path live;
        fs::path other;  // where the old part went, or where the new one came from
        bool placed;     // a new part put in, not an old one moved aside
    };
    FileOps& ops_;
    std::vector<Step> steps_;
};

// Puts the newest part renamed aside back when `live` is missing. True when
// `live` is there afterwards.
bool put_back_when_missing(const fs::path& live, FileOps& ops)
{
    if (exists_at_all(live))
        return true;
    const std::vector<fs::path> asides = tagged_beside(live, REPLACED_TAG);
    if (asides.empty())
        return false;
    try {
        ops.rename(asides.back(), live);
        return true;
    } catch (const BackupError&) {
        return false;
    }
}

void remove_tagged(const fs::path& live, const char* tag)
{
    for (const fs::path& path : tagged_beside(live, tag))
        remove_quietly(path);
}

bool has_sqlite_header(const QString& path)
{
    QFile file;
    if (!open_outside_file(file, path))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Opens the file read-only on a connection of its own and looks for `items`.
// Why it is not this program's database, or nothing.
std::optional<Refusal> check_items_table(const QString& path)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("fvm_restore_check_%1").arg(++counter);
    std::optional<Refusal> problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            problem = Refusal{Reason::NotOpenable, QStringLiteral("Het gekozen bestand kon niet als database worden "
                                                                  "geopend: %1")
                                                       .arg(db.lastError().text().trimmed())};
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'items'"))) {
                problem = Refusal{Reason::NotOpenable, QStringLiteral("Het gekozen bestand kon niet als database "
                                                                      "worden gelezen: %1")
                                                           .arg(query.lastError().text().trimmed())};
            } else if (!query.next()) {
                problem = Refusal{Reason::ForeignDatabase,
                                  QStringLiteral("Het gekozen bestand is een database van een ander programma: de "
                                                 "tabel 'items' met de collectie ontbreekt.")};
            }
            query.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

// Brings a copy of the file through the program's own start-up schema step
// and checks the result as the program will find it at the next start.
// Why it would not start, or nothing.
std::optional<Refusal> check_as_started(const QString& path, FileOps& ops, qint64& items)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return Refusal{Reason::NotCheckable,
                       QStringLiteral("Er kon geen tijdelijke map worden gemaakt om de database te controleren: %1")
                           .arg(scratch.errorString())};
    const QString copy = scratch.filePath(QStringLiteral("velmora.db"));
    try {
        ops.copy_file(to_path(path), to_path(copy));
    } catch (const FileError&) {
        return Refusal{Reason::NotCheckable,
                       QStringLiteral("Het gekozen bestand kon niet worden gelezen om het te controleren.")};
    }
    // The copy has the file's permissions; it must be writable for the check.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    const SystemClock clock;
    try {
        Database db(copy, clock);
        QSqlQuery query(db.conn());
        if (!query.exec(QStringLiteral("PRAGMA integrity_check")))
            return Refusal{Reason::NotCheckable, QStringLiteral("De gekozen database kon niet worden gecontroleerd: %1")
                                                     .arg(query.lastError().text().trimmed())};
        QStringList findings;
        while (query.next() && findings.size() < 3)
            findings << query.value(0).toString();
        query.finish();
        if (findings != QStringList{QStringLiteral("ok")})
            return Refusal{
                Reason::DamagedDatabase,
                QStringLiteral("De gekozen database is beschadigd: %1").arg(findings.join(QStringLiteral("; ")))};
        const QStringList missing = db.missing_columns();
        if (missing.isEmpty())
            items = db.count_items();
        if (missing.size() == 1)
            return Refusal{Reason::MissingColumns,
                           QStringLiteral("De gekozen database heeft een indeling die Flonkerveld Manager niet kan "
                                          "gebruiken: de kolom %1 ontbreekt.")
                               .arg(missing.front())};
        if (!missing.isEmpty()) {
            constexpr int shown_at_most = 5;
            QString list = missing.mid(0, shown_at_most).join(QStringLiteral(", "));
            if (missing.size() > shown_at_most)
                list += QStringLiteral(" en %1 andere").arg(missing.size() - shown_at_most);
            return Refusal{Reason::MissingColumns,
                           QStringLiteral("De gekozen database heeft een indeling die Flonkerveld Manager niet kan "
                                          "gebruiken: de kolommen %1 ontbreken.")
                               .arg(list)};
        }
    } catch (const DatabaseError& e) {
        return Refusal{Reason::NotUpgradable,
                       QStringLiteral("De gekozen database kan niet worden bijgewerkt naar de indeling van deze versie "
                                      "of is beschadigd: %1")
                           .arg(e.text())};
    }
    return std::nullopt;
}

}  // namespace

RestorePlan plan_restore(const QString& chosen_file, const AppPaths& paths, FileOps& ops)
{
    if (chosen_file.isEmpty())
        throw BackupError(Reason::NoFileChosen, QStringLiteral("Er is geen bestand gekozen."));
    const fs::path chosen = to_path(chosen_file);
    std::error_code ec;
    if (!fs::exists(chosen, ec))
        throw BackupError(Reason::FileMissing,
                          QStringLiteral("Het gekozen bestand bestaat niet (meer): %1").arg(shown(chosen)));
    if (fs::is_directory(chosen, ec))
        throw BackupError(Reason::FolderChosen,
                          QStringLiteral("'%1' is een map, geen databasebestand.").arg(shown(chosen)));
    if (!fs::is_regular_file(chosen, ec))
        throw BackupError(Reason::NotRegularFile,
                          QStringLiteral("'%1' is geen gewoon bestand en dus geen database van Flonkerveld Manager.")
                              .arg(shown(chosen)));
    const fs::path live = to_path(paths.db_path);
    if (fs::exists(live, ec) && fs::equivalent(chosen, live, ec))
        throw BackupError(Reason::LiveDatabaseChosen,
                          QStringLiteral("U hebt de database gekozen die Flonkerveld Manager nu gebruikt. Kies het "
                                         "bestand 'velmora.db' in een back-upmap in %1.")
                              .arg(QDir::toNativeSeparators(paths.backup_dir)));
    const auto size = fs::file_size(chosen, ec);
    if (ec)
        throw BackupError(Reason::FileUnreadable, QStringLiteral("Het gekozen bestand kon niet worden gelezen: %1")
                                                      .arg(QString::fromLocal8Bit(ec.message().c_str())));
    if (size == 0)
        throw BackupError(Reason::EmptyFile,
                          QStringLiteral("Het gekozen bestand is leeg; het is geen database van Flonkerveld Manager."));
    if (!has_sqlite_header(chosen_file))
        throw BackupError(Reason::NotSqlite,
                          QStringLiteral("Het gekozen bestand is geen database van Flonkerveld Manager (het is "
                                         "geen SQLite-database)."));
    RestorePlan plan;
    if (const std::optional<Refusal> problem = check_items_table(chosen_file))
        throw BackupError(problem->reason, problem->text);
    if (const std::optional<Refusal> problem = check_as_started(chosen_file, ops, plan.items))
        throw BackupError(problem->reason, problem->text);

    plan.database = chosen_file;
    plan.folder = QFileInfo(chosen_file).absolutePath();
    const QString settings = plan.folder + QStringLiteral("/settings.json");
    const QString photos = plan.folder + QStringLiteral("/photos");
    if (exists_at_all(to_path(settings))) {
        Refusal damage;
        if (read_settings_file(settings, &damage))
            plan.settings_path = settings;
        else
            plan.settings_damage = damage;
    }
    if (is_folder(to_path(photos)))
        plan.photos_dir = photos;
    const QString documents = plan.folder + QStringLiteral("/documents");
    if (is_folder(to_path(documents)))
        plan.documents_dir = documents;
    return plan;
}

void restore_files(const RestorePlan& plan, const AppPaths& paths, const CopyProgress& progress, FileOps& ops)
{
    const fs::path db = to_path(paths.db_path);
    const fs::path settings = to_path(paths.settings_path);
    const fs::path photos = to_path(paths.photos_dir);

    ops.make_folder(to_path(paths.data_dir));

    // Stage everything beside its target first; nothing live changes yet.
    StagedFiles staged;
    CopyList list;
    const fs::path new_db = staged.add_beside(db);
    list.add_file(to_path(plan.database), new_db);
    fs::path new_settings;
    if (!plan.settings_path.isEmpty()) {
        new_settings = staged.add_beside(settings);
        list.add_file(to_path(plan.settings_path), new_settings);
    }
    fs::path new_photos;
    if (!plan.photos_dir.isEmpty()) {
        new_photos = staged.add_beside(photos);
        list.add_tree(to_path(plan.photos_dir), new_photos);
    }
    const fs::path documents = to_path(paths.documents_dir);
    fs::path new_documents;
    if (!plan.documents_dir.isEmpty()) {
        new_documents = staged.add_beside(documents);
        list.add_tree(to_path(plan.documents_dir), new_documents);
    }
    list.copy(progress, ops);

    Swap swap(ops);
    try {
        if (!new_photos.empty()) {
            swap.move_aside(photos);
            swap.put_in(new_photos, photos);
        }
        if (!new_documents.empty()) {
            swap.move_aside(documents);
            swap.put_in(new_documents, documents);
        }
        if (!new_settings.empty()) {
            swap.move_aside(settings);
            swap.put_in(new_settings, settings);
        }
        // The old database's journals go with it: applied to the new file
        // they would damage it.
        swap.move_aside(db);
        for (const char* suffix : JOURNAL_SUFFIXES)
            swap.move_aside(with_suffix(db, suffix));
        swap.put_in(new_db, db);
    } catch (const BackupError& e) {
        const bool whole = swap.roll_back();
        throw BackupError(e.reason(),
                          e.text() + (whole ? QStringLiteral("\nDe huidige gegevens zijn ongewijzigd gebleven.")
                                            : QStringLiteral("\nNiet alles kon worden teruggezet zoals het was; de "
                                                             "veiligheidsback-up bevat alles van voor het "
                                                             "terugzetten.")));
    }
    swap.remove_old();
}

void finish_interrupted_restore(const AppPaths& paths, FileOps& ops)
{
    const fs::path db = to_path(paths.db_path);
    for (const fs::path& live :
         {to_path(paths.photos_dir), to_path(paths.documents_dir), to_path(paths.settings_path), db}) {
        const bool was_missing = !exists_at_all(live);
        // An old part that won't come back stays aside for the next start.
        if (!put_back_when_missing(live, ops) && !tagged_beside(live, REPLACED_TAG).empty())
            continue;
        if (live == db) {
            // Journals belong to the database beside them: with the old one
            // put back they come back too, beside a new one they go.
            for (const char* suffix : JOURNAL_SUFFIXES) {
                const fs::path journal = with_suffix(db, suffix);
                if (was_missing)
                    put_back_when_missing(journal, ops);
                remove_tagged(journal, REPLACED_TAG);
            }
        }
        remove_tagged(live, REPLACED_TAG);
        remove_tagged(live, RESTORING_TAG);
    }
}

}  // namespace fvm
