#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/store/items/item.h"
#include "core/store/list/list_query.h"

namespace fvm {

// What a field holds.
enum class ItemFieldKind {
    Text,    // free text
    Amount,  // euros, a REAL column
    Date,    // a date as the user typed it
    Year,    // a year of issue as the user typed it
    Choice,  // free text, with the choices the form offers
    Photo,   // the path of the program's copy of a photo, or the empty text
    Record,  // the id and the record times, which the database sets
};

// The statement of a save that writes a column: those the table was made
// with, and the three groups the migration added later, in its order.
enum class ColumnGroup { Original, Details, Sale, Photos };

// A column the program works out instead of taking it as entered.
enum class Derived {
    No,
    Twin,    // the legacy twin of another field, a copy of it
    Profit,  // verkoopprijs less aankoopprijs
};

// One column of items, with everything each part of the program needs to
// know of it. The table below is the one list of them: the schema, the
// saves, the form, the exports, the list, the bulk edit, the search and the
// import all take their columns from it. A position is 1 for the first
// column of that list, 0 when the field is not in it.
struct ItemField {
    QString key = {};          // the record key, also the column of items
    ItemFieldKind kind = ItemFieldKind::Text;
    QString declaration = {};  // its type in the schema ("TEXT", "REAL DEFAULT 0", ...)
    ColumnGroup group = ColumnGroup::Original;
    QString Item::* text = nullptr;   // the member that holds a text
    double Item::* amount = nullptr;  // the member that holds an amount

    // The item form: label, text for a new piece, the choices of its choice
    // box, and its place in the grid (row < 0: not in the grid).
    QString label = {};
    QString default_text = {};
    QStringList choices = {};
    int row = -1;
    int column = 0;
    // An empty value is saved as default_text (the two statuses; an emptied
    // "Conditie" stays empty).
    bool default_when_empty = false;

    QString twin = {};  // the legacy column that holds the same value, if any
    Derived derived = Derived::No;
    // It belongs to this one piece: "Kopie maken" starts without it.
    bool own = false;

    // The collection and financial exports (CSV and workbook).
    QString export_header = {};
    int collection_position = 0;
    int financial_position = 0;

    // The collection list: its header, its place and whether the user adds it.
    QString list_header = {};
    int list_position = 0;
    bool list_optional = false;
    std::optional<ListField> list_field = {};

    // The detail view: its place among the piece's data, under its export
    // header or, where that differs, its own label.
    int detail_position = 0;
    QString detail_label = {};

    int bulk_position = 0;    // the bulk edit sets it
    int search_position = 0;  // the search looks in it

    // The import: the header texts it is recognised by, compared without
    // case, accents, spaces or punctuation: its label, its column, our
    // export's header, the English name and the words collectors use. A
    // header that starts with one of them, or holds one as a whole word, is
    // recognised by it too when no other field fits (import_mapping.h).
    QStringList import_names = {};

    // Whether a save must be given it (the columns the table was made with
    // that the user enters).
    bool required() const { return group == ColumnGroup::Original && kind != ItemFieldKind::Record && derived == Derived::No; }
    // What the data record of a save takes for it when it is left out.
    QVariant fallback() const;
};

// Every column of items, in the order of the table.
const std::vector<ItemField>& item_fields();
// The field of a column, or nullptr.
const ItemField* item_field(const QString& key);
// The same, for a key the program itself names: it must be there.
const ItemField& field_of(const QString& key);

// The column names, in the order of the table.
const QStringList& item_column_names();
// The fields of each list, in its order.
const std::vector<const ItemField*>& item_form_fields();    // the form's grid, row by row, left before right
const std::vector<const ItemField*>& collection_export_fields();
const std::vector<const ItemField*>& financial_export_fields();
const std::vector<const ItemField*>& list_fields();
const std::vector<const ItemField*>& detail_fields();
const std::vector<const ItemField*>& bulk_edit_fields();
const std::vector<const ItemField*>& searched_fields();
// The photo slots: hoofdfoto, foto2 to foto5.
const std::vector<const ItemField*>& photo_fields();

// A field's value in a record, and setting it from a text or an amount.
QString item_text(const Item& item, const ItemField& field);
double item_amount(const Item& item, const ItemField& field);
void set_item_text(Item& item, const ItemField& field, const QString& text);

// The value as the database stores it: a text, or a number for an amount.
QVariant item_value(const Item& item, const ItemField& field);

// A text entered for a field, as it is saved: for a choice field the offered
// choice that equals it without regard to case, else the text itself.
QString entered_choice(const ItemField& field, const QString& text);

}  // namespace fvm
