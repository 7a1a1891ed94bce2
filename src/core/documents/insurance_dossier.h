#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/account/settings.h"
#include "core/file_ops.h"
#include "core/paths.h"
#include "core/progress.h"

namespace fvm {

class Database;
class ThumbnailCache;

// "Verzekeringsdossier_{stamp}.zip" in the export folder.
QString dossier_path(const QString& export_dir, const QDateTime& at);

// The name a file gets in the dossier: "{12NC, or the id} {naam} - {soort}
// {datum}.{ext}" (without " {datum}" when there is none), made safe for
// Windows (no \ / : * ? " < > | or control characters, no dot or blank at
// the end; the " - " keeps it from ever being a device name) and shortened
// in the name of the piece so that it stays under 100 characters.
QString dossier_entry_name(const QString& piece, const QString& naam, const QString& soort, const QString& datum,
                           const QString& extension);

// The locations the dossier can be limited to, as the storage documents name
// them (the empty text for the pieces without one), in their order.
QStringList dossier_locations(const Database& db);

struct DossierInput {
    const Database& db;
    const SettingsRecord& settings;
    const AppPaths& paths;   // the documents folder
    QString export_dir;      // where the dossier is written
    QDateTime made_at;
    // Only the pieces of this location (a value of dossier_locations); all without one.
    std::optional<QString> location = std::nullopt;
    FileOps& file_ops = system_file_ops();
    ThumbnailCache* thumbnails = nullptr;  // for the report's photos
    Progress progress = {};                // the report's pieces, then the files, of both
    // Asked as the work goes on; true stops it, leaving nothing behind.
    std::function<bool()> cancelled = {};
};

struct DossierResult {
    bool ok = false;
    bool cancelled = false;
    QString path;
    QString error;       // the reason, when it failed
    qint64 files = 0;    // files in the archive beside inhoud.csv
    qint64 missing = 0;  // documents and main photos whose file is gone, left out
};

// One zip file for an insurer: the insurance report of the pieces (of the
// location, or all), every document of those pieces and the main photo of
// each, each under dossier_entry_name, and "inhoud.csv" listing every file
// with its piece, kind, date and size. Files compressed already are stored
// as they are, the rest packed; each is read a megabyte at a time, so the
// memory doesn't grow with them. Written as a partial file through the file
// layer and renamed once whole: a failure or a cancel leaves no file.
DossierResult write_insurance_dossier(const DossierInput& input);

}  // namespace fvm
