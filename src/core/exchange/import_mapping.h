#pragma once

#include <cstdint>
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
    // The header texts it is recognised by: as the field table writes them,
    // as normalize_header gives them, and as header_words gives them.
    QStringList written_names;
    QStringList names;
    std::vector<QStringList> name_words;
};

// What an import fills: the collection with pieces, or the wishlist with wishes.
enum class ImportTarget { Collection, Wishlist };
// "collectie", "verlanglijst": as "Importeren als" offers them, in the enum's order.
const QStringList& import_target_texts();

// The twenty fields of the item form, the notes and the photos, in form
// order; then the two fields only a wish has, "Max. prijs" and "Prioriteit".
const std::vector<ImportField>& import_fields();
// Whether an import into target offers the field (its index): a piece
// takes every field but the wish's own two, a wish its name, brand, series,
// 12NC, year, category, notes, one photo and its own two.
bool imports_into(ImportTarget target, int field);
// The index of the field with that key, or -1.
int import_field_index(const QString& key);
// The index of "Naam item", the one field that must be mapped.
int name_field_index();

inline const QString NOT_IMPORTED = QStringLiteral("Niet importeren");

// A header as it is compared: lower case, without accents, spaces or
// punctuation ("Winkel / leverancier" gives "winkelleverancier").
QString normalize_header(const QString& header);
// The words of a header, each as normalize_header gives it ("Art. nr." gives
// "art", "nr").
QStringList header_words(const QString& header);

// Why a column has its field, or has none.
enum class MatchKind : std::uint8_t {
    Unknown,     // no field's name fits the header
    NoHeader,    // the column has no header
    Exact,       // the header is one of a field's names
    Partial,     // the header starts with a name of one field only, or holds it as a word
    Ambiguous,   // it starts with or holds names of several fields: left for the user
    Taken,       // it fits one field, which an earlier column already has
    Remembered,  // as the previous import of these headers had it
    ByHand,      // chosen by the user
    Moved,       // its field was given to another column by the user
};

struct ColumnMatch {
    MatchKind kind = MatchKind::Unknown;
    QString name = {};             // Partial, Taken: the field's name found in the header, as the table writes it
    std::vector<int> fields = {};  // Ambiguous: the fields that fit; Taken, Moved: the one field
    int other_column = -1;    // Taken, Moved: the column that has that field
};

// Which item field each source column fills; each field by one column at most.
class ColumnMapping {
public:
    // The field index of a column, or -1 when it is not imported.
    int field_of(int column) const { return by_column_.value(column, -1); }
    // The column that fills a field, or -1.
    int column_of(int field) const;
    // Maps a column to a field (-1: not imported), as the user chose. A
    // column that had that field before loses it; that column is returned
    // (-1 when there was none).
    int set(int column, int field);
    bool has_name() const { return column_of(name_field_index()) >= 0; }
    bool is_mapped(int field) const { return column_of(field) >= 0; }
    // Mapped columns, in column order.
    QList<int> columns() const;

    // Why the column has its field or none.
    ColumnMatch match(int column) const { return why_.value(column); }
    void set_match(int column, ColumnMatch match) { why_.insert(column, std::move(match)); }

    // The same fields for the same columns (the reasons aside).
    bool operator==(const ColumnMapping& other) const { return by_column_ == other.by_column_; }

private:
    QHash<int, int> by_column_;
    QHash<int, ColumnMatch> why_;
};

// Fills the mapping from the header texts. First each used column whose
// header is one of a field's names gets that field, the first such column
// winning. Then each column still without one gets the field whose name its
// header starts with (the longest such name) or holds as a whole word, when
// exactly one field fits and no column has it yet. A compound that starts
// with one field's name and ends in another's ("Aankoopjaar") fits both.
// Only the fields the target offers are considered.
ColumnMapping auto_map(const SheetTable& table, ImportTarget target = ImportTarget::Collection);

// The reason shown beside a column: "herkend aan 'Doos'", "niet herkend", ...
QString match_reason(const SheetTable& table, const ColumnMapping& mapping, int column);

}  // namespace fvm
