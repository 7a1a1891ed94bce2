#pragma once

class QWidget;

namespace fvm {

class FlonkerveldManagerApp;

// The dashboard's bar "'{naam}' verwijderd" with "Ongedaan maken", for the
// pieces deleted last, while the program runs and nothing else was deleted;
// nullptr when there is nothing to undo.
QWidget* make_delete_undo_bar(FlonkerveldManagerApp& app, QWidget* parent);

}  // namespace fvm
