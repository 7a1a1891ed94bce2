/*
 * Decides whether a chosen file may be kept as a document, and copies an accepted one into the
 * documents folder. The TYPES table ties each kind to its extensions; the name check, the dialog
 * patterns and the packing choice all read it. check_document_file asks the cheap questions first
 * and opens the file last. copy_document_to_storage runs that check itself and turns a refusal
 * into a DocumentError, so its callers needn't check beforehand.
 */
#include "core/documents/document_store.h"

#include <array>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/backup/backup_list.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/media/photo_storage.h"
#include "core/outside_file.h"
#include "core/store/database.h"

namespace fvm {

namespace fs = std::filesystem;

namespace {

// One row for each DocumentType. An unused second extension is null, so a loop over the extensions
// must test for that.
struct TypeInfo {
    DocumentType type;
    const char* name;  // as a person calls it
    std::array<const char*, 2> extensions;
    bool compressed;
};

constexpr TypeInfo TYPES[] = {
    {DocumentType::Pdf, "PDF", {".pdf", nullptr}, true},
    {DocumentType::Jpeg, "JPEG", {".jpg", ".jpeg"}, true},
    {DocumentType::Png, "PNG", {".png", nullptr}, true},
    {DocumentType::Webp, "WebP", {".webp", nullptr}, true},
    // TIFF is often stored uncompressed: worth packing.
    {DocumentType::Tiff, "TIFF", {".tif", ".tiff"}, false},
};

// Finds the row by its type, not by its position, so the rows may stand in another order than the
// enum.
const TypeInfo& info(DocumentType type)
{
    for (const TypeInfo& t : TYPES)
        if (t.type == type)
            return t;
    // Reached only by a value outside the enum, as each DocumentType has a row. A new type needs a
    // row here and a signature in type_of_content.
    return TYPES[0];
}

// The type a content begins as, or none. A PDF may have a few bytes before
// its header, as readers allow; the pictures' signatures are exact.
std::optional<DocumentType> type_of_content(const QByteArray& head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return DocumentType::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return DocumentType::Png;
    // RIFF is a container that WAV and AVI use too, so the form name after the four size bytes has
    // to match as well.
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return DocumentType::Webp;
    // The length is given because both signatures hold a NUL byte, at which a plain C string would
    // end.
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return DocumentType::Tiff;
    // Comes last because it searches instead of comparing the start: a picture with "%PDF-"
    // somewhere in its metadata has been recognised by now.
    if (head.left(1024).contains("%PDF-"))
        return DocumentType::Pdf;
    return std::nullopt;
}

// Leaves type and size at their defaults (Pdf and 0), so they mean something only when ok() is
// true.
DocumentCheck refused(DocumentRefusal refusal, const QString& reason)
{
    DocumentCheck check;
    check.refusal = refusal;
    check.reason = reason;
    return check;
}

}  // namespace

std::optional<DocumentType> document_type_of_name(const QString& name)
{
    const QString extension = photo_extension(name);
    for (const TypeInfo& t : TYPES)
        for (const char* e : t.extensions)
            if (e && extension == QLatin1String(e))
                return t.type;
    return std::nullopt;
}

// Gives "*.pdf *.jpg *.jpeg" and so on in table order, separated by spaces as a Qt file dialog's
// filter wants them.
QString document_file_patterns()
{
    QStringList patterns;
    for (const TypeInfo& t : TYPES)
        for (const char* e : t.extensions)
            if (e)
                patterns << QLatin1Char('*') + QLatin1String(e);
    return patterns.join(QLatin1Char(' '));
}

bool is_compressed_type(DocumentType type)
{
    return info(type).compressed;
}

DocumentCheck check_document_file(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const fs::path file = to_path(path);
    std::error_code ec;
    // With ec, status doesn't throw; a failed lookup or a link to nothing counts as not existing
    // and ends here as Missing.
    if (path.isEmpty() || !fs::exists(fs::status(file, ec)))
        return refused(DocumentRefusal::Missing,
                       QStringLiteral("'%1' bestaat niet (meer).").arg(QDir::toNativeSeparators(path)));
    // What the path names is told without opening it: a pipe or a device never blocks.
    if (const QString problem = outside_file_problem(path); !problem.isEmpty())
        return refused(DocumentRefusal::NotRegularFile,
                       problem + QStringLiteral(" Alleen een gewoon bestand kan als document worden bewaard."));
    const std::optional<DocumentType> named = document_type_of_name(name);
    if (!named)
        return refused(DocumentRefusal::NotAccepted,
                       QStringLiteral("'%1' is geen PDF-, JPEG-, PNG-, WebP- of TIFF-bestand. Alleen die soorten "
                                      "bestanden kunnen als document worden bewaard.")
                           .arg(name));
    const auto size = fs::file_size(file, ec);
    if (ec)
        return refused(DocumentRefusal::Unreadable, QStringLiteral("'%1' kon niet worden gelezen: %2")
                                                        .arg(name, QString::fromLocal8Bit(ec.message().c_str())));
    // The limit itself is allowed: 52,428,800 bytes pass, one byte more is refused.
    if (static_cast<qint64>(size) > MAX_DOCUMENT_BYTES)
        return refused(DocumentRefusal::TooLarge,
                       QStringLiteral("'%1' is %2 groot; een document mag hoogstens 50 MB zijn.")
                           .arg(name, size_text(static_cast<qint64>(size))));
    QFile source;
    Refusal problem;
    if (!open_outside_file(source, path, &problem))
        return refused(DocumentRefusal::Unreadable, problem.text);
    // An empty file yields no bytes and so no type: an empty "a.pdf" is refused as
    // NotWhatNameSays.
    const std::optional<DocumentType> content = type_of_content(source.read(1024));
    // Compares types, not extensions: JPEG content passes as .jpg and as .jpeg, PNG content under
    // either name doesn't. Content of no known type never equals named, which has a value here.
    if (content != named)
        return refused(DocumentRefusal::NotWhatNameSays,
                       QStringLiteral("'%1' heet een %2-bestand, maar de inhoud is dat niet; het bestand is "
                                      "beschadigd of heeft de verkeerde extensie.")
                           .arg(name, QLatin1String(info(*named).name)));
    DocumentCheck check;
    check.type = *named;
    check.size = static_cast<qint64>(size);
    return check;
}

// Callers must tell two results apart: an empty text means that no date was given, nullopt that
// the typed text is no date.
std::optional<QString> document_date(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QString();
    const std::optional<QDate> date = read_repair_date(text);
    if (!date)
        return std::nullopt;
    return date->toString(FORM_DATE_FORMAT);
}

// Both kinds of slash are refused on every system, so a row means the same everywhere; the colon
// would let "C:x.pdf" name a drive on Windows.
QString document_path(const QString& documents_dir, const QString& bestand)
{
    if (bestand.isEmpty() || bestand == QLatin1String(".") || bestand == QLatin1String("..") ||
        bestand.contains(QLatin1Char('/')) || bestand.contains(QLatin1Char('\\')) || bestand.contains(QLatin1Char(':')))
        return {};
    return documents_dir + QLatin1Char('/') + bestand;
}

StoredDocument copy_document_to_storage(const QString& source_path, const QString& item_name,
                                        const QString& documents_dir, const Clock& clock, FileOps& ops)
{
    const DocumentCheck check = check_document_file(source_path);
    if (!check.ok())
        throw DocumentError(check.refusal, check.reason);
    try {
        ops.make_folder(to_path(documents_dir));
    } catch (const FileError& e) {
        // The refusal None in a DocumentError means that the file itself was accepted but the
        // folder or the copy failed.
        throw DocumentError(DocumentRefusal::None, e.text());
    }
    // Named as photos are, and as short: "documents" is three letters deeper
    // than "photos", which the room of a stored photo's name leaves.
    const QString extension = photo_extension(source_path);
    // The stamp is added after stored_photo_base has shortened the name, so it is always kept
    // whole.
    const QString base = stored_photo_base(item_name + QStringLiteral("_document"), extension) + QLatin1Char('_') +
                         clock.now().toString(FILE_STAMP_FORMAT);
    const QString destination = free_storage_path(documents_dir, base, extension);
    try {
        ops.copy_to_new_file(to_path(source_path), to_path(destination));
    } catch (const FileError& e) {
        throw DocumentError(DocumentRefusal::None, e.text());
    }
    StoredDocument stored;
    // Taken from destination, as free_storage_path may have changed the name that base and
    // extension would give.
    stored.bestand = QFileInfo(destination).fileName();
    stored.origineel = QFileInfo(source_path).fileName();
    // The size of the copy, not check.size, so that the record describes what is in the folder.
    stored.grootte = QFileInfo(destination).size();
    return stored;
}

}  // namespace fvm
