#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>

#include <QString>
#include <nlohmann/json.hpp>

#include "core/refusal.h"

namespace fvm {

class Clock;
class FileOps;

// The flat key/value record of settings.json. ordered_json keeps the key order
// of the file, so unknown keys survive a load and a save in their place.
using SettingsRecord = nlohmann::ordered_json;

class SettingsError : public RefusalError {
public:
    explicit SettingsError(const QString& message) : RefusalError(Reason::Other, message) {}
};

// The twelve keys of a new installation, in their order.
SettingsRecord default_settings();

// Reads a value as text: strings as they are, absent or null as empty, any other
// JSON value in its JSON form (a number as it was written in the file).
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

// Deeper nesting than this makes a settings file malformed: the record is
// flat, and a file nested thousands of levels deep would exhaust the stack
// wherever the value is copied.
inline constexpr int MAX_SETTINGS_DEPTH = 64;

// Parses settings text: the JSON object it holds, or nothing with the reason
// in `refusal` (no JSON, nested too deep, not an object). A number that the
// writer would not write back as it stands (a whole number beyond 64 bits,
// "1e5", "2.50") is kept as its text, so a save writes it unchanged.
std::optional<SettingsRecord> parse_settings(const QByteArray& bytes, Refusal* refusal = nullptr);

// Reads and parses a settings file without changing anything. Only a regular
// file is opened: a FIFO or a device would block the read or never end.
std::optional<SettingsRecord> read_settings_file(const QString& path, Refusal* refusal = nullptr);

// A number kept as it was written in the file (see parse_settings).
bool is_number_text(const SettingsRecord& value);

class SettingsFile {
public:
    // Every write goes through ops (the file system itself when not given).
    SettingsFile(QString path, const Clock& clock);
    SettingsFile(QString path, const Clock& clock, FileOps& ops);

    // Missing file: the defaults are written and returned. A file that
    // read_settings_file refuses is first kept beside it as
    // settings.json.corrupt-{stamp} (its path then goes to kept_as), then
    // replaced by the defaults. Throws SettingsError when that fails.
    SettingsRecord load(QString* kept_as = nullptr) const;

    // Writes the whole record atomically; a clear-text password is replaced by
    // its hash first. Throws SettingsError with the reason on failure.
    void save(SettingsRecord& record) const;

    const QString& path() const { return path_; }

    static QByteArray serialize(const SettingsRecord& record);

private:
    void write(const SettingsRecord& record) const;
    // Renames the file to kept, or copies it there when it can't be renamed.
    bool keep_aside(const QString& path, const QString& kept) const;

    QString path_;
    const Clock& clock_;
    FileOps& ops_;
};

inline constexpr const char* PASSWORD_HASH_KEY = "password_hash";
inline constexpr const char* LEGACY_PASSWORD_KEY = "password";

}  // namespace fvm
