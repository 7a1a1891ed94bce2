/*
 * Builds the settings screen as two cards side by side and writes their contents to the settings
 * record. The left card changes the password and makes recovery codes, both after a check of the
 * current password; the right card edits nine owner and insurance values. Each save goes through
 * change_settings(), and its success message and any clearing of fields follow only when that
 * reports success. has_unsaved_changes() compares the fields with the stored settings, so it
 * depends on the password fields being emptied after a save. Opening the screen builds a new one
 * from the stored values.
 */
#include "ui/account/settings_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/constants.h"
#include "core/account/recovery_code.h"
#include "ui/account/account_windows.h"
#include "ui/account/export_folder_section.h"
#include "ui/app.h"

namespace fvm {

// The position in this table ties a key to its entry in owner_entries_, so both must keep the same
// order. The length 9 is repeated in the header and in the three loops below; a new row means
// changing them all.
const SettingsScreen::OwnerField SettingsScreen::OWNER_FIELDS[9] = {
    {"owner_name", "Naam eigenaar"},
    {"owner_address", "Adres"},
    {"owner_postcode", "Postcode"},
    {"owner_city", "Woonplaats"},
    {"owner_phone", "Telefoon"},
    {"owner_email", "E-mail"},
    {"insurance_company", "Verzekeraar"},
    {"policy_number", "Polisnummer"},
    {"insured_amount", "Verzekerd bedrag"},
};

namespace {

// Settings rows label in the text font.
QLineEdit* add_row(QGridLayout* grid, int row, const QString& label_text, const char* name, const Fonts& f,
                   int height, bool masked)
{
    return add_grid_entry(grid, row, label_text, name, f.FONT_TEXT, f.FONT_TEXT, height, masked);
}

// Lays out what both cards share: the heading in row 0 over both columns and a small gap in row 1.
// Callers therefore start their own rows at 2. Column 1, with the fields, takes the spare width.
QGridLayout* card_grid(QWidget* card, const QString& title, const Fonts& f)
{
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(22, 20, 22, 20);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    // A long heading takes two lines on a narrow window rather than be cut.
    QLabel* heading = make_label(card, title, f.FONT_SECTION, COLOR_TEXT);
    heading->setWordWrap(true);
    grid->addWidget(heading, 0, 0, 1, 2);
    grid->setRowMinimumHeight(1, 4);
    return grid;
}

}  // namespace

SettingsScreen::SettingsScreen(FlonkerveldManagerApp& app) : app_(app)
{
    setObjectName(QStringLiteral("settings_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 8, 28, 24);

    QFrame* panel = make_named_card(this, QStringLiteral("settings_panel"), COLOR_PANEL, 18);
    outer->addWidget(panel, 1);

    auto* columns = new QHBoxLayout(panel);
    columns->setContentsMargins(20, 20, 20, 20);
    columns->setSpacing(20);
    // Equal stretch factors share the spare width evenly between the cards.
    columns->addWidget(build_password_card(), 1);
    columns->addWidget(build_owner_card(), 1);
}

// The current password field serves two actions, changing the password and making a recovery code,
// so both buttons sit in this card below it. The rows are numbered by hand; inserting one means
// shifting those that follow.
QWidget* SettingsScreen::build_password_card()
{
    const Fonts& f = app_.fonts();
    QFrame* card = make_card(this, COLOR_SNOW, 16);
    QGridLayout* grid = card_grid(card, QStringLiteral("Wachtwoord wijzigen"), f);
    current_password_ = add_row(grid, 2, QStringLiteral("Huidig wachtwoord"), "current_password", f, 30, true);
    new_password_ = add_row(grid, 3, QStringLiteral("Nieuw wachtwoord"), "new_password", f, 30, true);
    repeat_password_ =
        add_row(grid, 4, QStringLiteral("Herhaal nieuw wachtwoord"), "repeat_password", f, 30, true);

    QPushButton* save = make_button(card, QStringLiteral("Wachtwoord opslaan"), f.FONT_BUTTON, COLOR_OK,
                                    COLOR_OK_HOVER);
    save->setObjectName(QStringLiteral("save_password_button"));
    save->setFixedHeight(34);
    // Right-aligned under the fields, over both columns: a narrow field
    // column never cuts the button's text.
    grid->addWidget(save, 5, 0, 1, 2, Qt::AlignRight);

    // The recovery code: a new one needs the current password, typed above.
    grid->setRowMinimumHeight(6, 14);
    grid->addWidget(make_separator(card), 7, 0, 1, 2);
    QLabel* code_heading = make_label(card, QStringLiteral("Herstelcode"), f.FONT_LABEL, COLOR_TEXT);
    grid->addWidget(code_heading, 8, 0, 1, 2);
    QLabel* code_hint = make_label(card,
                                   QStringLiteral("Met de herstelcode stelt u vanuit het inlogvenster een nieuw "
                                                  "wachtwoord in. Kwijt? Vul hierboven uw huidige wachtwoord in en "
                                                  "maak een nieuwe; de oude vervalt dan."),
                                   f.FONT_TEXT, COLOR_MUTED);
    code_hint->setWordWrap(true);
    grid->addWidget(code_hint, 9, 0, 1, 2);
    QPushButton* new_code = make_button(card, QStringLiteral("Nieuwe herstelcode maken"), f.FONT_BUTTON,
                                        COLOR_NAVY, COLOR_NAVY_DARK);
    new_code->setObjectName(QStringLiteral("new_recovery_code_button"));
    new_code->setFixedHeight(34);
    grid->addWidget(new_code, 10, 0, 1, 2, Qt::AlignRight);

    // Where the exports go.
    grid->setRowMinimumHeight(11, 14);
    grid->addWidget(make_separator(card), 12, 0, 1, 2);
    auto* export_folder = new ExportFolderSection(app_, card);
    grid->addWidget(export_folder, 13, 0, 1, 2);
    // The empty last row takes the spare height, which keeps the rows above together at the top.
    grid->setRowStretch(14, 1);

    connect(save, &QPushButton::clicked, this, &SettingsScreen::change_password);
    connect(new_code, &QPushButton::clicked, this, &SettingsScreen::make_new_recovery_code);
    // Enter in any of the three fields changes the password, also in the current password field. A
    // new recovery code is made only with its own button.
    for (QLineEdit* entry : {current_password_, new_password_, repeat_password_})
        connect(entry, &QLineEdit::returnPressed, this, &SettingsScreen::change_password);
    setTabOrder(current_password_, new_password_);
    setTabOrder(new_password_, repeat_password_);
    setTabOrder(repeat_password_, save);
    setTabOrder(save, new_code);
    // The button lies inside the export section, so it is looked up by object name. Tab reaches it
    // from here only while the section keeps that name.
    setTabOrder(new_code, export_folder->findChild<QPushButton*>(QStringLiteral("export_folder_change")));
    return card;
}

QWidget* SettingsScreen::build_owner_card()
{
    const Fonts& f = app_.fonts();
    QFrame* card = make_card(this, COLOR_SNOW, 16);
    // Kept so that save() can tell whether the focus lies in this card.
    owner_card_ = card;
    QGridLayout* grid = card_grid(card, QStringLiteral("Persoonlijke gegevens voor verzekeringsrapport"), f);
    int row = 2;
    QWidget* previous = nullptr;
    // The nine fields take rows 2 to 10, the button row 11 and the stretch row 12. The key is used
    // both as the name of the entry and to look up its stored value.
    for (int i = 0; i < 9; ++i) {
        const OwnerField& field = OWNER_FIELDS[i];
        QLineEdit* entry = add_row(grid, row++, QString::fromUtf8(field.label), field.key, f, 32, false);
        entry->setText(settings_text(app_.settings(), field.key));
        // A value longer than the field shows from its start.
        entry->setCursorPosition(0);
        owner_entries_[i] = entry;
        connect(entry, &QLineEdit::returnPressed, this, &SettingsScreen::save_owner_settings);
        // The first field has no predecessor. After the loop, previous is the last field, from
        // which Tab goes on to the button.
        if (previous)
            setTabOrder(previous, entry);
        previous = entry;
    }
    QPushButton* save = make_button(card, QStringLiteral("Persoonlijke gegevens opslaan"), f.FONT_BUTTON, COLOR_OK,
                                    COLOR_OK_HOVER);
    save->setObjectName(QStringLiteral("save_owner_button"));
    save->setFixedHeight(34);
    grid->addWidget(save, row++, 0, 1, 2, Qt::AlignRight);
    grid->setRowStretch(row, 1);
    setTabOrder(previous, save);
    connect(save, &QPushButton::clicked, this, &SettingsScreen::save_owner_settings);
    return card;
}

bool SettingsScreen::has_unsaved_changes() const
{
    // Not trimmed, unlike the owner's details: a single space in a password field already counts
    // as something typed.
    for (const QLineEdit* entry : {current_password_, new_password_, repeat_password_})
        if (!entry->text().isEmpty())
            return true;
    // Stored trimmed: spaces around a value are no change.
    for (int i = 0; i < 9; ++i)
        if (owner_entries_[i]->text().trimmed() != settings_text(app_.settings(), OWNER_FIELDS[i].key))
            return true;
    return false;
}

// The focus decides first: with a password half typed and the focus in the address field, the
// owner's details are saved and the password fields stay as they are. With the focus elsewhere, a
// typed password is saved, and without one the owner's details are.
void SettingsScreen::save()
{
    // This can be null when no field has had the focus yet; isAncestorOf() then returns false and
    // the typed text decides.
    const QWidget* focus = focusWidget();
    const bool password_typed = !current_password_->text().isEmpty() || !new_password_->text().isEmpty() ||
                                !repeat_password_->text().isEmpty();
    if (owner_card_->isAncestorOf(focus) || !password_typed)
        save_owner_settings();
    else
        change_password();
}

// The current password is checked first, so the new one is judged only for someone who knows the
// old one. A refusal leaves all three fields filled for correction.
void SettingsScreen::change_password()
{
    const QString current = current_password_->text().trimmed();
    const QString fresh = new_password_->text().trimmed();
    const QString repeat = repeat_password_->text().trimmed();

    if (!app_.check_password(current)) {
        app_.dialogs().warning(this, QStringLiteral("Onjuist wachtwoord"),
                               QStringLiteral("Het huidige wachtwoord klopt niet."));
        return;
    }
    // Counted after trimming, so spaces at the ends don't help to reach the minimum.
    if (character_count(fresh) < MIN_PASSWORD_LENGTH) {
        app_.dialogs().warning(this, QStringLiteral("Te kort"),
                               QStringLiteral("Het nieuwe wachtwoord moet minimaal 4 tekens bevatten."));
        return;
    }
    // Both sides are trimmed: "abcd" and "abcd " count as equal.
    if (fresh != repeat) {
        app_.dialogs().warning(this, QStringLiteral("Niet gelijk"),
                               QStringLiteral("De nieuwe wachtwoorden komen niet overeen."));
        return;
    }

    // Only the password is set here; the recovery code stays as it was, unlike after a reset with
    // that code. On failure the fields keep their text, so the user can try again.
    if (!change_settings(app_, this, QStringLiteral("Het wachtwoord kon niet worden opgeslagen:"),
                         [&](SettingsRecord& record) { set_password(record, fresh); }))
        return;
    // Without this, has_unsaved_changes() would still report the saved password as unsaved.
    current_password_->clear();
    new_password_->clear();
    repeat_password_->clear();
    app_.dialogs().information(this, QStringLiteral("Opgeslagen"), QStringLiteral("Het wachtwoord is gewijzigd."));
}

void SettingsScreen::make_new_recovery_code()
{
    const QString current = current_password_->text().trimmed();
    // An empty field gets its own message, since the user may have pressed the button without
    // noticing that the password is needed. The focus then goes to the field to fill in.
    if (current.isEmpty()) {
        app_.dialogs().warning(this, QStringLiteral("Huidig wachtwoord"),
                               QStringLiteral("Vul eerst uw huidige wachtwoord in bij \"Huidig wachtwoord\"; "
                                              "daarna kunt u een nieuwe herstelcode maken."));
        current_password_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!app_.check_password(current)) {
        app_.dialogs().warning(this, QStringLiteral("Onjuist wachtwoord"),
                               QStringLiteral("Het huidige wachtwoord klopt niet."));
        return;
    }

    // Declared outside the change, because the message after it needs the readable code.
    QString code;
    if (!change_settings(app_, this,
                         QStringLiteral("De nieuwe herstelcode kon niet worden opgeslagen; de vorige blijft geldig:"),
                         [&](SettingsRecord& record) {
                             code = generate_recovery_code();
                             set_recovery_code(record, code);
                         }))
        return;
    // Only the field used here is emptied. Text in the other two password fields stays and still
    // counts as unsaved.
    current_password_->clear();
    app_.dialogs().information(this, QStringLiteral("Herstelcode"), recovery_code_message(code));
}

// Writes all nine values, changed or not, in one settings change. There is no check on their form:
// an empty field is stored as empty text, and the insured amount as the text typed.
void SettingsScreen::save_owner_settings()
{
    // The fields keep what was typed; the record (and a later build of this
    // screen) holds the trimmed values.
    const bool stored = change_settings(
        app_, this, QStringLiteral("De gegevens konden niet worden opgeslagen:"), [&](SettingsRecord& record) {
            for (int i = 0; i < 9; ++i)
                set_settings_text(record, OWNER_FIELDS[i].key, owner_entries_[i]->text().trimmed());
            // Set at each save, even when none of the values differs from before.
            set_settings_text(record, "owner_updated_at", app_.clock().now().toString(SETTINGS_TIME_FORMAT));
        });
    if (stored)
        app_.dialogs().information(this, QStringLiteral("Opgeslagen"),
                                   QStringLiteral("Persoonlijke en verzekeringsgegevens zijn opgeslagen."));
}

// Clears the previous content before the header and the new screen are put in. The screen is built
// anew each time, so its fields start from the stored settings and the password fields start
// empty.
void FlonkerveldManagerApp::show_settings()
{
    clear_content();
    header(QStringLiteral("Instellingen"),
           QStringLiteral("Wachtwoord, herstelcode, exportmap en de gegevens van eigenaar en verzekering"));
    set_body(new SettingsScreen(*this));
}

}  // namespace fvm
