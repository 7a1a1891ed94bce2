/*
 * Stores the checked rows of a sheet as pieces or wishes, and takes the last such import back.
 * run_import makes a backup, then lets Importer walk the rows in one transaction; Importer decides
 * what becomes of a row and a RowStore does the writing. ImportedPhotos is shared by all rows and
 * remembers which files were copied in, so a failure can remove them. Along the way undo entries
 * are stored, each with a fingerprint of the record as the import left it. undo_last_import walks
 * these backwards and leaves alone a record whose fingerprint no longer matches.
 */
#include "core/exchange/importer.h"

#include <algorithm>
#include <set>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/clock.h"
#include "core/exchange/import_store.h"
#include "core/media/photo_storage.h"
#include "core/store/database.h"
#include "core/store/items/item_fields.h"
#include "core/store/row.h"

namespace fvm {

namespace {

// Whether a stored value and the one about to be written differ.
bool differs(const QVariant& stored, const QVariant& wanted)
{
    // Null and an empty text both read as "" below, so this test is what makes a change from one
    // to the other count.
    if (stored.isNull() != wanted.isNull())
        return true;
    // Amounts compare as numbers: a stored "12.50" equals 12.5, where their texts would differ.
    if (wanted.typeId() == QMetaType::Double)
        return stored.toDouble() != wanted.toDouble();
    return stored.toString() != wanted.toString();
}

// The pieces of the collection.
class PieceStore final : public RowStore {
public:
    PieceStore(Database& db, const ImportJob& job, ImportedPhotos& photos) : db_(db), job_(job), photos_(photos) {}

    // Starts from a blank Item, so every mapped field is filled in, empty cells included.
    qint64 add(int row, const RowCheck& check) override
    {
        const ImportRecord record = read_import_record(job_.table, row, job_.mapping);
        Item item;
        fill(item, record, false);
        QStringList copied;
        const QStringList photos = copy_photos(check, item.naam, copied);
        // value() gives an empty string past the end of the list: with two photos, slots 0 and 1
        // get a path and the rest are emptied.
        for (int slot = 0; slot < max_item_photos(); ++slot)
            item.photo(slot) = photos.value(slot);
        complete_item(item);
        return db_.add_imported_item(item, photos_json(copied));
    }

    // The other values stay as they are stored (an empty status too), so
    // only the derived columns are worked out again.
    bool update(int row, const RowCheck& check, qint64 piece) override
    {
        // Piece 0 means there is no record to fill in. That and a piece that can't be found return
        // false, which the caller counts as skipped.
        const OptionalRow stored = piece != 0 ? db_.get_item(piece) : OptionalRow();
        if (!stored)
            return false;
        const ImportRecord record = read_import_record(job_.table, row, job_.mapping);
        Item item = item_from_row(*stored);
        // Set before fill, so that a value from the row can still replace them.
        item.uitgiftejaar = item.year();
        item.opslaglocatie = item.location();
        fill(item, record, true);
        QStringList copied;
        const QStringList photos = copy_photos(check, item.naam, copied);
        // Unlike in add, the loop stops at the number of photos in the row: with two photos the
        // later slots keep what is stored.
        for (int slot = 0; slot < photos.size(); ++slot)
            item.photo(slot) = photos[slot];
        derive_item_columns(item);

        // Holds the stored value of the changed columns only, so an undo writes back nothing that
        // the import left untouched.
        QVariantMap old_values;
        for (const ItemField& field : item_fields())
            if (field.kind != ItemFieldKind::Record && differs(stored->value(field.key), item_value(item, field)))
                old_values.insert(field.key, stored->value(field.key));
        // A row that changes nothing writes neither the piece nor an undo entry, and counts as
        // skipped.
        if (old_values.isEmpty())
            return false;
        // Added after the test for changes, as it is no change by itself; it lets an undo put the
        // old time back too.
        old_values.insert(QStringLiteral("updated_at"), stored->value(QStringLiteral("updated_at")));
        db_.update_item(piece, item);
        // The fingerprint must be taken after update_item: it describes the piece as the import
        // leaves it. Taken earlier, it would make the undo see every updated piece as changed by
        // hand.
        db_.add_import_undo(
            {piece, IMPORT_UPDATED, encode_column_values(old_values), db_.item_fingerprint(piece), photos_json(copied)});
        return true;
    }

private:
    // Photos go into slots 1 to 5 in order, as the item form puts them.
    QStringList copy_photos(const RowCheck& check, const QString& naam, QStringList& copied)
    {
        // Photos beyond the last slot are dropped before copying, so no file is made that no slot
        // refers to.
        return photos_.copy(check.photos.mid(0, max_item_photos()),
                            [&naam](int slot) { return slot_photo_name(naam, photo_slot(slot)); }, copied);
    }

