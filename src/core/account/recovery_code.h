#pragma once

#include <QString>

#include "core/account/settings.h"

namespace fvm {

// The recovery code proves the right to set a new password from the login
// window. Each installation gets its own at account creation; it is shown to
// the user once and only its salted hash is kept in the settings record.

// The settings key that holds the Argon2id hash of the normalised code.
inline constexpr const char* RECOVERY_CODE_HASH_KEY = "recovery_code_hash";

// Upper-case letters and digits without the look-alikes 0/O and 1/I/L, so a
// code copied from paper reads back the same.
inline constexpr const char* RECOVERY_CODE_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr int RECOVERY_CODE_LENGTH = 20;
inline constexpr int RECOVERY_CODE_GROUP = 4;

// A fresh code from the operating system's random source, in groups of four
// joined by "-" (ABCD-EFGH-JKMN-PQRS-TUVW). Throws SettingsError when the
// random source can't be used.
QString generate_recovery_code();

// The code in its one spelling: every white-space character, "-" and "_"
// removed, upper case, then in groups of four joined by "-". So a code typed
// in lower case, with spaces, or without separators reads as the code shown.
QString normalize_code(const QString& value);

// True when the record holds a recovery-code hash.
bool has_recovery_code(const SettingsRecord& record);
// Stores the hash of the normalised code in the record (the caller saves it).
void set_recovery_code(SettingsRecord& record, const QString& code);
// Compares the normalised typed code with the stored hash, in constant time.
// False when there is no stored code.
bool check_recovery_code(const SettingsRecord& record, const QString& typed);

// The text of the message that shows a new code to the user.
QString recovery_code_message(const QString& code);

// What a successful login brings up to date in a record of an older
// installation: a password still kept in clear text is replaced by the hash
// of the password just accepted, and an installation without a recovery code
// gets one. The caller saves the record, then shows the code returned (empty
// when the record had one).
bool account_needs_upgrade(const SettingsRecord& record);
QString upgrade_account_at_login(SettingsRecord& record, const QString& accepted_password);

}  // namespace fvm
