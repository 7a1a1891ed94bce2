#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace fvm {

// A zip archive read with the system's minizip library (the one the
// spreadsheet writer uses as well) straight from an open, seekable device:
// a file or bytes in memory alike.
class ZipArchive {
public:
    struct Entry {
        QString name;
        QByteArray raw_name;  // as the archive spells it
        qint64 size = 0;      // unpacked, as the archive declares it
        qint64 packed_size = 0;
        bool stored = false;  // kept as it is, not packed
        bool encrypted = false;
    };

    // The device must stay open while the archive lives.
    explicit ZipArchive(QIODevice& device);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // False when the device holds no readable zip (no end record, a cut-off directory).
    bool is_open() const { return handle_ != nullptr; }
    // The number of entries the end record declares, known before listing them.
    qint64 declared_entries() const { return declared_entries_; }
    // All entries in archive order; false when the directory can't be read.
    bool list(std::vector<Entry>& entries) const;
    // A device that reads the unpacked bytes of one entry; only one at a time.
    // Reads stop at the declared size. failed() tells a damaged entry (also a
    // wrong checksum, found when the device is closed at its end). Nullptr
    // when the entry can't be opened.
    class EntryDevice;
    std::unique_ptr<EntryDevice> open_entry(const Entry& entry);

private:
    void* handle_ = nullptr;
    qint64 declared_entries_ = 0;
};

class ZipArchive::EntryDevice final : public QIODevice {
public:
    explicit EntryDevice(void* handle);
    ~EntryDevice() override;
    bool isSequential() const override { return true; }
    void close() override;
    bool failed() const { return failed_; }

protected:
    qint64 readData(char* data, qint64 max_size) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void* handle_;
    bool failed_ = false;
};

}  // namespace fvm
