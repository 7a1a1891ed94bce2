#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QString>

#include "core/file_stamp.h"
#include "core/refusal.h"

namespace fvm {

class FileError : public RefusalError {
public:
    explicit FileError(const QString& message) : RefusalError(Reason::Other, message) {}
    FileError(Reason reason, const QString& message) : RefusalError(reason, message) {}
};
// What backups and restores call the failures of their file operations.
using BackupError = FileError;

// A new file that is written piece by piece (see FileOps::open_new_file).
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // Writes the bytes at the current position (the end, unless seek moved
    // it). Throws FileError.
    virtual void write(const char* data, qsizetype size) = 0;
    // Moves the position of the next write to `position` bytes from the
    // start, for a format that fills in a header once what follows it is
    // written (a zip entry's sizes). Throws FileError; a writer that can't
    // go back refuses.
    virtual void seek(qint64 position);
    // Has everything on the disk and closes the file. Throws FileError.
    virtual void finish() = 0;
};

// Every file the program writes, copies or renames and every folder it makes
// goes through one of these, so a test can make any one of them fail as a
// full disk or a file held open elsewhere would. The primitives are
// virtual; what is built on them (an atomic write, a copy to a new name)
// calls them, so a failing primitive fails those too. Each throws FileError
// with a reason a person understands.
class FileOps {
public:
    virtual ~FileOps() = default;
    // Creates the folder with its parents; an existing folder is no error.
    virtual void make_folder(const std::filesystem::path& folder);
    // Copies the content of a file (of what a link points at) over `to`, with
    // its modification time; the copy is writable for its owner, also from a
    // read-only file or over one. The copy is on the disk when it returns
    // (flush_file).
    virtual void copy_file(const std::filesystem::path& from, const std::filesystem::path& to);
    // Renames a file or folder; a file `to` is replaced, and made writable
    // first when it is marked read-only (Windows refuses to replace such a
    // file). When the system refuses because another program holds one of
    // them open (on Windows a virus scanner, the search indexer, a preview or
    // the program the user opened an export in), it tries again a few times
    // over about a second, then fails with a message that names the file and
    // says it is in use. The folder it lands in is then flushed
    // (flush_folder), so the new name is on the disk; a failing flush doesn't
    // undo the rename and isn't reported.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to);
    // Has a written file on the disk, so that a power cut after a rename
    // that makes it count never leaves its name on missing content.
    virtual void flush_file(const std::filesystem::path& path);
    // Has the names of a folder on the disk: files made, renamed or linked there.
    virtual void flush_folder(const std::filesystem::path& folder);
    // Creates the file `path`, which must not exist yet, with the bytes, and
    // has them on the disk before it returns.
    virtual void write_new_file(const std::filesystem::path& path, const QByteArray& bytes);
    // Creates the file `path`, which must not exist yet, for bytes that come
    // piece by piece: a writer of a large file need not hold it whole. A file
    // whose writer goes unfinished stays, for the caller to remove. Counts as
    // one write, as write_new_file does.
    virtual std::unique_ptr<FileWriter> open_new_file(const std::filesystem::path& path);
    // Gives the file `existing` the second name `to` (a hard link), so both
    // names share one copy of its content. False when the file system refuses
    // (another file system, FAT, too many links to one file): the caller copies.
    virtual bool link_file(const std::filesystem::path& existing, const std::filesystem::path& to);
    // Removes a file or a folder with everything in it; a missing one is no error.
    virtual void remove_tree(const std::filesystem::path& path);

    // Replaces `path` by a file with the bytes once all of them are on disk:
    // they are written beside it as "{name}.writing-N" and that is renamed
    // over it. A failure leaves whatever was there before and removes the
    // partial file. A link at `path` is followed, as before: the file it
    // points at is replaced.
    void write_atomically(const std::filesystem::path& path, const QByteArray& bytes);
    // Copies `from` to `to`, which must not exist, with its modification and
    // access times and its permissions (less a read-only mark), by way of
    // "{name}.copying-N" beside it: `to` appears only once the copy is whole.
    void copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

protected:
    // One rename by the system; its failure, or none.
    virtual std::error_code rename_once(const std::filesystem::path& from, const std::filesystem::path& to);
    // The wait before the next try of a rename refused as in use.
    virtual void pause(std::chrono::milliseconds wait);
};

// The waits between the tries of a rename that the system refuses as in use:
// about a second in all.
inline constexpr std::chrono::milliseconds RENAME_RETRY_WAITS[] = {
    std::chrono::milliseconds(50), std::chrono::milliseconds(100), std::chrono::milliseconds(150),
    std::chrono::milliseconds(250), std::chrono::milliseconds(450)};

