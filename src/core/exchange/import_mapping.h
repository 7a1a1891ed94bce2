#pragma once

#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

namespace fvm {

class SheetTable;

// How an item field takes a cell's value.
enum class FieldKind {
    Text,    // as typed, trimmed
    Choice,  // one of the form's choices when it matches without case, else as typed
    Amount,  // the program's amount rules; a text that is no amount is an error
    Photos,  // one or more paths separated by ";" or "|"
};

// An item field a column can be imported into.
struct ImportField {
    QString key;    // key of the item data record; "fotos" for the photo column
    QString label;  // as the item form labels it
    FieldKind kind = FieldKind::Text;
    QStringList choices;
    QString empty_value;  // what an empty (or unmapped) value stores
    QString spoken;       // the field's name inside a sentence ("aankoopprijs")
    QStringList names;    // header texts it is recognised by, as normalize_header gives them
};

// The twenty fields of the item form, the notes and the photos, in form order.
const std::vector<ImportField>& import_fields();
// The index of the field with that key, or -1.
int import_field_index(const QString& key);
// The index of "Naam item", the one field that must be mapped.
int name_field_index();

inline const QString NOT_IMPORTED = QStringLiteral("Niet importeren");

// A header as it is compared: lower case, without accents, spaces or
// punctuation ("Winkel / leverancier" gives "winkelleverancier").
QString normalize_header(const QString& header);

// Which item field each source column fills; each field by one column at most.
class ColumnMapping {
public:
    // The field index of a column, or -1 when it is not imported.
    int field_of(int column) const { return by_column_.value(column, -1); }
    // The column that fills a field, or -1.
    int column_of(int field) const;
    // Maps a column to a field (-1: not imported). A column that had that
    // field before loses it; that column is returned (-1 when there was none).
    int set(int column, int field);
    bool has_name() const { return column_of(name_field_index()) >= 0; }
    bool is_mapped(int field) const { return column_of(field) >= 0; }
    // Mapped columns, in column order.
    QList<int> columns() const;

private:
    QHash<int, int> by_column_;
};

// Fills the mapping from the header texts: each used column whose header
// matches a field's label, database column, export header or common English
// name gets that field, the first such column winning.
ColumnMapping auto_map(const SheetTable& table);

}  // namespace fvm
