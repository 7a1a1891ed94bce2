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
    // Pieces of the collection, or wishes: then the check compared the rows
    // with the stored wishes (existing_wishes), and each wish takes the
    // first photo of its row.
    ImportTarget target = ImportTarget::Collection;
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
// copied into slots 1 to 5 in order, as the item form does; a wish takes the
// first as its picture, as the wish form stores it. What undoing it
// needs replaces the undo of the import before. The backup and the photo
// copies are written through ops. Throws ImportError (nothing stored; the
// reason in Dutch) or ImportCancelled (nothing stored).
ImportResult run_import(Database& db, const AppPaths& paths, const Clock& clock, const ImportJob& job,
                        const ImportSteps& steps = {}, FileOps& ops = system_file_ops());

// The stored wishes as the check of a wishlist import compares its rows
// with them. Throws DatabaseError.
ExistingPieces existing_wishes(const Database& db);

// What undoing the last import would do, for the question before it.
struct PendingUndo {
    int added = 0;
    int updated = 0;
    bool wishes = false;  // the last import filled the wishlist
};
PendingUndo pending_undo(const Database& db);

struct UndoResult {
    int removed = 0;          // added pieces taken out again
    int restored = 0;         // overwritten pieces given their values back
    QStringList left_alone;   // names of pieces changed by hand since, left as they are
    int gone = 0;             // pieces deleted by hand since
    bool wishes = false;      // wishes rather than pieces
};

// Removes the pieces (or wishes) the last import added, with the photos it
// copied in, and puts back what it overwrote, in one transaction; one changed
// since (or, for an added piece, given a repair or a document) is left as it
// is. Throws DatabaseError; nothing changes then.
UndoResult undo_last_import(Database& db);

// The text of the message after an undo.
QString undo_summary(const UndoResult& result);

}  // namespace fvm
