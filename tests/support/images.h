#pragma once

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QString>

namespace fvm::test {

// A picture whose left half is `left` and right half `right`, so a test can
// tell which way up it is shown.
QImage two_tone_image(int width, int height, const QColor& left = Qt::red, const QColor& right = Qt::blue);

// Writes an image in the given format ("PNG", "JPEG", "WEBP", "BMP").
void write_image(const QString& path, const QImage& image, const char* format);
void write_png(const QString& path, int width = 40, int height = 20);

// A JPEG written by QImage with an Exif APP1 segment carrying the given
// orientation tag (1 to 8) inserted after the JFIF header.
void write_jpeg_with_orientation(const QString& path, const QImage& image, int orientation);
QByteArray exif_orientation_segment(int orientation);

// A file with an image extension that holds no image.
void write_not_an_image(const QString& path);

// Whether Qt here can write and read WebP (the image-formats plugins).
bool webp_supported();

// The colour near the middle of the top and of the bottom quarter.
QColor top_colour(const QImage& image);
QColor bottom_colour(const QImage& image);
// True when the colours are within a JPEG's rounding of each other.
bool close_to(const QColor& a, const QColor& b);

// Qt's image allocation limit, in MB, for the length of a test.
class AllocationLimit {
public:
    explicit AllocationLimit(int mb) : previous_(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(mb);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(previous_); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    int previous_;
};

}  // namespace fvm::test
