/*
 * Turns the kind of entry a path names into a Dutch refusal. The plain check uses it without
 * opening anything, and the opening function uses it when open_regular_file turns the entry down,
 * so both word a problem alike.
 */
#include "core/outside_file.h"

#include <QDir>

#include "core/platform.h"

namespace fvm {

namespace {

Refusal problem_of(EntryKind kind, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (kind) {
    case EntryKind::Missing:
        return {Reason::FileMissing, QStringLiteral("'%1' bestaat niet (meer).").arg(shown)};
    case EntryKind::Folder:
        return {Reason::FolderChosen, QStringLiteral("'%1' is een map, geen bestand.").arg(shown)};
    case EntryKind::Other:
        return {Reason::NotRegularFile, QStringLiteral("'%1' is geen gewoon bestand.").arg(shown)};
    case EntryKind::File:
        break;
    }
    return {};
}

}  // namespace

QString outside_file_problem(const QString& path)
{
    return problem_of(entry_kind(path), path).text;
}

bool open_outside_file(QFile& file, const QString& path, Refusal* problem)
{
    EntryKind kind = EntryKind::Missing;
    QString error;
    if (open_regular_file(file, path, &kind, &error))
        return true;
    // The kind is still File when the entry looked regular but opening it failed. Then the
    // system's error text gives the reason; otherwise the kind itself does.
    if (problem)
        *problem = kind == EntryKind::File
                       ? Refusal{Reason::FileUnreadable, QStringLiteral("'%1' kon niet worden geopend: %2")
                                                             .arg(QDir::toNativeSeparators(path), error)}
                       : problem_of(kind, path);
    return false;
}

}  // namespace fvm
