// The program's own writes in a loop, to be killed at a random moment by
// test_crash_loop: crash_driver <settings|items|backup|restore> <app-data root>
// [backup folder ...]. It prints "ready" once, then repeats its operation
// until it is killed. Every record it writes says which round wrote it, in two
// places, so a record mixed from two rounds shows.
//
// crash_driver restore-steps <app-data root> <backup database> <n> restores
// once and ends itself as a kill would just before the n-th write or rename
// of the restore (the copies staged before its swap are no steps); with n 0
// it restores whole and prints every step and their number.
#include <cstdio>
#include <cstdlib>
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

// Ends the program before its n-th write or rename, as a kill there would:
// no destructor runs, nothing is cleaned up.
class StoppingFileOps final : public FileOps {
public:
    explicit StoppingFileOps(int stop_before) : stop_before_(stop_before) {}
    void write_new_file(const std::filesystem::path& path, const QByteArray& bytes) override
    {
        step(QStringLiteral("write %1").arg(to_qstring(path.filename())));
        FileOps::write_new_file(path, bytes);
    }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        step(QStringLiteral("rename %1 to %2").arg(to_qstring(from.filename()), to_qstring(to.filename())));
        FileOps::rename(from, to);
    }
    int steps() const { return steps_; }

private:
    void step(const QString& what)
    {
        if (++steps_ == stop_before_)
            std::_Exit(3);
        if (stop_before_ == 0)
            std::printf("step %d: %s\n", steps_, what.toUtf8().constData());
    }

    int stop_before_;
    int steps_ = 0;
};

int restore_in_steps(const AppPaths& paths, const QString& backup_database, int stop_before)
{
    const RestorePlan plan = plan_restore(backup_database, paths);
    StoppingFileOps ops(stop_before);
    restore_files(plan, paths, {}, ops);
    std::printf("steps %d\n", ops.steps());
    return 0;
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
    if (mode == QLatin1String("restore-steps") && args.size() > 4) {
        try {
            return restore_in_steps(paths, args[3], args[4].toInt());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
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
