/*
 * Both export methods return at once and leave the application unchanged.
 */
#include "ui/app.h"

namespace fvm {

void FlonkerveldManagerApp::export_collection_pdf()
{
}

void FlonkerveldManagerApp::export_insurance_pdf()
{
}

}  // namespace fvm
