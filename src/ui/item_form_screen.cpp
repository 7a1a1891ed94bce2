/*
 * Clears the content area, then sets a body and a header whose title depends on whether an id is
 * given.
 */
#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::show_item_form(std::optional<qint64> item_id)
{
    clear_content();
    header(item_id ? QStringLiteral("Item bewerken") : QStringLiteral("Nieuw item"),
           QStringLiteral("Vul de collectiegegevens zo volledig mogelijk in"));
    set_body(new QWidget);
}

}  // namespace fvm
