#pragma once

#include <QFile>
#include <QString>

#include "core/refusal.h"

namespace fvm {

// Files that come from outside the program's own folders (a photo chosen
// anywhere, an import sheet, a backup's database chosen for a restore, a
// photo in a backup, a document) are read only when they are regular files.
// What a path names is told without opening it: the open of a FIFO waits for
// a writer that may never come, and a device may never end, which would
// freeze the program for good.

// Why the file at `path` can't be read as a file, as a sentence that names
// it ("'…' is geen gewoon bestand."); empty when it is a regular file.
// Nothing is opened.
QString outside_file_problem(const QString& path);

// Opens `path` for reading into `file` when it is a regular file, in a way
// that never waits on it: something else swapped in under its name after the
// look is told by the open handle itself. False with the sentence of
// outside_file_problem, or why the open failed, in `problem`, and its reason
// (FileMissing, FolderChosen, NotRegularFile or FileUnreadable).
bool open_outside_file(QFile& file, const QString& path, Refusal* problem = nullptr);

}  // namespace fvm
