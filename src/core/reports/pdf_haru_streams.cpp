#include "core/reports/pdf_haru_streams.h"

#include <algorithm>
#include <exception>

#include <QByteArray>

#include <hpdf.h>

namespace fvm::pdf {

// Built against libharu's own headers, which hpdf.h brings in unless the
// library is linked as a shared DLL; then the page records are out of reach.
#if !defined(HPDF_DLL) && !defined(HPDF_SHARED)

namespace {

// libharu writes no filter for a stream it is not to compress, and drops a
// /Filter entry of its own; this writes one among the stream's entries.
HPDF_STATUS write_flate_filter(HPDF_Dict, HPDF_Stream stream)
{
    return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012");
}

}  // namespace

bool compress_finished_page(void* page_handle)
{
    const auto page = static_cast<HPDF_Page>(page_handle);
    if (!page || !HPDF_Page_Validate(page))
        return false;
    const auto attr = static_cast<HPDF_PageAttr>(page->attr);
    HPDF_Dict contents = attr->contents;
    if (!contents || !contents->stream || contents->filter != HPDF_STREAM_FILTER_FLATE_DECODE ||
        contents->stream->type != HPDF_STREAM_MEMORY || contents->write_fn)
        return false;
    HPDF_Stream stream = contents->stream;

    QByteArray content(static_cast<qsizetype>(HPDF_Stream_Size(stream)), Qt::Uninitialized);
    HPDF_UINT read = static_cast<HPDF_UINT>(content.size());
    if (HPDF_Stream_Seek(stream, 0, HPDF_SEEK_SET) != HPDF_OK ||
        HPDF_Stream_Read(stream, reinterpret_cast<HPDF_BYTE*>(content.data()), &read) != HPDF_OK ||
        read != static_cast<HPDF_UINT>(content.size()))
        return false;
    // qCompress puts the length in four bytes before the zlib stream. The
    // packed bytes go into a stream of their size: the page's own grows in
    // blocks of several kilobytes, more than most pages pack into.
    const QByteArray packed = qCompress(content, 6).mid(4);
    HPDF_Stream fitted = HPDF_MemStream_New(contents->mmgr, static_cast<HPDF_UINT>(std::max<qsizetype>(packed.size(), 1)));
    if (!fitted)
        return false;
    if (HPDF_Stream_Write(fitted, reinterpret_cast<const HPDF_BYTE*>(packed.constData()),
                          static_cast<HPDF_UINT>(packed.size())) != HPDF_OK) {
        HPDF_Stream_Free(fitted);
        return false;
    }
    HPDF_Stream_Free(stream);
    contents->stream = fitted;
    static_cast<HPDF_PageAttr>(page->attr)->stream = fitted;
    // Written as it stands now, under the filter that reads it.
    contents->filter = HPDF_STREAM_FILTER_NONE;
    contents->write_fn = write_flate_filter;
    return true;
}

namespace {

// Gathers libharu's many small writes into pieces for the caller's writer,
// and keeps what that throws until libharu has returned.
struct PieceWriter {
    static constexpr qsizetype PIECE = qsizetype{1} << 20;
    const std::function<void(const char*, qsizetype)>& write;
    QByteArray piece;
    std::exception_ptr failure;

    void flush()
    {
        if (piece.isEmpty() || failure)
            return;
        try {
            write(piece.constData(), piece.size());
        } catch (...) {
            failure = std::current_exception();
        }
        piece.clear();
    }

    static HPDF_STATUS on_write(HPDF_Stream stream, const HPDF_BYTE* data, HPDF_UINT size)
    {
        auto* self = static_cast<PieceWriter*>(stream->attr);
        self->piece.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        if (self->piece.size() >= PIECE)
            self->flush();
        return self->failure ? HPDF_FILE_IO_ERROR : HPDF_OK;
    }
};

}  // namespace

bool save_in_pieces(void* pdf_handle, const std::function<void(const char* data, qsizetype size)>& write)
{
    const auto pdf = static_cast<HPDF_Doc>(pdf_handle);
    if (!HPDF_HasDoc(pdf))
        return false;
    PieceWriter writer{write, {}, {}};
    writer.piece.reserve(PieceWriter::PIECE + 4096);
    HPDF_Stream pieces = HPDF_CallbackWriter_New(pdf->mmgr, &PieceWriter::on_write, &writer);
    if (!pieces)
        return false;
    // HPDF_SaveToStream writes into the document's stream, which it empties
    // first only when it is one in memory.
    HPDF_Stream own = pdf->stream;
    pdf->stream = pieces;
    const HPDF_STATUS saved = HPDF_SaveToStream(pdf);
    pdf->stream = own;
    HPDF_Stream_Free(pieces);
    if (saved == HPDF_OK)
        writer.flush();
    if (writer.failure)
        std::rethrow_exception(writer.failure);
    return true;
}

#else

bool compress_finished_page(void*)
{
    return false;
}

bool save_in_pieces(void*, const std::function<void(const char*, qsizetype)>&)
{
    return false;
}

#endif

}  // namespace fvm::pdf
