#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <nlohmann/json.hpp>

namespace fvm {

class FileOps;

// The kinds of file dialog whose last folder the program remembers, so each
// opens where the user last found such a file.
enum class DialogFolder { Photos, Import, Restore, CopyTarget, ExportFolder };

// How the user left the program, kept between starts in ui-state.json in the
// app-data folder: the window, the collection list's columns, sort and
// filters, the last folder of each kind of file dialog, the statistics
// screen's choices, and whatever else a screen keeps under an entry of its
// own. It is only a convenience: a file that is absent, damaged or of
// another program gives the defaults (no entries) and never stops a start,
// and no backup or restore carries it.
//
// Read once at the start; every change is written a moment later (changes
// made meanwhile fold into one write) and at the end (flush).
class UiState : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // Writes go through ops.
    UiState(QString path, FileOps& ops, QObject* parent = nullptr);
    ~UiState() override;

    // Reads the file. Returns false (the defaults stand) when it is absent,
    // no regular file, unreadable, too large, or holds no JSON object.
    bool load();

    // A screen's own entry, or null when there is none. Entries hold what
    // their owner wrote; a reader checks each value's type, since a damaged
    // or foreign file may hold anything under a known name.
    Json entry(const char* key) const;
    // Replaces the entry (null removes it) and writes it a moment later
    // when it changed.
    void set_entry(const char* key, Json value);

    // The folder to start a dialog of this kind in: the one last chosen, when
    // it still exists; else the empty text (the dialog's own start).
    QString last_folder(DialogFolder kind) const;
    // Remembers the folder of what was chosen: a file's folder, or the folder itself.
    void remember_folder(DialogFolder kind, const QString& chosen);

    // Writes the state now when it changed since the last write. False with
    // the reason when the file can't be written; the changes stay to be
    // written with the next one.
    bool flush(QString* error = nullptr);
    bool has_unwritten_changes() const { return dirty_; }

    // How long after a change it is written (tests set 0 or a long delay).
    void set_write_delay(int ms) { timer_.setInterval(ms); }
    const QString& path() const { return path_; }
    const Json& document() const { return state_; }

private:
    void changed();

    QString path_;
    FileOps& ops_;
    Json state_ = Json::object();
    bool dirty_ = false;
    QTimer timer_;
};

// Reading values of an entry, typed: a missing key or a value of another
// type gives the fallback.
QString json_text(const UiState::Json& object, const char* key, const QString& fallback = QString());
int json_int(const UiState::Json& object, const char* key, int fallback);
bool json_flag(const UiState::Json& object, const char* key, bool fallback);

}  // namespace fvm
