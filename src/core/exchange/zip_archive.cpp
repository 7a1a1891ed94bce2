/*
 * Lets minizip read an archive through callbacks on a QIODevice, and hands out an entry's unpacked
 * bytes as another QIODevice. The constructor opens the archive, list() walks its directory, and
 * open_entry() uses the raw name found there to select an entry. The archive and its entry devices
 * share one minizip handle with one current entry, so an entry device must be gone before the
 * archive is destroyed.
 */
#include "core/exchange/zip_archive.h"

#include <algorithm>
#include <climits>

#include <minizip/unzip.h>

namespace fvm {

namespace {

// minizip reads through these, with the device as its "file".
QIODevice* device_of(voidpf stream)
{
    return static_cast<QIODevice*>(stream);
}

// minizip passes on the "path" given to unzOpen2_64, which here is the device's address, and uses
// the returned pointer as the stream in the other callbacks.
voidpf ZCALLBACK open_device(voidpf, const void* device, int)
{
    return const_cast<void*>(device);
}

// A failed read counts as 0 bytes, so minizip sees it as a read that came up short.
uLong ZCALLBACK read_device(voidpf, voidpf stream, void* buffer, uLong size)
{
    const qint64 n = device_of(stream)->read(static_cast<char*>(buffer), static_cast<qint64>(size));
    return n < 0 ? 0 : static_cast<uLong>(n);
}

uLong ZCALLBACK write_device(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK tell_device(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(device_of(stream)->pos());
}

long ZCALLBACK seek_device(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    QIODevice* device = device_of(stream);
    qint64 target = static_cast<qint64>(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        target += device->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        target += device->size();
    // The end itself is a valid target, past it is not: on a device of 100 bytes, 100 succeeds and
    // 101 gives -1.
    return target >= 0 && target <= device->size() && device->seek(target) ? 0 : -1;
}

int ZCALLBACK close_device(voidpf, voidpf)
{
    return 0;  // the caller owns the device
}

int ZCALLBACK device_error(voidpf, voidpf)
{
    return 0;
}

unzFile as_unz(void* handle)
{
    return static_cast<unzFile>(handle);
}

}  // namespace

ZipArchive::ZipArchive(QIODevice& device)
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = open_device;
    functions.zread_file = read_device;
    functions.zwrite_file = write_device;
    functions.ztell64_file = tell_device;
    functions.zseek64_file = seek_device;
    functions.zclose_file = close_device;
    functions.zerror_file = device_error;
    functions.opaque = nullptr;
    // When this gives null, declared_entries_ stays 0 and the other methods return early.
    handle_ = unzOpen2_64(&device, &functions);
    unz_global_info64 info{};
    if (handle_ && unzGetGlobalInfo64(as_unz(handle_), &info) == UNZ_OK)
        declared_entries_ = static_cast<qint64>(info.number_entry);
}

ZipArchive::~ZipArchive()
{
    if (handle_)
        unzClose(as_unz(handle_));
}

// Adds to entries without clearing it, so after a false result it may hold the ones read before
// the failure. The walk also moves the handle's current entry.
bool ZipArchive::list(std::vector<Entry>& entries) const
{
    if (!handle_)
        return false;
    unzFile zip = as_unz(handle_);
    // A zip name's length is a 16-bit field, at most 65,535 bytes, which leaves room for the
    // closing zero.
    QByteArray name(65536, '\0');
    for (int rc = unzGoToFirstFile(zip); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(zip)) {
        if (rc != UNZ_OK)
            return false;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            return false;
        Entry entry;
        entry.raw_name = QByteArray(name.constData(), static_cast<qsizetype>(std::min<uLong>(info.size_filename, 65535)));
        // Bit 11 marks UTF-8 names; others are the old DOS code page, ASCII
        // for every part a workbook has.
        entry.name = (info.flag & (1u << 11)) ? QString::fromUtf8(entry.raw_name) : QString::fromLatin1(entry.raw_name);
        // Capped at 2^62 because the archive can declare any unsigned 64-bit size; 2^63 would
        // otherwise turn negative in a qint64.
        entry.size = static_cast<qint64>(std::min<ZPOS64_T>(info.uncompressed_size, ZPOS64_T{1} << 62));
        entry.packed_size = static_cast<qint64>(std::min<ZPOS64_T>(info.compressed_size, ZPOS64_T{1} << 62));
        entry.stored = info.compression_method == 0;
        entry.encrypted = (info.flag & 1u) != 0;
        entries.push_back(entry);
    }
    return true;
}

std::unique_ptr<ZipArchive::EntryDevice> ZipArchive::open_entry(const Entry& entry)
{
    if (!handle_ || entry.raw_name.isEmpty())
        return nullptr;
    unzFile zip = as_unz(handle_);
    // Looks up the name byte for byte, with 1 asking for a case-sensitive match. Of two entries
    // with the same name, the first is opened.
    if (unzLocateFile(zip, entry.raw_name.constData(), 1) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return nullptr;
    auto device = std::make_unique<EntryDevice>(handle_);
    // Without this isOpen() would be false, and close() would return before releasing the entry.
    device->open(QIODevice::ReadOnly);
    return device;
}

ZipArchive::EntryDevice::EntryDevice(void* handle) : handle_(handle) {}

// Must close here, as the base destructor can't reach this override. Whoever wants the checksum
// result calls close() and then failed() before destroying the device.
ZipArchive::EntryDevice::~EntryDevice()
{
    close();
}

void ZipArchive::EntryDevice::close()
{
    if (!isOpen())
        return;
    // The checksum is compared here, once the entry has been read to its end.
    if (unzCloseCurrentFile(as_unz(handle_)) != UNZ_OK)
        failed_ = true;
    // This also resets the error string, so after closing only failed_ still tells of a damaged
    // entry.
    QIODevice::close();
}

qint64 ZipArchive::EntryDevice::readData(char* data, qint64 max_size)
{
    // The count comes back as an int, so one call asks for at most INT_MAX bytes; a larger request
    // is answered in part. At the entry's end the result is 0.
    const unsigned wanted = static_cast<unsigned>(std::min<qint64>(max_size, INT_MAX));
    const int n = unzReadCurrentFile(as_unz(handle_), data, wanted);
    if (n < 0) {
        failed_ = true;
        setErrorString(QStringLiteral("zip-fout %1").arg(n));
        return -1;
    }
    return n;
}

}  // namespace fvm
