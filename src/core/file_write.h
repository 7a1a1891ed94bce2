#pragma once

#include <QByteArray>
#include <QString>

namespace fvm {

// Writes bytes to path so that the file is replaced only once all of it is on
// disk: a failed write leaves whatever was there before. Returns false with
// the reason in error.
bool save_file_atomically(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace fvm
