#pragma once

#include <QWidget>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fvm {

class AttemptWait;
class FlonkerveldManagerApp;

// The login window: the main window stays hidden until the account's user
// name and password are entered. Closing it ends the program.
class LoginWindow : public QWidget {
    Q_OBJECT
public:
    explicit LoginWindow(FlonkerveldManagerApp& app);

    // One login attempt.
    void do_login();

    QLineEdit* username_field() const { return username_; }
    QLineEdit* password_field() const { return password_; }
    QLabel* status_label() const { return status_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    // Brings an older installation's account up to date after a login.
    void upgrade_account(const QString& password);

    FlonkerveldManagerApp& app_;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* status_ = nullptr;
    AttemptWait* wait_ = nullptr;
    bool logged_in_ = false;
};

}  // namespace fvm
