/*
 * Takes a photo path and returns without opening a window.
 */
#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::open_photo_window(const QString&)
{
}

}  // namespace fvm
