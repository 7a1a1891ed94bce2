#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "core/exchange/import_mapping.h"
#include "core/exchange/table_source.h"
#include "core/refusal.h"
#include "core/store/database.h"

namespace fvm {

class Clock;

// The longest text a cell may bring in; a longer one is an error on its row.
inline constexpr int MAX_VALUE_CHARS = static_cast<int>(import_limits::MAX_CELL_CHARS);

// Whether a reason of the row check keeps the row out of the import (the
// errors), or leaves it in (the warnings).
bool is_error(Reason reason);

// One finding of a row: its reason, the column of the sheet it is about (-1:
// the row as a whole) and what is wrong, without the row and the column
// ("20011 ligt niet tussen 1900 en 2027").
struct RowFinding {
    Reason reason = Reason::NameMissing;
    int column = -1;
    QString text;
};

// One data row read through the mapping: the values it gives to the mapped
// item fields, and what is wrong with them.
struct ImportRecord {
    std::vector<QString> texts;    // per field: the text (Text and Choice fields), trimmed
    std::vector<double> amounts;   // per field: the amount (Amount fields)
    std::vector<bool> given;       // per field: mapped and not empty
    QStringList photo_paths;       // the photo column's paths as written
    std::vector<RowFinding> errors;    // reasons the row can't be imported
    std::vector<RowFinding> warnings;  // things the row is imported without, or with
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

enum class RowOutcome : std::uint8_t {
    New,
    Duplicate,  // of a stored piece, or of an earlier row of the sheet
    Error,
    LeftOut,    // a row with warnings, left out at the user's wish
};

// A line of the check as the window lists it.
struct CheckLine {
    enum class Kind : std::uint8_t { Error, Duplicate, Warning };
    Kind kind = Kind::Error;
    QString text;
};

struct RowCheck {
    RowOutcome outcome = RowOutcome::New;
    // The stored piece the row duplicates: itself, or the first row of its
    // group in the sheet; 0 when none.
    qint64 duplicate_of = 0;
    // For a duplicate inside the sheet: the table row of its group's first.
    int first_of_group = -1;
    std::vector<RowFinding> findings;  // errors first, then warnings
    bool has_warning = false;
    QStringList photos;  // the photo files to copy in, checked, in slot order

    // What grouping the rows again needs.
    int group = -1;            // rows with the same 12NC, or without one the same name and series
    qint64 stored_match = 0;   // the stored piece this row itself matches
    QString stored_reason;     // "bestaat al (12NC 123456789012)"
};

// The import check of a whole sheet: every row new, duplicate, in error or
// left out, and the rows that need a look (all but plain new ones).
struct ImportCheck {
    std::vector<RowCheck> rows;
    int new_rows = 0;
    int duplicates = 0;
    int errors = 0;
    int warnings = 0;   // rows to import that have warnings, left out or not
    int left_out = 0;   // of those, the rows left out
    bool warned_rows_left_out = false;
    std::vector<int> listed;  // rows that are not plain new ones, in order

    // One line per finding, the duplicate in its place between the errors
    // and the warnings: "Rij 41, 'Jaar': 20011 ligt niet tussen 1900 en 2027",
    // "Rij 14: dubbel in het bestand (rij 3)".
    std::vector<CheckLine> lines(const SheetTable& table, int row) const;
    // How many lines a row has, without making them.
    int line_count(int row) const;
    // The same in one line: "Rij 5, 'Prijs': 'twaalf' is geen bedrag; 'Jaar': ...".
    QString message(const SheetTable& table, int row) const;

    // Leaves the rows with warnings out of the import, or takes them in
    // again, and forms the groups of duplicates anew: the first row of a
    // group that is imported is its first.
    void leave_out_warned_rows(bool leave_out);
};

// Checks every row. sheet_folder is where relative photo paths start; the
// clock says which year is next and which dates lie in the future. Throws
// ImportCancelled when progress says stop.
ImportCheck check_import(const SheetTable& table, const ColumnMapping& mapping, const ExistingPieces& existing,
                         const QString& sheet_folder, const Clock& clock, const ImportProgress& progress = {});

// The rows in error, and the rows left out for their warnings, as a CSV
// file in the program's own format (byte-order mark, ";", CR LF), with the
// sheet's header and a last column "Fout" that holds the reasons, so they
// can be put right and imported again.
QByteArray error_rows_csv(const SheetTable& table, const ImportCheck& check);

}  // namespace fvm
