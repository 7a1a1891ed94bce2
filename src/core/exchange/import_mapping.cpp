/*
 * Builds the table of fields a sheet column can be imported into and matches column headers to it.
 * The table is made once and addressed by index, so an index is what mappings and match reasons
 * carry. auto_map first gives out the columns whose normalised header equals a name and only then
 * tries the others by prefix and whole words, so an exact header wins over a partial one wherever
 * it stands. ColumnMapping holds the fields and, apart from them, the reason for each column,
 * which match_reason turns into the Dutch text beside it.
 */
#include "core/exchange/import_mapping.h"

#include <algorithm>
#include <utility>

#include "core/exchange/table_source.h"
#include "core/store/items/item_fields.h"
#include "core/store/wishlist.h"

namespace fvm {

namespace {

// The three name lists grow together, so the same position in each stands for the same name.
// partial_fits relies on this when it matches one form and reports the written one.
ImportField import_field(const ItemField& item)
{
    ImportField field;
    field.key = item.key;
    field.label = item.label;
    field.choices = item.choices;
    // Kinds other than amount and choice are read as plain text.
    field.kind = item.kind == ItemFieldKind::Amount   ? FieldKind::Amount
                 : item.kind == ItemFieldKind::Choice ? FieldKind::Choice
                                                       : FieldKind::Text;
    // An emptied status keeps the collection's default, as the form stores
    // it; an emptied condition stays empty.
    if (item.default_when_empty)
        field.empty_value = item.default_text;
    for (const QString& name : item.import_names) {
        field.written_names << name;
        field.names << normalize_header(name);
        field.name_words.push_back(header_words(name));
    }
    return field;
}

// The fields of the item form in its order, the notes, and one column for
// the photos of every slot (known by the names of the first slot).
std::vector<ImportField> build_fields()
{
    std::vector<ImportField> fields;
    for (const ItemField* form : item_form_fields())
        fields.push_back(import_field(*form));
    fields.push_back(import_field(field_of(QStringLiteral("opmerkingen"))));
    // front() needs photo_fields() to hold at least one field.
    ImportField photos = import_field(*photo_fields().front());
    photos.key = QStringLiteral("fotos");
    photos.label = QStringLiteral("Foto's");
    photos.kind = FieldKind::Photos;
    fields.push_back(photos);
    // What only a wish has; its other fields are the piece's.
    ImportField max_prijs;
    max_prijs.key = QStringLiteral("max_prijs");
    max_prijs.label = QStringLiteral("Max. prijs");
    max_prijs.kind = FieldKind::Amount;
    ImportField prioriteit;
    prioriteit.key = QStringLiteral("prioriteit");
    prioriteit.label = QStringLiteral("Prioriteit");
    prioriteit.kind = FieldKind::Choice;
    prioriteit.choices = priority_choices();
    prioriteit.empty_value = PRIORITY_NORMAL;
    // A bare "prijs" or "price" can be listed here because imports_into keeps this field out of a
    // collection import, so these names are not looked at there.
    const std::pair<ImportField*, QStringList> wish_names[] = {
        {&max_prijs, {"Max. prijs", "max_prijs", "maximale prijs", "maximumprijs", "prijs", "budget", "price"}},
        {&prioriteit, {"Prioriteit", "prioriteit", "priority", "belang"}}};
    // The pointers reach the two locals, and each is copied into the table only after its names
    // are in. They go last, so the indexes of the fields before them don't depend on them.
    for (const auto& [field, names] : wish_names) {
        for (const QString& name : names) {
            field->written_names << name;
            field->names << normalize_header(name);
            field->name_words.push_back(header_words(name));
        }
        fields.push_back(*field);
    }
    return fields;
}

// Goes by key: a field that a wish should take needs its key in this list as well as its place in
// build_fields.
bool wish_field(const QString& key)
{
    static const QStringList keys = {QStringLiteral("naam"),         QStringLiteral("merk"),
                                     QStringLiteral("serie"),        QStringLiteral("artikelnummer"),
                                     QStringLiteral("uitgiftejaar"), QStringLiteral("categorie"),
                                     QStringLiteral("opmerkingen"),  QStringLiteral("fotos"),
                                     QStringLiteral("max_prijs"),    QStringLiteral("prioriteit")};
    return keys.contains(key);
}

}  // namespace

const QStringList& import_target_texts()
{
    static const QStringList texts = {QStringLiteral("collectie"), QStringLiteral("verlanglijst")};
    return texts;
}

bool imports_into(ImportTarget target, int field)
{
    const auto& fields = import_fields();
    // Also catches the -1 of import_field_index, before the cast would turn it into a huge index.
    if (field < 0 || field >= static_cast<int>(fields.size()))
        return false;
    const QString& key = fields[static_cast<size_t>(field)].key;
    if (target == ImportTarget::Wishlist)
        return wish_field(key);
    // A piece takes whatever isn't named here, so another field meant for wishes alone must be
    // excluded by key too.
    return key != QLatin1String("max_prijs") && key != QLatin1String("prioriteit");
}

const std::vector<ImportField>& import_fields()
{
    // Built at the first call and constant from then on, which is what lets indexes and references
    // into it be kept elsewhere.
    static const std::vector<ImportField> fields = build_fields();
    return fields;
}

int import_field_index(const QString& key)
{
    const auto& fields = import_fields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].key == key)
            return static_cast<int>(i);
    return -1;
}

