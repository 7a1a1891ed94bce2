#include "ui/account/attempt_wait.h"

#include <exception>
#include <functional>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "ui/app.h"

namespace fvm {

AttemptWait::AttemptWait(FlonkerveldManagerApp& app, Secret secret, QPushButton* button, QLabel* status)
    : QObject(button), app_(app), secret_(secret), button_(button), status_(status), timer_(new QTimer(this))
{
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &AttemptWait::refresh);
    refresh();
}

bool AttemptWait::refresh()
{
    const int seconds = seconds_before_next_attempt(app_.settings(), secret_, app_.clock().now());
    if (button_)
        button_->setEnabled(seconds == 0);
    if (seconds > 0) {
        const QString countdown = QStringLiteral("Probeer het over %1 seconden opnieuw.").arg(seconds);
        if (status_)
            status_->setText(reason_.isEmpty() ? countdown : reason_ + QLatin1Char('\n') + countdown);
        showing_ = true;
        timer_->start();
        return true;
    }
    timer_->stop();
    // The wrong attempt's own message stays; only the countdown goes.
    if (showing_ && status_)
        status_->setText(reason_);
    showing_ = false;
    return false;
}

namespace {

// Kept in the settings file. When that can't be written, in memory only (the
// next save of the settings keeps it): a save changes the record it writes,
// so it writes a copy that takes the record's place once it is on the disk.
void store(FlonkerveldManagerApp& app, const std::function<void(SettingsRecord&)>& change)
{
    SettingsRecord copy = app.settings();
    change(copy);
    try {
        app.save_settings(copy);
        app.settings() = copy;
    } catch (const std::exception&) {
        change(app.settings());
    }
}

}  // namespace

void AttemptWait::wrong()
{
    reason_ = status_ ? status_->text() : QString();
    const QDateTime now = app_.clock().now();
    store(app_, [&](SettingsRecord& record) { count_wrong_attempt(record, secret_, now); });
    refresh();
}

void AttemptWait::right()
{
    reason_.clear();
    // Written only when there was a count: a right login changes nothing else.
    SettingsRecord counted = app_.settings();
    if (reset_wrong_attempts(counted, secret_))
        store(app_, [&](SettingsRecord& record) { reset_wrong_attempts(record, secret_); });
}

}  // namespace fvm
