#pragma once

#include <optional>
#include <vector>

#include <QByteArray>

#include "core/reports/pdf_layout.h"

namespace fvm {

// A QR code as its modules, row by row from the top; true is dark.
struct QrCode {
    int version = 0;
    int size = 0;  // modules a side, the quiet zone not included
    std::vector<bool> dark;
};

// The largest code the labels print: 77 modules a side, each a third of a
// millimetre in a 28 mm square (with its quiet zone), which a phone camera
// still reads at a hand's length.
inline constexpr int QR_MAX_VERSION = 15;

// The number of bytes a code of at most QR_MAX_VERSION holds, at error
// correction level M (a label may get scuffed), in byte mode.
int qr_capacity();

// The code of the bytes, marked as UTF-8 text, at level M in byte mode; nothing
// when they take more than qr_capacity().
std::optional<QrCode> make_qr_code(const QByteArray& bytes);

// The dark modules as rectangles filling square, which keeps a quiet zone of
// four modules on every side; the dark runs of a row are joined into one.
std::vector<pdf::Rect> qr_rectangles(const QrCode& code, const pdf::Rect& square);

}  // namespace fvm
