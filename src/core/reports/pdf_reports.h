#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QSet>
#include <QString>

#include "core/file_ops.h"
#include "core/reports/pdf_layout.h"
#include "core/progress.h"
#include "core/account/settings.h"
#include "core/store/documents.h"

namespace fvm {

class Database;
class ThumbnailCache;

inline const QString COLLECTION_PDF_TITLE = QStringLiteral("Collectie-overzicht");
inline const QString INSURANCE_PDF_TITLE = QStringLiteral("Verzekeringsrapport");

// "Flonkerveld Manager_collectie_{stamp}.pdf" or
// "Flonkerveld Manager_verzekeringsrapport_{stamp}.pdf" in the export folder.
QString pdf_report_path(const QString& export_dir, bool insurance, const QDateTime& at);

struct PdfReportInput {
    const Database& db;
    const SettingsRecord& settings;
    QDateTime made_at;  // printed as "Gemaakt op"
    pdf::DocumentOptions options = {};
    FileOps& file_ops = system_file_ops();  // the report is written through these
    // Where the photos' pictures are kept between reports; without one each
    // photo is decoded for every report.
    ThumbnailCache* thumbnails = nullptr;
    Progress progress = {};                 // pieces placed, of all
    // The insurance report of these pieces only, its totals theirs; every
    // piece when not given.
    std::optional<QSet<qint64>> selection = std::nullopt;
};

// Lays out one report of every piece, in the order of search_items(""), and
// writes it to path: first to a temporary file beside it, then renamed over
// it, so a failed write never leaves a broken report under that name. The
// overview reads its pieces as it places them, so its memory stays flat at
// any size. Throws pdf::PdfError with the reason; DatabaseError when the
// pieces or the repairs can't be read.
void build_pdf(const QString& path, const QString& title, bool insurance, const PdfReportInput& input);

// Whether the owner's name, the insurer or the policy number is empty (or
// blank): the insurance report would show "-" for it.
bool owner_details_missing(const SettingsRecord& settings);

// The same report handed to write a piece at a time, for a file of which it
// is a part (the insurance dossier). Throws pdf::PdfError, or what write throws.
void write_pdf_report(const QString& title, bool insurance, const PdfReportInput& input,
                      const std::function<void(const char* data, qsizetype size)>& write);

// "Documenten: aankoopbon (12-11-2018), taxatierapport" for a piece's
// documents in their order; empty when it has none.
QString documents_line(const DocumentRecords& documents);

// The footer of every page.
void pdf_footer(pdf::Canvas& canvas, int page_number);

}  // namespace fvm
