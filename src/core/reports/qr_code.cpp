#include "core/reports/qr_code.h"

#include <memory>

#include <qrencode.h>

namespace fvm {

namespace {

constexpr int QUIET_ZONE = 4;

using Encoded = std::unique_ptr<QRcode, void (*)(QRcode*)>;

// ECI 26: the bytes are UTF-8. Without it a reader guesses the character
// set, and a text of mostly plain letters with one "…" may come out as
// Shift JIS.
constexpr unsigned int ECI_UTF8 = 26;

Encoded encode(const QByteArray& bytes)
{
    const std::unique_ptr<QRinput, void (*)(QRinput*)> input(QRinput_new2(0, QR_ECLEVEL_M), &QRinput_free);
    if (!input || QRinput_appendECIheader(input.get(), ECI_UTF8) != 0 ||
        QRinput_append(input.get(), QR_MODE_8, static_cast<int>(bytes.size()),
                       reinterpret_cast<const unsigned char*>(bytes.constData())) != 0)
        return Encoded(nullptr, &QRcode_free);
    return Encoded(QRcode_encodeInput(input.get()), &QRcode_free);
}

bool fits(qsizetype n)
{
    const Encoded code = encode(QByteArray(n, 'a'));
    return code && code->version <= QR_MAX_VERSION;
}

}  // namespace

int qr_capacity()
{
    // Found once from the encoder itself rather than copied from a table.
    static const int capacity = [] {
        qsizetype low = 1;
        qsizetype high = 8192;
        while (high - low > 1) {
            const qsizetype mid = (low + high) / 2;
            (fits(mid) ? low : high) = mid;
        }
        return static_cast<int>(low);
    }();
    return capacity;
}

std::optional<QrCode> make_qr_code(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > qr_capacity())
        return std::nullopt;
    const Encoded encoded = encode(bytes);
    if (!encoded || encoded->version > QR_MAX_VERSION)
        return std::nullopt;
    QrCode code;
    code.version = encoded->version;
    code.size = encoded->width;
    code.dark.resize(static_cast<size_t>(code.size) * static_cast<size_t>(code.size));
    for (size_t i = 0; i < code.dark.size(); ++i)
        code.dark[i] = (encoded->data[i] & 1) != 0;
    return code;
}

std::vector<pdf::Rect> qr_rectangles(const QrCode& code, const pdf::Rect& square)
{
    std::vector<pdf::Rect> rects;
    if (code.size <= 0)
        return rects;
    const double module = std::min(square.width, square.height) / (code.size + 2 * QUIET_ZONE);
    const double left = square.left + QUIET_ZONE * module;
    const double top = square.top() - QUIET_ZONE * module;
    // A hair of overlap between rows, so that no light seam shows between
    // modules where a viewer smooths the edges.
    const double overlap = module * 0.02;
    for (int y = 0; y < code.size; ++y) {
        int x = 0;
        while (x < code.size) {
            if (!code.dark[static_cast<size_t>(y * code.size + x)]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < code.size && code.dark[static_cast<size_t>(y * code.size + x)])
                ++x;
            rects.push_back({left + start * module, top - (y + 1) * module - overlap, (x - start) * module,
                             module + overlap});
        }
    }
    return rects;
}

}  // namespace fvm
