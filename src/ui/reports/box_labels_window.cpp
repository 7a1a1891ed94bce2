/*
 * Sets up the shared LocationWindow for box labels: it passes the locations on as given and
 * supplies the texts, adding no behaviour of its own.
 */
#include "ui/reports/box_labels_window.h"

namespace fvm {

BoxLabelsWindow::BoxLabelsWindow(FlonkerveldManagerApp& app, const QStringList& locations)
    : LocationWindow(app, locations,
                     {QStringLiteral("box_labels"), QStringLiteral("Doosetiketten"),
                      QStringLiteral("Eén etiket per doos met stukken, acht op een A4-vel. Kies de locatie die u "
                                     "inpakt, of alle locaties.")})
{
}

}  // namespace fvm
