/*
 * Builds the table of the columns of items once and derives from it the lists that the form,
 * exports, list, detail view, bulk edit and search work through. The table is a static vector that
 * is never changed after it is made, so the derived lists and the key lookup hold plain pointers
 * into it that stay valid while the program runs. Each derived list is made at its first call and
 * kept. The functions at the end read and write an Item through the member pointers of a field, so
 * callers need not name the member.
 */
#include "core/store/items/item_fields.h"

#include <algorithm>

#include <QHash>
#include <QVariant>

#include "core/store/items/item_choices.h"

namespace fvm {

namespace {

using K = ItemFieldKind;
using G = ColumnGroup;

// The columns in the order of a new database: 1 to 16 as the table was first
// made, 17 to 32 as the migration adds them.
std::vector<ItemField> make_fields()
{
    // An entry names its members in the order ItemField declares them, as designated initializers
    // require, and leaves out those that keep their default. It sets text or amount, not both; id
    // sets neither, because the functions below treat it apart. A current column names its legacy
    // column in twin, and that legacy column is marked Derived::Twin: uitgiftejaar with jaartal,
    // opslaglocatie with locatie. The order of the entries matters too: it gives the column names
    // their order and the photos their slots. Keys must be unique, since the lookup keeps one
    // field for each.
    return {
        {.key = "id", .kind = K::Record, .declaration = "INTEGER PRIMARY KEY AUTOINCREMENT", .own = true},
        {.key = "artikelnummer", .declaration = "TEXT", .text = &Item::artikelnummer, .label = "12NC", .row = 1, .own = true,
         .export_header = "12NC", .collection_position = 3, .financial_position = 2, .list_header = "12NC",
         .list_position = 4, .list_field = ListField::Artikelnummer, .detail_position = 3, .search_position = 2,
         .import_names = {"12NC", "artikelnummer", "artikelnr", "artikel", "nummer", "art nr"}},
        {.key = "naam", .declaration = "TEXT NOT NULL", .text = &Item::naam, .label = "Naam item", .row = 2,
         .export_header = "Naam", .collection_position = 1, .financial_position = 1, .list_header = "Naam",
         .list_position = 2, .list_field = ListField::Naam, .detail_position = 1, .search_position = 1,
         .import_names = {"Naam item", "naam", "name", "omschrijving", "titel"}},
        {.key = "categorie", .declaration = "TEXT", .text = &Item::categorie, .label = "Categorie", .row = 4,
         .export_header = "Categorie", .collection_position = 6, .list_header = "Categorie", .list_position = 6,
         .list_optional = true, .list_field = ListField::Categorie, .detail_position = 6, .bulk_position = 5,
         .search_position = 3,
         .import_names = {"Categorie", "categorie", "category"}},
        {.key = "serie", .declaration = "TEXT", .text = &Item::serie, .label = "Serie", .row = 2, .column = 2,
         .export_header = "Serie", .collection_position = 7, .list_header = "Serie", .list_position = 7,
         .list_optional = true, .list_field = ListField::Serie, .detail_position = 7, .search_position = 4,
         .import_names = {"Serie", "serie", "series"}},
        {.key = "jaartal", .kind = K::Year, .declaration = "TEXT", .text = &Item::jaartal, .derived = Derived::Twin},
        {.key = "aankoopdatum", .kind = K::Date, .declaration = "TEXT", .text = &Item::aankoopdatum,
         .label = "Aankoopdatum", .row = 10, .export_header = "Aankoopdatum", .collection_position = 13,
         .detail_position = 8,
         .import_names = {"Aankoopdatum", "aankoopdatum", "datum", "gekocht op", "datum aankoop"}},
        {.key = "aankoopprijs", .kind = K::Amount, .declaration = "REAL DEFAULT 0", .amount = &Item::aankoopprijs,
         .label = "Aankoopprijs", .row = 10, .column = 2, .export_header = "Aankoopprijs",
         .collection_position = 14, .financial_position = 4, .list_header = "Aankoop", .list_position = 12,
         .list_field = ListField::Aankoopprijs, .detail_position = 9,
         .import_names = {"Aankoopprijs", "aankoopprijs", "price", "prijs", "aankoop", "betaald"}},
        {.key = "verzekeringswaarde", .kind = K::Amount, .declaration = "REAL DEFAULT 0",
         .amount = &Item::verzekeringswaarde, .label = "Verzekeringswaarde", .row = 11,
         .export_header = "Verzekeringswaarde", .collection_position = 19, .list_header = "Verzekering",
         .list_position = 13, .list_field = ListField::Verzekeringswaarde,
         .detail_position = 14,
         .import_names = {"Verzekeringswaarde", "verzekeringswaarde", "value", "waarde", "verzekerd", "taxatie"}},
        {.key = "conditie", .kind = K::Choice, .declaration = "TEXT", .text = &Item::conditie, .label = "Conditie",
         .default_text = "Nieuw", .choices = condition_choices(), .row = 8, .export_header = "Conditie",
         .collection_position = 20, .detail_position = 15,
         .import_names = {"Conditie", "conditie", "condition", "staat", "toestand"}},
        {.key = "locatie", .declaration = "TEXT", .text = &Item::locatie, .derived = Derived::Twin},
        {.key = "winkel", .declaration = "TEXT", .text = &Item::winkel, .label = "Winkel / leverancier", .row = 8,
         .column = 2, .export_header = "Winkel", .collection_position = 21, .detail_position = 21,
         .detail_label = "Winkel / leverancier", .search_position = 5,
         .import_names = {"Winkel / leverancier", "winkel", "gekocht bij"}},
        // Entered in the form's notes box, under the heading "Notities".
        {.key = "opmerkingen", .declaration = "TEXT", .text = &Item::opmerkingen, .label = "Notities",
         .export_header = "Opmerkingen", .collection_position = 22, .detail_position = 22,
         .import_names = {"Notities", "opmerkingen", "notes", "opmerking", "notitie"}},
        // The import reads the photos of every slot from one column, by these names.
        {.key = "hoofdfoto", .kind = K::Photo, .declaration = "TEXT", .text = &Item::hoofdfoto, .label = "Hoofdfoto",
         .own = true, .list_header = "Foto", .list_position = 1, .list_optional = true, .list_field = ListField::Hoofdfoto,
         .import_names = {"fotos", "foto", "hoofdfoto", "photo", "photos", "afbeelding"}},
        {.key = "created_at", .kind = K::Record, .declaration = "TEXT", .text = &Item::created_at},
        {.key = "updated_at", .kind = K::Record, .declaration = "TEXT", .text = &Item::updated_at},
        {.key = "status", .kind = K::Choice, .declaration = "TEXT DEFAULT 'In collectie'", .group = G::Details,
         .text = &Item::status, .label = "Status", .default_text = "In collectie", .choices = status_choices(),
         .row = 4, .column = 2, .default_when_empty = true, .export_header = "Status", .collection_position = 8,
         .financial_position = 3, .list_header = "Status", .list_position = 5, .list_field = ListField::Status,
         .detail_position = 16, .bulk_position = 1, .search_position = 9, .import_names = {"Status", "status"}},
        {.key = "merk", .declaration = "TEXT", .group = G::Details, .text = &Item::merk, .label = "Merk", .row = 1,
         .column = 2, .export_header = "Merk", .collection_position = 2, .list_header = "Merk", .list_position = 3,
         .list_field = ListField::Merk, .detail_position = 2, .search_position = 6, .import_names = {"Merk", "merk", "brand"}},
        {.key = "serienummer", .declaration = "TEXT", .group = G::Details, .text = &Item::serienummer,
         .label = "Serienummer", .row = 3, .column = 2, .own = true, .export_header = "Serienummer", .collection_position = 4,
         .detail_position = 4, .search_position = 7, .import_names = {"Serienummer", "serienummer", "serienr"}},
        {.key = "uitgiftejaar", .kind = K::Year, .declaration = "TEXT", .group = G::Details,
         .text = &Item::uitgiftejaar, .label = "Uitgiftejaar", .row = 3, .twin = "jaartal",
         .export_header = "Uitgiftejaar", .collection_position = 5, .list_header = "Uitgiftejaar", .list_position = 11,
         .list_optional = true, .list_field = ListField::Uitgiftejaar, .detail_position = 5, .search_position = 8,
         .import_names = {"Uitgiftejaar", "uitgiftejaar", "jaartal", "year", "jaar", "uitgifte"}},
        {.key = "opslaglocatie", .declaration = "TEXT", .group = G::Details, .text = &Item::opslaglocatie,
         .label = "Opslaglocatie", .row = 6, .twin = "locatie", .export_header = "Opslaglocatie",
         .collection_position = 9, .list_header = "Opslaglocatie", .list_position = 8, .list_optional = true,
         .list_field = ListField::Opslaglocatie, .detail_position = 17, .bulk_position = 2, .search_position = 10,
         .import_names = {"Opslaglocatie", "opslaglocatie", "locatie", "location", "plek", "opslag"}},
        {.key = "baknummer", .declaration = "TEXT", .group = G::Details, .text = &Item::baknummer,
         .label = "Baknummer", .row = 6, .column = 2, .export_header = "Baknummer", .collection_position = 10,
         .list_header = "Baknummer", .list_position = 9, .list_optional = true, .list_field = ListField::Baknummer,
         .detail_position = 18, .bulk_position = 3, .search_position = 11, .import_names = {"Baknummer", "baknummer", "bak", "krat"}},
        {.key = "doosnummer", .declaration = "TEXT", .group = G::Details, .text = &Item::doosnummer,
         .label = "Doosnummer", .row = 7, .export_header = "Doosnummer", .collection_position = 11,
         .list_header = "Doosnummer", .list_position = 10, .list_optional = true, .list_field = ListField::Doosnummer,
         .detail_position = 19, .bulk_position = 4, .search_position = 12, .import_names = {"Doosnummer", "doosnummer", "box", "doos"}},
        {.key = "piepschuimnummer", .declaration = "TEXT", .group = G::Details, .text = &Item::piepschuimnummer,
         .label = "Piepschuimnummer", .row = 7, .column = 2, .export_header = "Piepschuimnummer",
         .collection_position = 12, .detail_position = 20, .search_position = 13,
         .import_names = {"Piepschuimnummer", "piepschuimnummer", "piepschuim", "inlay", "vak"}},
        {.key = "foto2", .kind = K::Photo, .declaration = "TEXT", .group = G::Photos, .text = &Item::foto2,
         .label = "Detailfoto", .own = true},
        {.key = "foto3", .kind = K::Photo, .declaration = "TEXT", .group = G::Photos, .text = &Item::foto3,
         .label = "Doosfoto", .own = true},
        {.key = "foto4", .kind = K::Photo, .declaration = "TEXT", .group = G::Photos, .text = &Item::foto4,
         .label = "Opslagfoto", .own = true},
        {.key = "foto5", .kind = K::Photo, .declaration = "TEXT", .group = G::Photos, .text = &Item::foto5,
         .label = "Extra foto", .own = true},
        {.key = "verkoopprijs", .kind = K::Amount, .declaration = "REAL DEFAULT 0", .group = G::Sale,
         .amount = &Item::verkoopprijs, .label = "Verkoopprijs", .row = 11, .column = 2,
         .export_header = "Verkoopprijs", .collection_position = 15, .financial_position = 5,
         .detail_position = 10, .import_names = {"Verkoopprijs", "verkoopprijs", "verkocht voor", "verkoop"}},
        {.key = "verkoopdatum", .kind = K::Date, .declaration = "TEXT", .group = G::Sale, .text = &Item::verkoopdatum,
         .label = "Verkoopdatum", .row = 12, .export_header = "Verkoopdatum", .collection_position = 17,
         .financial_position = 7, .detail_position = 12,
         .import_names = {"Verkoopdatum", "verkoopdatum", "verkocht op", "datum verkoop"}},
        {.key = "winst", .kind = K::Amount, .declaration = "REAL DEFAULT 0", .group = G::Sale, .amount = &Item::winst,
         .derived = Derived::Profit, .export_header = "Winst", .collection_position = 16, .financial_position = 6,
         .detail_position = 11},
        {.key = "verkoopstatus", .kind = K::Choice, .declaration = "TEXT DEFAULT 'Niet verkocht'", .group = G::Sale,
         .text = &Item::verkoopstatus, .label = "Verkoopstatus", .default_text = "Niet verkocht",
         .choices = sale_status_choices(), .row = 12, .column = 2, .default_when_empty = true,
         .export_header = "Verkoopstatus", .collection_position = 18, .financial_position = 8,
         .detail_position = 13, .import_names = {"Verkoopstatus", "verkoopstatus"}},
    };
}

// The fields of one list, ordered by the position that member gives (0: not in it).
std::vector<const ItemField*> ordered(int ItemField::* position)
{
    // The position is passed as a member pointer, so one function serves every list that is
    // ordered by a single number. For bulk_position it keeps status (1), opslaglocatie (2),
    // baknummer (3), doosnummer (4) and categorie (5), although categorie comes first in the
    // table.
    std::vector<const ItemField*> fields;
    for (const ItemField& field : item_fields())
        if (field.*position > 0)
            fields.push_back(&field);
    // The sort is stable, so two fields given the same position would keep their order in the
    // table.
    std::stable_sort(fields.begin(), fields.end(),
                     [position](const ItemField* a, const ItemField* b) { return a->*position < b->*position; });
    return fields;
}

}  // namespace

// An amount falls back to 0.0 whatever its other members say. A text falls back to its default
// only when default_when_empty is set: status gives "In collectie", but conditie gives the empty
// text, because its "Nieuw" is only what the form starts a new piece with.
QVariant ItemField::fallback() const
{
    if (kind == ItemFieldKind::Amount)
        return 0.0;
    return default_when_empty ? default_text : QStringLiteral("");
}

const std::vector<ItemField>& item_fields()
{
    // Made at the first call, which also makes the choice lists the table copies. make_fields must
    // not call item_fields() or anything that does, as that would enter this initialization again
    // before it is done.
    static const std::vector<ItemField> fields = make_fields();
    return fields;
}

// The key must match exactly, letter case included. An unknown key gives nullptr, which
// copy_for_new_item relies on to pass over columns that are not in the table.
const ItemField* item_field(const QString& key)
{
    // The hash points at the entries of the static table itself, not at copies, so a field found
    // here is the same object as in the other lists and may be compared by address.
    static const QHash<QString, const ItemField*> by_key = [] {
        QHash<QString, const ItemField*> map;
        for (const ItemField& field : item_fields())
            map.insert(field.key, &field);
        return map;
    }();
    return by_key.value(key, nullptr);
}

// For keys written in the code, such as the twin of a field, where an unknown key is a programming
// error and not something a caller handles. A key that comes from a row or from the user belongs
// in item_field, which can answer nullptr.
const ItemField& field_of(const QString& key)
{
    const ItemField* field = item_field(key);
    Q_ASSERT_X(field, "field_of", qPrintable(key));
    return field ? *field : item_fields().front();
}

// Holds every key, with id first and the derived columns included, so a caller that wants only
// entered columns has to filter by the field itself.
const QStringList& item_column_names()
{
    static const QStringList names = [] {
        QStringList list;
        for (const ItemField& field : item_fields())
            list << field.key;
        return list;
    }();
    return names;
}

// Fields without a row are left out, even when they have a label: the notes and the photos have
// one but no place in the grid.
const std::vector<const ItemField*>& item_form_fields()
{
    static const std::vector<const ItemField*> fields = [] {
        std::vector<const ItemField*> list;
        for (const ItemField& field : item_fields())
            if (field.row >= 0)
                list.push_back(&field);
        // Row goes first and column decides within it. In row 3, serienummer (column 2) comes
        // before uitgiftejaar (column 0) in the table, but after it here.
        std::stable_sort(list.begin(), list.end(), [](const ItemField* a, const ItemField* b) {
            return a->row != b->row ? a->row < b->row : a->column < b->column;
        });
        return list;
    }();
    return fields;
}

const std::vector<const ItemField*>& collection_export_fields()
{
    // Includes winst, which is worked out and not entered, but not the legacy twins, the photos or
    // the record fields, which have no position here.
    static const std::vector<const ItemField*> fields = ordered(&ItemField::collection_position);
    return fields;
}

const std::vector<const ItemField*>& financial_export_fields()
{
    // Runs from naam (1) and artikelnummer (2) to verkoopstatus (8); the order differs from the
    // collection export, where merk is second.
    static const std::vector<const ItemField*> fields = ordered(&ItemField::financial_position);
    return fields;
}

const std::vector<const ItemField*>& list_fields()
{
    // Holds the optional columns as well, so a caller that shows only the fixed ones must look at
    // list_optional. Each entry with a list position also sets list_field.
    static const std::vector<const ItemField*> fields = ordered(&ItemField::list_position);
    return fields;
}

const std::vector<const ItemField*>& detail_fields()
{
    // Has the same fields as the collection export in another order: conditie is 15 here and 20
    // there. The two positions are therefore kept apart.
    static const std::vector<const ItemField*> fields = ordered(&ItemField::detail_position);
    return fields;
}

const std::vector<const ItemField*>& bulk_edit_fields()
{
    // Leaves out conditie, though it is a choice field: only a bulk_position above 0 lets a field
    // in, not its kind.
    static const std::vector<const ItemField*> fields = ordered(&ItemField::bulk_position);
    return fields;
}

const std::vector<const ItemField*>& searched_fields()
{
    // Naam comes first (1), then artikelnummer (2). Amounts, dates, the notes and the photos have
    // no search position.
    static const std::vector<const ItemField*> fields = ordered(&ItemField::search_position);
    return fields;
}

// Slot numbers are indexes into this list, and Item::photo uses them as such. They follow from the
// table order alone, with hoofdfoto as 0 and foto2 as 1 up to foto5 as 4, so moving a photo entry
// in the table would change which column a slot means.
const std::vector<const ItemField*>& photo_fields()
{
    static const std::vector<const ItemField*> fields = [] {
        std::vector<const ItemField*> list;
        for (const ItemField& field : item_fields())
            if (field.kind == ItemFieldKind::Photo)
                list.push_back(&field);
        return list;
    }();
    return fields;
}

// An amount and the id have no text member and give an empty text, not their number written out;
// item_value gives the number.
QString item_text(const Item& item, const ItemField& field)
{
    return field.text ? item.*field.text : QString();
}

// A field without an amount member gives 0.0, so this result alone does not tell a text field from
// an amount that is zero.
double item_amount(const Item& item, const ItemField& field)
{
    return field.amount ? item.*field.amount : 0.0;
}

// Does nothing for an amount or the id. The text is stored as given: choices are matched by
// entered_choice and the derived columns are filled by derive_item_columns, so neither has
// happened yet after this call.
void set_item_text(Item& item, const ItemField& field, const QString& text)
{
    if (field.text)
        item.*field.text = text;
}

// The type of the result follows the member: a double for an amount, a QString for a text and a
// 64-bit integer for the id.
QVariant item_value(const Item& item, const ItemField& field)
{
    if (field.amount)
        return item.*field.amount;
    if (field.text)
        return item.*field.text;
    // Only id has neither member, so what is left here is the id. Another entry without text and
    // amount would wrongly take this value too.
    return item.id;
}

// Only letter case is forgiven: "zeer goed" becomes "Zeer goed", but " goed" with a space in front
// matches nothing and is kept as typed. An empty text also comes back empty; its default is filled
// in afterwards by complete_item.
QString entered_choice(const ItemField& field, const QString& text)
{
    return field.kind == ItemFieldKind::Choice ? match_choice(text, field.choices) : text;
}

}  // namespace fvm
