/*
 * Turns the item form's fields, the notes and the photos into one list of import targets, and
 * matches sheet headers to them. A field's place in that list is its identity: ColumnMapping
 * stores these indices, and the importer reads a record's values by the same index. auto_map
 * normalises the used headers, looks them up among the fields' names and records hits through
 * ColumnMapping::set, which keeps a field to one column. The list is built on the first call of
 * import_fields and stays unchanged after that.
 */
#include "core/exchange/import_mapping.h"

#include <algorithm>

#include "core/exchange/table_source.h"
#include "core/store/item_fields.h"

namespace fvm {

namespace {

// Besides its label and key: the headers of the collection CSV export, the
// legacy database columns and common English names that mean the field.
struct ExtraNames {
    const char* key;
    std::initializer_list<const char*> names;
    const char* spoken;
};

// A key must equal the form field's key, or build_fields finds no entry and the field gets no
// spoken name and no headers beyond its label and key. Names may be written plainly; they are
// normalised when the list is built.
const ExtraNames EXTRA_NAMES[] = {
    {"artikelnummer", {}, "12NC"},
    {"merk", {"brand"}, "merk"},
    {"naam", {"naam", "name"}, "naam"},
    {"serie", {"series"}, "serie"},
    {"uitgiftejaar", {"jaartal", "year"}, "uitgiftejaar"},
    {"serienummer", {}, "serienummer"},
    {"categorie", {"category"}, "categorie"},
    {"status", {}, "status"},
    {"opslaglocatie", {"locatie", "location"}, "opslaglocatie"},
    {"baknummer", {}, "baknummer"},
    {"doosnummer", {"box"}, "doosnummer"},
    {"piepschuimnummer", {}, "piepschuimnummer"},
    {"conditie", {"condition"}, "conditie"},
    {"winkel", {"winkel"}, "winkel"},
    {"aankoopdatum", {}, "aankoopdatum"},
    {"aankoopprijs", {"price"}, "aankoopprijs"},
    {"verzekeringswaarde", {"value"}, "verzekeringswaarde"},
    {"verkoopprijs", {}, "verkoopprijs"},
    {"verkoopdatum", {}, "verkoopdatum"},
    {"verkoopstatus", {}, "verkoopstatus"},
};

const ExtraNames* extra_names(const QString& key)
{
    for (const ExtraNames& extra : EXTRA_NAMES)
        if (key == QLatin1String(extra.key))
            return &extra;
    return nullptr;
}

std::vector<ImportField> build_fields()
{
    std::vector<ImportField> fields;
    for (const ItemField& form : item_form_fields()) {
        ImportField field;
        field.key = form.key;
        field.label = form.label;
        field.choices = form.choices;
        field.kind = form.choices.isEmpty() ? FieldKind::Text : FieldKind::Choice;
        // Comes after the choice between Text and Choice so that Amount wins for these three; the
        // importer then takes their values from amounts instead of texts.
        if (form.key == QLatin1String("aankoopprijs") || form.key == QLatin1String("verzekeringswaarde") ||
            form.key == QLatin1String("verkoopprijs"))
            field.kind = FieldKind::Amount;
        // An emptied status keeps the collection's default, as the form stores
        // it; an emptied condition stays empty.
        if (form.key == QLatin1String("status") || form.key == QLatin1String("verkoopstatus"))
            field.empty_value = form.default_text;
        field.names << normalize_header(form.label) << normalize_header(form.key);
        if (const ExtraNames* extra = extra_names(form.key)) {
            for (const char* name : extra->names)
                field.names << normalize_header(QString::fromLatin1(name));
            field.spoken = QString::fromLatin1(extra->spoken);
        }
        fields.push_back(field);
    }
    fields.push_back({QStringLiteral("opmerkingen"), QStringLiteral("Notities"), FieldKind::Text, {}, {},
                      QStringLiteral("notities"),
                      {normalize_header(QStringLiteral("Notities")), QStringLiteral("opmerkingen"),
                       QStringLiteral("notes")}});
    // These names skip normalize_header, so they must be written in its form: "Foto's" is listed
    // as "fotos".
    fields.push_back({QStringLiteral("fotos"), QStringLiteral("Foto's"), FieldKind::Photos, {}, {},
                      QStringLiteral("foto's"),
                      {QStringLiteral("fotos"), QStringLiteral("foto"), QStringLiteral("hoofdfoto"),
                       QStringLiteral("photo"), QStringLiteral("photos")}});
    return fields;
}

}  // namespace

const std::vector<ImportField>& import_fields()
{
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
    // Compatibility decomposition splits é into e and a combining mark and turns ² into 2, so "Één
    // m²" becomes "eenm2". A header of punctuation alone becomes empty.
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

int ColumnMapping::column_of(int field) const
{
    int found = -1;
    // The hash has no order, so the lowest column is picked to keep the answer the same however it
    // is walked.
    for (auto it = by_column_.begin(); it != by_column_.end(); ++it)
        if (it.value() == field && (found < 0 || it.key() < found))
            found = it.key();
    return found;
}

// With field 2 on column 0, set(3, 2) frees column 0 and returns 0; setting column 0 to field 2
// again returns -1 and changes nothing. The field the column itself held before is overwritten
// without being reported.
int ColumnMapping::set(int column, int field)
{
    int previous = -1;
    if (field >= 0) {
        previous = column_of(field);
        if (previous == column)
            previous = -1;
        else if (previous >= 0)
            by_column_.remove(previous);
    }
    // Not imported is kept as no entry, never as -1, so columns() lists mapped columns alone.
    if (field < 0)
        by_column_.remove(column);
    else
        by_column_.insert(column, field);
    return previous;
}

QList<int> ColumnMapping::columns() const
{
    QList<int> columns = by_column_.keys();
    std::sort(columns.begin(), columns.end());
    return columns;
}

ColumnMapping auto_map(const SheetTable& table)
{
    const auto& fields = import_fields();
    ColumnMapping mapping;
    for (const int column : table.used_columns()) {
        const QString header = normalize_header(table.header(column));
        if (header.isEmpty())
            continue;
        for (size_t f = 0; f < fields.size(); ++f) {
            const int field = static_cast<int>(f);
            // Without the is_mapped test, set() would move the field to the later column and the
            // last match would win. With the headers "Naam" and "Name", the first takes naam and
            // the second stays unmapped unless another free field carries that name.
            if (fields[f].names.contains(header) && !mapping.is_mapped(field)) {
                mapping.set(column, field);
                break;
            }
        }
    }
    return mapping;
}

}  // namespace fvm
