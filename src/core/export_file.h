#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

#include "core/file_ops.h"

namespace fvm {

// Where an export was written, or why it could not be.
struct ExportResult {
    bool ok = false;
    QString path;   // the file written (or that could not be written)
    QString error;  // the reason, when not ok
};

// Builds an export's bytes and writes them at path atomically through ops. A
// build that fails with a std::runtime_error (the database's, the layout's)
// gives its text as the reason, as does a failing write.
ExportResult save_export(const QString& path, const std::function<QByteArray()>& build,
                         FileOps& ops = system_file_ops());

}  // namespace fvm
