#include "core/exchange/zip_writer.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>

namespace fvm {

// The file minizip writes into. minizip is C: a failure of the file layer is
// kept here, never thrown through its frames, and never told to minizip
// either: it frees what it holds only on the paths of a whole write (an
// entry whose header can't be written keeps its record for good). Once a
// write or seek failed, every later one is dropped and passes as done; the
// writer throws the failure as soon as minizip has returned.
struct ZipOutput {
    explicit ZipOutput(FileWriter& into) : file(into) {}

    FileWriter& file;
    qint64 position = 0;
    qint64 end = 0;
    QString failure;
    Reason reason = Reason::Other;
    bool abandoned = false;  // given up: nothing more goes into the file

    bool writing() const { return failure.isEmpty() && !abandoned; }
    void failed(const FileError& e)
    {
        failure = e.text();
        reason = e.reason();
    }
};

namespace {

voidpf ZCALLBACK open_stream(voidpf, const void* stream, int)
{
    return const_cast<void*>(stream);
}

uLong ZCALLBACK read_stream(voidpf, voidpf, void*, uLong)
{
    return 0;  // nothing is read back while an archive is made
}

ZipOutput* as_stream(voidpf stream)
{
    return static_cast<ZipOutput*>(stream);
}

int ZCALLBACK close_stream(voidpf, voidpf)
{
    return 0;  // the owner finishes the file
}

int ZCALLBACK stream_error(voidpf, voidpf)
{
    return 0;
}

zipFile as_zip(void* handle)
{
    return static_cast<zipFile>(handle);
}

tm_zip zip_time(const QDateTime& at)
{
    // Zip times run from 1980; a file older than that, or of no time, gets its first day.
    const QDateTime local = at.isValid() && at.date().year() >= 1980 ? at.toLocalTime()
                                                                      : QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    tm_zip t{};
    t.tm_sec = static_cast<uInt>(local.time().second());
    t.tm_min = static_cast<uInt>(local.time().minute());
    t.tm_hour = static_cast<uInt>(local.time().hour());
    t.tm_mday = static_cast<uInt>(local.date().day());
    t.tm_mon = static_cast<uInt>(local.date().month() - 1);
    t.tm_year = static_cast<uInt>(local.date().year());
    return t;
}

// Bit 11 of an entry's flags: its name is UTF-8.
constexpr uLong UTF8_NAMES = 1u << 11;

uLong ZCALLBACK write_stream(voidpf, voidpf s, const void* data, uLong size)
{
    auto* stream = as_stream(s);
    if (stream->writing()) {
        try {
            stream->file.write(static_cast<const char*>(data), static_cast<qsizetype>(size));
        } catch (const FileError& e) {
            stream->failed(e);
        }
    }
    stream->position += static_cast<qint64>(size);
    stream->end = std::max(stream->end, stream->position);
    return size;
}

ZPOS64_T ZCALLBACK tell_stream(voidpf, voidpf s)
{
    return static_cast<ZPOS64_T>(as_stream(s)->position);
}

long ZCALLBACK seek_stream(voidpf, voidpf s, ZPOS64_T offset, int origin)
{
    auto* stream = as_stream(s);
    qint64 target = static_cast<qint64>(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        target += stream->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        target += stream->end;
    // minizip only goes back to fill in what it wrote; anything else is a fault of ours.
    if (target < 0 || target > stream->end) {
        if (stream->writing())
            stream->failed(FileError(QStringLiteral("een positie buiten het zip-bestand")));
        return 0;
    }
    if (stream->writing()) {
        try {
            stream->file.seek(target);
        } catch (const FileError& e) {
            stream->failed(e);
        }
    }
    stream->position = target;
    return 0;
}

}  // namespace

ZipWriter::ZipWriter(FileWriter& file) : stream_(std::make_unique<ZipOutput>(file))
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = open_stream;
    functions.zread_file = read_stream;
    functions.zwrite_file = write_stream;
    functions.ztell64_file = tell_stream;
    functions.zseek64_file = seek_stream;
    functions.zclose_file = close_stream;
    functions.zerror_file = stream_error;
    zip_ = zipOpen2_64(stream_.get(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip_)
        fail(QStringLiteral("Het zip-bestand kon niet worden begonnen"), ZIP_INTERNALERROR);
}

ZipWriter::~ZipWriter()
{
    // An archive given up half-way: minizip closes the entry that is open
    // and frees what it holds, writing nothing more; the file is its owner's
    // to remove.
    if (zip_) {
        stream_->abandoned = true;
        zipClose(as_zip(zip_), nullptr);
    }
}

void ZipWriter::check(int code, const QString& what)
{
    if (code != ZIP_OK || !stream_->failure.isEmpty())
        fail(what, code);
}

void ZipWriter::fail(const QString& what, int code)
{
    if (stream_->failure.isEmpty())
        throw FileError(QStringLiteral("%1: zip-fout %2").arg(what).arg(code));
    throw FileError(stream_->reason, QStringLiteral("%1: %2").arg(what, stream_->failure));
}

void ZipWriter::begin_entry(const QString& name, const QDateTime& modified, Packing packing)
{
    zip_fileinfo info{};
    info.tmz_date = zip_time(modified);
    const QByteArray utf8 = name.toUtf8();
    const bool store = packing == Packing::Store;
    const int rc = zipOpenNewFileInZip4_64(as_zip(zip_), utf8.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           store ? 0 : Z_DEFLATED, store ? 0 : Z_BEST_SPEED, 0, -MAX_WBITS,
                                           DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, UTF8_NAMES, 1);
    in_entry_ = rc == ZIP_OK;
    check(rc, QStringLiteral("'%1' kon niet in het zip-bestand worden opgenomen").arg(name));
}

void ZipWriter::write(const char* data, qsizetype size)
{
    while (size > 0) {
        const unsigned piece = static_cast<unsigned>(std::min<qsizetype>(size, INT_MAX));
        check(zipWriteInFileInZip(as_zip(zip_), data, piece), QStringLiteral("Het zip-bestand kon niet worden geschreven"));
        data += piece;
        size -= piece;
    }
}

void ZipWriter::end_entry()
{
    in_entry_ = false;
    check(zipCloseFileInZip(as_zip(zip_)), QStringLiteral("Het zip-bestand kon niet worden geschreven"));
}

void ZipWriter::add_file(const QString& name, const QString& source_path, Packing packing,
                         const std::function<void(qint64)>& read)
{
    QFile source(source_path);
    if (!source.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("'%1' kon niet worden gelezen: %2")
                            .arg(QDir::toNativeSeparators(source_path), source.errorString()));
    begin_entry(name, QFileInfo(source_path).lastModified(), packing);
    // One buffer for every file: the archive's memory doesn't grow with them.
    constexpr qint64 piece = 1 << 20;
    thread_local QByteArray buffer(piece, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(buffer.data(), piece);
        if (n < 0)
            throw FileError(QStringLiteral("'%1' kon niet worden gelezen: %2")
                                .arg(QDir::toNativeSeparators(source_path), source.errorString()));
        if (n == 0)
            break;
        write(buffer.constData(), n);
        if (read)
            read(n);
    }
    end_entry();
}

void ZipWriter::finish()
{
    if (in_entry_)
        end_entry();
    const int rc = zipClose(as_zip(zip_), nullptr);
    zip_ = nullptr;
    check(rc, QStringLiteral("Het zip-bestand kon niet worden afgesloten"));
}

}  // namespace fvm
