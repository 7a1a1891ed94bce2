#pragma once

#include <cstddef>
#include <stdexcept>

#include <QString>
#include <nlohmann/json.hpp>

namespace fvm {

class Clock;

// The flat key/value record of settings.json. ordered_json keeps the key order
// of the file, so unknown keys survive a load and a save in their place.
using SettingsRecord = nlohmann::ordered_json;

class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// The twelve keys of a new installation, in their order.
SettingsRecord default_settings();

// Reads a value as text: strings as they are, absent or null as empty, any other
// JSON value in its JSON form.
QString settings_text(const SettingsRecord& record, const char* key);
bool settings_flag(const SettingsRecord& record, const char* key);
void set_settings_text(SettingsRecord& record, const char* key, const QString& value);

// Stores a fresh salted Argon2id hash of the password and drops any clear-text one.
void set_password(SettingsRecord& record, const QString& password);
// True when the password matches the stored hash, or, without a hash, an old
// clear-text password exactly.
bool check_password(const SettingsRecord& record, const QString& password);

// Hashing of secrets (passwords, recovery codes) with libsodium.
QString hash_secret(const QString& secret);

// The Argon2id cost of new hashes: OPSLIMIT/MEMLIMIT_INTERACTIVE unless
// lowered. Only test programs lower it, so that suites that store many
// passwords stay quick; the hash string names its own cost, so verifying works
// whatever cost made it.
struct HashCost {
    unsigned long long opslimit;
    std::size_t memlimit;
};
HashCost default_hash_cost();
HashCost lowest_hash_cost();
void set_hash_cost(const HashCost& cost);
bool verify_secret(const QString& hash, const QString& secret);

class SettingsFile {
public:
    SettingsFile(QString path, const Clock& clock);

    // Missing file: the defaults are written and returned. A file that is no
    // JSON object is first kept beside it as settings.json.corrupt-{stamp},
    // then replaced by the defaults. Throws SettingsError when that fails.
    SettingsRecord load() const;

    // Writes the whole record atomically; a clear-text password is replaced by
    // its hash first. Throws SettingsError with the reason on failure.
    void save(SettingsRecord& record) const;

    const QString& path() const { return path_; }

    static QByteArray serialize(const SettingsRecord& record);

private:
    void write(const SettingsRecord& record) const;

    QString path_;
    const Clock& clock_;
};

inline constexpr const char* PASSWORD_HASH_KEY = "password_hash";
inline constexpr const char* LEGACY_PASSWORD_KEY = "password";

}  // namespace fvm
