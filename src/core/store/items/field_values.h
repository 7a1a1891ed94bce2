#pragma once

#include <atomic>
#include <map>

#include <QString>
#include <QStringList>

namespace fvm {

// The keys of the item form's free-text fields whose values the collection
// suggests as they are typed: merk, serie, categorie, opslaglocatie, winkel.
const QStringList& suggested_item_fields();

// The values the pieces of the collection hold in those fields, by key: each
// trimmed, without the empty one, once whatever its case (the spelling met
// first), sorted without regard to case. An empty opslaglocatie counts its
// legacy twin locatie. At most max_values per field, the first met.
//
// It reads through a read-only connection of its own to the file, so it may
// run on another thread than the program's connection; `stop` (when given)
// ends the read early, with nothing. A file that can't be read gives nothing.
using FieldValues = std::map<QString, QStringList>;
FieldValues read_field_values(const QString& db_path, const std::atomic<bool>* stop = nullptr,
                              int max_values = 20000);

}  // namespace fvm
