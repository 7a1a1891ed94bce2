/*
 * Clears the content area, then sets the dashboard header and a body.
 */
#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::show_dashboard()
{
    clear_content();
    header(QStringLiteral("Dashboard"), QStringLiteral("Overzicht van uw collectie"));
    set_body(new QWidget);
}

}  // namespace fvm
