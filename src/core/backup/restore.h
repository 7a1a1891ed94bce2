#pragma once

#include <optional>

#include <QString>

#include "core/file_ops.h"
#include "core/paths.h"

namespace fvm {

// What a restore takes from the folder of the chosen database file.
struct RestorePlan {
    QString database;         // the chosen file
    QString folder;           // its folder: the backup folder
    QString settings_path;    // settings.json beside it, empty when there is none or it is damaged
    std::optional<Refusal> settings_damage;  // why a settings.json beside it is left out
    QString photos_dir;       // photos beside it, empty when there is none
    QString documents_dir;    // documents beside it, empty when there is none
    qint64 items = 0;         // the pieces in the chosen database
};

// Checks, before anything changes, that what would be restored will start:
// the chosen file is not the live database and is an SQLite database with an
// `items` table; a temporary copy of it comes through the start-up schema
// step, passes the engine's integrity check and then holds every column the
// program reads. A settings.json beside it must pass the settings loader: a
// damaged one is left out of the plan (settings_damage says why), so the
// database and photos can still come back under the current account.
// Throws BackupError with a reason a person understands.
RestorePlan plan_restore(const QString& chosen_file, const AppPaths& paths, FileOps& ops = system_file_ops());

// Puts the backup in place; the caller has made the safety backup and closed
// the connection. Everything is first copied beside its target
// ("{name}.restoring-N"); a failure while copying changes nothing. Then the
// photo folder, the settings file and the database are swapped in, in that
// order (a photo folder with a file open elsewhere is the likeliest to
// refuse), each old part first renamed aside ("{name}.replaced-N"), the
// database together with its journal files. A failure at any step takes back
// every step before it, so the live data is all old or all new; the old parts
// are removed once every new one is in place. Throws BackupError.
void restore_files(const RestorePlan& plan, const AppPaths& paths, const CopyProgress& progress = {},
                   FileOps& ops = system_file_ops());

// What a restore cut short (the program ended half-way) leaves beside the
// live files: for the start, before the storage folders are made and the
// database is opened. A live part that is missing is first put back from the
// part renamed aside; then every staged copy and every part renamed aside
// goes. What can't be put back stays for the next start.
void finish_interrupted_restore(const AppPaths& paths, FileOps& ops = system_file_ops());

}  // namespace fvm
