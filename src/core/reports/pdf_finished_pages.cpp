#include "core/reports/pdf_finished_pages.h"

#include <algorithm>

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

#else

bool compress_finished_page(void*)
{
    return false;
}

#endif

}  // namespace fvm::pdf
