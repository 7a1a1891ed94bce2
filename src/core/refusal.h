#pragma once

#include <cstdint>
#include <stdexcept>

#include <QObject>
#include <QString>

namespace fvm {

// The reasons have a namespace of their own for Qt's meta-object system,
// which gives their names to messages and test output.
namespace refusals {
Q_NAMESPACE

// Why an operation of the core refused. The code tells the cases apart for
// the program and its tests; the text beside it says it in Dutch for the
// user. Failures of the file system or the engine that have no case of their
// own are Other, with the system's own description in the text.
enum class Reason : std::uint8_t {
    Other,

    // A file chosen by the user (a backup to restore, a sheet to import).
    NoFileChosen,
    FileMissing,
    FolderChosen,
    NotRegularFile,
    FileUnreadable,
    EmptyFile,

    // The database of a backup to restore.
    LiveDatabaseChosen,
    NotSqlite,
    NotOpenable,
    ForeignDatabase,
    NotCheckable,
    DamagedDatabase,
    NotUpgradable,
    MissingColumns,
    NotATable,  // a table the program reads is a view or another kind of object

    // A disk without room for what is written.
    DiskFull,

    // Copying a backup elsewhere, and deleting one.
    BackupGone,
    TargetMissing,
    TargetInsideBackup,
    TargetHoldsBackup,
    DestinationExists,
    CopyDiffers,
    NotABackup,
    ReadOnlyBackup,
    BackupNotRemoved,     // a delete that failed before anything went
    BackupPartlyRemoved,  // a delete that stopped half-way

    // Reading a sheet to import.
    NotZip,
    NotWorkbook,
    OpenDocument,
    EncryptedWorkbook,
    OldWorkbook,
    DamagedWorkbook,
    TooManyParts,
    TooLargeUnpacked,
    NoSheet,
    EmptySheet,
    HeaderOnly,
    SheetMissing,
    BinaryCsv,
    UnclosedQuote,
    TooManyFields,
    TooLargeFile,
    TooManyRows,
    TooManyCells,
    TooManyColumns,
    TooMuchText,

    // Importing the rows that were read.
    ImportSafetyBackupFailed,
    ImportStoreFailed,
    ImportPhotoNotCopied,

    // The import check of one row. Errors keep the row out of the import:
    NameMissing,
    NotAnAmount,
    CellHoldsError,
    ValueTooLong,
    FieldsMissing,
    FieldsExtra,
    TotalsRow,            // the row of totals under the program's own workbook sheets
    // warnings leave it in, unless the user leaves such rows out:
    FormulaWithoutValue,
    MissingSharedText,    // a workbook cell that names a text the workbook lacks
    PhotoNotUsed,
    TooManyPhotos,
    YearOutOfRange,       // a year of issue outside 1900 to next year
    DateInFuture,         // a purchase, sale or issue date after today
    DateBefore1900,
    NegativeAmount,
    HugeAmount,           // a million euro or more
    SaleBeforePurchase,
    CodeNotTwelveDigits,  // a 12NC of other than 12 digits, blanks and dots aside
    NotAChoice,           // a status, condition or sale status none of the form's choices

    // A settings file.
    SettingsNotJson,
    SettingsTooDeep,
    SettingsNotObject,
};
Q_ENUM_NS(Reason)

}  // namespace refusals

using refusals::Reason;

// A refusal as a value: the reason and its text.
struct Refusal {
    Reason reason = Reason::Other;
    QString text;
};

// What the core throws when it refuses; the error classes of the
// subsystems (FileError, ImportError, SettingsError) are of this kind.
class RefusalError : public std::runtime_error {
public:
    RefusalError(Reason reason, const QString& text);
    Reason reason() const { return reason_; }
    QString text() const { return QString::fromStdString(what()); }
    Refusal refusal() const { return {reason_, text()}; }

private:
    Reason reason_;
};

}  // namespace fvm
