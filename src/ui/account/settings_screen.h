#pragma once

#include <QWidget>

#include "ui/form_screen.h"

class QGridLayout;
class QLineEdit;

namespace fvm {

class FlonkerveldManagerApp;

// The settings screen: the account's password and recovery code and the
// export folder (left card), the owner's and insurer's details (right card).
// Leaving it with something typed that wasn't saved asks first; Enter in a
// field, and Ctrl+S, save the card it is in.
class SettingsScreen : public QWidget, public FormScreen {
    Q_OBJECT
public:
    explicit SettingsScreen(FlonkerveldManagerApp& app);

    // A password typed, or details that differ from those stored.
    bool has_unsaved_changes() const override;
    // The card with the keyboard focus: its own save.
    void save() override;

    // "Wachtwoord opslaan".
    void change_password();
    // "Nieuwe herstelcode maken": needs the current password.
    void make_new_recovery_code();
    // "Persoonlijke gegevens opslaan".
    void save_owner_settings();

    // The owner and insurance keys with their labels, in the order shown.
    struct OwnerField {
        const char* key;
        const char* label;
    };
    static const OwnerField OWNER_FIELDS[9];

private:
    QWidget* build_password_card();
    QWidget* build_owner_card();

    FlonkerveldManagerApp& app_;
    QLineEdit* current_password_ = nullptr;
    QLineEdit* new_password_ = nullptr;
    QLineEdit* repeat_password_ = nullptr;
    QLineEdit* owner_entries_[9] = {};
    QWidget* owner_card_ = nullptr;
};

}  // namespace fvm
