#pragma once

#include <QByteArray>
#include <QImage>

#include "core/media/thumbnail_cache.h"
#include "core/reports/pdf_layout.h"

namespace fvm {

// The JPEG quality of every photo a report embeds.
inline constexpr int PDF_JPEG_QUALITY = 85;

// A photo made ready for a PDF (on a worker thread, as a rule): a compact
// JPEG, or raw RGB where JPEG encoding isn't available.
struct PdfPicture {
    enum State { Missing, Unreadable, Ready };
    State state = Missing;
    QByteArray jpeg;
    QByteArray rgb;
    int width = 0;
    int height = 0;
};

// A Ready picture of the image: transparency flattened onto white, encoded
// at PDF_JPEG_QUALITY.
PdfPicture pdf_picture(QImage image);

// The picture of a photo made ready as JPEG: its bytes as they are; one that
// is missing stays Missing, any other failure is Unreadable.
PdfPicture pdf_picture(const JpegPicture& picture);

// Registers a Ready picture with the document: its image number, or -1 when
// it can't be used.
int embed_picture(pdf::Document& doc, const PdfPicture& picture);

}  // namespace fvm
