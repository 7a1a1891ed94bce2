// The names of the files the user chose for the photos the program stored
// under names of its own, so the item form can show them again.
#include <QFileInfo>
#include <QSqlQuery>

#include "core/store/database.h"

namespace fvm {

void Database::create_photo_names()
{
    // Added later; a database without it gets it here, and a photo without a
    // row shows its stored name.
    QSqlQuery table = prepare(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS photo_names (bestand TEXT PRIMARY KEY, origineel TEXT NOT NULL)"));
    exec(table);
}

void Database::remember_photo_names(const QList<std::pair<QString, QString>>& stored_and_chosen)
{
    if (stored_and_chosen.isEmpty())
        return;
    run_in_transaction([&] {
        QSqlQuery keep = prepare(QStringLiteral("INSERT OR REPLACE INTO photo_names (bestand, origineel) VALUES (?, ?)"));
        for (const auto& [stored, chosen] : stored_and_chosen) {
            keep.bindValue(0, QFileInfo(stored).fileName());
            keep.bindValue(1, QFileInfo(chosen).fileName());
            exec(keep);
        }
    });
}

QHash<QString, QString> Database::photo_chosen_names(const QStringList& stored_paths) const
{
    QHash<QString, QString> names;
    QSqlQuery find = prepare(QStringLiteral("SELECT origineel FROM photo_names WHERE bestand = ?"));
    for (const QString& path : stored_paths) {
        if (path.isEmpty() || names.contains(path))
            continue;
        find.bindValue(0, QFileInfo(path).fileName());
        exec(find);
        if (find.next())
            names.insert(path, find.value(0).toString());
        find.finish();
    }
    return names;
}

}  // namespace fvm
