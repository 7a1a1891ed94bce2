#pragma once

#include <vector>

#include <QString>

#include "core/file_ops.h"
#include "core/paths.h"

namespace fvm {

// The swap of a restore is all-or-nothing across a kill or a power cut: before
// its first rename, a small journal (flushed to the disk) names each part's
// old and new place. A start that finds it completes the swap, or, where it
// can't, puts every old part back; only then does anything go.

// One part the swap puts in place, its names relative to the app-data folder.
struct SwapPart {
    QString live;     // "photos": where the part is in use
    QString aside;    // "photos.replaced-1": where the old part goes
    QString staged;   // "photos.restoring-1": the new part; empty for a part that only goes (a journal of the old database)
    bool had_live = false;  // there was an old part
};

// The journal in the data folder: "restore.journal".
class RestoreJournal {
public:
    enum class Decision { Open, Complete, RollBack };

    RestoreJournal(const AppPaths& paths, FileOps& ops);

    QString path() const;
    // Written whole and flushed before it returns. Throws FileError.
    void write(const std::vector<SwapPart>& parts, Decision decision);
    // False when there is none or it can't be read; then parts stays empty.
    bool read(std::vector<SwapPart>& parts, Decision& decision) const;
    // Removes it, flushed; true when it is gone.
    bool remove();

    // The absolute path of a part's name.
    std::filesystem::path at(const QString& relative) const;

private:
    const AppPaths& paths_;
    FileOps& ops_;
};

// Puts each part in place, in order: the old part aside (when there is one),
// the new one in. Throws FileError at the first rename that fails, with the
// parts before it in place.
void swap_in(const RestoreJournal& journal, const std::vector<SwapPart>& parts, FileOps& ops);
// Puts every old part back, the last first, and every new part back under
// its staged name, whatever step each part had come to. False when a rename
// failed (what could be put back is back).
bool swap_back(const RestoreJournal& journal, const std::vector<SwapPart>& parts, FileOps& ops,
               QString* failure = nullptr);

// What the start did with a restore it found cut short.
enum class InterruptedRestore {
    None,        // there was none (or only copies staged before the swap, which went)
    Completed,   // the swap was completed: the backup's data is in use
    RolledBack,  // every old part is back
    Stuck,       // neither could be done (a part held open elsewhere): the journal stays for the next start
};

}  // namespace fvm
