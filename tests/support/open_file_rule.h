#pragma once

#include <filesystem>
#include <optional>

#include "core/file_ops.h"

namespace fvm::test {

// File operations that keep Windows' rules on any system, so a test on Linux
// fails where the program would on Windows: a file this process still holds
// open can't be renamed, replaced or removed, nor a folder with such a file
// below it; a file marked read-only can't be replaced. A rename refused as in
// use is tried again without waiting. (Windows keeps these rules itself: there
// the open files aren't looked up.)
class OpenFileRuleOps : public FileOps {
public:
    void remove_tree(const std::filesystem::path& path) override;
    // The renames and removals refused so far.
    int refusals = 0;

protected:
    std::error_code rename_once(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void pause(std::chrono::milliseconds) override {}
};

// A file this process holds open at `path` or below it, if any.
std::optional<std::filesystem::path> open_at_or_below(const std::filesystem::path& path);

}  // namespace fvm::test
