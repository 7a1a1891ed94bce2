/*
 * Turns random characters into a recovery code, keeps the code's hash in the settings record and
 * tests typed codes against that hash. Storing and checking both pass through normalize_code, so
 * the two sides always hash the same spelling. The functions change only the record they are given
 * and leave saving it to the caller. At login the caller can ask account_needs_upgrade first, then
 * run the upgrade, save, and show the code if one came back.
 */
#include "core/account/recovery_code.h"

#include <cstring>

#include <sodium.h>

namespace fvm {

QString generate_recovery_code()
{
    if (sodium_init() < 0)
        throw SettingsError(QStringLiteral("De beveiligingsbibliotheek kon niet worden gestart."));
    const auto alphabet_size = static_cast<uint32_t>(std::strlen(RECOVERY_CODE_ALPHABET));
    QString code;
    // Reserves 20 + 5 = 25 places; the loop adds dashes before characters 4, 8, 12 and 16, so the
    // code is 24 long.
    code.reserve(RECOVERY_CODE_LENGTH + RECOVERY_CODE_LENGTH / RECOVERY_CODE_GROUP);
    for (int i = 0; i < RECOVERY_CODE_LENGTH; ++i) {
        if (i > 0 && i % RECOVERY_CODE_GROUP == 0)
            code += QLatin1Char('-');
        // randombytes_uniform has no modulo bias.
        code += QLatin1Char(RECOVERY_CODE_ALPHABET[randombytes_uniform(alphabet_size)]);
    }
    return code;
}

QString normalize_code(const QString& value)
{
    QString bare;
    bare.reserve(value.size());
    for (const QChar c : value)
        if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            bare += c;
    // Upper-casing comes before grouping because it can lengthen the text: "ß" becomes "SS", and
    // the groups must count the final characters.
    bare = bare.toUpper();
    QString code;
    code.reserve(bare.size() + bare.size() / RECOVERY_CODE_GROUP);
    for (qsizetype i = 0; i < bare.size(); ++i) {
        if (i > 0 && i % RECOVERY_CODE_GROUP == 0)
            code += QLatin1Char('-');
        code += bare[i];
    }
    return code;
}

bool has_recovery_code(const SettingsRecord& record)
{
    if (!record.is_object())
        return false;
    const auto it = record.find(RECOVERY_CODE_HASH_KEY);
    return it != record.end() && it->is_string() && !it->get<std::string>().empty();
}

void set_recovery_code(SettingsRecord& record, const QString& code)
{
    record[RECOVERY_CODE_HASH_KEY] = hash_secret(normalize_code(code)).toStdString();
}

bool check_recovery_code(const SettingsRecord& record, const QString& typed)
{
    if (!has_recovery_code(record))
        return false;
    // The call to has_recovery_code above guarantees that the key exists and holds a string, so
    // neither at() nor get() can throw here.
    const QString hash = QString::fromStdString(record.at(RECOVERY_CODE_HASH_KEY).get<std::string>());
    return verify_secret(hash, normalize_code(typed));
}

QString recovery_code_message(const QString& code)
{
    return QStringLiteral(
               "Uw herstelcode is:\n\n%1\n\n"
               "Met deze code kunt u vanuit het inlogvenster een nieuw wachtwoord instellen als u het "
               "uwe vergeten bent. De code werkt één keer; daarna krijgt u een nieuwe.\n\n"
               "Schrijf de code nu op en bewaar hem op een veilige plek, apart van deze computer. "
               "Hij wordt niet opnieuw getoond.")
        .arg(code);
}

bool account_needs_upgrade(const SettingsRecord& record)
{
    return record.contains(LEGACY_PASSWORD_KEY) || !has_recovery_code(record);
}

QString upgrade_account_at_login(SettingsRecord& record, const QString& accepted_password)
{
    if (record.contains(LEGACY_PASSWORD_KEY))
        set_password(record, accepted_password);
    // A second call on the same record returns an empty text, so a code already handed out is not
    // replaced.
    if (has_recovery_code(record))
        return {};
    const QString code = generate_recovery_code();
    set_recovery_code(record, code);
    return code;
}

}  // namespace fvm
