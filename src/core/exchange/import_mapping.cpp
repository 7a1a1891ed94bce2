#include "core/exchange/import_mapping.h"

#include <algorithm>

#include "core/exchange/table_source.h"
#include "core/store/item_fields.h"

namespace fvm {

namespace {

ImportField import_field(const ItemField& item)
{
    ImportField field;
    field.key = item.key;
    field.label = item.label;
    field.choices = item.choices;
    field.kind = item.kind == ItemFieldKind::Amount   ? FieldKind::Amount
                 : item.kind == ItemFieldKind::Choice ? FieldKind::Choice
                                                       : FieldKind::Text;
    // An emptied status keeps the collection's default, as the form stores
    // it; an emptied condition stays empty.
    if (item.default_when_empty)
        field.empty_value = item.default_text;
    field.spoken = item.spoken.isEmpty() ? item.key : item.spoken;
    for (const QString& name : item.import_names)
        field.names << normalize_header(name);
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
    ImportField photos = import_field(*photo_fields().front());
    photos.key = QStringLiteral("fotos");
    photos.label = QStringLiteral("Foto's");
    photos.kind = FieldKind::Photos;
    fields.push_back(photos);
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
    for (auto it = by_column_.begin(); it != by_column_.end(); ++it)
        if (it.value() == field && (found < 0 || it.key() < found))
            found = it.key();
    return found;
}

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
            if (fields[f].names.contains(header) && !mapping.is_mapped(field)) {
                mapping.set(column, field);
                break;
            }
        }
    }
    return mapping;
}

}  // namespace fvm
