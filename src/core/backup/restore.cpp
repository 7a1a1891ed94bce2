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
#include "core/backup/restore_journal.h"
#include "core/backup/restore_schema.h"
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

// The name of a path below the app-data folder, as the journal keeps it.
QString relative_name(const AppPaths& paths, const fs::path& path)
{
    return QDir(paths.appdata_dir).relativeFilePath(to_qstring(path));
}

// The parts of the swap in its order: the photo folder (the likeliest to
// refuse, with a file open elsewhere), the documents, the settings, then the
// old database's journals (applied to the new file they would damage it) and
// the database. Each old part's place aside is chosen here, once.
std::vector<SwapPart> swap_parts(const AppPaths& paths, const std::vector<std::pair<fs::path, fs::path>>& staged)
{
    std::vector<SwapPart> parts;
    const auto add = [&](const fs::path& live, const fs::path& new_part) {
        const bool had_live = exists_at_all(live);
        if (new_part.empty() && !had_live)
            return;
        fs::path aside = free_name_beside(live, REPLACED_TAG);
        parts.push_back({relative_name(paths, live), relative_name(paths, aside),
                         new_part.empty() ? QString() : relative_name(paths, new_part), had_live});
    };
    const fs::path db = to_path(paths.db_path);
    for (const auto& [live, new_part] : staged) {
        if (live == db)
            for (const char* suffix : JOURNAL_SUFFIXES)
                add(with_suffix(db, suffix), {});
        add(live, new_part);
    }
    return parts;
}

// A part of the swap that is already as the backup has it.
bool is_in_place(const RestoreJournal& journal, const SwapPart& part)
{
    const bool live = exists_at_all(journal.at(part.live));
    if (part.staged.isEmpty())
        return !live;
    const bool aside = exists_at_all(journal.at(part.aside));
    return part.had_live ? aside && live : live && !exists_at_all(journal.at(part.staged));
}

// True when the swap can be completed: every new part is in place or still
// staged whole (staging ends before the journal is written).
bool can_complete(const RestoreJournal& journal, const std::vector<SwapPart>& parts)
{
    for (const SwapPart& part : parts)
        if (!is_in_place(journal, part) && !part.staged.isEmpty() && !exists_at_all(journal.at(part.staged)))
            return false;
    return true;
}

// What is left once the swap stands one way or the other: the old parts set
// aside (when it was completed) or the new ones staged (when it was rolled
// back). One that won't go costs space, not data, and goes at the next start.
void remove_leftovers(const RestoreJournal& journal, const std::vector<SwapPart>& parts)
{
    for (const SwapPart& part : parts) {
        remove_quietly(journal.at(part.aside));
        if (!part.staged.isEmpty())
            remove_quietly(journal.at(part.staged));
    }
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

    // Checked as it will be restored: without the schema objects of its own.
    try {
        if (std::optional<Refusal> kind = foreign_kind_of_table(copy))
            return kind;
        keep_only_own_schema(copy);
    } catch (const BackupError& e) {
        return Refusal{e.reason(), e.text()};
    }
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
    // A link or a FIFO under one of these names is no part of the backup: a
    // link to /usr/share/doc as "photos" would become the photo folder.
    const auto usable = [&plan](const QString& path, bool folder) {
        const fs::path entry = to_path(path);
        if (!exists_at_all(entry))
            return false;
        std::error_code status_ec;
        const fs::file_status own = fs::symlink_status(entry, status_ec);
        if (fs::is_symlink(own) || (folder ? !fs::is_directory(own) : !fs::is_regular_file(own))) {
            const auto why = fs::is_symlink(own) ? (is_folder(entry) ? CopyList::Skipped::Why::FolderLink
                                                                     : CopyList::Skipped::Why::LinkOut)
                                                 : CopyList::Skipped::Why::NotAFile;
            plan.left_out.push_back({entry.filename(), why});
            return false;
        }
        return true;
    };
    if (usable(settings, false)) {
        Refusal damage;
        if (read_settings_file(settings, &damage))
            plan.settings_path = settings;
        else
            plan.settings_damage = damage;
    }
    if (usable(photos, true))
        plan.photos_dir = photos;
    const QString documents = plan.folder + QStringLiteral("/documents");
    if (usable(documents, true))
        plan.documents_dir = documents;
    return plan;
}

