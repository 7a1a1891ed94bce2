/*
 * Keeps the written record of a restore's swap and carries out its renames, forward or backward.
 * The record is JSON with a decision and the parts in swap order; swap_in walks that list from the
 * front, swap_back from the end. Neither keeps count of its progress: which of a part's names
 * exist tells how far it came, so both can run again over a half-done swap. The journal has to be
 * written before the first rename, or a later start would find moved parts with no list of what
 * goes where.
 */
#include "core/backup/restore_journal.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fvm {

namespace fs = std::filesystem;

namespace {

constexpr auto JOURNAL_NAME = "restore.journal";

// Serves both writing and reading back, so the two agree on the wording. Open has no text of its
// own, and read takes a text it doesn't know as Open too.
QString decision_text(RestoreJournal::Decision decision)
{
    switch (decision) {
    case RestoreJournal::Decision::Complete:
        return QStringLiteral("complete");
    case RestoreJournal::Decision::RollBack:
        return QStringLiteral("roll back");
    case RestoreJournal::Decision::Open:
        break;
    }
    return {};
}

}  // namespace

RestoreJournal::RestoreJournal(const AppPaths& paths, FileOps& ops) : paths_(paths), ops_(ops) {}

QString RestoreJournal::path() const
{
    return paths_.data_dir + QLatin1Char('/') + QLatin1String(JOURNAL_NAME);
}

// Parts are named from the app-data folder, while path() puts the journal itself in the data
// folder.
fs::path RestoreJournal::at(const QString& relative) const
{
    return to_path(paths_.appdata_dir + QLatin1Char('/') + relative);
}

void RestoreJournal::write(const std::vector<SwapPart>& parts, Decision decision)
{
    QJsonArray list;
    for (const SwapPart& part : parts)
        list.append(QJsonObject{{QStringLiteral("live"), part.live},
                                {QStringLiteral("aside"), part.aside},
                                {QStringLiteral("staged"), part.staged},
                                {QStringLiteral("had_live"), part.had_live}});
    const QJsonObject journal{{QStringLiteral("decision"), decision_text(decision)},
                              {QStringLiteral("parts"), list}};
    ops_.write_atomically(to_path(path()), QJsonDocument(journal).toJson());
}

// decision is set before the parts are checked, so it means something only when the result is
// true. One bad part refuses the whole journal, not just that part.
bool RestoreJournal::read(std::vector<SwapPart>& parts, Decision& decision) const
{
    parts.clear();
    QFile file(path());
    if (!QFileInfo(path()).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // Takes at most 1 MiB (1 << 20 bytes). Text that is cut off or isn't JSON gives an empty
    // object, so no parts, and the result is false.
    const QJsonObject journal = QJsonDocument::fromJson(file.read(1 << 20)).object();
    const QString said = journal.value(QStringLiteral("decision")).toString();
    decision = said == decision_text(Decision::Complete)   ? Decision::Complete
               : said == decision_text(Decision::RollBack) ? Decision::RollBack
                                                           : Decision::Open;
    for (const QJsonValue& value : journal.value(QStringLiteral("parts")).toArray()) {
        const QJsonObject part = value.toObject();
        SwapPart read{part.value(QStringLiteral("live")).toString(), part.value(QStringLiteral("aside")).toString(),
                      part.value(QStringLiteral("staged")).toString(),
                      part.value(QStringLiteral("had_live")).toBool()};
        // Only names beside the program's own parts, never a way out of its folder.
        for (const QString& name : {read.live, read.aside, read.staged})
            if (name.contains(QLatin1String("..")) || QDir::isAbsolutePath(name))
                return parts.clear(), false;
        // staged may be empty, for a part that only goes aside; without the other two names a part
        // could not be put back.
        if (read.live.isEmpty() || read.aside.isEmpty())
            return parts.clear(), false;
        parts.push_back(read);
    }
    return !parts.empty();
}

bool RestoreJournal::remove()
{
    if (!remove_quietly(to_path(path())))
        return false;
    try {
        ops_.flush_folder(to_path(paths_.data_dir));
    } catch (const FileError&) {
    }
    return true;
}

void swap_in(const RestoreJournal& journal, const std::vector<SwapPart>& parts, FileOps& ops)
{
    // Cut short between its two renames, a part has photos.replaced-1 and photos.restoring-1 but
    // no photos: the first test fails, the second holds, and only the staged part moves. Once live
    // and aside are there and staged is gone, neither holds.
    for (const SwapPart& part : parts) {
        const fs::path live = journal.at(part.live);
        const fs::path aside = journal.at(part.aside);
        // Each step only once: a start that completes the swap begins where it stopped.
        if (part.had_live && exists_at_all(live) && !exists_at_all(aside))
            ops.rename(live, aside);
        if (!part.staged.isEmpty() && exists_at_all(journal.at(part.staged)) && !exists_at_all(live))
            ops.rename(journal.at(part.staged), live);
    }
}

bool swap_back(const RestoreJournal& journal, const std::vector<SwapPart>& parts, FileOps& ops, QString* failure)
{
    bool whole = true;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        const fs::path live = journal.at(it->live);
        const fs::path aside = journal.at(it->aside);
        // Caught for each part, so that one that can't be moved doesn't keep the earlier parts
        // from going back.
        try {
            // The new part goes back under its staged name: where the old one
            // goes back, or where there was none.
            const bool new_in_place = it->had_live ? exists_at_all(aside) && exists_at_all(live) : exists_at_all(live);
            // When there was an old part, live without aside means it never left, so it stays
            // untouched. The new part has to move off first: the rename below needs the live name
            // free.
            if (!it->staged.isEmpty() && new_in_place && !exists_at_all(journal.at(it->staged)))
                ops.rename(live, journal.at(it->staged));
            if (it->had_live && exists_at_all(aside) && !exists_at_all(live))
                ops.rename(aside, live);
        } catch (const FileError& e) {
            whole = false;
            // The first reason is kept; later failures don't overwrite it.
            if (failure && failure->isEmpty())
                *failure = e.text();
        }
    }
    return whole;
}

}  // namespace fvm
