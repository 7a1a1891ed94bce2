/*
 * Shows the current export folder and lets the user replace it or go back to the default. The
 * settings record is the only source: the widget keeps no folder of its own. Both buttons change
 * the record through change_settings, and only when that has stored it does show_folder read the
 * record again to renew the label and the default button.
 */
#include "ui/account/export_folder_section.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/export_folder.h"
#include "ui/account/account_windows.h"
#include "ui/app.h"
#include "ui/text_labels.h"

namespace fvm {

ExportFolderSection::ExportFolderSection(FlonkerveldManagerApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    setObjectName(QStringLiteral("export_folder_section"));
    const Fonts& f = app_.fonts();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(6);

    QLabel* heading = make_label(this, QStringLiteral("Exportmap"), f.FONT_LABEL, COLOR_TEXT);
    layout->addWidget(heading, 0, 0, 1, 2);
    // A long path is shortened in its middle, keeping the folder's own name;
    // the whole path is the tooltip.
    folder_label_ = new ElidedLabel(QString(), this, Qt::ElideMiddle);
    folder_label_->setObjectName(QStringLiteral("export_folder_path"));
    // Keeps a folder name that looks like markup from being rendered as rich text in the label.
    folder_label_->setTextFormat(Qt::PlainText);
    folder_label_->setFont(f.FONT_TEXT);
    folder_label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(COLOR_MUTED));
    heading->setBuddy(folder_label_);
    layout->addWidget(folder_label_, 1, 0, 1, 2);

    auto* buttons = new QWidget(this);
    auto* buttons_layout = new QHBoxLayout(buttons);
    buttons_layout->setContentsMargins(0, 0, 0, 0);
    buttons_layout->setSpacing(8);
    // The stretch comes before the buttons and takes the spare width, which pushes them to the
    // right.
    buttons_layout->addStretch(1);
    QPushButton* change =
        make_button(buttons, QStringLiteral("Wijzigen…"), f.FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
    change->setObjectName(QStringLiteral("export_folder_change"));
    change->setAccessibleDescription(QStringLiteral("Exportmap wijzigen"));
    default_button_ = make_button(buttons, QStringLiteral("Standaard"), f.FONT_BUTTON, COLOR_MUTED, COLOR_NAVY_DARK);
    default_button_->setObjectName(QStringLiteral("export_folder_default"));
    default_button_->setAccessibleDescription(QStringLiteral("De standaard exportmap gebruiken"));
    for (QPushButton* button : {change, default_button_}) {
        button->setFixedHeight(34);
        buttons_layout->addWidget(button);
    }
    layout->addWidget(buttons, 2, 0, 1, 2);
    setTabOrder(change, default_button_);
    connect(change, &QPushButton::clicked, this, &ExportFolderSection::choose_folder);
    connect(default_button_, &QPushButton::clicked, this, &ExportFolderSection::use_default_folder);
    // Last, because it fills folder_label_ and switches default_button_, which must both exist by
    // now.
    show_folder();
}

void ExportFolderSection::show_folder()
{
    const QString folder = QDir::toNativeSeparators(export_folder(app_.settings(), app_.paths()));
    folder_label_->setText(folder);
    folder_label_->setToolTip(folder);
    // With the default in use there is nothing to go back to, so the button is off.
    default_button_->setEnabled(!is_default_export_folder(app_.settings()));
}

void ExportFolderSection::choose_folder()
{
    UiState& state = app_.ui_state();
    // The folder last chosen in this dialog goes first; last_folder gives an empty text when there
    // is none or it no longer exists, and then the dialog starts in the export folder in use.
    QString start = state.last_folder(DialogFolder::ExportFolder);
    if (start.isEmpty())
        start = export_folder(app_.settings(), app_.paths());
    const QString chosen = app_.dialogs().choose_folder(&app_, QStringLiteral("Kies de exportmap"), start);
    // An empty text means that no folder was chosen: settings and remembered folder stay as they
    // were.
    if (chosen.isEmpty())
        return;
    // Remembered before the check below, so after a refusal the next dialog still opens where the
    // user was looking.
    state.remember_folder(DialogFolder::ExportFolder, chosen);
    const QFileInfo info(chosen);
    // Tested before anything is stored, so a folder that is refused leaves the present setting in
    // force.
    if (!info.isDir() || !info.isWritable()) {
        app_.dialogs().warning(&app_, QStringLiteral("Exportmap"),
                               QStringLiteral("In de map %1 kan niets worden opgeslagen. Kies een andere map.")
                                   .arg(QDir::toNativeSeparators(chosen)));
        return;
    }
    // Cleaned like the program's own path below, so that the comparison isn't upset by a trailing
    // slash or a "..": "D:/Export/" and "D:/Export" count as the same folder.
    const QString folder = QDir::cleanPath(info.absoluteFilePath());
    // The program's own folder chosen by hand is no choice of the user's:
    // it stays the default, and follows the app-data folder.
    const bool own = folder == QDir::cleanPath(app_.paths().export_dir);
    // The default is recorded as the absence of EXPORT_FOLDER_KEY, so the own folder erases the
    // key and any other is stored under it. When saving fails, change_settings restores the record
    // and reports it, and the label rightly keeps the old folder.
    if (change_settings(app_, &app_, QStringLiteral("De exportmap kon niet worden opgeslagen:"),
                        [&](SettingsRecord& record) {
                            if (own)
                                record.erase(EXPORT_FOLDER_KEY);
                            else
                                set_settings_text(record, EXPORT_FOLDER_KEY, folder);
                        }))
        show_folder();
}

// Erases the key rather than storing the default path. No folder is checked or asked for here; a
// failed save leaves label and button as they are.
void ExportFolderSection::use_default_folder()
{
    if (change_settings(app_, &app_, QStringLiteral("De exportmap kon niet worden opgeslagen:"),
                        [](SettingsRecord& record) { record.erase(EXPORT_FOLDER_KEY); }))
        show_folder();
}

}  // namespace fvm
