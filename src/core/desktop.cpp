/*
 * Passes file opening to the platform layer and returns its result.
 */
#include "core/desktop.h"

#include "core/platform.h"

namespace fvm {

bool SystemDesktop::open_file(const QString& path)
{
    return open_with_default_application(path);
}

}  // namespace fvm
