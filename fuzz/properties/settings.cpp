#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/account/settings.h"
#include "core/clock.h"
#include "properties/properties.h"

namespace fvm::fuzz {

namespace {

void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    expect(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
           "the settings file of the input can't be written");
}

}  // namespace

// Any file text: the loader either keeps the file aside and starts from the
// defaults, or reads the record it holds; saving that record and loading it
// again gives the same record, byte for byte in the file.
void check_settings(const std::uint8_t* data, std::size_t size)
{
    // In memory where there is such a folder: every save syncs the file to disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fvm-fuzz-XXXXXX")
                                                                        : QDir::tempPath() + QStringLiteral("/fvm-fuzz-XXXXXX"));
    static const SystemClock clock;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    write_bytes(path, bytes);

    const std::optional<SettingsRecord> parsed = parse_settings(bytes);
    SettingsFile file(path, clock);
    QString kept;
    SettingsRecord record = file.load(&kept);
    if (!kept.isEmpty()) {
        expect(!parsed, "a file the parser reads was kept aside as damaged");
        QFile kept_file(kept);
        expect(kept_file.open(QIODevice::ReadOnly) && kept_file.readAll() == bytes,
               "the damaged file was not kept as it was");
        kept_file.close();
        QFile::remove(kept);
        expect(record == default_settings(), "a damaged file did not give the default record");
    } else {
        expect(parsed.has_value(), "a file the parser refuses was loaded as a record");
        // The file's keys first, in their order, then the missing defaults.
        auto it = record.items().begin();
        for (const auto& entry : parsed->items()) {
            expect(it != record.items().end() && it.key() == entry.key() && it.value() == entry.value(),
                   "the loaded record doesn't begin with the file's keys in their order");
            ++it;
        }
        const SettingsRecord defaults = default_settings();
        for (const auto& entry : defaults.items())
            expect(record.contains(entry.key()), "a key of the default record is missing after loading");
    }

    file.save(record);
    const QByteArray saved = SettingsFile::serialize(record);
    QString kept_again;
    const SettingsRecord again = file.load(&kept_again);
    expect(kept_again.isEmpty(), "a file the program saved was refused when loaded again");
    expect(again == record, "saving and loading again changed the record");
    expect(SettingsFile::serialize(again) == saved, "the record was written differently the second time");
}

}  // namespace fvm::fuzz
