#pragma once

#include "ui/reports/location_window.h"

namespace fvm {

// The small modal window "Verzekeringsdossier" before the dossier is made:
// for which location ("Alle locaties" or one of them), then "Maken" or "Annuleren".
class DossierWindow : public LocationWindow {
    Q_OBJECT
public:
    // locations: as dossier_locations gives them.
    DossierWindow(FlonkerveldManagerApp& app, const QStringList& locations);
};

}  // namespace fvm
