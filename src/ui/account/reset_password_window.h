#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace fvm {

class AttemptWait;
class FlonkerveldManagerApp;

// Sets a new user name and password for whoever holds the installation's
// recovery code. A successful reset replaces the code by a new one.
class ResetPasswordWindow : public QWidget {
    Q_OBJECT
public:
    ResetPasswordWindow(FlonkerveldManagerApp& app, QWidget* over, QLineEdit* login_username,
                        QLineEdit* login_password);

    // The reset button.
    void reset_password();
    // Ends the short keep-on-top period of the opening.
    void end_keep_on_top();

    QLineEdit* code_field() const { return code_; }
    QLineEdit* username_field() const { return username_; }
    QLineEdit* password_field() const { return password_; }
    QLineEdit* repeat_field() const { return repeat_; }
    QLabel* status_label() const { return status_; }

protected:
    // Enter resets, as "Wachtwoord opnieuw instellen" does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();

    FlonkerveldManagerApp& app_;
    QPointer<QLineEdit> login_username_;
    QPointer<QLineEdit> login_password_;
    // Read once, when the window opens.
    bool has_code_ = false;
    QString code_hash_;

    QLineEdit* code_ = nullptr;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QLabel* status_ = nullptr;
    AttemptWait* wait_ = nullptr;
};

}  // namespace fvm
