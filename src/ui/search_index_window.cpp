#include "ui/search_index_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

#include "core/constants.h"
#include "core/store/database.h"
#include "ui/dialogs.h"

namespace fvm {

void bring_search_index_up_to_date(Database& db, Dialogs& dialogs, QWidget* parent)
{
    if (db.search_index_state() != SearchIndexState::NeedsBuild)
        return;
    QProgressDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("search_index_progress"));
    dialog.setWindowTitle(APP_NAME);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setLabelText(QStringLiteral("De zoekindex van de collectie wordt opgebouwd.\nDit gebeurt eenmalig."));
    // Half an index is no index: the work can't be stopped half-way.
    dialog.setCancelButton(nullptr);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setMinimumWidth(420);
    dialog.setRange(0, 1000);
    dialog.setMinimumDuration(search_index_window::progress_delay_ms);
    dialog.setValue(0);
    QElapsedTimer since_update;
    try {
        // Taking away the old index of a large collection can alone last
        // seconds, with no progress to report meanwhile: for such a
        // collection the window is there before the work begins.
        if (db.count_items() >= search_index_window::show_at_once_from) {
            dialog.show();
            QCoreApplication::processEvents();
        }
        db.build_search_index([&](qint64 done, qint64 total) {
            if (since_update.isValid() && since_update.elapsed() < 40 && done != total)
                return;
            since_update.start();
            dialog.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 1000);
            QCoreApplication::processEvents();
        });
    } catch (const DatabaseError& e) {
        dialog.close();
        dialogs.warning(parent, QStringLiteral("Zoekindex"),
                        QStringLiteral("De zoekindex van de collectie kon niet worden opgebouwd. Zoeken werkt wel, "
                                       "maar langzamer; bij de volgende start wordt het opnieuw geprobeerd.\n\n"
                                       "Reden: %1")
                            .arg(e.text()));
    }
}

}  // namespace fvm
