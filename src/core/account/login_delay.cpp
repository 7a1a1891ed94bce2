#include "core/account/login_delay.h"

#include <algorithm>

namespace fvm {

namespace {

constexpr int FREE_ATTEMPTS = 3;
constexpr int LONGEST_WAIT = 30;

const char* count_key(Secret secret)
{
    return secret == Secret::Password ? "login_failures" : "reset_failures";
}

const char* time_key(Secret secret)
{
    return secret == Secret::Password ? "login_failed_at" : "reset_failed_at";
}

int wrong_attempts(const SettingsRecord& record, Secret secret)
{
    const auto it = record.find(count_key(secret));
    if (it == record.end() || !it->is_number_integer())
        return 0;
    return static_cast<int>(std::clamp<long long>(it->get<long long>(), 0, 1000));
}

}  // namespace

int seconds_before_next_attempt(const SettingsRecord& record, Secret secret, const QDateTime& now)
{
    const int wrong = wrong_attempts(record, secret);
    if (wrong < FREE_ATTEMPTS)
        return 0;
    const int wait = std::min(LONGEST_WAIT, 1 << std::min(wrong - FREE_ATTEMPTS, 5));
    const QDateTime last = QDateTime::fromString(settings_text(record, time_key(secret)), Qt::ISODate);
    // A time that can't be read, or one ahead of the clock (set back since),
    // ends the wait rather than make it last until the clock gets there; the
    // next wrong attempt stores a time again.
    const qint64 since = last.isValid() ? last.secsTo(now) : -1;
    if (since < 0)
        return 0;
    return static_cast<int>(std::clamp<qint64>(wait - since, 0, wait));
}

void count_wrong_attempt(SettingsRecord& record, Secret secret, const QDateTime& now)
{
    record[count_key(secret)] = wrong_attempts(record, secret) + 1;
    set_settings_text(record, time_key(secret), now.toString(Qt::ISODate));
}

bool reset_wrong_attempts(SettingsRecord& record, Secret secret)
{
    const bool counted = record.contains(count_key(secret)) || record.contains(time_key(secret));
    record.erase(count_key(secret));
    record.erase(time_key(secret));
    return counted;
}

}  // namespace fvm
