#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace fvm {

class FlonkerveldManagerApp;

// The first-start window: creates the one local account. Closing it ends the
// program without writing anything.
class FirstSetupWindow : public QWidget {
    Q_OBJECT
public:
    explicit FirstSetupWindow(FlonkerveldManagerApp& app);

    // The start button: validates the four fields, stores the account and
    // opens the main window.
    void create_account();

    QLineEdit* owner_field() const { return owner_; }
    QLineEdit* username_field() const { return username_; }
    QLineEdit* password_field() const { return password_; }
    QLineEdit* repeat_field() const { return repeat_; }
    QLabel* status_label() const { return status_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter starts the program, as "Start Flonkerveld Manager" does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();

    FlonkerveldManagerApp& app_;
    QLineEdit* owner_ = nullptr;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QLabel* status_ = nullptr;
    // Set once the account is stored, so closing the window then doesn't end the program.
    bool done_ = false;
};

}  // namespace fvm
