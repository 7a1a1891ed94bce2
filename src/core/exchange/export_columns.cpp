/*
 * Turns item fields into export columns and works out which database columns a scan has to read
 * for them. Each of the two lists is built on its first call and kept from then on. plan_columns
 * takes such a list and gives each export column its positions in the scan.
 */
#include "core/exchange/export_columns.h"

#include "core/store/items/item_fields.h"

namespace fvm {

namespace {

ExportColumn export_column(const ItemField& field)
{
    ExportColumn column{field.export_header.toUtf8(), Field::Text, field.key, {}};
    // The order of the tests decides: an amount with a twin is exported as a plain amount, and a
    // date with a twin as Fallback.
    if (field.derived == Derived::Profit) {
        // Worked out from the two prices as the export reads them; the
        // stored winst is not used.
        column.field = Field::Profit;
        column.first = QStringLiteral("verkoopprijs");
        column.second = QStringLiteral("aankoopprijs");
    } else if (field.kind == ItemFieldKind::Amount) {
        column.field = Field::Amount;
    } else if (!field.twin.isEmpty()) {
        column.field = Field::Fallback;
        column.second = field.twin;
    } else if (field.kind == ItemFieldKind::Date) {
        column.field = Field::Date;
    }
    return column;
}

std::vector<ExportColumn> export_columns(const std::vector<const ItemField*>& fields)
{
    std::vector<ExportColumn> columns;
    for (const ItemField* field : fields)
        columns.push_back(export_column(*field));
    return columns;
}

}  // namespace

const std::vector<ExportColumn>& collection_columns()
{
    static const std::vector<ExportColumn> columns = export_columns(collection_export_fields());
    return columns;
}

const std::vector<ExportColumn>& financial_columns()
{
    static const std::vector<ExportColumn> columns = export_columns(financial_export_fields());
    return columns;
}

ColumnPlan plan_columns(std::span<const ExportColumn> columns)
{
    ColumnPlan plan;
    for (const ExportColumn& column : columns) {
        // With first a and second b the plan gets {0, 1}; a later column with only first b gets
        // {1, -1}, and b is still read once.
        std::array<int, 2> at{-1, -1};
        for (size_t k = 0; k < 2; ++k) {
            const QString& name = k == 0 ? column.first : column.second;
            if (name.isEmpty())
                continue;
            qsizetype index = plan.names.indexOf(name);
            if (index < 0) {
                index = plan.names.size();
                plan.names << name;
            }
            at[k] = static_cast<int>(index);
        }
        plan.at.push_back(at);
    }
    return plan;
}

}  // namespace fvm
