// An import into the wishlist: each accepted row a wish, with its undo.
#include "core/exchange/import_store.h"

#include "core/media/photo_storage.h"
#include "core/store/database.h"

namespace fvm {

namespace {

// A wish's values by column, as the undo puts them back.
QVariantMap wish_values(const Wish& w)
{
    // update() compares these maps key by key, so a column left out here would neither count as a
    // change nor be put back by the undo.
    return {{QStringLiteral("naam"), w.naam},
            {QStringLiteral("merk"), w.merk},
            {QStringLiteral("serie"), w.serie},
            {QStringLiteral("artikelnummer"), w.artikelnummer},
            {QStringLiteral("uitgiftejaar"), w.uitgiftejaar},
            {QStringLiteral("categorie"), w.categorie},
            {QStringLiteral("max_prijs"), w.max_prijs},
            {QStringLiteral("prioriteit"), w.prioriteit},
            {QStringLiteral("opmerkingen"), w.opmerkingen},
            {QStringLiteral("foto"), w.foto},
            {QStringLiteral("updated_at"), w.updated_at}};
}

// Keeps references to the database, the job and the photos and owns none of them, so all three
// must outlive the store.
class WishStore final : public RowStore {
public:
    WishStore(Database& db, const ImportJob& job, ImportedPhotos& photos) : db_(db), job_(job), photos_(photos) {}

    qint64 add(int row, const RowCheck& check) override
    {
        Wish wish;
        const ImportRecord record = read_import_record(job_.table, row, job_.mapping);
        // A new wish takes every mapped field, also those the record doesn't mark as given. This
        // comes before the photo, whose name is made from wish.naam.
        fill(wish, record, false);
        QStringList copied;
        wish.foto = copy_photo(check, wish.naam, copied);
        const qint64 id = db_.add_wish(wish);
        // Comes after add_wish, which supplies the id that the entry and the fingerprint need.
        db_.add_import_undo({id, IMPORT_WISH_ADDED, QString(), db_.wish_fingerprint(id), photos_json(copied)});
        return id;
    }

    bool update(int row, const RowCheck& check, qint64 stored_id) override
    {
        // An id of 0 stands for no stored wish and skips the lookup; like an id that isn't found,
        // it makes update() return false.
        const std::optional<Wish> stored = stored_id != 0 ? db_.get_wish(stored_id) : std::nullopt;
        if (!stored)
            return false;
        // Starts from the stored wish, so fields the row doesn't give keep their values.
        Wish wish = *stored;
        fill(wish, read_import_record(job_.table, row, job_.mapping), true);
        QStringList copied;
        // Without this test a row without photos would empty the stored foto.
        if (!check.photos.isEmpty())
            wish.foto = copy_photo(check, wish.naam, copied);
        // Completed before the comparison, so that what this changes in the wish is part of the
        // undo as well.
        complete_wish(wish);
        const QVariantMap before = wish_values(*stored);
        QVariantMap old_values;
        // Keeps the old value of each column that differs: a max_prijs going from 10 to 12 stores
        // 10. updated_at is passed over, as a new time alone is no change.
        for (auto [key, value] : wish_values(wish).asKeyValueRange())
            if (key != QLatin1String("updated_at") && before.value(key) != value)
                old_values.insert(key, before.value(key));
        if (old_values.isEmpty())
            return false;
        // Added only after the empty check, which could otherwise never find the map empty.
        old_values.insert(QStringLiteral("updated_at"), stored->updated_at);
        db_.update_wish(wish);
        db_.add_import_undo({stored_id, IMPORT_WISH_UPDATED, encode_column_values(old_values),
                             db_.wish_fingerprint(stored_id), photos_json(copied)});
        return true;
    }

private:
    // The row's first photo as the wish's picture, named as the wish form names it.
    QString copy_photo(const RowCheck& check, const QString& naam, QStringList& copied)
    {
        const QStringList stored =
            photos_.copy(check.photos.mid(0, 1), [&naam](int) { return wish_photo_name(naam); }, copied);
        // Gives an empty string when the copy returned no name.
        return stored.value(0);
    }

    // The row's mapped values into the wish (the photo apart).
    static void fill(Wish& wish, const ImportRecord& record, bool given_only)
    {
        const auto& fields = import_fields();
        for (size_t f = 0; f < fields.size(); ++f) {
            if (!imports_into(ImportTarget::Wishlist, static_cast<int>(f)) || fields[f].kind == FieldKind::Photos ||
                (given_only && !record.given[f]))
                continue;
            const QString& key = fields[f].key;
            if (key == QLatin1String("max_prijs")) {
                // The price comes from the record's amounts, the other fields from its texts; both
                // are indexed by the field's place in import_fields().
                wish.max_prijs = record.amounts[f];
                continue;
            }
            // Pairs with keys by position: "serie" is at index 2 in both. A new text field needs
            // an entry at the same place in each, and a key found in neither is passed over
            // silently.
            QString* const texts[] = {&wish.naam,         &wish.merk,      &wish.serie,       &wish.artikelnummer,
                                      &wish.uitgiftejaar, &wish.categorie, &wish.opmerkingen, &wish.prioriteit};
            static const char* const keys[] = {"naam",         "merk",      "serie",       "artikelnummer",
                                               "uitgiftejaar", "categorie", "opmerkingen", "prioriteit"};
            for (size_t k = 0; k < std::size(keys); ++k)
                if (key == QLatin1String(keys[k]))
                    *texts[k] = record.texts[f];
        }
    }

    Database& db_;
    const ImportJob& job_;
    ImportedPhotos& photos_;
};

}  // namespace

std::unique_ptr<RowStore> make_wish_store(Database& db, const ImportJob& job, ImportedPhotos& photos)
{
    return std::make_unique<WishStore>(db, job, photos);
}

bool is_wish_entry(const ImportUndoEntry& entry)
{
    // These are the actions add() and update() record; another wish action must be added here to
    // be recognised.
    return entry.action == IMPORT_WISH_ADDED || entry.action == IMPORT_WISH_UPDATED;
}

ExistingPieces existing_wishes(const Database& db)
{
    return ExistingPieces(db.wish_keys());
}

}  // namespace fvm
