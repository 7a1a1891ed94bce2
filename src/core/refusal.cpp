/*
 * Builds the exception carrying a refusal's reason and text.
 */
#include "core/refusal.h"

namespace fvm {

// The base keeps the text as UTF-8, which text() decodes.
RefusalError::RefusalError(Reason reason, const QString& text) : std::runtime_error(text.toStdString()), reason_(reason)
{
}

}  // namespace fvm
