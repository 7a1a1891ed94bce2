#pragma once

#include "core/store/row.h"

namespace fvm {

// The record a copy of a piece starts from: every field of the piece except
// what belongs to that one piece alone, its id, 12NC, serial number and
// photos, which are empty.
Row copy_for_new_item(const Row& item);

}  // namespace fvm
