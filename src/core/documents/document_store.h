#pragma once

#include <optional>
#include <stdexcept>

#include <QString>

#include "core/file_ops.h"
#include "core/store/documents.h"

namespace fvm {

class Clock;

// The largest file kept as a document: 50 MB.
inline constexpr qint64 MAX_DOCUMENT_BYTES = 50LL * 1024 * 1024;

// The kinds of file a document may be, told by their first bytes.
enum class DocumentType { Pdf, Jpeg, Png, Webp, Tiff };

// Why a chosen file is not kept as a document.
enum class DocumentRefusal {
    None,
    Missing,          // there is nothing at the path
    NotRegularFile,   // a folder, a device, a pipe: never opened
    NotAccepted,      // not a PDF, JPEG, PNG, WebP or TIFF by its name
    NotWhatNameSays,  // named as one of them, but its content is something else
    TooLarge,         // over MAX_DOCUMENT_BYTES
    Unreadable,       // it could not be read
};

struct DocumentCheck {
    DocumentRefusal refusal = DocumentRefusal::None;
    QString reason;  // for a person, naming the file
    DocumentType type = DocumentType::Pdf;
    qint64 size = 0;
    bool ok() const { return refusal == DocumentRefusal::None; }
};

// Whether the file may be kept as a document, and why not. Looks at what is
// at the path without opening it first, so a pipe or a device never blocks
// the program; only a regular file of an accepted size has its first bytes read.
DocumentCheck check_document_file(const QString& path);

// The patterns of the accepted files, for a file dialog.
QString document_file_patterns();

// Whether the type's content is compressed already (a zip stores it as it is).
bool is_compressed_type(DocumentType type);
// The type of a stored document by its name's extension.
std::optional<DocumentType> document_type_of_name(const QString& name);

// A document's date as the user typed it, in the program's date form
// "dd-MM-yyyy": the empty text stays empty, a date day-month-year or
// year-month-day (as repair dates are read) is written in that form, anything
// else is no date.
std::optional<QString> document_date(const QString& typed);

// The stored file of a document: documents_dir joined with `bestand`. Empty
// for a name that is no plain file name (a path, "..", empty), as a database
// from elsewhere might hold: such a row names no file of the documents folder.
QString document_path(const QString& documents_dir, const QString& bestand);

class DocumentError : public std::runtime_error {
public:
    DocumentError(DocumentRefusal refusal, const QString& message)
        : std::runtime_error(message.toStdString()), refusal_(refusal)
    {
    }
    DocumentRefusal refusal() const { return refusal_; }
    QString text() const { return QString::fromStdString(what()); }

private:
    DocumentRefusal refusal_;
};

// What copy_document_to_storage made.
struct StoredDocument {
    QString bestand;    // the copy's name in the documents folder
    QString origineel;  // the chosen file's name
    qint64 grootte = 0;
};

// Checks the file as check_document_file does and copies it into the
// documents folder as "{clean name}_document_{stamp}{ext}" (a counter added
// when that name is taken), through ops by way of a partial file, so the
// copy appears only once it is whole. Throws DocumentError with the refusal
// or the reason the copy failed.
StoredDocument copy_document_to_storage(const QString& source_path, const QString& item_name,
                                        const QString& documents_dir, const Clock& clock,
                                        FileOps& ops = system_file_ops());

}  // namespace fvm
