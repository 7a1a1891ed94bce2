#pragma once

#include <QString>
#include <QStringList>

namespace fvm::test {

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
// Every run of white space (non-breaking spaces included) as one blank.
QString squeeze(const QString& text);

}  // namespace fvm::test
