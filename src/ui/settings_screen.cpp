/*
 * Shows the settings header above an empty widget as the screen's body.
 */
#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::show_settings()
{
    clear_content();
    header(QStringLiteral("Instellingen"), QStringLiteral("Wachtwoord en gegevens van eigenaar en verzekering"));
    set_body(new QWidget);
}

}  // namespace fvm
