/*
 * Builds an export before the disk is touched, and returns a failed build or write as a result
 * with its reason.
 */
#include "core/export_file.h"

#include <stdexcept>

namespace fvm {

ExportResult save_export(const QString& path, const std::function<QByteArray()>& build, FileOps& ops)
{
    ExportResult result;
    result.path = path;
    try {
        result.ok = save_file_atomically(path, build(), &result.error, ops);
    } catch (const std::runtime_error& e) {
        result.error = QString::fromStdString(e.what());
    }
    return result;
}

}  // namespace fvm