    // The row's mapped values into the record (the photos apart).
    static void fill(Item& item, const ImportRecord& record, bool given_only)
    {
        // The record's given, amounts and texts are indexed by position in import_fields(), so f
        // must run over that list and no other.
        const auto& fields = import_fields();
        for (size_t f = 0; f < fields.size(); ++f) {
            const ItemField* field = item_field(fields[f].key);
            // With given_only, a field the row gives no value for is passed over and the stored
            // value survives.
            if (!field || fields[f].kind == FieldKind::Photos || (given_only && !record.given[f]))
                continue;
            if (field->amount)
                item.*field->amount = record.amounts[f];
            else
                set_item_text(item, *field, record.texts[f]);
        }
    }

    // Held by reference, not owned: they must outlive the store.
    Database& db_;
    const ImportJob& job_;
    ImportedPhotos& photos_;
};

// Decides per row whether it is added, updates a record or is skipped, and keeps the counts. It
// doesn't know pieces from wishes; that difference sits in the RowStore.
class Importer {
public:
    Importer(Database& db, const ImportJob& job, RowStore& store) : db_(db), job_(job), store_(store) {}

    ImportResult run(const ImportProgress& progress)
    {
        ImportResult result;
        // Taken over from the check, because store_row returns on an error row without counting
        // it.
        result.failed = job_.check.errors;
        const int rows = job_.table.row_count();
        added_.assign(static_cast<size_t>(rows), 0);
        db_.run_bulk_insert([&] {
            // Inside the transaction, so when the import fails the undo of the previous one is
            // still there.
            db_.clear_import_undo();
            for (int row = 0; row < rows; ++row) {
                // Asked at rows 0, 100, 200 and so on, so 250 rows give three calls. The exception
                // leaves the transaction's callback, which undoes the rows stored so far. Without
                // a progress function the import can't be stopped.
                if (row % 100 == 0 && progress && !progress(row, rows))
                    throw ImportCancelled{};
                store_row(row, result);
            }
        });
        return result;
    }

private:
    void store_row(int row, ImportResult& result)
    {
        // The check must hold one entry for each row of the table, in the same order.
        const RowCheck& check = job_.check.rows[static_cast<size_t>(row)];
        switch (check.outcome) {
        case RowOutcome::Error:
            return;
        case RowOutcome::LeftOut:
            ++result.skipped;
            return;
        case RowOutcome::New:
            // The id is kept so that a later row of the same group can update this record.
            added_[static_cast<size_t>(row)] = store_.add(row, check);
            ++result.added;
            return;
        case RowOutcome::Duplicate:
            break;
        }
        switch (job_.duplicates) {
        case DuplicateChoice::Skip:
            ++result.skipped;
            return;
        case DuplicateChoice::Add:
            added_[static_cast<size_t>(row)] = store_.add(row, check);
            ++result.added;
            return;
        case DuplicateChoice::Update:
            // An update that finds no record or changes nothing returns false and is counted as
            // skipped.
            if (store_.update(row, check, duplicated_record(check)))
                ++result.updated;
            else
                ++result.skipped;
            return;
        }
    }

    // The record a duplicate fills in: the stored one, or the one this import
    // added for the first row of its group in the sheet.
    qint64 duplicated_record(const RowCheck& check) const
    {
        // A stored record goes before one from the sheet. If row 7 repeats row 3 and nothing
        // stored matches, the answer is added_[3], filled by then because rows run in order. If
        // row 3 added nothing, that is 0 and the update is skipped.
        if (check.duplicate_of != 0 || check.first_of_group < 0)
            return check.duplicate_of;
        return added_[static_cast<size_t>(check.first_of_group)];
    }

