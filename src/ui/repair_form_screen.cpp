/*
 * Replaces the content area with a header and an empty body.
 */
#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::show_repair_form(qint64)
{
    clear_content();
    header(QStringLiteral("Reparatie toevoegen"), QString());
    set_body(new QWidget);
}

}  // namespace fvm
