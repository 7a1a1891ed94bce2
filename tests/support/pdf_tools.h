#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

// Skips the calling test function when poppler's tools aren't on the PATH (as
// on a Windows machine without them). Every test that reads a PDF back with
// the functions below begins with it.
#define FVM_SKIP_WITHOUT_PDF_TOOLS()                                                              \
    do {                                                                                          \
        const QString fvm_missing_pdf_tools = fvm::test::missing_pdf_tools();                     \
        if (!fvm_missing_pdf_tools.isEmpty())                                                     \
            QSKIP(qPrintable(QStringLiteral("poppler-utils not found: ") + fvm_missing_pdf_tools)); \
    } while (false)

namespace fvm::test {

// The poppler tools used here that the PATH lacks, separated by blanks;
// empty when all are there.
QString missing_pdf_tools();

// Reads back a written PDF with poppler-utils, as a reader would see it.
// Each fails the calling test (QVERIFY-style) by returning an empty text and
// printing the tool's error when the tool can't run.
QString run_tool(const QString& program, const QStringList& arguments);
// pdftotext -layout; page 0 means all pages (separated by form feeds).
QString pdf_text(const QString& path, int page = 0);
// The pages of pdf_text, split at the form feeds.
QStringList pdf_pages_text(const QString& path);
QString pdf_fonts(const QString& path);
QString pdf_images(const QString& path);
int pdf_page_count(const QString& path);
// The words of every page with their boxes (points, from the page's top left).
struct WordBox {
    int page = 0;  // from 1
    QString text;
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};
QList<WordBox> pdf_words(const QString& path);
// What poppler's tools say on their error stream while reading the file as a
// whole (text, fonts, a rendering): warnings about its fonts or maps show here.
QString pdf_warnings(const QString& path);
// One page rendered in grey at the given resolution.
QImage pdf_page_image(const QString& path, int page, int dpi);
// The content streams of an uncompressed PDF, as text.
QString pdf_raw(const QString& path);
// One page drawn by pdftoppm at the given resolution; a null image when it fails.
QImage render_page(const QString& path, int page, int dpi);

// Every run of white space (non-breaking spaces included) as one blank.
QString squeeze(const QString& text);
// The lines of a text, each squeezed, without the empty ones.
QStringList text_lines(const QString& text);

}  // namespace fvm::test
