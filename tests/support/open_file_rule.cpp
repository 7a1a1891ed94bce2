/*
 * Refuses renames and removals that Windows would refuse, by comparing the paths involved with the
 * targets of this process's open file descriptors. Each refusal is counted; a removal then throws
 * a FileError, while a rename returns an error code. Whatever isn't refused goes on to FileOps.
 */
#include "support/open_file_rule.h"

#include <string>
#include <system_error>
#include <vector>

namespace fvm::test {

namespace fs = std::filesystem;

namespace {

// What the process's file descriptors lead to; nothing where the system
// doesn't list them.
std::vector<fs::path> open_files()
{
    std::vector<fs::path> paths;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/fd", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code link_ec;
        fs::path target = fs::read_symlink(it->path(), link_ec);
        // Descriptors of pipes and sockets link to names such as "pipe:[123]", which aren't
        // absolute and are dropped here.
        if (!link_ec && target.is_absolute())
            paths.push_back(std::move(target));
    }
    return paths;
}

bool is_read_only_file(const fs::path& path)
{
    std::error_code ec;
    // The status is that of the name itself, without following a link. A missing target is no
    // regular file, so renaming to a free name isn't refused here.
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

}  // namespace

std::optional<fs::path> open_at_or_below(const fs::path& path)
{
    std::error_code ec;
    if (!exists_at_all(path))
        return std::nullopt;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec)
        return std::nullopt;
    const fs::path::string_type whole = resolved.native();
    // The separator at the end keeps a sibling apart: for /a/b the prefix is "/a/b/", which /a/b/c
    // matches and /a/bc doesn't.
    const fs::path::string_type folder = (resolved / "").native();
    for (const fs::path& open : open_files()) {
        const fs::path::string_type name = open.native();
        if (name == whole || name.compare(0, folder.size(), folder) == 0)
            return open;
    }
    return std::nullopt;
}

void OpenFileRuleOps::remove_tree(const fs::path& path)
{
    if (const std::optional<fs::path> open = open_at_or_below(path)) {
        ++refusals;
        throw FileError(QStringLiteral("'%1' kon niet worden verwijderd: '%2' is nog geopend.")
                            .arg(shown(path), shown(*open)));
    }
    FileOps::remove_tree(path);
}

std::error_code OpenFileRuleOps::rename_once(const fs::path& from, const fs::path& to)
{
    if (open_at_or_below(from) || (is_file(to) && open_at_or_below(to))) {
        ++refusals;
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    if (is_read_only_file(to)) {
        ++refusals;
        return std::make_error_code(std::errc::permission_denied);
    }
    return FileOps::rename_once(from, to);
}

}  // namespace fvm::test
