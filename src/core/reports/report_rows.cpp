/*
 * Reads the pieces for the PDF reports in one database scan, filling a single row and handing it
 * to the visitor piece by piece. The chosen column set picks a list of field descriptions, and
 * that one list supplies both the column names to select and the members to fill, so the two stay
 * in step.
 */
#include "core/reports/report_rows.h"

#include <vector>

#include <QStringList>

#include "core/store/database.h"
#include "core/store/items/item_fields.h"

namespace fvm {

namespace {

// The fields of each report, in the order they are selected.
std::vector<const ItemField*> fields_of(std::initializer_list<const char*> keys)
{
    std::vector<const ItemField*> fields;
    for (const char* key : keys)
        fields.push_back(&field_of(QString::fromLatin1(key)));
    return fields;
}

const std::vector<const ItemField*>& overview_fields()
{
    // Built on first use and kept until the program ends. The list holds pointers, so the fields
    // that field_of refers to must live as long.
    static const std::vector<const ItemField*> fields =
        fields_of({"naam", "merk", "artikelnummer", "serienummer", "aankoopprijs", "verzekeringswaarde"});
    return fields;
}

const std::vector<const ItemField*>& insurance_fields()
{
    static const std::vector<const ItemField*> fields =
        fields_of({"naam", "artikelnummer", "categorie", "serie", "jaartal", "conditie", "locatie", "winkel",
                   "aankoopdatum", "opmerkingen", "hoofdfoto", "aankoopprijs", "verzekeringswaarde"});
    return fields;
}

void read(const Database& db, const std::vector<const ItemField*>& fields,
          const std::function<void(const ReportRow&)>& visit)
{
    // The id first, then the report's columns.
    QStringList names{QStringLiteral("id")};
    for (const ItemField* field : fields)
        names << field->key;
    // Members outside the selected fields keep their defaults; the selected ones are overwritten
    // for each piece, so nothing carries over.
    ReportRow row;
    db.scan_items(names, [&](const ScanRow& scanned) {
        row.id = scanned.integer(0);
        for (size_t i = 0; i < fields.size(); ++i) {
            // Column 0 is the id, so in the overview naam is column 1 and verzekeringswaarde
            // column 6.
            const int at = static_cast<int>(i) + 1;
            if (fields[i]->text)
                row.*fields[i]->text = scanned.string(at);
            else
                row.*fields[i]->amount = scanned.amount(at);
        }
        visit(row);
    });
}

}  // namespace

void read_report_rows(const Database& db, ReportColumns columns, const std::function<void(const ReportRow&)>& visit)
{
    read(db, columns == ReportColumns::Overview ? overview_fields() : insurance_fields(), visit);
}

}  // namespace fvm
