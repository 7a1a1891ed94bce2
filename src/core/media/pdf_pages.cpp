/*
 * Draws the first page of a PDF as an image that fits a given box, using Poppler where the build
 * includes it. The document is loaded, checked for a password and for a page with a usable size,
 * and then rendered at a resolution derived from the box. Each failure ends in a null image with a
 * reason.
 */
#include "core/media/pdf_pages.h"

#include <algorithm>

#ifdef FVM_HAVE_POPPLER_QT
#include <poppler-qt6.h>
#endif

namespace fvm {

// Fixed at build time by the same macro that picks the body of first_pdf_page.
bool can_draw_pdf_pages()
{
#ifdef FVM_HAVE_POPPLER_QT
    return true;
#else
    return false;
#endif
}

QImage first_pdf_page(const QString& path, const QSize& box, QString* error)
{
    const auto failed = [error](const QString& reason) {
        if (error)
            *error = reason;
        return QImage();
    };
#ifdef FVM_HAVE_POPPLER_QT
    // What the library says about a damaged file stays out of the console;
    // the reason given here is enough.
    static const bool quiet = [] {
        // Runs once, at the first call, through the static's initializer; the handler applies to
        // the whole process.
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    Q_UNUSED(quiet);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document)
        return failed(QStringLiteral("Het PDF-bestand kon niet worden gelezen."));
    // A document that needs a password still loads, so it has to be told apart here.
    if (document->isLocked())
        return failed(QStringLiteral("Het PDF-bestand is met een wachtwoord beveiligd."));
    const std::unique_ptr<Poppler::Page> page = document->numPages() > 0 ? document->page(0) : nullptr;
    if (!page)
        return failed(QStringLiteral("Het PDF-bestand heeft geen pagina's."));
    const QSizeF points = page->pageSizeF();
    if (points.width() <= 0 || points.height() <= 0 || box.isEmpty())
        return failed(QStringLiteral("De eerste pagina heeft geen afmetingen."));
    // The resolution at which the page just fits the box, within reason.
    const double dpi = std::clamp(std::min(box.width() / points.width(), box.height() / points.height()) * 72.0, 1.0,
                                  300.0);
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    // A page of 595 by 842 points in a box of 300 by 300 gives 300 / 842 * 72, about 25.7 dpi.
    QImage image = page->renderToImage(dpi, dpi);
    if (image.isNull())
        return failed(QStringLiteral("De eerste pagina kon niet worden getekend."));
    // Rounding or the lower limit of 1 dpi can exceed the box. A page held at 300 dpi stays
    // smaller and isn't enlarged.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
#else
    Q_UNUSED(path);
    Q_UNUSED(box);
    return failed(QStringLiteral("Deze versie kan geen PDF-pagina's tonen."));
#endif
}

}  // namespace fvm
