/*
 * Writes the storage overview, the wish list, the box labels and the Excel export. Each export
 * asks for the folder, runs its writer while a progress object lives and gives the ExportResult to
 * confirm, which chooses between the error and the confirmation. Box labels take a detour:
 * show_box_labels_window reads the locations and shows a window, whose make_requested signal then
 * starts export_box_labels.
 */
#include <QDir>

#include "core/exchange/xlsx_export.h"
#include "core/reports/box_labels.h"
#include "core/reports/storage_overview.h"
#include "core/reports/wishlist_pdf.h"
#include "ui/app.h"
#include "ui/reports/export_confirmation.h"
#include "ui/reports/box_labels_window.h"
#include "ui/reports/export_progress.h"

namespace fvm {

namespace {

// The texts that differ between exports. saved_in ends with its own line break because the path is
// joined straight to it; not_saved has none, as confirm adds that break.
struct Confirmation {
    QString title;        // "PDF gemaakt"
    QString saved_in;     // "PDF opgeslagen in:\n"
    QString not_saved;    // "Het opslagoverzicht kon niet worden opgeslagen:"
};

const QString PDF_MADE = QStringLiteral("PDF gemaakt");
const QString PDF_SAVED_IN = QStringLiteral("PDF opgeslagen in:\n");

// Confirms the written file and then opens it, or says why it couldn't be written.
void confirm(FlonkerveldManagerApp& app, const ExportResult& result, const Confirmation& texts)
{
    const QString shown_path = QDir::toNativeSeparators(result.path);
    if (!result.ok) {
        app.dialogs().error(&app, QStringLiteral("Export mislukt"),
                            QStringLiteral("%1\n%2\n\nReden: %3").arg(texts.not_saved, shown_path, result.error));
        return;
    }
    confirm_written_file(app, &app, texts.title, texts.saved_in + shown_path, result.path);
    // Whether an application could be started is not the export's concern.
    (void)app.desktop().open_file(result.path);
}

}  // namespace

void FlonkerveldManagerApp::export_storage_pdf()
{
    const std::optional<QString> folder = export_folder_for_writing();
    if (!folder)
        return;
    // Declared outside the block so that it outlives the progress object, which is gone at the
    // closing brace, before confirm shows a dialog. The other exports here keep the same order.
    ExportResult result;
    {
        ExportProgress progress(this, QStringLiteral("Opslagoverzicht maken..."));
        result = write_storage_overview(db(), *folder, clock().now(), {}, progress.callback(), file_ops());
    }
    confirm(*this, result,
            {PDF_MADE, PDF_SAVED_IN, QStringLiteral("Het opslagoverzicht kon niet worden opgeslagen:")});
}

void FlonkerveldManagerApp::export_wishlist_pdf()
{
    const std::optional<QString> folder = export_folder_for_writing();
    if (!folder)
        return;
    ExportResult result;
    {
        ExportProgress progress(this, QStringLiteral("Verlanglijst maken..."));
        result = write_wishlist_pdf(db(), *folder, clock().now(), {}, progress.callback(), file_ops());
    }
    confirm(*this, result, {PDF_MADE, PDF_SAVED_IN, QStringLiteral("De verlanglijst kon niet worden opgeslagen:")});
}

void FlonkerveldManagerApp::show_box_labels_window()
{
    QStringList locations;
    try {
        // Reads the stored pieces, groups them by storage place and reduces the groups to the
        // locations offered for labels. After a failed read no window is made.
        locations = label_locations(group_by_storage(read_stored_pieces(db())));
    } catch (const DatabaseError& e) {
        report_read_failure(e);
        return;
    }
    // Without a location the window would have nothing to offer, so the user is told how to get
    // one.
    if (locations.isEmpty()) {
        dialogs().warning(this, QStringLiteral("Doosetiketten"),
                          QStringLiteral("Er is nog geen doos met stukken. Vul bij de stukken een doosnummer in "
                                         "om etiketten te kunnen maken."));
        return;
    }
    auto* window = new BoxLabelsWindow(*this, locations);
    // The optional goes on to the label writer unchanged, so a choice for all locations arrives
    // there as an empty optional. With this as context, the connection ends when the application
    // window is destroyed.
    connect(window, &BoxLabelsWindow::make_requested, this,
            [this](const std::optional<QString>& location) { export_box_labels(location); });
    // The size has to be settled before the move, because the position is worked out from it. With
    // the main window's centre at (900, 500), a window of 401 by 201 has its own centre at (200,
    // 100) and goes to (700, 400).
    window->adjustSize();
    window->move(geometry().center() - window->rect().center());
    window->show();
    window->raise();
    window->activateWindow();
}

void FlonkerveldManagerApp::export_box_labels(const std::optional<QString>& location)
{
    const std::optional<QString> folder = export_folder_for_writing();
    if (!folder)
        return;
    ExportResult result;
    {
        ExportProgress progress(this, QStringLiteral("Doosetiketten maken..."));
        result = write_box_labels(db(), *folder, clock().now(), location, {}, progress.callback(), file_ops(),
                                  &thumbnails());
    }
    confirm(*this, result,
            {PDF_MADE, PDF_SAVED_IN, QStringLiteral("De doosetiketten konden niet worden opgeslagen:")});
}

void FlonkerveldManagerApp::export_collection_xlsx()
{
    const std::optional<QString> folder = export_folder_for_writing();
    if (!folder)
        return;
    ExportResult result;
    {
        ExportProgress progress(this, QStringLiteral("Excel-bestand maken..."));
        result = write_xlsx_export(db(), *folder, clock().now(), progress.callback(), file_ops());
    }
    // Passes its own title and path text, since PDF_MADE and PDF_SAVED_IN speak of a PDF.
    confirm(*this, result,
            {QStringLiteral("Excel-bestand gemaakt"), QStringLiteral("Excel-bestand opgeslagen in:\n"),
             QStringLiteral("Het Excel-bestand kon niet worden opgeslagen:")});
}

}  // namespace fvm
