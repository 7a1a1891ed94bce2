#pragma once

#include <optional>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "core/exchange/import_mapping.h"
#include "core/exchange/table_source.h"
#include "core/store/database.h"

namespace fvm {

// The longest text a cell may bring in; a longer one is an error on its row.
inline constexpr int MAX_VALUE_CHARS = static_cast<int>(import_limits::MAX_CELL_CHARS);

// One data row read through the mapping: the values it gives to the mapped
// item fields, and what is wrong with them.
struct ImportRecord {
    std::vector<QString> texts;    // per field: the text (Text and Choice fields), trimmed
    std::vector<double> amounts;   // per field: the amount (Amount fields)
    std::vector<bool> given;       // per field: mapped and not empty
    QStringList photo_paths;       // the photo column's paths as written
    QStringList errors;            // reasons the row can't be imported
    QStringList warnings;          // things the row is imported without
};

// Reads one data row of the table through the mapping. Status, condition and
// sale status match the form's choices without case; amounts follow the
// program's amount rules; sheet numbers in text fields keep their digits.
ImportRecord read_import_record(const SheetTable& table, int row, const ColumnMapping& mapping);

// The stored pieces by what makes a row a duplicate: the 12NC, or the name and
// series together (trimmed, without case).
class ExistingPieces {
public:
    ExistingPieces() = default;
    explicit ExistingPieces(const std::vector<ItemKey>& keys);
    // The stored piece a row duplicates, with the reason; nothing for a new one.
    std::optional<qint64> match(const QString& artikelnummer, const QString& naam, const QString& serie) const;

private:
    QHash<QString, qint64> by_code_;
    QHash<QString, qint64> by_name_and_series_;
};

enum class RowOutcome : std::uint8_t { New, Duplicate, Error };

struct RowCheck {
    RowOutcome outcome = RowOutcome::New;
    qint64 duplicate_of = 0;   // the stored piece, for a duplicate
    QStringList reasons;       // errors, or the duplicate's reason, then warnings
    bool has_warning = false;
    QStringList photos;        // the photo files to copy in, checked, in slot order
};

// The import check of a whole sheet: every row new, duplicate or in error,
// and the rows that need a look (all but plain new ones).
struct ImportCheck {
    std::vector<RowCheck> rows;
    int new_rows = 0;
    int duplicates = 0;
    int errors = 0;
    int warnings = 0;        // rows imported without something (a photo)
    std::vector<int> listed;  // rows that are not plain new ones, in order

    // "Rij 14: aankoopprijs 'twaalf' is geen bedrag"
    QString message(const SheetTable& table, int row) const;
};

// Checks every row. sheet_folder is where relative photo paths start.
// Throws ImportCancelled when progress says stop.
ImportCheck check_import(const SheetTable& table, const ColumnMapping& mapping, const ExistingPieces& existing,
                         const QString& sheet_folder, const ImportProgress& progress = {});

// The rows in error as a CSV file in the program's own format (byte-order
// mark, ";", CR LF), with the sheet's header and a last column "Fout" that
// holds the reasons, so they can be put right and imported again.
QByteArray error_rows_csv(const SheetTable& table, const ImportCheck& check);

}  // namespace fvm
