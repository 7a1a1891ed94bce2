#pragma once

#include <QDateTime>

#include "core/account/settings.h"

namespace fvm {

// Wrong attempts at a secret (the password at the login, a recovery code in
// the reset window) slow the next ones down: after three in a row each next
// attempt waits 1, 2, 4, ... up to 30 seconds from the last wrong one. The
// count and its time are kept in the settings record, so a restart doesn't
// reset them; a right attempt does.
enum class Secret { Password, RecoveryCode };

// The seconds still to wait before the next attempt may be tried; 0 when it may.
int seconds_before_next_attempt(const SettingsRecord& record, Secret secret, const QDateTime& now);
// A wrong attempt at now.
void count_wrong_attempt(SettingsRecord& record, Secret secret, const QDateTime& now);
// A right attempt: the count starts again. False when there was nothing to reset.
bool reset_wrong_attempts(SettingsRecord& record, Secret secret);

}  // namespace fvm
