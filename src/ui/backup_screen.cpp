/*
 * Shows an empty page under the backup heading and turns down each backup request with an empty
 * folder name and a reason.
 */
#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::show_backup_manager()
{
    clear_content();
    header(QStringLiteral("Back-upbeheer"), QStringLiteral("Maak een reservekopie of zet een eerdere back-up terug"));
    set_body(new QWidget);
}

QString FlonkerveldManagerApp::create_backup(bool, QString* error)
{
    if (error)
        *error = QStringLiteral("Back-ups zijn nog niet beschikbaar.");
    return {};
}

}  // namespace fvm
