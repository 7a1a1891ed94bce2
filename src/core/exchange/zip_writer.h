#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QString>

#include "core/file_ops.h"

namespace fvm {

struct ZipOutput;

// A zip archive written with the system's minizip library (the one the zip
// reader and the spreadsheet writer use) into a file of the file layer, which
// must be able to seek: minizip fills in each entry's sizes and checksum once
// its bytes are written. Names are stored as UTF-8 and marked so. Every
// failure throws FileError with its reason; the writer's file is then left
// for its owner to remove.
class ZipWriter {
public:
    enum class Packing {
        Store,    // the bytes as they are: for files compressed already (JPEG, PDF)
        Deflate,  // packed at the fastest level
    };

    explicit ZipWriter(FileWriter& file);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // One entry at a time: begin, write its bytes, end.
    void begin_entry(const QString& name, const QDateTime& modified, Packing packing);
    void write(const char* data, qsizetype size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    void end_entry();

    // The file at source_path as one entry, read a megabyte at a time; after
    // each piece, read(bytes of that piece) is told, which may throw to stop.
    // Throws FileError when the file can't be read.
    void add_file(const QString& name, const QString& source_path, Packing packing,
                  const std::function<void(qint64 bytes)>& read = {});

    // Writes the central directory; the archive is whole once this returns.
    void finish();

private:
    // Throws unless minizip's call returned ZIP_OK and the file took every byte.
    void check(int code, const QString& what);
    [[noreturn]] void fail(const QString& what, int code);
    std::unique_ptr<ZipOutput> stream_;
    void* zip_ = nullptr;
    bool in_entry_ = false;
};

}  // namespace fvm
