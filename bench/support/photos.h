#pragma once

#include <QImage>
#include <QSize>

namespace fvm::bench {

// A photo-like picture of the given size: a smooth colour field of its own
// per seed with grain of up to ±grain in every channel. More grain makes a
// larger JPEG, as a busier real photo does.
QImage photo_like(QSize size, int seed, int grain);

}  // namespace fvm::bench
