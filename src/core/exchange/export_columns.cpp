/*
 * Collects each database column once for a scan, with the places of an export column's values in
 * that list.
 */
#include "core/exchange/export_columns.h"

namespace fvm {

ColumnPlan plan_columns(std::span<const ExportColumn> columns)
{
    ColumnPlan plan;
    for (const ExportColumn& column : columns) {
        std::array<int, 2> at{-1, -1};
        for (size_t k = 0; k < 2; ++k) {
            const char* name = k == 0 ? column.first : column.second;
            if (!name)
                continue;
            const QString text = QString::fromLatin1(name);
            // In FINANCIAL_COLUMNS, Winst finds verkoopprijs at 4 and aankoopprijs at 3, so it
            // adds no name.
            qsizetype index = plan.names.indexOf(text);
            if (index < 0) {
                index = plan.names.size();
                plan.names << text;
            }
            at[k] = static_cast<int>(index);
        }
        plan.at.push_back(at);
    }
    return plan;
}

}  // namespace fvm
