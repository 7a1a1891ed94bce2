/*
 * Reads, repairs and writes the settings record, a JSON object held in one file, and hashes and
 * checks the secrets in it. File text becomes a record through SettingsReader and turns back into
 * text through write_json; a number that would not print back as typed travels between the two as
 * a tagged binary value holding its text. SettingsFile::load puts a file it can't use aside before
 * it writes defaults in its place, and save turns a clear-text password into a hash before
 * anything reaches the disk. The hash cost is one setting shared by the whole process.
 */
#include "core/account/settings.h"

#include <string>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include "core/clock.h"
#include "core/constants.h"
#include "core/file_ops.h"

namespace fvm {

namespace {

void ensure_sodium()
{
    // sodium_init gives 1 when the library was already started, so only a negative result is a
    // failure. The result is kept: after one failure every later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw SettingsError(QStringLiteral("De beveiligingsbibliotheek kon niet worden gestart."));
}

// The cost for new hashes only: a stored hash carries its own cost, so changing this leaves older
// hashes verifiable.
HashCost& current_hash_cost()
{
    static HashCost cost = default_hash_cost();
    return cost;
}

// Numbers kept as their text travel in the record as binary values of this
// subtype: JSON text never holds binary values, so nothing else can be one.
constexpr std::uint64_t NUMBER_TEXT_SUBTYPE = 0x4E;

SettingsRecord number_text(const std::string& text)
{
    return SettingsRecord::binary(std::vector<std::uint8_t>(text.begin(), text.end()), NUMBER_TEXT_SUBTYPE);
}

std::string number_text_of(const SettingsRecord& value)
{
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

// Builds the record from the parser's events, refusing nesting beyond
// MAX_SETTINGS_DEPTH before it is built, and keeping the text of numbers that
// would not be written back as they stand.
class SettingsReader final : public SettingsRecord::json_sax_t {
public:
    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t& text) override
    {
        // Whole numbers beyond 64 bits arrive here too, as a rounded double.
        SettingsRecord number(value);
        // The number stays a double only if it prints exactly as typed. 1.5 prints as 1.5 and
        // stays; 1.10 would print as 1.1, so its text is kept and a later save writes 1.10 again.
        if (number.dump() == text)
            return put(std::move(number));
        return put(number_text(text));
    }
    bool string(string_t& value) override { return put(std::move(value)); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(SettingsRecord::object()); }
    bool key(string_t& value) override
    {
        // Held until the value arrives. A nested object may overwrite it freely, because place has
        // already put that object under its own key when it was opened.
        key_ = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(SettingsRecord::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&, const SettingsRecord::exception&) override
    {
        // Returning false ends the parse; the position goes into the refusal text of
        // parse_settings.
        error_position_ = position;
        return false;
    }

    SettingsRecord& root() { return root_; }
    bool too_deep() const { return too_deep_; }
    std::size_t error_position() const { return error_position_; }

private:
    // Puts a value into the innermost open container, or makes it the root when none is open, and
    // returns its address inside the tree so that open can go on filling it.
    SettingsRecord* place(SettingsRecord value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        SettingsRecord& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // A repeated key keeps its first place and takes the later value.
        SettingsRecord& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    bool put(SettingsRecord value)
    {
        place(std::move(value));
        return true;
    }
    bool open(SettingsRecord container)
    {
        // Checked before the container is placed. With a limit of 2, [[]] is read and the third
        // bracket of [[[ is refused. The false also ends sax_parse as a failure, so too_deep_ is
        // what tells this apart from bad syntax.
        if (open_.size() >= static_cast<std::size_t>(MAX_SETTINGS_DEPTH)) {
            too_deep_ = true;
            return false;
        }
        open_.push_back(place(std::move(container)));
        return true;
    }
    bool close()
    {
        // The container already stands in the tree, so closing it only makes its parent the
        // current one again.
        open_.pop_back();
        return true;
    }

    SettingsRecord root_;
    // Addresses inside root_, outermost first. They stay valid because only the last container
    // grows: a parent gets no new element, and so moves none, until its open child is closed.
    std::vector<SettingsRecord*> open_;
    std::string key_;
    bool too_deep_ = false;
    std::size_t error_position_ = 0;
};

// The writer's format (two-space indent, UTF-8 as itself), with numbers kept
// as text written as they were read.
void write_json(std::string& out, const SettingsRecord& value, int level)
{
    // Compact output with non-ASCII left as itself. Invalid UTF-8 becomes the replacement
    // character; the default handler would throw in the middle of a save.
    const auto leaf = [](const SettingsRecord& v) {
        return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    // Must come before the general case, since dump would write a binary value as an object of
    // bytes and subtype instead of the number.
    if (is_number_text(value)) {
        out += number_text_of(value);
        return;
    }
    // Empty containers stay on one line as {} or [], with no line break between the brackets.
    if (value.empty() || !value.is_structured()) {
        out += leaf(value);
        return;
    }
    const bool object = value.is_object();
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (const auto& item : value.items()) {
        if (!first)
            out += ",\n";
        first = false;
        // Members stand one level deeper than their brackets: at level 0 they get two spaces and
        // the closing brace none.
        out.append(static_cast<std::size_t>(level + 1) * 2, ' ');
        // Dumping the key as a string value gives it its quotes and escapes. For an array, items()
        // gives the index as key, which must not be written.
        if (object)
            out += leaf(SettingsRecord(item.key())) + ": ";
        write_json(out, item.value(), level + 1);
    }
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 2, ' ');
    out += object ? '}' : ']';
}

}  // namespace

bool is_number_text(const SettingsRecord& value)
{
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == NUMBER_TEXT_SUBTYPE;
}

std::optional<SettingsRecord> parse_settings(const QByteArray& bytes, Refusal* refusal)
{
    SettingsReader reader;
    const bool parsed = SettingsRecord::sax_parse(bytes.constBegin(), bytes.constEnd(), &reader);
    std::optional<Refusal> problem;
    // Asked first, because a refusal for depth also leaves parsed false and would otherwise be
    // reported as invalid JSON at byte 0.
    if (reader.too_deep())
        problem = {Reason::SettingsTooDeep,
                   QStringLiteral("het bestand is dieper genest dan %1 niveaus.").arg(MAX_SETTINGS_DEPTH)};
    else if (!parsed)
        problem = {Reason::SettingsNotJson,
                   QStringLiteral("het bestand is geen geldige JSON (fout bij byte %1).").arg(reader.error_position())};
    else if (!reader.root().is_object())
        problem = {Reason::SettingsNotObject, QStringLiteral("het bestand bevat geen JSON-object.")};
    if (!problem)
        return std::move(reader.root());
    if (refusal)
        *refusal = *problem;
    return std::nullopt;
}

std::optional<SettingsRecord> read_settings_file(const QString& path, Refusal* refusal)
{
    const QFileInfo info(path);
    // The kind of file is settled before opening, as opening or reading a FIFO could block.
    if (!info.isFile()) {
        if (refusal)
            *refusal = info.exists() ? Refusal{Reason::NotRegularFile, QStringLiteral("het is geen gewoon bestand.")}
                                     : Refusal{Reason::FileMissing, QStringLiteral("het bestand bestaat niet.")};
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (refusal)
            *refusal = {Reason::FileUnreadable,
                        QStringLiteral("het bestand kon niet worden gelezen: %1").arg(file.errorString())};
        return std::nullopt;
    }
    return parse_settings(file.readAll(), refusal);
}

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
    // Holds no password hash, so check_password refuses every password on a fresh record.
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
    if (is_number_text(*it))
        return QString::fromStdString(number_text_of(*it));
    // Other values give their JSON text: true becomes "true" and 12 becomes "12".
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
    if (is_number_text(*it)) {
        // Zero exactly when every digit before the exponent is 0.
        const std::string text = number_text_of(*it);
        // The exponent is cut off so its digits don't count: 0e5 leaves "0" and is false, while
        // 0.10 holds a 1 and is true.
        const std::string mantissa = text.substr(0, text.find_first_of("eE"));
        return mantissa.find_first_of("123456789") != std::string::npos;
    }
    // Any text that isn't empty is true, "false" and "0" included.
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
    // The result holds a fresh random salt and the cost beside the hash, so hashing the same
    // secret twice gives different strings; compare through verify_secret, not by equality.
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
    // crypto_pwhash_STRBYTES counts the closing zero, so a text of that length is already too long
    // to be a hash.
    if (h.isEmpty() || h.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES))
        return false;
    return crypto_pwhash_str_verify(h.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

void set_password(SettingsRecord& record, const QString& password)
{
    // Hashing comes before the erase: if it throws, the clear-text entry is still there and the
    // user can still log in.
    record[PASSWORD_HASH_KEY] = hash_secret(password).toStdString();
    record.erase(LEGACY_PASSWORD_KEY);
}

bool check_password(const SettingsRecord& record, const QString& password)
{
    // A stored hash decides alone; the clear-text entry is consulted only when there is no hash
    // text.
    const auto hash = record.find(PASSWORD_HASH_KEY);
    if (hash != record.end() && hash->is_string())
        return verify_secret(QString::fromStdString(hash->get<std::string>()), password);
    const auto legacy = record.find(LEGACY_PASSWORD_KEY);
    if (legacy != record.end() && legacy->is_string())
        return QString::fromStdString(legacy->get<std::string>()) == password;
    return false;
}

SettingsFile::SettingsFile(QString path, const Clock& clock) : SettingsFile(std::move(path), clock, system_file_ops())
{
}

SettingsFile::SettingsFile(QString path, const Clock& clock, FileOps& ops)
    : path_(std::move(path)), clock_(clock), ops_(ops)
{
}

QByteArray SettingsFile::serialize(const SettingsRecord& record)
{
    // Two-space indent, UTF-8 as itself, no line break after the closing brace.
    std::string text;
    write_json(text, record, 0);
    return QByteArray::fromStdString(text);
}

bool SettingsFile::keep_aside(const QString& path, const QString& kept) const
{
    try {
        // A rename keeps the file exactly as it is. The copy below is the fallback and leaves the
        // original in place, for write to replace.
        ops_.rename(to_path(path), to_path(kept));
        return true;
    } catch (const FileError&) {
    }
    // Only a regular file may be copied: reading a FIFO would never end.
    if (!QFileInfo(path).isFile())
        return false;
    try {
        ops_.copy_file(to_path(path), to_path(kept));
        return true;
    } catch (const FileError&) {
        return false;
    }
}

void SettingsFile::write(const SettingsRecord& record) const
{
    QString reason;
    if (!save_file_atomically(path_, serialize(record), &reason, ops_))
        throw SettingsError(QStringLiteral("%1: %2").arg(path_, reason));
}

SettingsRecord SettingsFile::load(QString* kept_as) const
{
    if (!QFileInfo::exists(path_)) {
        SettingsRecord defaults = default_settings();
        write(defaults);
        return defaults;
    }

    if (std::optional<SettingsRecord> parsed = read_settings_file(path_)) {
        const SettingsRecord defaults = default_settings();
        // Fills gaps in memory only; the file changes at the next save. A key present with null
        // counts as present and keeps it.
        for (const auto& [key, value] : defaults.items())
            if (!parsed->contains(key))
                (*parsed)[key] = value;
        return std::move(*parsed);
    }

    // Unreadable, no regular file or not a JSON object: keep what the user
    // had beside it before the defaults take its place.
    const QString stamp = clock_.now().toString(FILE_STAMP_FORMAT);
    QString kept = path_ + QStringLiteral(".corrupt-") + stamp;
    // A second damaged file with the same stamp gets _2, then _3, so an earlier kept file is not
    // overwritten.
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = path_ + QStringLiteral(".corrupt-") + stamp + QLatin1Char('_') + QString::number(n);
    // Throwing here, before the defaults are written, leaves the user's file untouched.
    if (!keep_aside(path_, kept))
        throw SettingsError(QStringLiteral("Het beschadigde instellingenbestand %1 kon niet worden bewaard als %2.")
                                .arg(path_, kept));
    SettingsRecord defaults = default_settings();
    write(defaults);
    // Set only when a file was put aside and the defaults were written; otherwise the caller's
    // string stays as it was, which is how callers tell the cases apart.
    if (kept_as)
        *kept_as = kept;
    return defaults;
}

void SettingsFile::save(SettingsRecord& record) const
{
    // The caller's record is changed too, so it matches the file afterwards. The password text is
    // copied out before set_password erases the entry; a value that is no text can't be a password
    // and is dropped.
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
