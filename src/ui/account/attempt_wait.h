#pragma once

#include <QObject>
#include <QPointer>

#include "core/account/login_delay.h"

class QLabel;
class QPushButton;
class QTimer;

namespace fvm {

class FlonkerveldManagerApp;

// The wait after wrong attempts at a secret, shown in its window: while it
// lasts the window's button is disabled and its status line says
// "Probeer het over {n} seconden opnieuw.", counted down by the program's
// clock.
class AttemptWait : public QObject {
    Q_OBJECT
public:
    AttemptWait(FlonkerveldManagerApp& app, Secret secret, QPushButton* button, QLabel* status);

    // Shows the wait as it is now; true while an attempt must wait.
    bool refresh();
    // A wrong attempt, kept in the settings file (in memory when that can't
    // be written), then the wait it brings, under the status line's message.
    void wrong();
    // A right attempt: the count starts again.
    void right();

private:
    FlonkerveldManagerApp& app_;
    Secret secret_;
    QPointer<QPushButton> button_;
    QPointer<QLabel> status_;
    QTimer* timer_;
    QString reason_;  // the wrong attempt's message, kept above the countdown
    bool showing_ = false;
};

}  // namespace fvm