std::vector<CopyList::Skipped> restore_files(const RestorePlan& plan, const AppPaths& paths,
                                             const CopyProgress& progress, FileOps& ops)
{
    const fs::path db = to_path(paths.db_path);
    ops.make_folder(to_path(paths.data_dir));

    // Stage everything beside its target first; nothing live changes yet.
    StagedFiles staged;
    CopyList list;
    std::vector<std::pair<fs::path, fs::path>> placed;  // live part, new part
    std::vector<CopyList::Skipped> left_out;
    const auto stage = [&](const QString& live, const QString& from, bool tree) {
        if (from.isEmpty())
            return;
        const fs::path new_part = staged.add_beside(to_path(live));
        if (tree)
            list.add_tree(to_path(from), new_part);
        else
            list.add_file(to_path(from), new_part);
        placed.emplace_back(to_path(live), new_part);
        // Named below the backup folder, as the confirmation shows them.
        for (CopyList::Skipped& skipped : list.take_skipped()) {
            skipped.path = to_path(from).filename() / skipped.path;
            left_out.push_back(std::move(skipped));
        }
    };
    stage(paths.photos_dir, plan.photos_dir, true);
    stage(paths.documents_dir, plan.documents_dir, true);
    stage(paths.settings_path, plan.settings_path, false);
    stage(paths.db_path, plan.database, false);
    list.copy(progress, ops);
    // The database as the program makes it, before it counts: the triggers,
    // views and indexes a backup brings of its own stay behind.
    keep_only_own_schema(to_qstring(placed.back().second));
    ops.flush_file(placed.back().second);

    RestoreJournal journal(paths, ops);
    const std::vector<SwapPart> parts = swap_parts(paths, placed);
    // On the disk before the first rename: from here on a start finishes
    // the swap one way or the other.
    journal.write(parts, RestoreJournal::Decision::Open);
    try {
        swap_in(journal, parts, ops);
    } catch (const BackupError& e) {
        // Said first, so a start after a kill in the middle of putting it
        // back goes on the same way.
        try {
            journal.write(parts, RestoreJournal::Decision::RollBack);
        } catch (const FileError&) {
        }
        const bool whole = swap_back(journal, parts, ops);
        if (whole)
            journal.remove();
        throw BackupError(e.reason(),
                          e.text() + (whole ? QStringLiteral("\nDe huidige gegevens zijn ongewijzigd gebleven.")
                                            : QStringLiteral("\nNiet alles kon worden teruggezet zoals het was; de "
                                                             "veiligheidsback-up bevat alles van voor het "
                                                             "terugzetten.")));
    }
    // Every new part stands: the journal goes first, then the old parts.
    journal.remove();
    remove_leftovers(journal, parts);
    return left_out;
}

namespace {

// What a restore of an earlier version cut short leaves, without a journal:
// a live part that is missing is put back from the part renamed aside; then
// every staged copy and every part renamed aside goes.
void finish_without_journal(const AppPaths& paths, FileOps& ops)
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

}  // namespace

InterruptedRestore finish_interrupted_restore(const AppPaths& paths, FileOps& ops, QString* failure)
{
    RestoreJournal journal(paths, ops);
    std::vector<SwapPart> parts;
    RestoreJournal::Decision decision = RestoreJournal::Decision::Open;
    if (!journal.read(parts, decision)) {
        // No journal: at most copies staged before a swap began.
        remove_quietly(to_path(journal.path()));
        finish_without_journal(paths, ops);
        return InterruptedRestore::None;
    }
    if (decision == RestoreJournal::Decision::Open) {
        // What the user asked for, where it can still be had: every new part
        // was staged whole before the journal was written.
        decision = can_complete(journal, parts) ? RestoreJournal::Decision::Complete
                                                : RestoreJournal::Decision::RollBack;
        try {
            journal.write(parts, decision);
        } catch (const FileError& e) {
            if (failure)
                *failure = e.text();
            return InterruptedRestore::Stuck;
        }
    }
    if (decision == RestoreJournal::Decision::Complete) {
        try {
            swap_in(journal, parts, ops);
        } catch (const FileError& e) {
            if (failure)
                *failure = e.text();
            return InterruptedRestore::Stuck;
        }
    } else if (!swap_back(journal, parts, ops, failure)) {
        return InterruptedRestore::Stuck;
    }
    if (!journal.remove()) {
        if (failure)
            *failure = QStringLiteral("'%1' kon niet worden verwijderd.").arg(QDir::toNativeSeparators(journal.path()));
        return InterruptedRestore::Stuck;
    }
    remove_leftovers(journal, parts);
    finish_without_journal(paths, ops);
    return decision == RestoreJournal::Decision::Complete ? InterruptedRestore::Completed
                                                          : InterruptedRestore::RolledBack;
}

}  // namespace fvm
