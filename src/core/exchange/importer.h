#pragma once

#include <QString>
#include <QStringList>

#include "core/backup/backup.h"
#include "core/file_ops.h"
#include "core/exchange/import_check.h"

namespace fvm {

class Clock;
class Database;

// What happens to a row that duplicates a stored piece.
enum class DuplicateChoice {
    Skip,    // "Overslaan"
    // "Bijwerken": the mapped, non-empty values overwrite the stored piece's, or
    // for a row the sheet holds twice those of the piece its first row became.
    Update,
    Add,     // "Toch toevoegen"
};
// The choices as the window offers them, in the enum's order.
const QStringList& duplicate_choice_texts();

// One import: the sheet, how its columns map, its check and the duplicates' fate.
struct ImportJob {
    const SheetTable& table;
    const ColumnMapping& mapping;
    const ImportCheck& check;
    DuplicateChoice duplicates = DuplicateChoice::Skip;
};

struct ImportSteps {
    CopyProgress backup;  // the safety backup's files; it can't be stopped half-way
    ImportProgress rows;  // rows stored; false stops the import and undoes all of it
};

struct ImportResult {
    int added = 0;
    int updated = 0;
    int skipped = 0;
    int failed = 0;  // rows in error, never imported
    QString backup_folder;
};

// "{a} toegevoegd, {b} bijgewerkt, {c} overgeslagen, {d} met fouten niet
// geïmporteerd.\nVeiligheidsback-up:\n{folder}"
QString import_summary(const ImportResult& result);

// First makes a safety backup (as a backup by hand does), then stores every
// accepted row in one transaction: all of them or, on any failure or when
// stopped, none, and the photos it copied in are removed again. Photos are
// copied into slots 1 to 5 in order, as the item form does. What undoing it
// needs replaces the undo of the import before. The backup and the photo
// copies are written through ops. Throws ImportError (nothing stored; the
// reason in Dutch) or ImportCancelled (nothing stored).
ImportResult run_import(Database& db, const AppPaths& paths, const Clock& clock, const ImportJob& job,
                        const ImportSteps& steps = {}, FileOps& ops = system_file_ops());

// What undoing the last import would do, for the question before it.
struct PendingUndo {
    int added = 0;
    int updated = 0;
};
PendingUndo pending_undo(const Database& db);

struct UndoResult {
    int removed = 0;          // added pieces taken out again
    int restored = 0;         // overwritten pieces given their values back
    QStringList left_alone;   // names of pieces changed by hand since, left as they are
    int gone = 0;             // pieces deleted by hand since
};

// Removes the pieces the last import added (with the photos it copied in)
// and puts back what it overwrote, in one transaction; a piece changed since
// (or, for an added one, given a repair) is left as it is. Throws DatabaseError;
// nothing changes then.
UndoResult undo_last_import(Database& db);

// The text of the message after an undo.
QString undo_summary(const UndoResult& result);

}  // namespace fvm
