#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::show_login()
{
    // Until the account windows exist the program opens straight away.
    show_main_window();
}

void FlonkerveldManagerApp::show_first_setup()
{
    show_main_window();
}

}  // namespace fvm
