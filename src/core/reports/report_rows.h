#pragma once

#include <functional>

#include <QString>
#include <QtGlobal>

namespace fvm {

class Database;

// One piece as the PDF reports show it: the columns they read, each as
// row_text and row_amount read it from a Row of search_items (NULL as the
// empty text or 0). A report of the whole collection reads its pieces once,
// by column index, without a Row of names and values for each.
struct ReportRow {
    qint64 id = 0;
    QString naam;
    QString merk;
    QString artikelnummer;
    QString serienummer;
    QString categorie;
    QString serie;
    QString jaartal;
    QString conditie;
    QString locatie;
    QString winkel;
    QString aankoopdatum;
    QString opmerkingen;
    QString hoofdfoto;
    double aankoopprijs = 0;
    double verzekeringswaarde = 0;
};

enum class ReportColumns {
    Overview,   // naam, merk, artikelnummer, serienummer and the two amounts; the rest stays empty
    Insurance,  // everything a card shows
};

// Every piece in the order of search_items(""), handed to visit one at a
// time; the row is reused, so visit copies what it keeps. Throws DatabaseError.
void read_report_rows(const Database& db, ReportColumns columns, const std::function<void(const ReportRow&)>& visit);

}  // namespace fvm
