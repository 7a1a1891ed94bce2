#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "core/backup/restore_journal.h"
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
    // What beside it is no file or folder to restore (a link, a FIFO in
    // place of settings.json, photos or documents): left out, named in the
    // confirmation. A link is never followed out of the backup folder.
    std::vector<CopyList::Skipped> left_out;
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
// restore journal is written (see restore_journal.h), and the photo folder,
// the documents, the settings file and the database are swapped in, in that
// order, each old part first renamed aside ("{name}.replaced-N"), the
// database together with its journal files. A failure at any step takes back
// every step before it, so the live data is all old or all new; the journal
// and then the old parts go once every new one is in place. A kill at any
// moment is finished by the next start (finish_interrupted_restore). Returns
// what of the photos and documents was left out (see CopyList::add_tree),
// named below the backup folder. Throws BackupError.
std::vector<CopyList::Skipped> restore_files(const RestorePlan& plan, const AppPaths& paths, const CopyProgress& progress = {},
                   FileOps& ops = system_file_ops());

// What a restore cut short (the program ended, the machine lost power) leaves
// beside the live files: for the start, before the storage folders are made
// and the database is opened. With a journal, the swap is completed when
// every new part is still there (they are staged whole before it begins), or
// else every old part is put back; only then does anything go. Without one
// (a restore cut short before its swap, or by an earlier version), a live
// part that is missing is put back from the part renamed aside, and every
// staged copy and every part renamed aside goes. Stuck, with the reason in
// failure, when a part can't be moved: the journal then stays for the next
// start, and nothing may open the data meanwhile.
InterruptedRestore finish_interrupted_restore(const AppPaths& paths, FileOps& ops = system_file_ops(),
                                              QString* failure = nullptr);

}  // namespace fvm
