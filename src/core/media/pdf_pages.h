#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace fvm {

// Whether this build can draw the pages of a PDF (poppler's Qt binding);
// without it a PDF shows as a sign.
bool can_draw_pdf_pages();

// The first page of the PDF at path drawn to fit within box, proportions
// kept, on white; a null image, with the reason in error, when it can't be
// drawn (no binding, a damaged file, one locked with a password).
QImage first_pdf_page(const QString& path, const QSize& box, QString* error = nullptr);

}  // namespace fvm
