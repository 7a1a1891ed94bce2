#pragma once

#include <QString>

#include "core/file_ops.h"

namespace fvm {

// Where an export was written, or why it could not be.
struct ExportResult {
    bool ok = false;
    QString path;   // the file written (or that could not be written)
    QString error;  // the reason, when not ok
};

}  // namespace fvm
