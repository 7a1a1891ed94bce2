#pragma once

#include <QByteArray>
#include <QImage>

#include "core/reports/pdf_layout.h"

namespace fvm {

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
// at JPEG quality 85.
PdfPicture pdf_picture(QImage image);

// Registers a Ready picture with the document: its image number, or -1 when
// it can't be used.
int embed_picture(pdf::Document& doc, const PdfPicture& picture);

}  // namespace fvm
