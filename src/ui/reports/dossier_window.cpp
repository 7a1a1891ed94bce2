/*
 * Sets up the shared LocationWindow for the insurance dossier with its own texts; the choice
 * reaches the program through make_requested, which show_dossier_window connects to the export.
 */
#include "ui/reports/dossier_window.h"

namespace fvm {

DossierWindow::DossierWindow(FlonkerveldManagerApp& app, const QStringList& locations)
    : LocationWindow(app, locations,
                     {QStringLiteral("dossier"), QStringLiteral("Verzekeringsdossier"),
                      QStringLiteral("Eén zip-bestand voor uw verzekeraar: het verzekeringsrapport, alle documenten "
                                     "en de hoofdfoto van elk stuk, met een inhoudsopgave. Kies de locatie, of alle "
                                     "locaties.")})
{
}

}  // namespace fvm
