/*
 * Orders pieces by where they are stored and folds the sorted list into a tree of locations, bins
 * and boxes with counts and insured sums. read_stored_pieces() trims the storage texts;
 * group_by_storage() sorts on them and then needs a single pass, since pieces of one group stand
 * next to each other. That rests on natural_compare(), which gives 0 for identical texts only.
 */
#include "core/reports/storage_groups.h"

#include <algorithm>
#include <string_view>

#include "core/store/database.h"

namespace fvm {

namespace {

// ASCII digits only, where QChar::isDigit would accept those of other scripts too; the comparison
// by character code below counts on this.
bool is_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int sign(qsizetype v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The end of the run of digits that starts at i.
qsizetype digits_end(const QString& s, qsizetype i)
{
    while (i < s.size() && is_digit(s[i]))
        ++i;
    return i;
}

// Natural order without regard to case or leading zeros.
int folded_compare(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            const qsizetype a_end = digits_end(a, i);
            const qsizetype b_end = digits_end(b, j);
            // Stops at the last digit, so "000" still counts as "0". "Bak 007" against "bak 12"
            // then compares "7" with "12": one digit against two, so -1.
            while (i + 1 < a_end && a[i] == u'0')
                ++i;
            while (j + 1 < b_end && b[j] == u'0')
                ++j;
            // Without leading zeros the longer run is the larger number; runs
            // of any length compare, however many digits they hold.
            if (a_end - i != b_end - j)
                return sign((a_end - i) - (b_end - j));
            for (; i < a_end; ++i, ++j)
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            continue;
        }
        const char16_t ca = a[i].toCaseFolded().unicode();
        const char16_t cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // At least one text has run out; the one with something left comes after, so "Doos" precedes
    // "Doos 2".
    return sign((a.size() - i) - (b.size() - j));
}

// Natural order with the empty text (the unknown place) last.
int storage_compare(const QString& a, const QString& b)
{
    // Two empty texts give 0, an empty a gives 1 and an empty b gives -1.
    if (a.isEmpty() || b.isEmpty())
        return sign(qsizetype(a.isEmpty()) - qsizetype(b.isEmpty()));
    return natural_compare(a, b);
}

bool storage_order(const StoredPiece& a, const StoredPiece& b)
{
    for (const auto field : {&StoredPiece::locatie, &StoredPiece::baknummer, &StoredPiece::doosnummer,
                             &StoredPiece::piepschuimnummer}) {
        if (const int c = storage_compare(a.*field, b.*field))
            return c < 0;
    }
    if (const int c = natural_compare(a.naam, b.naam))
        return c < 0;
    // The id settles pieces that are equal in all else, because std::sort doesn't keep the order
    // of equal elements.
    return a.id < b.id;
}

QString text_of(const ScanRow& row, int column)
{
    const std::string_view text = row.text(column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

int natural_compare(const QString& a, const QString& b)
{
    // "Doos 1" and "doos 01" fold to the same text, and the exact comparison keeps them apart.
    // With 0 for such a pair their pieces could mix in the sort, and group_by_storage(), which
    // compares with !=, would open the same group more than once.
    if (const int c = folded_compare(a, b))
        return c;
    return sign(a.compare(b));
}

QString storage_name(const QString& value)
{
    return value.isEmpty() ? UNKNOWN_STORAGE : value;
}

std::vector<StoredPiece> read_stored_pieces(const Database& db)
{
    // Each name is the position of its column in the list below, so the two must change together.
    enum { ID, NAAM, ARTIKEL, SERIE, CONDITIE, FOTO, WAARDE, OPSLAG, LOCATIE, BAK, DOOS, PIEPSCHUIM };
    const QStringList columns{
        QStringLiteral("id"),          QStringLiteral("naam"),       QStringLiteral("artikelnummer"),
        QStringLiteral("serie"),       QStringLiteral("conditie"),   QStringLiteral("hoofdfoto"),
        QStringLiteral("verzekeringswaarde"), QStringLiteral("opslaglocatie"), QStringLiteral("locatie"),
        QStringLiteral("baknummer"),   QStringLiteral("doosnummer"), QStringLiteral("piepschuimnummer")};
    std::vector<StoredPiece> pieces;
    db.scan_items(columns, [&pieces](const ScanRow& row) {
        StoredPiece p;
        p.id = row.integer(ID);
        p.naam = text_of(row, NAAM);
        p.artikelnummer = text_of(row, ARTIKEL);
        p.serie = text_of(row, SERIE);
        p.conditie = text_of(row, CONDITIE);
        p.hoofdfoto = text_of(row, FOTO);
        p.verzekeringswaarde = row.amount(WAARDE);
        // A location of blanks only says as little as an empty one.
        p.locatie = text_of(row, OPSLAG).trimmed();
        if (p.locatie.isEmpty())
            p.locatie = text_of(row, LOCATIE).trimmed();
        p.baknummer = text_of(row, BAK).trimmed();
        p.doosnummer = text_of(row, DOOS).trimmed();
        p.piepschuimnummer = text_of(row, PIEPSCHUIM).trimmed();
        pieces.push_back(std::move(p));
    });
    return pieces;
}

StorageTree group_by_storage(std::vector<StoredPiece> pieces)
{
    std::sort(pieces.begin(), pieces.end(), storage_order);
    StorageTree tree;
    for (StoredPiece& p : pieces) {
        // A group is opened only for a piece that then goes into it, so no location, bin or box in
        // the tree is empty; the storage overview calls front() on bins and boxes without a test.
        if (tree.empty() || tree.back().locatie != p.locatie)
            tree.push_back({p.locatie, {}, 0, 0});
        // Taken after the push_back, which may move the vector's elements.
        StorageLocation& location = tree.back();
        if (location.bins.empty() || location.bins.back().baknummer != p.baknummer)
            location.bins.push_back({p.baknummer, {}, 0, 0});
        StorageBin& bin = location.bins.back();
        if (bin.boxes.empty() || bin.boxes.back().doosnummer != p.doosnummer)
            bin.boxes.push_back({p.doosnummer, {}, 0});
        StorageBox& box = bin.boxes.back();
        ++location.count;
        ++bin.count;
        location.insured += p.verzekeringswaarde;
        bin.insured += p.verzekeringswaarde;
        box.insured += p.verzekeringswaarde;
        box.pieces.push_back(std::move(p));
    }
    return tree;
}

}  // namespace fvm
