/*
 * Clears the content area, then sets the collection header and a body.
 */
#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::show_collection()
{
    clear_content();
    header(QStringLiteral("Collectie"), QStringLiteral("Zoek, bekijk en beheer alle items"));
    set_body(new QWidget);
}

}  // namespace fvm
