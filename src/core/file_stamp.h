#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include <QByteArray>

namespace fvm {

// Which file a path is and when it last changed, down to what a rewrite that
// puts size and modification time back cannot undo: the device and file id,
// and the time its inode (on Windows its record) last changed. A file whose
// stamp is the same as before holds the same bytes as before.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t file_id = 0;
    std::int64_t changed_s = 0;
    std::int64_t changed_ns = 0;
    std::int64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// Read without opening the file for its bytes; nothing when it can't be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

using FileStamps = std::map<std::filesystem::path, FileStamp>;
// The stamps as a small text, with paths relative to `folder`, and back; a
// line that can't be read is left out (its file then counts as changed).
QByteArray stamps_text(const FileStamps& stamps, const std::filesystem::path& folder);
FileStamps stamps_from_text(const QByteArray& text, const std::filesystem::path& folder);

}  // namespace fvm
