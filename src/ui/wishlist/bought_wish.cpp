// "Gekocht": a wish that was bought becomes a piece of the collection.
#include "core/constants.h"
#include "ui/app.h"
#include "ui/collection/item_form_screen.h"

namespace fvm {

namespace {

// The record the item form starts from: the wish's fields, its picture as
// the main photo and today as the purchase date.
Row bought_piece(const Wish& wish, const QDate& today)
{
    const QStringList names = {QStringLiteral("naam"),        QStringLiteral("merk"),
                               QStringLiteral("serie"),       QStringLiteral("artikelnummer"),
                               QStringLiteral("uitgiftejaar"), QStringLiteral("categorie"),
                               QStringLiteral("opmerkingen"), QStringLiteral("hoofdfoto"),
                               QStringLiteral("aankoopdatum")};
    const QVariantList values = {wish.naam,      wish.merk,        wish.serie, wish.artikelnummer,
                                 wish.uitgiftejaar, wish.categorie, wish.opmerkingen, wish.foto,
                                 today.toString(FORM_DATE_FORMAT)};
    return Row(Row::make_columns(names), values);
}

}  // namespace

void FlonkerveldManagerApp::show_bought_wish_form(qint64 wish_id)
{
    std::optional<Wish> wish;
    try {
        wish = db().get_wish(wish_id);
    } catch (const DatabaseError& e) {
        report_read_failure(e);
        return;
    }
    if (!wish) {
        dialogs().warning(this, QStringLiteral("Niet gevonden"), QStringLiteral("Deze wens bestaat niet meer."));
        return;
    }
    clear_content();
    header(QStringLiteral("Nieuw item"), QStringLiteral("Gekocht van uw verlanglijst: vul de aankoop aan"));
    // Without an item id the form saves a new piece.
    auto* form = new ItemFormScreen(*this, std::nullopt, bought_piece(*wish, clock().now().date()));
    form->buy_wish_on_save(wish_id);
    set_body(form);
}

}  // namespace fvm