    Database& db_;
    const ImportJob& job_;
    RowStore& store_;
    std::vector<qint64> added_;  // per row, the record it added (0: none)
};

}  // namespace

QString photos_json(const QStringList& paths)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact));
}

// Text that is no JSON array yields an empty list, so no file is removed on account of it.
QStringList photos_from_json(const QString& text)
{
    QStringList paths;
    for (const QJsonValue& value : QJsonDocument::fromJson(text.toUtf8()).array())
        paths << value.toString();
    return paths;
}

QStringList ImportedPhotos::copy(const QStringList& sources, const std::function<QString(int)>& name_of,
                                 QStringList& copied)
{
    QStringList stored;
    for (int n = 0; n < sources.size(); ++n) {
        const QString path = copy_photo_to_storage(sources[n], name_of(n), paths_.photos_dir, clock_, ops_,
                                                   [this](const QString& copy) { journal_.add(copy); });
        // A path equal to its source means no copy was made. Such a file must stay out of both
        // lists, as everything in them may be deleted later. `copied` serves the undo entry of
        // this row, copies_ the failure of the whole import.
        if (path != sources[n]) {
            copied << path;
            copies_ << path;
        }
        stored << path;
    }
    return stored;
}

// Forgets the paths as well, so a second call removes nothing.
void ImportedPhotos::remove_all()
{
    for (const QString& path : copies_)
        QFile::remove(path);
    copies_.clear();
}

const QStringList& duplicate_choice_texts()
{
    static const QStringList texts = {QStringLiteral("Overslaan"), QStringLiteral("Bijwerken"),
                                      QStringLiteral("Toch toevoegen")};
    return texts;
}

QString import_summary(const ImportResult& result)
{
    // The folder is filled in last: a "%1" in its path would otherwise be replaced by a following
    // arg().
    return QStringLiteral("%1 toegevoegd, %2 bijgewerkt, %3 overgeslagen, %4 met fouten niet geïmporteerd.\n"
                          "Veiligheidsback-up:\n%5")
        .arg(result.added)
        .arg(result.updated)
        .arg(result.skipped)
        .arg(result.failed)
        .arg(result.backup_folder);
}

ImportResult run_import(Database& db, const AppPaths& paths, const Clock& clock, const ImportJob& job,
                        const ImportSteps& steps, FileOps& ops)
{
    // Comes before anything is written; when it fails, neither the database nor the photos have
    // been touched.
    const BackupResult backup = create_backup(paths, clock.now(), steps.backup, ops);
    if (!backup.ok())
        throw ImportError(Reason::ImportSafetyBackupFailed,
                          QStringLiteral("De veiligheidsback-up kon niet worden gemaakt, daarom is er niets "
                                         "geïmporteerd:\n%1")
                              .arg(backup.error));
    ImportResult result;
    // Declared outside the try blocks because the store refers to it and the inner handler needs
    // it.
    ImportedPhotos photos(paths, clock, ops);
    try {
        const std::unique_ptr<RowStore> store = job.target == ImportTarget::Wishlist
                                                    ? make_wish_store(db, job, photos)
                                                    : std::make_unique<PieceStore>(db, job, photos);
        // The inner handler removes the copied photos on any exception, and the outer ones turn
        // database and photo errors into an ImportError. ImportCancelled passes through both
        // unchanged.
        try {
            result = Importer(db, job, *store).run(steps.rows);
        } catch (...) {
            photos.remove_all();
            throw;
        }
    } catch (const DatabaseError& e) {
        throw ImportError(Reason::ImportStoreFailed,
                          QStringLiteral("Het opslaan is mislukt, daarom is er niets geïmporteerd:\n%1").arg(e.text()));
    } catch (const PhotoError& e) {
        throw ImportError(
            Reason::ImportPhotoNotCopied,
            QStringLiteral("Een foto kon niet worden gekopieerd, daarom is er niets geïmporteerd:\n%1").arg(e.text()));
    }
    // Set after the run, since its result replaces the whole struct.
    result.backup_folder = QDir::toNativeSeparators(backup.folder);
    return result;
}

