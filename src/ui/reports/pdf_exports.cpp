/*
 * Makes the collection overview and the insurance report as PDF files, both through export_pdf,
 * where a flag picks the texts and the kind of report. Control runs from the export folder to the
 * build, then to opening the file and confirming it; no folder or a failed build ends it early.
 * The insurance report first has to pass insurance_report_wanted, which can stop it or lead to the
 * settings.
 */
#include <QDir>

#include "core/reports/pdf_reports.h"
#include "ui/app.h"
#include "ui/reports/export_confirmation.h"
#include "ui/reports/export_progress.h"

namespace fvm {

namespace {

// Writes one report of the whole collection, opens it and says where it is.
// When it can't be written, nothing is opened and the reason is shown, in
// the same form as a failed CSV export.
void export_pdf(FlonkerveldManagerApp& app, bool insurance)
{
    const std::optional<QString> folder = app.export_folder_for_writing();
    if (!folder)
        return;
    // One moment serves both the file name and the report, so the two can't disagree when the
    // clock moves on during the build.
    const QDateTime now = app.clock().now();
    const QString path = pdf_report_path(*folder, insurance, now);
    try {
        // Declared inside the try block, so it is destroyed before a handler shows its error and
        // before the finished file is confirmed.
        ExportProgress progress(&app, insurance ? QStringLiteral("Verzekeringsrapport maken...")
                                                : QStringLiteral("Collectie-overzicht maken..."));
        build_pdf(path, insurance ? INSURANCE_PDF_TITLE : COLLECTION_PDF_TITLE, insurance,
                  PdfReportInput{app.db(), app.settings(), now, {}, app.file_ops(), &app.thumbnails(),
                                 progress.callback()});
    } catch (const pdf::PdfError& e) {
        app.dialogs().error(&app, QStringLiteral("Export mislukt"),
                            QStringLiteral("Het rapport kon niet worden opgeslagen:\n%1\n\nReden: %2")
                                .arg(QDir::toNativeSeparators(path), e.text()));
        return;
    } catch (const DatabaseError& e) {
        app.dialogs().error(&app, QStringLiteral("Export mislukt"),
                            QStringLiteral("Het rapport kon niet worden gemaakt:\n%1\n\nReden: %2")
                                .arg(QDir::toNativeSeparators(path), e.text()));
        return;
    }
    app.desktop().open_file(path);
    confirm_written_file(app, &app, QStringLiteral("PDF gemaakt"),
                         QStringLiteral("PDF opgeslagen in:\n") + QDir::toNativeSeparators(path), path);
}

}  // namespace

void FlonkerveldManagerApp::export_collection_pdf()
{
    export_pdf(*this, false);
}

void FlonkerveldManagerApp::export_insurance_pdf()
{
    if (insurance_report_wanted())
        export_pdf(*this, true);
}

bool FlonkerveldManagerApp::insurance_report_wanted()
{
    if (!owner_details_missing(settings()))
        return true;
    // The values 0, 1 and 2 follow the order of the button texts below; a button that moves has to
    // move in both.
    enum { Ja, Nee, NaarInstellingen };
    const int answer = dialogs().choice(
        this, QStringLiteral("Verzekeringsrapport"),
        QStringLiteral("De gegevens van eigenaar of verzekeraar zijn niet ingevuld. Rapport toch maken?"),
        {QStringLiteral("Ja"), QStringLiteral("Nee"), QStringLiteral("Naar instellingen")}, NaarInstellingen, Nee);
    if (answer == NaarInstellingen)
        show_settings();
    // A visit to the settings counts as no: the report isn't resumed and has to be asked for
    // again.
    return answer == Ja;
}

}  // namespace fvm
