#pragma once

#include <QString>
#include <QtGlobal>

namespace fvm {

class Row;

// One piece of the collection: every column of items, by name. The form, the
// import and the reports work on this record; the database makes it from a
// row and writes it (item_fields.h says which member is which column).
struct Item {
    qint64 id = 0;
    QString artikelnummer;
    QString naam;
    QString categorie;
    QString serie;
    QString jaartal;  // legacy twin of uitgiftejaar
    QString aankoopdatum;
    double aankoopprijs = 0.0;
    double verzekeringswaarde = 0.0;
    QString conditie;
    QString locatie;  // legacy twin of opslaglocatie
    QString winkel;
    QString opmerkingen;
    QString hoofdfoto;
    QString created_at;
    QString updated_at;
    QString status;
    QString merk;
    QString serienummer;
    QString uitgiftejaar;
    QString opslaglocatie;
    QString baknummer;
    QString doosnummer;
    QString piepschuimnummer;
    QString foto2;
    QString foto3;
    QString foto4;
    QString foto5;
    double verkoopprijs = 0.0;
    QString verkoopdatum;
    double winst = 0.0;  // verkoopprijs less aankoopprijs, as the last save worked it out
    QString verkoopstatus;

    // The photo of slot 0 (hoofdfoto) to 4 (foto5).
    QString& photo(int slot);
    const QString& photo(int slot) const;
    // The year of issue and the storage location, each from its legacy twin
    // where the current column is empty (rows of an older installation).
    QString year() const { return uitgiftejaar.isEmpty() ? jaartal : uitgiftejaar; }
    QString location() const { return opslaglocatie.isEmpty() ? locatie : opslaglocatie; }
};

// The piece's columns as a row holds them: NULL (and a column the row lacks)
// reads as the empty text or 0, as row_text and row_amount read it.
Item item_from_row(const Row& row);

// The rules of a piece that is saved, wherever it was entered: a choice
// typed in other letter case becomes the offered choice (so "verkocht"
// counts as sold), an empty status and sale status take their defaults,
// and the derived columns follow (derive_item_columns).
void complete_item(Item& item);

// The columns a save works out from others, and only those: both legacy
// twins copy their current column, winst is the sale price less the
// purchase price whatever the sale status. complete_item ends with this; on
// its own it completes a piece whose other values are to stay as stored.
void derive_item_columns(Item& item);

// The profit of a piece: the sale price less the purchase price.
inline double item_profit(double verkoopprijs, double aankoopprijs)
{
    return verkoopprijs - aankoopprijs;
}

}  // namespace fvm

// A piece counts as sold when either status is exactly "Verkocht", in SQL
// for the columns of row ("" for the table itself, "OLD." or "NEW." in a
// trigger). The schema keeps this text in an index and in triggers, and
// the engine uses the index only for this very condition: it must not change.
#define FVM_SOLD_SQL(row) row "verkoopstatus = 'Verkocht' OR " row "status = 'Verkocht'"
