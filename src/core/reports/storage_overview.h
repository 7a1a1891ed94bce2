#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "core/export_file.h"
#include "core/progress.h"
#include "core/reports/pdf_layout.h"
#include "core/reports/storage_groups.h"

namespace fvm {

class Database;

inline const QString STORAGE_OVERVIEW_TITLE = QStringLiteral("Opslagoverzicht");

// "Opslagoverzicht_{stamp}.pdf" in the export folder.
QString storage_overview_path(const QString& export_dir, const QDateTime& at);

// The group headings as the overview shows them: "Locatie: Zolder",
// "Bak: 3", "Doos: 12", with "Onbekend" for an empty value.
QString location_heading(const QString& locatie);
QString bin_heading(const QString& baknummer);
QString box_heading(const QString& doosnummer);

// The overview of the pieces in tree: a table of contents with the page of
// every location and box, then per location, bin and box their counts,
// insured totals and pieces. Throws pdf::PdfError.
QByteArray storage_overview_pdf(const StorageTree& tree, const QDateTime& made_at,
                                const pdf::DocumentOptions& options = {}, const Progress& progress = {});

// Reads the collection, lays out the overview and writes it to
// storage_overview_path through ops (replacing a file of that name only once
// the new one is complete).
ExportResult write_storage_overview(const Database& db, const QString& export_dir, const QDateTime& started,
                                    const pdf::DocumentOptions& options = {}, const Progress& progress = {},
                                    FileOps& ops = system_file_ops());

}  // namespace fvm
