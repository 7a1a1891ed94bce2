/*
 * Opens the database on a file inside the temporary folder, relaxes its disk settings and passes
 * added pieces on to add_stored_piece. dir and clock are declared before db, so they exist when
 * the database is opened and outlive it.
 */
#include "support/temp_collection.h"

#include <QDir>
#include <QSqlQuery>

#include "support/records.h"

namespace fvm::test {

TempCollection::TempCollection() : db(std::make_unique<Database>(dir.filePath(QStringLiteral("velmora.db")), clock))
{
    QSqlQuery(db->conn()).exec(QStringLiteral("PRAGMA synchronous = OFF"));
    QSqlQuery(db->conn()).exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
}

TempCollection::~TempCollection() = default;

qint64 TempCollection::add(const QString& naam, const QString& locatie, const QString& bak, const QString& doos,
                           const QVariantMap& more)
{
    return add_stored_piece(*db, naam, locatie, bak, doos, more);
}

QString TempCollection::export_dir() const
{
    const QString path = dir.filePath(QStringLiteral("exports"));
    QDir().mkpath(path);
    return path;
}

}  // namespace fvm::test
