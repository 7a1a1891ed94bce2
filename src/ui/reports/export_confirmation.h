#pragma once

#include <QString>

class QWidget;

namespace fvm {

class FlonkerveldManagerApp;

// Says that a file was written and where, with "Map openen" beside "OK"; when
// the user asks, the folder that holds it is shown in the file manager, and a
// folder that can't be shown is said.
void confirm_written_file(FlonkerveldManagerApp& app, QWidget* parent, const QString& title, const QString& text,
                          const QString& path);

}  // namespace fvm
