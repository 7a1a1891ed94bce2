#pragma once

#include <memory>

#include <QTemporaryDir>
#include <QVariantMap>

#include "core/store/database.h"
#include "support/fakes.h"

namespace fvm::test {

// A real database in a temporary folder on a pinned clock, for the tests of
// the documents made from the whole collection. Its commits don't wait for
// the disk: those tests add hundreds of pieces, one commit each.
struct TempCollection {
    TempCollection();
    virtual ~TempCollection();

    // A piece at a storage place (add_stored_piece); returns its id.
    qint64 add(const QString& naam, const QString& locatie, const QString& bak, const QString& doos,
               const QVariantMap& more = {});
    // "exports" in the folder, made when it is first asked for.
    QString export_dir() const;

    QTemporaryDir dir;
    FixedClock clock;
    std::unique_ptr<Database> db;
};

}  // namespace fvm::test
