// "Verzekeringsdossier maken" on the reports screen.
#include <QDir>

#include "core/documents/insurance_dossier.h"
#include "ui/app.h"
#include "ui/reports/dossier_window.h"
#include "ui/reports/export_confirmation.h"
#include "ui/reports/export_progress.h"

namespace fvm {

// Only opens the choice of location; the export itself starts when the window emits
// make_requested, which leads to export_insurance_dossier.
void FlonkerveldManagerApp::show_dossier_window()
{
    if (!insurance_report_wanted())
        return;
    // The locations are read before the window is created, so a database error is reported and no
    // window with an incomplete list appears.
    QStringList locations;
    try {
        locations = dossier_locations(db());
    } catch (const DatabaseError& e) {
        report_read_failure(e);
        return;
    }
    auto* window = new DossierWindow(*this, locations);
    connect(window, &DossierWindow::make_requested, this,
            [this](const std::optional<QString>& location) { export_insurance_dossier(location); });
    // The size must be settled first, because the centring on the program's window uses the middle
    // of rect().
    window->adjustSize();
    window->move(geometry().center() - window->rect().center());
    window->show();
    window->raise();
    window->activateWindow();
}

// An empty location is handed on as it is to write_insurance_dossier. Each way out but a cancel
// tells the user something: export_folder_for_writing reports its own failure, so nothing is added
// here.
void FlonkerveldManagerApp::export_insurance_dossier(const std::optional<QString>& location)
{
    const std::optional<QString> folder = export_folder_for_writing();
    if (!folder)
        return;
    // Declared outside the block so that it outlives the progress window, which is gone before a
    // message box opens. Both callbacks refer to that window, so they may only be used during the
    // call.
    DossierResult result;
    {
        ExportProgress progress(this, QStringLiteral("Verzekeringsdossier maken..."), ExportProgress::Stop::Allowed);
        result = write_insurance_dossier({db(), settings(), paths(), *folder, clock().now(), location, file_ops(),
                                          &thumbnails(), progress.callback(),
                                          [&progress] { return progress.cancelled(); }});
    }
    // Tested before ok, so a stop the user asked for ends quietly instead of being shown as a
    // failed export.
    if (result.cancelled)
        return;
    const QString shown_path = QDir::toNativeSeparators(result.path);
    if (!result.ok) {
        dialogs().error(this, QStringLiteral("Export mislukt"),
                        QStringLiteral("Het verzekeringsdossier kon niet worden opgeslagen:\n%1\n\nReden: %2")
                            .arg(shown_path, result.error));
        return;
    }
    QString text = QStringLiteral("Verzekeringsdossier opgeslagen in:\n") + shown_path;
    // Missing files don't make the export fail; they are counted below the path, with one text for
    // 1 and another for 2 or more.
    if (result.missing == 1)
        text += QStringLiteral("\n\n1 document of foto ontbreekt in de programmamap en zit er niet in.");
    else if (result.missing > 1)
        text += QStringLiteral("\n\n%1 documenten of foto's ontbreken in de programmamap en zitten er niet in.")
                    .arg(result.missing);
    confirm_written_file(*this, this, QStringLiteral("Verzekeringsdossier gemaakt"), text, result.path);
}

}  // namespace fvm
