/*
 * Keeps the program's screen state as one JSON object in memory and writes it to disk after a
 * short delay. Changes pass through set_entry, which calls changed only for a real difference;
 * that marks the state dirty and starts the timer, whose timeout runs flush. The typed readers at
 * the end let callers take values from an entry without trusting its types.
 */
#include "core/ui_state.h"

#include <climits>
#include <utility>

#include <QDir>
#include <QFileInfo>

#include "core/account/settings.h"
#include "core/file_ops.h"

namespace fvm {

namespace {

// Far more than any state the program keeps; a larger file is not read whole
// at the start.
constexpr qint64 kLargestFile = 16 * 1024 * 1024;
constexpr int kWriteDelayMs = 800;

const char* const kLastFolders = "last_folders";

// These names are keys in the stored file: changing one loses the folder remembered under it.
const char* folder_key(DialogFolder kind)
{
    switch (kind) {
    case DialogFolder::Photos:
        return "photos";
    case DialogFolder::Import:
        return "import";
    case DialogFolder::Restore:
        return "restore";
    case DialogFolder::CopyTarget:
        return "copy_target";
    case DialogFolder::ExportFolder:
        return "export_folder";
    }
    // Reached only by a value outside the enum; without a default case the compiler can warn about
    // a kind not handled above.
    return "other";
}

}  // namespace

UiState::UiState(QString path, FileOps& ops, QObject* parent) : QObject(parent), path_(std::move(path)), ops_(ops)
{
    timer_.setSingleShot(true);
    timer_.setInterval(kWriteDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { flush(); });
}

// Writes nothing itself: the owner must call flush first, or changes still waiting for the timer
// are lost.
UiState::~UiState() = default;

bool UiState::load()
{
    // Emptied first, so every early return below leaves the defaults. Clearing dirty_ also drops
    // unwritten changes: a timer still running then finds nothing to write.
    state_ = Json::object();
    dirty_ = false;
    const QFileInfo info(path_);
    if (!info.isFile() || info.size() > kLargestFile)
        return false;
    // The settings reader opens regular files only and refuses absurd nesting.
    std::optional<SettingsRecord> read = read_settings_file(path_);
    if (!read)
        return false;
    state_ = std::move(*read);
    return true;
}

UiState::Json UiState::entry(const char* key) const
{
    const auto it = state_.find(key);
    return it == state_.end() ? Json() : *it;
}

void UiState::set_entry(const char* key, Json value)
{
    const auto it = state_.find(key);
    if (value.is_null()) {
        if (it == state_.end())
            return;
        state_.erase(it);
    } else {
        // An equal value neither marks the state dirty nor restarts the timer, so a screen may
        // hand in its entry as often as it likes.
        if (it != state_.end() && *it == value)
            return;
        state_[key] = std::move(value);
    }
    changed();
}

QString UiState::last_folder(DialogFolder kind) const
{
    const QString folder = json_text(entry(kLastFolders), folder_key(kind));
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void UiState::remember_folder(DialogFolder kind, const QString& chosen)
{
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    // A chosen file "C:/Foto/a.jpg" gives "C:/Foto"; a chosen folder gives itself.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // Works on a copy, so that set_entry can compare it with the stored entry and skip the write
    // when the folder is the same.
    Json folders = entry(kLastFolders);
    if (!folders.is_object())
        folders = Json::object();
    folders[folder_key(kind)] = QDir::cleanPath(folder).toStdString();
    set_entry(kLastFolders, std::move(folders));
}

bool UiState::flush(QString* error)
{
    timer_.stop();
    if (!dirty_)
        return true;
    // With the replace handler, invalid UTF-8 in a text becomes a replacement character; the
    // default handler would throw here.
    const std::string text = state_.dump(2, ' ', false, Json::error_handler_t::replace);
    QString reason;
    if (!save_file_atomically(path_, QByteArray::fromStdString(text), &reason, ops_)) {
        if (error)
            *error = reason;
        // dirty_ stays true but the timer stays stopped: the next change or the next call of flush
        // tries again.
        return false;
    }
    dirty_ = false;
    return true;
}

void UiState::changed()
{
    dirty_ = true;
    // Starting a running timer begins its delay anew. With 800 ms, changes at 0, 500 and 900 ms
    // give one write at 1700 ms.
    timer_.start();
}

QString json_text(const UiState::Json& object, const char* key, const QString& fallback)
{
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

int json_int(const UiState::Json& object, const char* key, int fallback)
{
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    // A number with a fraction part, even 2.0, is no integer in JSON terms and gives the fallback.
    if (it == object.end() || !it->is_number_integer())
        return fallback;
    const auto value = it->get<long long>();
    // Checked before narrowing: 3000000000 lies above INT_MAX and gives the fallback instead of a
    // wrapped number.
    return value < INT_MIN || value > INT_MAX ? fallback : static_cast<int>(value);
}

bool json_flag(const UiState::Json& object, const char* key, bool fallback)
{
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace fvm
