/*
 * Fills the main window's repairs page: clears the old content, then sets a header and body.
 */
#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::show_repairs()
{
    clear_content();
    header(QStringLiteral("Reparaties"), QStringLiteral("Alle geregistreerde reparaties en onderhoudsacties"));
    set_body(new QWidget);
}

void FlonkerveldManagerApp::show_repair_detail(qint64)
{
}

}  // namespace fvm
