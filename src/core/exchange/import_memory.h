#pragma once

#include <optional>

#include <QDateTime>

#include "core/exchange/import_mapping.h"

namespace fvm {

class UiState;

// The mapping the last import of a sheet with these headers used, and when.
struct RememberedMapping {
    ColumnMapping mapping;  // every column's reason is Remembered
    QDateTime used;
};

// The remembered mapping for the headers of this sheet (the same headers in
// any order, compared as normalize_header gives them), or nothing. Columns
// are found again by their header; a field the program no longer has is
// left out, and a mapping that keeps no field at all is not offered.
// Only fields the target takes come back.
std::optional<RememberedMapping> remembered_mapping(const UiState& state, const SheetTable& table,
                                                    ImportTarget target = ImportTarget::Collection);

// Keeps the mapping of this sheet's headers, used at `when`, in the UI
// state, before those of other headers; the oldest go beyond a few dozen.
void remember_mapping(UiState& state, const SheetTable& table, const ColumnMapping& mapping, const QDateTime& when);

// "Vorige koppeling gebruiken (van 14-12-2025)"
QString remembered_mapping_text(const RememberedMapping& remembered);

}  // namespace fvm
