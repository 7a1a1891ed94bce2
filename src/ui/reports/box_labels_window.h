#pragma once

#include "ui/reports/location_window.h"

namespace fvm {

// The small modal window "Doosetiketten" before the labels are made: which
// location ("Alle locaties" or one of them), then "Maken" or "Annuleren".
class BoxLabelsWindow : public LocationWindow {
    Q_OBJECT
public:
    // locations: the locations that have labels, as the storage tree holds
    // them (the empty text for the unknown location).
    BoxLabelsWindow(FlonkerveldManagerApp& app, const QStringList& locations);
};

}  // namespace fvm
