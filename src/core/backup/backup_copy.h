#pragma once

#include <QString>

#include "core/file_ops.h"

namespace fvm {

// The folder a copy of the backup gets in target_dir: one of the backup's name.
QString copy_destination(const QString& backup_folder, const QString& target_dir);

// Copies a backup folder with everything in it into target_dir (a USB stick,
// an external disk) as copy_destination, then compares every file of the copy
// with the backup's, size and every byte. The copy is written under the
// unfinished backup name and takes the backup's name only once all of it is
// there and checked out. When anything fails it is removed, or, where even
// that fails (the stick pulled out), it keeps the unfinished name that marks
// it incomplete; the message says which. An existing folder of the
// destination's name is replaced only when `replace` is true, and only after
// the new copy checked out. The backup itself is only read; what of it is no
// file to copy (a link, a FIFO) is left out and named. Throws BackupError
// with a reason a person understands.
struct BackupCopy {
    qint64 files = 0;                         // the files copied and checked
    std::vector<CopyList::Skipped> skipped;   // left out, relative to the backup folder
};
BackupCopy copy_backup_to(const QString& backup_folder, const QString& target_dir, bool replace,
                          const CopyProgress& copying = {}, const CopyProgress& checking = {},
                          FileOps& ops = system_file_ops());

}  // namespace fvm
