// "Kopie maken": a new piece that starts as a copy of another.
#include "core/store/items/item_copy.h"
#include "ui/app.h"
#include "ui/collection/item_form_screen.h"

namespace fvm {

void FlonkerveldManagerApp::show_item_copy_form(qint64 item_id)
{
    const OptionalRow item = item_to_show(item_id);
    if (!item)
        return;
    clear_content();
    header(QStringLiteral("Nieuw item"), QStringLiteral("Vul de collectiegegevens zo volledig mogelijk in"));
    // Without an id the form saves a new piece.
    set_body(new ItemFormScreen(*this, std::nullopt, copy_for_new_item(*item)));
}

}  // namespace fvm