int name_field_index()
{
    static const int index = import_field_index(QStringLiteral("naam"));
    return index;
}

QString normalize_header(const QString& header)
{
    // The compatibility form also unfolds special characters: "m²" compares as "m2".
    const QString decomposed = header.normalized(QString::NormalizationForm_KD);
    QString normalized;
    normalized.reserve(decomposed.size());
    // Accents come apart as combining marks, which are no letters: they go
    // with the spaces and punctuation.
    for (const QChar c : decomposed)
        if (c.isLetterOrNumber())
            normalized += c.toCaseFolded();
    return normalized;
}

QStringList header_words(const QString& header)
{
    QStringList words;
    QString word;
    for (const QChar c : header.normalized(QString::NormalizationForm_KD)) {
        // A combining mark neither joins the word nor ends it. "één" comes apart as e, mark, e,
        // mark, n and still gives "een"; if marks ended a word it would give "e", "e", "n".
        // Several separators in a row add no empty words.
        if (c.isLetterOrNumber())
            word += c.toCaseFolded();
        else if (!c.isMark() && !word.isEmpty())
            words << std::exchange(word, QString());
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// The hash has no fixed order, so the lowest column is picked to keep the answer stable, though
// set leaves a field with one column at most. A negative field finds nothing, because set never
// stores one.
int ColumnMapping::column_of(int field) const
{
    int found = -1;
    for (auto it = by_column_.begin(); it != by_column_.end(); ++it)
        if (it.value() == field && (found < 0 || it.key() < found))
            found = it.key();
    return found;
}

int ColumnMapping::set(int column, int field)
{
    int previous = -1;
    if (field >= 0) {
        // Looked up before the insert below, which would otherwise make the new column a
        // candidate. With field 5 at column 2, set(4, 5) frees column 2, marks it Moved with other
        // column 4 and returns 2. Giving a column the field it already has returns -1.
        previous = column_of(field);
        if (previous == column)
            previous = -1;
        else if (previous >= 0) {
            by_column_.remove(previous);
            why_.insert(previous, {MatchKind::Moved, {}, {field}, column});
        }
    }
    if (field < 0)
        by_column_.remove(column);
    else
        by_column_.insert(column, field);
    // Written on every call, also when code rather than the user maps the column. Callers with
    // another reason must therefore call set_match after set, not before.
    why_.insert(column, {MatchKind::ByHand, {}, {}, -1});
    return previous;
}

QList<int> ColumnMapping::columns() const
{
    QList<int> columns = by_column_.keys();
    std::sort(columns.begin(), columns.end());
    return columns;
}

namespace {

// Whether words holds the words of a name one after the other.
bool holds_words(const QStringList& words, const QStringList& name)
{
    // std::equal finds two empty ranges equal, so without this test an empty name would fit every
    // header.
    if (name.isEmpty() || name.size() > words.size())
        return false;
    // For the words "datum", "van", "aankoop" and the name "van", "aankoop", start 0 fails and
    // start 1 fits; start 2 would run past the end.
    for (qsizetype start = 0; start + name.size() <= words.size(); ++start)
        if (std::equal(name.begin(), name.end(), words.begin() + start))
            return true;
    return false;
}

// When fields share a name, the first in table order keeps it. Fields the target doesn't take are
// left out before that, so they can't claim a name from one it does take.
QHash<QString, int> fields_by_name(ImportTarget target)
{
    QHash<QString, int> map;
    const auto& fields = import_fields();
    for (size_t f = 0; f < fields.size(); ++f)
        if (imports_into(target, static_cast<int>(f)))
            for (const QString& name : fields[f].names)
                if (!name.isEmpty() && !map.contains(name))
                    map.insert(name, static_cast<int>(f));
    return map;
}

// The field of the target one of whose names is exactly this (normalised) text, or -1.
int field_named(const QString& normalized, ImportTarget target)
{
    // Indexed by the enum's value, so the tables must stand in the enum's order, and another
    // target needs its own entry here.
    static const QHash<QString, int> by_name[] = {fields_by_name(ImportTarget::Collection),
                                                  fields_by_name(ImportTarget::Wishlist)};
    return by_name[static_cast<size_t>(target)].value(normalized, -1);
}

struct Fit {
    int field = -1;
    QString name;  // as the field table writes it
};

// The fields a header that is none of the names fits, each with the name it
// was found by, in field order.
std::vector<Fit> partial_fits(const QString& header, ImportTarget target)
{
    const QString normalized = normalize_header(header);
    const QStringList words = header_words(header);
    const auto& fields = import_fields();
    std::vector<Fit> fits;
    // Keeps one fit per field, under the name found first. auto_map counts the fits to tell a
    // clear match from an ambiguous one, so a field found by both prefix and word must not count
    // twice.
    const auto add = [&fits](int field, const QString& name) {
        for (const Fit& fit : fits)
            if (fit.field == field)
                return;
        fits.push_back({field, name});
    };
    // The longest name the header starts with: "Serienr." starts with
    // "serie" and "serienr", and is a serial number.
    Fit prefix;
    qsizetype longest = 0;
    for (size_t f = 0; f < fields.size(); ++f)
        for (qsizetype n = 0; imports_into(target, static_cast<int>(f)) && n < fields[f].names.size(); ++n) {
            const QString& name = fields[f].names[n];
            // Starting from 0 with a strict comparison passes over empty names and lets the
            // earlier field keep a name that two fields share.
            if (name.size() > longest && normalized.startsWith(name)) {
                longest = name.size();
                prefix = {static_cast<int>(f), fields[f].written_names[n]};
            }
        }
    if (prefix.field >= 0) {
        add(prefix.field, prefix.name);
        // A compound that ends in another field's name is that field's as much.
        const QString tail = normalized.mid(longest);
        // The whole rest must be a name. For a wish, "Budgetprioriteit" starts with "budget" and
        // leaves "prioriteit", so it fits both fields and is left to the user.
        if (const int f = field_named(tail, target); f >= 0) {
            const ImportField& other = fields[static_cast<size_t>(f)];
            add(f, other.written_names.value(other.names.indexOf(tail)));
        }
    }
    // Finds names further on in the header: "Mijn budget" doesn't start with "budget" but holds it
    // as a word.
    for (size_t f = 0; f < fields.size(); ++f)
        for (size_t n = 0; imports_into(target, static_cast<int>(f)) && n < fields[f].name_words.size(); ++n)
            if (holds_words(words, fields[f].name_words[n]))
                add(static_cast<int>(f), fields[f].written_names[static_cast<qsizetype>(n)]);
    std::sort(fits.begin(), fits.end(), [](const Fit& a, const Fit& b) { return a.field < b.field; });
    return fits;
}

QString quoted(const QString& text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// "Aankoopdatum", "Aankoopdatum en Verkoopprijs", "A, B en C".
QString field_labels(const std::vector<int>& fields)
{
    QStringList labels;
    for (const int field : fields)
        labels << import_fields()[static_cast<size_t>(field)].label;
    // No label gives an empty text and one label stands alone; takeLast below needs a list that
    // isn't empty.
    if (labels.size() < 2)
        return labels.join(QString());
    const QString last = labels.takeLast();
    return labels.join(QStringLiteral(", ")) + QStringLiteral(" en ") + last;
}

}  // namespace

ColumnMapping auto_map(const SheetTable& table, ImportTarget target)
{
    ColumnMapping mapping;
    std::vector<int> rest;
    for (const int column : table.used_columns()) {
        // A header of punctuation only, such as "--", normalises to nothing and counts as no
        // header.
        const QString header = normalize_header(table.header(column));
        if (header.isEmpty()) {
            mapping.set_match(column, {MatchKind::NoHeader});
            continue;
        }
        const int field = field_named(header, target);
        if (field >= 0 && !mapping.is_mapped(field)) {
            // set comes first, because it writes ByHand as the reason and the next line replaces
            // that.
            mapping.set(column, field);
            mapping.set_match(column, {MatchKind::Exact});
        } else if (field >= 0) {
            mapping.set_match(column, {MatchKind::Taken, {}, {field}, mapping.column_of(field)});
        } else {
            rest.push_back(column);
        }
    }
    // With "Budget 2024" in column 0 and "Budget" in column 1 of a wish sheet, column 1 already
    // has the field from the first pass. Column 0 then becomes Taken with other column 1, so the
    // column named can stand after this one.
    for (const int column : rest) {
        const std::vector<Fit> fits = partial_fits(table.header(column), target);
        if (fits.empty()) {
            mapping.set_match(column, {MatchKind::Unknown});
        } else if (fits.size() > 1) {
            std::vector<int> fields;
            for (const Fit& fit : fits)
                fields.push_back(fit.field);
            mapping.set_match(column, {MatchKind::Ambiguous, {}, fields});
        } else if (const int field = fits.front().field; mapping.is_mapped(field)) {
            mapping.set_match(column, {MatchKind::Taken, fits.front().name, {field}, mapping.column_of(field)});
        } else {
            mapping.set(column, field);
            mapping.set_match(column, {MatchKind::Partial, fits.front().name});
        }
    }
    return mapping;
}

QString match_reason(const SheetTable& table, const ColumnMapping& mapping, int column)
{
    const ColumnMatch match = mapping.match(column);
    // These two run only in the cases that call them, since other kinds leave other_column at -1
    // and fields empty.
    const auto other = [&] { return quoted(table.column_label(match.other_column)); };
    const auto field = [&] { return field_labels(match.fields); };
    switch (match.kind) {
    case MatchKind::Exact:
        return QStringLiteral("herkend aan ") + quoted(table.header(column).trimmed());
    case MatchKind::Partial:
        // Both texts go in with one arg call, so a "%2" inside the name is not taken for a place
        // marker.
        return QStringLiteral("herkend aan %1 in %2").arg(quoted(match.name), quoted(table.header(column).trimmed()));
    case MatchKind::Remembered:
        // The reason is the same for a column with and without a field; the mapping itself decides
        // the wording.
        return mapping.field_of(column) >= 0 ? QStringLiteral("zoals bij de vorige import")
                                             : QStringLiteral("niet importeren, zoals bij de vorige import");
    case MatchKind::ByHand:
        return QStringLiteral("zelf gekozen");
    case MatchKind::Moved:
        return QStringLiteral("niet gekoppeld: %1 hoort nu bij kolom %2").arg(field(), other());
    case MatchKind::Taken:
        return QStringLiteral("niet gekoppeld: %1 hoort al bij kolom %2").arg(field(), other());
    case MatchKind::Ambiguous:
        return QStringLiteral("niet gekoppeld: past bij %1").arg(field());
    case MatchKind::NoHeader:
        return QStringLiteral("niet herkend: de kolom heeft geen kop");
    // A column without a stored reason ends here too, as match gives a default ColumnMatch for it.
    case MatchKind::Unknown:
        break;
    }
    return QStringLiteral("niet herkend");
}

}  // namespace fvm
