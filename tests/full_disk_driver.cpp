// The program's writes on a disk that is full: full_disk_driver <app-data
// root> <photo to copy in>. The root lies on a small file system of its own
// (test_full_disk mounts one for it). The driver makes a collection there,
// a backup of it, fills the rest of the disk and then tries each write,
// printing one line per write: its name, a tab, what the user is told, a
// tab, and "kept" when what was there before is whole. Exit code 2: the
// collection could not be made.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "core/account/settings.h"
#include "core/backup/backup.h"
#include "core/backup/backup_copy.h"
#include "core/clock.h"
#include "core/media/photo_storage.h"
#include "core/paths.h"
#include "core/store/database.h"

using namespace fvm;

namespace {

class SteppingClock final : public Clock {
public:
    QDateTime now() const override { return start_.addSecs(++steps_); }

private:
    QDateTime start_ = QDateTime(QDate(2025, 12, 15), QTime(10, 0));
    mutable qint64 steps_ = 0;
};

void report(const char* name, const QString& told, bool kept)
{
    QString line = told;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::printf("%s\t%s\t%s\n", name, line.toUtf8().constData(), kept ? "kept" : "lost");
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes until the disk takes no more.
void fill_disk(const QString& folder)
{
    QFile filler(folder + QStringLiteral("/vulling"));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray piece(4096, 'v');
    while (filler.write(piece) == piece.size() && filler.flush()) {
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
    const AppPaths paths = AppPaths::under(args[1], args[1]);
    const QString photo = args[2];
    const SteppingClock clock;
    if (!paths.create_folders())
        return 2;
    const SettingsFile settings(paths.settings_path, clock);
    SettingsRecord record = settings.load();
    set_settings_text(record, "owner_name", QStringLiteral("Anna"));
    settings.save(record);
    try {
        const Database db(paths.db_path, clock);
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    QFile kept_photo(paths.photos_dir + QStringLiteral("/kerkje.jpg"));
    if (!kept_photo.open(QIODevice::WriteOnly) || kept_photo.write(QByteArray(64 * 1024, 'k')) < 0)
        return 2;
    kept_photo.close();
    const BackupResult first = create_backup(paths, clock.now());
    if (!first.ok())
        return 2;
    const QString stick = args[1] + QStringLiteral("/stick");
    QDir().mkpath(stick);
    const QByteArray settings_before = read(paths.settings_path);
    const QStringList backups_before = QDir(paths.backup_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    fill_disk(args[1]);

    try {
        copy_photo_to_storage(photo, QStringLiteral("Molen"), paths.photos_dir, clock);
        report("photo copy", QString(), true);
    } catch (const PhotoError& e) {
        report("photo copy", e.text(), QDir(paths.photos_dir).entryList(QDir::Files).size() == 1);
    }

    set_settings_text(record, "owner_address", QStringLiteral("Dorpsstraat ").repeated(40000));
    try {
        settings.save(record);
        report("settings save", QString(), true);
    } catch (const SettingsError& e) {
        report("settings save", e.text(), read(paths.settings_path) == settings_before);
    }

    const BackupResult second = create_backup(paths, clock.now());
    report("backup", second.error,
           QDir(paths.backup_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) == backups_before);

    try {
        copy_backup_to(first.folder, stick, false);
        report("copy of a backup to a folder", QString(), true);
    } catch (const BackupError& e) {
        report("copy of a backup to a folder", e.text(),
               QDir(stick).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    const QString written = paths.export_dir + QStringLiteral("/overzicht.csv");
    try {
        AtomicFileWriter writer(system_file_ops(), to_path(written));
        const QByteArray piece(64 * 1024, 'x');
        for (int n = 0; n < 64; ++n)
            writer.write(piece);
        writer.commit();
        report("a file written piece by piece", QString(), true);
    } catch (const FileError& e) {
        report("a file written piece by piece", e.text(), QDir(paths.export_dir).isEmpty());
    }
    return 0;
}
