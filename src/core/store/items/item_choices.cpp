/*
 * Holds the offered texts of the three choice fields and matches a typed text against them. The
 * field table copies the lists, and entered_choice passes them to match_choice.
 */
#include "core/store/items/item_choices.h"

namespace fvm {

// These spellings are stored in the database: "Verkocht" here and in sale_status_choices must stay
// equal to the text in FVM_SOLD_SQL.
const QStringList& status_choices()
{
    static const QStringList choices = {QStringLiteral("In collectie"), QStringLiteral("In opslag"),
                                        QStringLiteral("Te koop"), QStringLiteral("Verkocht")};
    return choices;
}

const QStringList& condition_choices()
{
    static const QStringList choices = {QStringLiteral("Nieuw"), QStringLiteral("Zeer goed"), QStringLiteral("Goed"),
                                        QStringLiteral("Redelijk"), QStringLiteral("Beschadigd")};
    return choices;
}

const QStringList& sale_status_choices()
{
    static const QStringList choices = {QStringLiteral("Niet verkocht"), QStringLiteral("Te koop"),
                                        QStringLiteral("Verkocht")};
    return choices;
}

QString match_choice(const QString& text, const QStringList& choices)
{
    for (const QString& choice : choices)
        if (choice.compare(text, Qt::CaseInsensitive) == 0)
            return choice;
    return text;
}

}  // namespace fvm
