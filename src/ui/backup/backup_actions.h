#pragma once

#include "core/backup/backup_list.h"

namespace fvm {

class FlonkerveldManagerApp;

// Deletes a backup of the list after a question naming its time; the newest
// backup and a safety backup of the last day take a second question. Failures
// are reported. True when the backup is gone.
bool delete_backup_asked(FlonkerveldManagerApp& app, const BackupEntry& entry, bool newest);

// Asks for a folder (a USB stick), copies the backup there with a progress
// window, checks the copy file by file and says how it went.
void copy_backup_asked(FlonkerveldManagerApp& app, const BackupEntry& entry);

}  // namespace fvm
