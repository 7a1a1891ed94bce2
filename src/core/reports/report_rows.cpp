/*
 * Reads the pieces for a PDF report by a list of columns per report instead of separate code for
 * each. An entry ties a database column to the ReportRow field it fills; the scan fills the same
 * row for one piece after another and hands it to the visitor.
 */
#include "core/reports/report_rows.h"

#include <QStringList>

#include "core/store/database.h"

namespace fvm {

namespace {

// The columns in the order they are selected, and where each goes.
struct Column {
    const char* name;
    // One of text and amount is set and the other stays null; read() tests text to tell which.
    QString ReportRow::* text = nullptr;
    double ReportRow::* amount = nullptr;
};

const Column OVERVIEW[] = {
    {"naam", &ReportRow::naam},
    {"merk", &ReportRow::merk},
    {"artikelnummer", &ReportRow::artikelnummer},
    {"serienummer", &ReportRow::serienummer},
    {"aankoopprijs", nullptr, &ReportRow::aankoopprijs},
    {"verzekeringswaarde", nullptr, &ReportRow::verzekeringswaarde},
};

const Column INSURANCE[] = {
    {"naam", &ReportRow::naam},
    {"artikelnummer", &ReportRow::artikelnummer},
    {"categorie", &ReportRow::categorie},
    {"serie", &ReportRow::serie},
    {"jaartal", &ReportRow::jaartal},
    {"conditie", &ReportRow::conditie},
    {"locatie", &ReportRow::locatie},
    {"winkel", &ReportRow::winkel},
    {"aankoopdatum", &ReportRow::aankoopdatum},
    {"opmerkingen", &ReportRow::opmerkingen},
    {"hoofdfoto", &ReportRow::hoofdfoto},
    {"aankoopprijs", nullptr, &ReportRow::aankoopprijs},
    {"verzekeringswaarde", nullptr, &ReportRow::verzekeringswaarde},
};

template <size_t N>
void read(const Database& db, const Column (&columns)[N], const std::function<void(const ReportRow&)>& visit)
{
    // The id first, then the report's columns.
    QStringList names{QStringLiteral("id")};
    for (const Column& column : columns)
        names << QString::fromLatin1(column.name);
    // Fields outside columns are not touched by the scan and keep their defaults, so hoofdfoto is
    // empty in every overview row.
    ReportRow row;
    db.scan_items(names, [&](const ScanRow& scanned) {
        row.id = scanned.integer(0);
        for (size_t i = 0; i < N; ++i) {
            // Position 0 is the id, so columns[0] is read from position 1.
            const int at = static_cast<int>(i) + 1;
            if (columns[i].text)
                row.*columns[i].text = scanned.string(at);
            else
                row.*columns[i].amount = scanned.amount(at);
        }
        visit(row);
    });
}

}  // namespace

void read_report_rows(const Database& db, ReportColumns columns, const std::function<void(const ReportRow&)>& visit)
{
    if (columns == ReportColumns::Overview)
        read(db, OVERVIEW, visit);
    else
        read(db, INSURANCE, visit);
}

}  // namespace fvm
