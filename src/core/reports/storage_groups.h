#pragma once

#include <vector>

#include <QString>
#include <QStringList>

namespace fvm {

class Database;

// Natural order: runs of digits compare by their value ("2" before "10"),
// everything else without regard to case; texts that differ only in case or
// leading zeros still differ, so the order is total. Negative, 0 or positive.
int natural_compare(const QString& a, const QString& b);

// One piece with what the storage documents show of it. The storage fields
// are trimmed; the empty text means the piece doesn't say.
struct StoredPiece {
    qint64 id = 0;
    QString naam;
    QString artikelnummer;
    QString serie;
    QString conditie;
    QString hoofdfoto;
    double verzekeringswaarde = 0;
    QString locatie;  // opslaglocatie, or the legacy locatie when that is empty
    QString baknummer;
    QString doosnummer;
    QString piepschuimnummer;
};

struct StorageBox {
    QString doosnummer;
    std::vector<StoredPiece> pieces;  // by foam insert, then name
    double insured = 0;
};

struct StorageBin {
    QString baknummer;
    std::vector<StorageBox> boxes;
    size_t count = 0;
    double insured = 0;
};

struct StorageLocation {
    QString locatie;
    std::vector<StorageBin> bins;
    size_t count = 0;
    double insured = 0;
};

// Locations, their bins and the bins' boxes, each level in natural order
// with the empty value last.
using StorageTree = std::vector<StorageLocation>;

inline const QString UNKNOWN_STORAGE = QStringLiteral("Onbekend");

// The value as the documents show it: "Onbekend" for the empty text.
QString storage_name(const QString& value);

// Every piece of the collection with its storage fields. Throws DatabaseError.
std::vector<StoredPiece> read_stored_pieces(const Database& db);

// Groups pieces by location, bin and box.
StorageTree group_by_storage(std::vector<StoredPiece> pieces);

}  // namespace fvm
