/*
 * Builds one table on the first call that ties each form field to its column, default and grid
 * place, and hands out that same table from then on.
 */
#include "core/store/item_fields.h"

#include "core/store/item_choices.h"

namespace fvm {

const std::vector<ItemField>& item_form_fields()
{
    // An entry reads key, label, default, choices, row, column: the closing 4, 2 puts Status on
    // the right of grid row 4. Rows 5 and 9 hold no field here, and no two entries share a cell. A
    // default that comes with choices is spelled exactly like one of them. For status and
    // verkoopstatus it is also the value ItemValues falls back to when the key is missing, so a
    // change here needs the same change there.
    static const std::vector<ItemField> fields = {
        {QStringLiteral("artikelnummer"), QStringLiteral("12NC"), {}, {}, 1, 0},
        {QStringLiteral("merk"), QStringLiteral("Merk"), {}, {}, 1, 2},
        {QStringLiteral("naam"), QStringLiteral("Naam item"), {}, {}, 2, 0},
        {QStringLiteral("serie"), QStringLiteral("Serie"), {}, {}, 2, 2},
        {QStringLiteral("uitgiftejaar"), QStringLiteral("Uitgiftejaar"), {}, {}, 3, 0},
        {QStringLiteral("serienummer"), QStringLiteral("Serienummer"), {}, {}, 3, 2},
        {QStringLiteral("categorie"), QStringLiteral("Categorie"), {}, {}, 4, 0},
        {QStringLiteral("status"), QStringLiteral("Status"), QStringLiteral("In collectie"), status_choices(), 4, 2},
        {QStringLiteral("opslaglocatie"), QStringLiteral("Opslaglocatie"), {}, {}, 6, 0},
        {QStringLiteral("baknummer"), QStringLiteral("Baknummer"), {}, {}, 6, 2},
        {QStringLiteral("doosnummer"), QStringLiteral("Doosnummer"), {}, {}, 7, 0},
        {QStringLiteral("piepschuimnummer"), QStringLiteral("Piepschuimnummer"), {}, {}, 7, 2},
        {QStringLiteral("conditie"), QStringLiteral("Conditie"), QStringLiteral("Nieuw"), condition_choices(), 8, 0},
        {QStringLiteral("winkel"), QStringLiteral("Winkel / leverancier"), {}, {}, 8, 2},
        {QStringLiteral("aankoopdatum"), QStringLiteral("Aankoopdatum"), {}, {}, 10, 0},
        {QStringLiteral("aankoopprijs"), QStringLiteral("Aankoopprijs"), {}, {}, 10, 2},
        {QStringLiteral("verzekeringswaarde"), QStringLiteral("Verzekeringswaarde"), {}, {}, 11, 0},
        {QStringLiteral("verkoopprijs"), QStringLiteral("Verkoopprijs"), {}, {}, 11, 2},
        {QStringLiteral("verkoopdatum"), QStringLiteral("Verkoopdatum"), {}, {}, 12, 0},
        {QStringLiteral("verkoopstatus"), QStringLiteral("Verkoopstatus"), QStringLiteral("Niet verkocht"),
         sale_status_choices(), 12, 2},
    };
    return fields;
}

}  // namespace fvm
