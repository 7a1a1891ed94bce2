#pragma once

#include <array>
#include <span>
#include <vector>

#include <QStringList>

namespace fvm {

// The columns of the collection and financial exports, shared by the CSV
// files and the workbook.
enum class Field {
    Text,      // the stored text, NULL as empty
    Fallback,  // the first column, or the second when the first is NULL or empty
    Date,      // a typed date: text in a CSV file, a date cell where it reads as one
    Amount,    // a stored amount
    Profit,    // the first column (sale) minus the second (purchase)
};

struct ExportColumn {
    const char* header;
    Field field;
    const char* first;
    const char* second = nullptr;
};

inline constexpr ExportColumn COLLECTION_COLUMNS[] = {
    {"Naam", Field::Text, "naam"},
    {"Merk", Field::Text, "merk"},
    {"12NC", Field::Text, "artikelnummer"},
    {"Serienummer", Field::Text, "serienummer"},
    {"Uitgiftejaar", Field::Fallback, "uitgiftejaar", "jaartal"},
    {"Categorie", Field::Text, "categorie"},
    {"Serie", Field::Text, "serie"},
    {"Status", Field::Text, "status"},
    {"Opslaglocatie", Field::Fallback, "opslaglocatie", "locatie"},
    {"Baknummer", Field::Text, "baknummer"},
    {"Doosnummer", Field::Text, "doosnummer"},
    {"Piepschuimnummer", Field::Text, "piepschuimnummer"},
    {"Aankoopdatum", Field::Date, "aankoopdatum"},
    {"Aankoopprijs", Field::Amount, "aankoopprijs"},
    {"Verkoopprijs", Field::Amount, "verkoopprijs"},
    {"Winst", Field::Profit, "verkoopprijs", "aankoopprijs"},
    {"Verkoopdatum", Field::Date, "verkoopdatum"},
    {"Verkoopstatus", Field::Text, "verkoopstatus"},
    {"Verzekeringswaarde", Field::Amount, "verzekeringswaarde"},
    {"Conditie", Field::Text, "conditie"},
    {"Winkel", Field::Text, "winkel"},
    {"Opmerkingen", Field::Text, "opmerkingen"},
};

inline constexpr ExportColumn FINANCIAL_COLUMNS[] = {
    {"Naam", Field::Text, "naam"},
    {"12NC", Field::Text, "artikelnummer"},
    {"Status", Field::Text, "status"},
    {"Aankoopprijs", Field::Amount, "aankoopprijs"},
    {"Verkoopprijs", Field::Amount, "verkoopprijs"},
    {"Winst", Field::Profit, "verkoopprijs", "aankoopprijs"},
    {"Verkoopdatum", Field::Date, "verkoopdatum"},
    {"Verkoopstatus", Field::Text, "verkoopstatus"},
};

// What a scan must read for a list of export columns: each database column
// once, and for each export column where its first and second value stand
// in that list (-1 for none).
struct ColumnPlan {
    QStringList names;
    std::vector<std::array<int, 2>> at;
};

ColumnPlan plan_columns(std::span<const ExportColumn> columns);

}  // namespace fvm
