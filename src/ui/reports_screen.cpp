/*
 * Shows the reports header above an empty widget as the screen's body.
 */
#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::show_reports()
{
    clear_content();
    header(QStringLiteral("Rapporten"), QStringLiteral("Maak PDF-overzichten voor collectie en verzekering"));
    set_body(new QWidget);
}

}  // namespace fvm
