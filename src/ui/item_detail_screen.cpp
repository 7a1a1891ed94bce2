/*
 * Clears the content area, then sets the item detail header and a body.
 */
#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::show_item_detail(qint64)
{
    clear_content();
    header(QStringLiteral("Itemdetail"), QStringLiteral("Bekijk de gegevens en foto van dit collectie-item"));
    set_body(new QWidget);
}

}  // namespace fvm
