#pragma once

#include <QFile>
#include <QString>

#include "core/paths.h"

namespace fvm {

class Database;

// Photos an operation copies into the photo folder before the database names
// them (an import: its copies become pieces' photos only when its transaction
// commits). Each is named in a small journal in the data folder before it is
// copied; a kill before the operation ends leaves the journal, and the next
// start removes the photos it names that no piece, repair or wish refers to, and
// only those: never a file the user put in the photo folder.
class PhotoCopyJournal {
public:
    // Ends: the operation's end ends the journal. Lasts: its names stay for
    // the next start, for an operation that keeps its copies beyond its end
    // (the item form keeps them for the next try of a failed save).
    enum class Names { Ends, Last };
    explicit PhotoCopyJournal(const AppPaths& paths, Names names = Names::Ends);
    // The operation has ended (committed, or its copies removed): the journal
    // goes, when it named only this operation's copies.
    ~PhotoCopyJournal();
    PhotoCopyJournal(const PhotoCopyJournal&) = delete;
    PhotoCopyJournal& operator=(const PhotoCopyJournal&) = delete;

    // Names the photo about to be copied to path. Throws PhotoError when the
    // journal can't be written; then nothing may be copied.
    void add(const QString& path);

    static QString path_in(const AppPaths& paths);

private:
    QFile file_;
    Names names_;
    bool only_ours_ = false;
};

// For the start, once the database is open: removes the photos a journal
// left behind names that nothing refers to, then the journal. The number
// of photos removed.
int remove_unclaimed_copies(const AppPaths& paths, const Database& db);

}  // namespace fvm
