/*
 * Builds a test picture from three linear colour ramps, with starting values taken from the seed
 * and one random offset per pixel shared by its three channels.
 */
#include "support/photos.h"

#include <algorithm>
#include <random>

namespace fvm::bench {

QImage photo_like(QSize size, int seed, int grain)
{
    QImage image(size, QImage::Format_RGB32);
    // minstd_rand turns a seed of 0 into 1, so without the + 1 the seeds 0 and 1 would share their
    // grain.
    std::minstd_rand rng(static_cast<unsigned>(seed) + 1);
    const int r0 = seed * 37 % 200, g0 = seed * 61 % 200, b0 = seed * 83 % 200;
    // About fifty steps of colour across, fifty down and sixty corner to corner.
    const int across = std::max(1, size.width() / 50);
    const int down = std::max(1, size.height() / 50);
    const int diagonal = std::max(1, (size.width() + size.height()) / 60);
    // A grain of 8 gives 17 and offsets from -8 to 8.
    const unsigned spread = static_cast<unsigned>(2 * grain + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = static_cast<int>(rng() % spread) - grain;
            line[x] = qRgb(std::clamp(r0 + x / across + n, 0, 255), std::clamp(g0 + y / down + n, 0, 255),
                           std::clamp(b0 + (x + y) / diagonal + n, 0, 255));
        }
    }
    return image;
}

}  // namespace fvm::bench
