#pragma once

#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "core/export_file.h"
#include "core/progress.h"
#include "core/reports/pdf_layout.h"
#include "core/store/wishlist.h"

namespace fvm {

class Database;

inline const QString WISHLIST_PDF_TITLE = QStringLiteral("Verlanglijst");

// "Verlanglijst_{stamp}.pdf" in the export folder.
QString wishlist_pdf_path(const QString& export_dir, const QDateTime& at);

// The series heading as the list shows it: "Serie: Winterdorp", and
// "Zonder serie" for the wishes that have none.
QString wishlist_series_heading(const QString& serie);

// The wishlist to take to a fair: a heading with the date and the number of
// wishes, then the wishes grouped by series in natural order (those without
// one last), each with an empty box to tick, 12NC, name, year, priority and
// maximum price. Throws pdf::PdfError.
QByteArray wishlist_pdf(std::vector<Wish> wishes, const QDateTime& made_at, const pdf::DocumentOptions& options = {},
                        const Progress& progress = {});

// Reads the wishlist, lays it out and writes it to wishlist_pdf_path through
// ops (replacing a file of that name only once the new one is complete).
ExportResult write_wishlist_pdf(const Database& db, const QString& export_dir, const QDateTime& started,
                                const pdf::DocumentOptions& options = {}, const Progress& progress = {},
                                FileOps& ops = system_file_ops());

}  // namespace fvm
