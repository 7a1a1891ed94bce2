#pragma once

#include <memory>

#include "core/instance_lock.h"
#include "ui/app.h"

namespace fvm {

// What a start leaves running: the lock on the data folder, held until the
// program ends, and the main window; without a window the program ends at
// once with exit_code.
struct StartedProgram {
    std::unique_ptr<InstanceLock> lock;
    FlonkerveldManagerApp* window = nullptr;
    int exit_code = 0;
};

// The start of the program up to the main window: the app-data folder, the
// lock that allows one running copy per data folder, putting right what an
// interrupted restore or backup left, the storage folders, then the main
// window. Every failure is told through the services' dialogs. A second copy
// says "Flonkerveld Manager is al geopend." and ends, having changed nothing.
StartedProgram start_program(const AppServices& services);

}  // namespace fvm
