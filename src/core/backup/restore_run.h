#pragma once

#include <functional>

#include <QString>

#include "core/backup/restore.h"

namespace fvm {

class Clock;
class Database;

// The two stretches of copying a restore does, each with its own progress.
enum class RestorePhase { SafetyBackup, Files };
// The progress callback of a phase, asked for as the phase begins.
using RestoreProgress = std::function<CopyProgress(RestorePhase)>;

struct RestoreRun {
    enum class Outcome {
        Restored,            // the restored files are in place: the program ends, the next start reads them
        SafetyBackupFailed,  // nothing changed; the database stays open as it was
        Failed,              // nothing of the backup stayed; the database is open again as it now is
        FailedClosed,        // as Failed, but the database could not be opened again: the program ends
    };
    Outcome outcome = Outcome::Failed;
    QString safety_folder;   // the safety backup, in the platform's separators
    QString reason;          // why the restore failed
    QString reopen_failure;  // why the database could not be opened again (FailedClosed)
    // What of the backup was left out (links, FIFOs; see RestorePlan::left_out), for the confirmation.
    std::vector<CopyList::Skipped> skipped;
};

// The restore once the user has agreed to the plan: a safety backup of the
// current state (its folder names what is restored), then the connection
// closed and restore_files. When that fails the program goes on with the data
// as it then is, never on a closed connection: what a restore cut short
// leaves is put back as the next start would, and the database opened again.
RestoreRun run_restore(Database& db, const RestorePlan& plan, const AppPaths& paths, const Clock& clock,
                       const RestoreProgress& progress = {}, FileOps& ops = system_file_ops());

}  // namespace fvm
