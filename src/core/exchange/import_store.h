#pragma once

// What an import stores its accepted rows into, shared by the files of the
// import and used nowhere else: the pieces of the collection (importer.cpp)
// or the wishes of the wishlist (wish_import.cpp).

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "core/exchange/importer.h"
#include "core/media/photo_copy_journal.h"

namespace fvm {

// The photo files one import copies into the photo folder; those copies are
// removed again when the import as a whole fails. Each is named in the
// photo-copy journal before it is copied, for the start after a kill; the
// journal goes with this object, once the import has ended either way.
class ImportedPhotos {
public:
    ImportedPhotos(const AppPaths& paths, const Clock& clock, FileOps& ops)
        : paths_(paths), clock_(clock), ops_(ops), journal_(paths)
    {
    }

    // Copies the checked sources, the n-th under the name name_of(n); returns
    // the stored paths in order. The copies this import made are added to
    // copied too. A source in the photo folder is used as it is, not copied:
    // it is no file of this import's. Throws PhotoError.
    QStringList copy(const QStringList& sources, const std::function<QString(int)>& name_of, QStringList& copied);
    void remove_all();

private:
    const AppPaths& paths_;
    const Clock& clock_;
    FileOps& ops_;
    PhotoCopyJournal journal_;
    QStringList copies_;
};

// The photos this row copied in, as the undo of the import keeps them.
QString photos_json(const QStringList& paths);
QStringList photos_from_json(const QString& text);

// One kind of record an import makes of a row, inside the import's transaction.
class RowStore {
public:
    virtual ~RowStore() = default;
    // Stores the row as a new record; returns its id.
    virtual qint64 add(int row, const RowCheck& check) = 0;
    // Fills the stored record with the row's mapped, non-empty values; false
    // when that changes nothing.
    virtual bool update(int row, const RowCheck& check, qint64 stored) = 0;
};

std::unique_ptr<RowStore> make_wish_store(Database& db, const ImportJob& job, ImportedPhotos& photos);

// Whether an undo entry is one of a wish rather than a piece.
bool is_wish_entry(const ImportUndoEntry& entry);

}  // namespace fvm
