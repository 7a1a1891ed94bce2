// The program's own writes in a loop, to be killed at a random moment by
// test_crash_loop: crash_driver <settings|items|backup|restore> <app-data root>
// [backup folder ...]. It prints "ready" once, then repeats its operation
// until it is killed. Every record it writes says which round wrote it, in two
// places, so a record mixed from two rounds shows.
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QDateTime>

#include "core/account/settings.h"
#include "core/backup/backup.h"
#include "core/backup/restore.h"
#include "core/clock.h"
#include "core/media/photo_storage.h"
#include "core/paths.h"
#include "core/store/database.h"

using namespace fvm;

namespace {

// A clock a second further at every reading, so every backup and photo has a name of its own.
class SteppingClock final : public Clock {
public:
    QDateTime now() const override { return start_.addSecs(++steps_); }

private:
    QDateTime start_ = QDateTime::currentDateTime();
    mutable qint64 steps_ = 0;
};

void save_settings_forever(const AppPaths& paths, const Clock& clock)
{
    const SettingsFile file(paths.settings_path, clock);
    SettingsRecord record = file.load();
    for (int round = 1;; ++round) {
        const QString mark = QString::number(round);
        set_settings_text(record, "owner_name", mark);
        set_settings_text(record, "owner_city", mark);
        // A file of some size, so a write takes a while.
        set_settings_text(record, "owner_address", mark.repeated(2000));
        file.save(record);
    }
}

void save_items_forever(const AppPaths& paths, const Clock& clock, const QString& photo)
{
    Database db(paths.db_path, clock);
    for (int round = 1;; ++round) {
        const QString mark = QString::number(round);
        ItemData item;
        for (const char* key : {"artikelnummer", "categorie", "serie", "aankoopdatum", "conditie", "winkel"})
            item.insert(QLatin1String(key), QString());
        item.insert(QStringLiteral("naam"), QStringLiteral("Stuk ") + mark);
        item.insert(QStringLiteral("opmerkingen"), mark);
        item.insert(QStringLiteral("aankoopprijs"), round);
        item.insert(QStringLiteral("verzekeringswaarde"), round);
        item.insert(QStringLiteral("hoofdfoto"),
                    copy_photo_to_storage(photo, QStringLiteral("Stuk ") + mark, paths.photos_dir, clock));
        db.add_item(item);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    set_hash_cost(lowest_hash_cost());
    const AppPaths paths = AppPaths::under(args[2], args[2]);
    const SteppingClock clock;
    const QString mode = args[1];
    std::puts("ready");
    std::fflush(stdout);
    try {
        if (mode == QLatin1String("settings")) {
            save_settings_forever(paths, clock);
        } else if (mode == QLatin1String("items")) {
            save_items_forever(paths, clock, args.value(3));
        } else if (mode == QLatin1String("backup")) {
            while (create_backup(paths, clock.now()).ok()) {
            }
            return 1;
        } else if (mode == QLatin1String("restore") && args.size() > 3) {
            for (qsizetype round = 0;; ++round)
                restore_files(plan_restore(args[3 + round % (args.size() - 3)], paths), paths);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
