#include "core/account/settings.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include "core/clock.h"
#include "core/constants.h"
#include "core/file_write.h"

namespace fvm {

namespace {

void ensure_sodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw SettingsError(QStringLiteral("De beveiligingsbibliotheek kon niet worden gestart."));
}

HashCost& current_hash_cost()
{
    static HashCost cost = default_hash_cost();
    return cost;
}

}  // namespace

HashCost default_hash_cost()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashCost lowest_hash_cost()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

void set_hash_cost(const HashCost& cost)
{
    current_hash_cost() = cost;
}

SettingsRecord default_settings()
{
    SettingsRecord r = SettingsRecord::object();
    r["username"] = DEFAULT_USERNAME.toStdString();
    r["setup_complete"] = false;
    for (const char* key : {"owner_name", "owner_address", "owner_postcode", "owner_city", "owner_phone",
                            "owner_email", "insurance_company", "policy_number", "insured_amount",
                            "owner_updated_at"})
        r[key] = "";
    return r;
}

QString settings_text(const SettingsRecord& record, const char* key)
{
    if (!record.is_object())
        return {};
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

bool settings_flag(const SettingsRecord& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    // Values are taken as they stand; anything else counts by its truth.
    if (it->is_number())
        return it->get<double>() != 0.0;
    if (it->is_string())
        return !it->get<std::string>().empty();
    return !it->is_null() && !it->empty();
}

void set_settings_text(SettingsRecord& record, const char* key, const QString& value)
{
    record[key] = value.toStdString();
}

QString hash_secret(const QString& secret)
{
    ensure_sodium();
    const QByteArray bytes = secret.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          current_hash_cost().opslimit, current_hash_cost().memlimit) != 0)
        throw SettingsError(QStringLiteral("Onvoldoende geheugen om het wachtwoord te beveiligen."));
    return QString::fromLatin1(out);
}

bool verify_secret(const QString& hash, const QString& secret)
{
    ensure_sodium();
    const QByteArray h = hash.toLatin1();
    const QByteArray bytes = secret.toUtf8();
    if (h.isEmpty() || h.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES))
        return false;
    return crypto_pwhash_str_verify(h.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

void set_password(SettingsRecord& record, const QString& password)
{
    record[PASSWORD_HASH_KEY] = hash_secret(password).toStdString();
    record.erase(LEGACY_PASSWORD_KEY);
}

bool check_password(const SettingsRecord& record, const QString& password)
{
    const auto hash = record.find(PASSWORD_HASH_KEY);
    if (hash != record.end() && hash->is_string())
        return verify_secret(QString::fromStdString(hash->get<std::string>()), password);
    const auto legacy = record.find(LEGACY_PASSWORD_KEY);
    if (legacy != record.end() && legacy->is_string())
        return QString::fromStdString(legacy->get<std::string>()) == password;
    return false;
}

SettingsFile::SettingsFile(QString path, const Clock& clock) : path_(std::move(path)), clock_(clock) {}

QByteArray SettingsFile::serialize(const SettingsRecord& record)
{
    // Two-space indent, UTF-8 as itself, no line break after the closing brace.
    const std::string text = record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

void SettingsFile::write(const SettingsRecord& record) const
{
    QString reason;
    if (!save_file_atomically(path_, serialize(record), &reason))
        throw SettingsError(QStringLiteral("%1: %2").arg(path_, reason));
}

SettingsRecord SettingsFile::load() const
{
    if (!QFileInfo::exists(path_)) {
        SettingsRecord defaults = default_settings();
        write(defaults);
        return defaults;
    }

    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        SettingsRecord parsed = SettingsRecord::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (parsed.is_object()) {
            const SettingsRecord defaults = default_settings();
            for (const auto& [key, value] : defaults.items())
                if (!parsed.contains(key))
                    parsed[key] = value;
            return parsed;
        }
    }

    // Unreadable or not a JSON object: keep what the user had beside it before
    // the defaults take its place.
    const QString stamp = clock_.now().toString(FILE_STAMP_FORMAT);
    QString kept = path_ + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = path_ + QStringLiteral(".corrupt-") + stamp + QLatin1Char('_') + QString::number(n);
    if (!QFile::rename(path_, kept) && !QFile::copy(path_, kept))
        throw SettingsError(QStringLiteral("Het beschadigde instellingenbestand %1 kon niet worden bewaard als %2.")
                                .arg(path_, kept));
    SettingsRecord defaults = default_settings();
    write(defaults);
    return defaults;
}

void SettingsFile::save(SettingsRecord& record) const
{
    const auto legacy = record.find(LEGACY_PASSWORD_KEY);
    if (legacy != record.end()) {
        if (legacy->is_string())
            set_password(record, QString::fromStdString(legacy->get<std::string>()));
        else
            record.erase(LEGACY_PASSWORD_KEY);
    }
    write(record);
}

}  // namespace fvm