// write_atomically for bytes that come piece by piece: they go into
// "{name}.writing-N" beside `path`, which commit renames over it once all of
// them are on disk. Gone uncommitted (a failure, an exception of the
// caller's), it removes the partial file and leaves `path` as it was.
class AtomicFileWriter {
public:
    // Throws FileError when the partial file can't be made.
    AtomicFileWriter(FileOps& ops, const std::filesystem::path& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Throws FileError.
    void write(const char* data, qsizetype size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // See FileWriter::seek. Throws FileError.
    void seek(qint64 position);
    // The partial file's writer, for a format writer that takes one.
    FileWriter& writer() { return *writer_; }
    // Puts the file in place. Throws FileError.
    void commit();

private:
    FileOps& ops_;
    std::filesystem::path target_;
    std::filesystem::path partial_;
    std::unique_ptr<FileWriter> writer_;
    bool committed_ = false;
};

// The file system itself.
FileOps& system_file_ops();

// write_atomically for callers that report a failure as text: false with the
// reason in error.
bool save_file_atomically(const QString& path, const QByteArray& bytes, QString* error,
                          FileOps& ops = system_file_ops());

// Removes what atomic writes and copies cut short (the program ended, the
// machine lost power) left in the folder: the "{name}.writing-N" and
// "{name}.copying-N" beside the files. For the start, when nothing is being
// written.
void remove_unfinished_writes(const std::filesystem::path& folder);

// Paths cross between Qt and std::filesystem in the platform's own encoding,
// so names in any script (and on Linux even names that aren't valid UTF-8)
// come through unchanged.
std::filesystem::path to_path(const QString& path);
QString to_qstring(const std::filesystem::path& path);
// A path as the user's platform writes it, for messages.
QString shown(const std::filesystem::path& path);

bool exists_at_all(const std::filesystem::path& path);  // a dangling link counts
// A plain file (not a link) that its owner may not write: on Windows one
// marked read-only.
bool is_read_only(const std::filesystem::path& path);
bool is_file(const std::filesystem::path& path);
bool is_folder(const std::filesystem::path& path);

// The reason of a failed write or copy of `bytes` bytes into `folder`: "De
// schijf is vol." with the folder when too little room is left there for
// them, whatever the system reported (a copy cut short by a full disk may
// say "Input/output error"); otherwise `reported` as it is.
Refusal write_failure_reason(const std::filesystem::path& folder, qint64 bytes, const QString& reported);

// Removes a file or folder with everything in it, for leftovers whose removal
// may fail without harm; true when it is gone.
bool remove_quietly(const std::filesystem::path& path);

// A name beside `target` that nothing uses yet: "{name}.{tag}-1", "-2", ...
std::filesystem::path free_name_beside(const std::filesystem::path& target, const char* tag);
// The entries "{name of target}.{tag}-N" beside `target`, lowest N first.
std::vector<std::filesystem::path> tagged_beside(const std::filesystem::path& target, const char* tag);

// Called after each file copied: files done so far, files in all. It is also
// called once with done 0 before the first file, so a caller can set its range.
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

// True when `copy` is a plain file (not a link) with the size and the
// modification time of `original`: an unchanged copy, as far as these tell.
bool is_unchanged_copy(const std::filesystem::path& original, const std::filesystem::path& copy);

// What a copy does, listed before it starts so that its progress has a total.
class CopyList {
public:
    // One file, copied as `to`.
    void add_file(const std::filesystem::path& from, const std::filesystem::path& to);
    // A folder with everything below it. A link to a file in the folder is
    // copied as that file. Skipped (see skipped()): links to folders (a link
    // back up the tree would otherwise be copied into itself until the path
    // is too long), links that lead out of the folder (a link to a system
    // file must never come in as a photo), and what is no regular file (a
    // FIFO would block the copy for good), told by its kind without opening
    // it. The folder `from` itself may be a link. Given `earlier`, an
    // earlier copy of the same folder, a file whose copy there is unchanged
    // (same relative path, size and modification time, and the file's stamp
    // the same as the one given for that copy by earlier_stamps) is linked to
    // that copy instead of copied; where no link can be made it is copied all
    // the same. Never give `from` itself or anything live there.
    void add_tree(const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::filesystem::path& earlier = {});
    // What the originals of earlier copies were when they were copied, by the
    // copy's path (Done::stamps of that copy). A copy without one is never linked.
    void set_earlier_stamps(FileStamps stamps) { earlier_stamps_ = std::move(stamps); }

    // An entry of a folder that add_tree left out, and why.
    struct Skipped {
        enum class Why { FolderLink, LinkOut, NotAFile };
        std::filesystem::path path;  // relative to the folder given, "Kerst 2024/terug"
        Why why;
    };
    const std::vector<Skipped>& skipped() const { return skipped_; }
    // The entries skipped so far, handed over; the list starts a new count.
    std::vector<Skipped> take_skipped() { return std::exchange(skipped_, {}); }

    struct Done {
        qint64 copied = 0;
        qint64 linked = 0;
        FileStamps stamps;  // of each file's original as it was taken, by the path it went to
    };
    using CopiedFile = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
    // Makes the folders and copies (or links) the files, in the order listed;
    // `copied` hears of each file once it is in place. Every file copied is
    // on the disk as it is copied, and every folder made once all of it is:
    // the caller's rename of the whole makes nothing count that isn't.
    Done copy(const CopyProgress& progress, FileOps& ops, const CopiedFile& copied = {}) const;

private:
    struct Job {
        std::filesystem::path from;
        std::filesystem::path to;
        bool folder = false;
        std::filesystem::path earlier;  // an earlier copy to link to when unchanged
    };
    bool same_as_earlier(const FileStamp& stamp, const std::filesystem::path& earlier) const;
    void add_below(const std::filesystem::path& root, const std::filesystem::path& from,
                   const std::filesystem::path& to, const std::filesystem::path& earlier,
                   const std::filesystem::path& relative);

    std::vector<Job> jobs_;
    std::vector<Skipped> skipped_;
    FileStamps earlier_stamps_;
};

// The lines that name what a copy left out ("• ver.jpg: een koppeling naar
// een bestand buiten de fotomap"), at most ten and a count of the rest, under
// `heading`; empty when nothing was. `folder` names the folder copied as
// the sentence needs it ("de fotomap").
QString skipped_entries_note(const std::vector<CopyList::Skipped>& skipped, const QString& heading,
                             const QString& folder);

}  // namespace fvm
