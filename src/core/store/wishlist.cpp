/*
 * Brings a wish into the form in which it is stored, and makes the group name, photo name and
 * count text that go with wishes.
 */
#include "core/store/wishlist.h"

#include "core/store/items/item_choices.h"

namespace fvm {

const QStringList& priority_choices()
{
    static const QStringList choices = {PRIORITY_HIGH, PRIORITY_NORMAL, PRIORITY_LOW};
    return choices;
}

void complete_wish(Wish& wish)
{
    for (QString* text : {&wish.naam, &wish.merk, &wish.serie, &wish.artikelnummer, &wish.uitgiftejaar,
                          &wish.categorie, &wish.opmerkingen, &wish.foto})
        *text = text->trimmed();
    // Trimmed before matching, so " hoog " still finds "Hoog"; only an empty result becomes
    // PRIORITY_NORMAL.
    const QString priority = match_choice(wish.prioriteit.trimmed(), priority_choices());
    wish.prioriteit = priority.isEmpty() ? PRIORITY_NORMAL : priority;
}

QString series_group_name(const QString& serie)
{
    // Only the space character goes, as with TRIM(column, ' ') in SQL; trimmed() would take tabs
    // too. "  Kerst " ends with first 2 and last 7, so mid(2, 5) gives "Kerst".
    qsizetype first = 0;
    qsizetype last = serie.size();
    while (first < last && serie[first] == QLatin1Char(' '))
        ++first;
    while (last > first && serie[last - 1] == QLatin1Char(' '))
        --last;
    return first == last ? FILTER_UNKNOWN : serie.mid(first, last - first);
}

QString wish_photo_name(const QString& naam)
{
    return naam + QStringLiteral("_wens");
}

QString wishes_text(qint64 count)
{
    return count == 1 ? QStringLiteral("1 wens") : QStringLiteral("%1 wensen").arg(count);
}

}  // namespace fvm
