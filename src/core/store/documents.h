#pragma once

#include <vector>

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace fvm {

// The kinds of document a piece can carry, in the order the forms offer them.
inline const QString RECEIPT_KIND = QStringLiteral("Aankoopbon");
inline const QString CERTIFICATE_KIND = QStringLiteral("Certificaat");
inline const QString APPRAISAL_KIND = QStringLiteral("Taxatierapport");
inline const QString MANUAL_KIND = QStringLiteral("Handleiding");
inline const QString RECEIPT_PHOTO_KIND = QStringLiteral("Foto van bon");
inline const QString OTHER_KIND = QStringLiteral("Overig");
const QStringList& document_kinds();

// One row of the table documents: a receipt, certificate or appraisal kept
// with a piece. The file lies in the documents folder under `bestand`.
struct DocumentRecord {
    qint64 id = 0;
    qint64 item_id = 0;
    QString soort;         // one of document_kinds(), or whatever another writer stored
    QString datum;         // "dd-MM-yyyy", or empty
    QString omschrijving;
    QString bestand;       // the stored file's name in the documents folder
    QString origineel;     // the name of the file the user chose
    qint64 grootte = 0;    // bytes
    QString created_at;
};
using DocumentRecords = std::vector<DocumentRecord>;

// What the user can change of a document once it is kept.
struct DocumentDetails {
    QString soort;
    QString datum;
    QString omschrijving;
    bool operator==(const DocumentDetails&) const = default;
};

// Whether the kind proves the purchase (a receipt or a photo of one), or is an appraisal.
bool is_receipt_kind(const QString& soort);
bool is_appraisal_kind(const QString& soort);

// Ordered by their date read as a calendar date, oldest first, the undated
// ones after them, then as they were added.
void order_documents(DocumentRecords& documents);

}  // namespace fvm