PendingUndo pending_undo(const Database& db)
{
    PendingUndo pending;
    // Sets, because a record can have several entries: a piece added by one row and updated by two
    // later ones counts once as added and once as updated.
    std::set<qint64> added;
    std::set<qint64> updated;
    for (const ImportUndoEntry& entry : db.import_undo_entries()) {
        const bool wish = is_wish_entry(entry);
        pending.wishes = pending.wishes || wish;
        (entry.action == (wish ? IMPORT_WISH_ADDED : IMPORT_ADDED) ? added : updated).insert(entry.item_id);
    }
    pending.added = static_cast<int>(added.size());
    pending.updated = static_cast<int>(updated.size());
    return pending;
}

UndoResult undo_last_import(Database& db)
{
    const std::vector<ImportUndoEntry> entries = db.import_undo_entries();
    UndoResult result;
    QStringList photos;
    // Records found changed. Their older entries are skipped as well, so nothing is half undone
    // and a name is listed once.
    std::set<qint64> left;
    db.run_in_transaction([&] {
        // Newest first: a record that one import overwrote twice goes back step by step.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            const ImportUndoEntry& entry = *it;
            const qint64 id = entry.item_id;
            if (left.count(id))
                continue;
            // One import fills the collection or the wishlist, never both.
            const bool wish = is_wish_entry(entry);
            result.wishes = result.wishes || wish;
            // Undoing an entry brings the record back to what the entry before it left, so that
            // one's fingerprint matches in turn. A piece added by row 3 and updated by row 7 first
            // gets its old values back and is then deleted.
            const QString now = wish ? db.wish_fingerprint(id) : db.item_fingerprint(id);
            // An empty fingerprint stands for a record that no longer exists; past this point
            // get_item and get_wish can be dereferenced.
            if (now.isEmpty()) {
                ++result.gone;
                continue;
            }
            const bool added = entry.action == (wish ? IMPORT_WISH_ADDED : IMPORT_ADDED);
            // A repair recorded since, or a document kept with it since, belongs
            // to the piece as much as its fields do.
            if (now != entry.fingerprint ||
                (added && !wish && (!db.get_repairs(id).empty() || !db.get_documents(id).empty()))) {
                left.insert(id);
                result.left_alone << (wish ? db.get_wish(id)->naam : row_text(*db.get_item(id), QStringLiteral("naam")));
                continue;
            }
            if (added) {
                wish ? db.delete_imported_wish(id) : db.delete_item(id);
                ++result.removed;
            } else {
                const QVariantMap old_values = decode_column_values(entry.old_values);
                wish ? db.set_wish_columns(id, old_values) : db.set_item_columns(id, old_values);
                ++result.restored;
            }
            // Reached only for entries that were undone; a record left alone keeps its photos.
            photos << photos_from_json(entry.photos);
        }
        // Entries of records left alone go too, so an import can be undone only once.
        db.clear_import_undo();
    });
    // Only once the database no longer refers to them.
    for (const QString& path : photos)
        QFile::remove(path);
    return result;
}

QString undo_summary(const UndoResult& result)
{
    const QString what = result.wishes ? QStringLiteral("wensen") : QStringLiteral("items");
    QString text = QStringLiteral("%1 toegevoegde %3 verwijderd, %2 bijgewerkte %3 hersteld.")
                       .arg(result.removed)
                       .arg(result.restored)
                       .arg(what);
    if (!result.left_alone.isEmpty()) {
        constexpr int shown = 20;
        // Keeps the message short: of 25 names, 20 are listed, followed by "... en nog 5".
        QStringList names = result.left_alone.mid(0, shown);
        if (result.left_alone.size() > shown)
            names << QStringLiteral("... en nog %1").arg(result.left_alone.size() - shown);
        text += QStringLiteral("\n\nNa de import met de hand gewijzigd en daarom gelaten zoals ze zijn:\n") +
                names.join(QLatin1Char('\n'));
    }
    if (result.gone > 0)
        text += QStringLiteral("\n\n%1 %2 waren na de import al verwijderd.").arg(result.gone).arg(what);
    return text;
}

}  // namespace fvm
