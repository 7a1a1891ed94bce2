/*
 * Keeps the column choices of past imports in the UI state and finds them again for a sheet with
 * the same headers. A sheet is recognised by its sorted, normalised column labels, so a changed
 * column order doesn't matter. Fields are stored by key and translated back to an index on
 * reading, so an entry survives a change in the order of the field table. An entry without a valid
 * time or a list of columns gives no mapping.
 */
#include "core/exchange/import_memory.h"

#include <algorithm>

#include <QHash>

#include "core/constants.h"
#include "core/exchange/table_source.h"
#include "core/ui_state.h"

namespace fvm {

namespace {

using Json = UiState::Json;

// The UI state's entry: a list of mappings, the most recently used first,
// each {"headers": [the sorted headers], "used": ISO time, "columns":
// [{"header": ..., "field": key or ""}, ...] in column order}.
const char* const kEntry = "import_mappings";
constexpr size_t kKept = 30;

// The sheet's used columns by header, as they are compared.
QStringList column_headers(const SheetTable& table)
{
    // Runs parallel to used_columns(): the i-th header belongs to the i-th used column, which both
    // reading and writing rely on.
    QStringList headers;
    for (const int column : table.used_columns())
        headers << normalize_header(table.column_label(column));
    return headers;
}

// Sorts its own copy, so the caller's column order stays. Repeated headers are kept, so the number
// of equal headers counts in the comparison.
Json sorted_headers(QStringList headers)
{
    std::sort(headers.begin(), headers.end());
    Json list = Json::array();
    for (const QString& header : headers)
        list.push_back(header.toStdString());
    return list;
}

std::optional<RememberedMapping> mapping_from(const Json& kept, const SheetTable& table, ImportTarget target)
{
    const QDateTime used = QDateTime::fromString(json_text(kept, "used"), Qt::ISODate);
    const auto columns = kept.find("columns");
    if (!used.isValid() || columns == kept.end() || !columns->is_array())
        return std::nullopt;
    // The n-th column of a header in the sheet takes the n-th of that header kept.
    QHash<QString, std::vector<int>> by_header;
    const QStringList headers = column_headers(table);
    // With "foto" at columns 3 and 5 the list is {3, 5}: the first "foto" kept goes to 3, the
    // second to 5.
    for (qsizetype i = 0; i < headers.size(); ++i)
        by_header[headers[i]].push_back(table.used_columns()[static_cast<size_t>(i)]);
    QHash<QString, size_t> taken;
    RememberedMapping remembered;
    remembered.used = used;
    bool any = false;
    for (const Json& column : *columns) {
        const QString header = json_text(column, "header");
        // A header the sheet lacks gives an empty list here, and the count below then rejects the
        // whole entry.
        const std::vector<int>& sheet_columns = by_header.value(header);
        const size_t n = taken[header]++;
        if (n >= sheet_columns.size())
            return std::nullopt;
        const int field = import_field_index(json_text(column, "field"));
        // Without the is_mapped test, a field kept twice would move to the later column, since set
        // takes it from the earlier one.
        if (field >= 0 && imports_into(target, field) && !remembered.mapping.is_mapped(field)) {
            remembered.mapping.set(sheet_columns[n], field);
            any = true;
        }
        // After set, which would overwrite it with ByHand; columns left without a field get this
        // reason too.
        remembered.mapping.set_match(sheet_columns[n], {MatchKind::Remembered});
    }
    // A wish mapping with only "max_prijs" and "prioriteit", for example, leaves nothing for a
    // collection import.
    if (!any)
        return std::nullopt;
    return remembered;
}

}  // namespace

std::optional<RememberedMapping> remembered_mapping(const UiState& state, const SheetTable& table,
                                                    ImportTarget target)
{
    const Json list = state.entry(kEntry);
    if (!list.is_array())
        return std::nullopt;
    const Json headers = sorted_headers(column_headers(table));
    // The first entry with these headers decides, even when it yields nothing; remember_mapping
    // keeps one per set of headers.
    for (const Json& kept : list)
        if (kept.is_object() && kept.contains("headers") && kept["headers"] == headers)
            return mapping_from(kept, table, target);
    return std::nullopt;
}

void remember_mapping(UiState& state, const SheetTable& table, const ColumnMapping& mapping, const QDateTime& when)
{
    const QStringList headers = column_headers(table);
    Json columns = Json::array();
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const int field = mapping.field_of(table.used_columns()[static_cast<size_t>(i)]);
        columns.push_back({{"header", headers[i].toStdString()},
                           {"field", field < 0 ? std::string() : import_fields()[static_cast<size_t>(field)].key.toStdString()}});
    }
    Json kept = {{"headers", sorted_headers(headers)},
                 {"used", when.toString(Qt::ISODate).toStdString()},
                 {"columns", std::move(columns)}};
    Json list = Json::array();
    list.push_back(kept);
    // The new entry replaces an older one with the same headers. With 30 others stored, the first
    // 29 follow it and the last drops out.
    const Json before = state.entry(kEntry);
    if (before.is_array())
        for (const Json& other : before)
            if (list.size() < kKept && other.is_object() && !(other.contains("headers") && other["headers"] == kept["headers"]))
                list.push_back(other);
    state.set_entry(kEntry, std::move(list));
}

QString remembered_mapping_text(const RememberedMapping& remembered)
{
    return QStringLiteral("Vorige koppeling gebruiken (van %1)").arg(remembered.used.toString(FORM_DATE_FORMAT));
}

}  // namespace fvm
