#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace fvm {

// The largest size that fits within box while keeping the proportions of size
// (scaled up or down; never stretched or cropped).
QSize fit_size(const QSize& size, const QSize& box);

// The size of the picture in an image file once it is turned upright (EXIF
// orientation applied), read from the header only; invalid when it can't be told.
QSize upright_image_size(const QString& path);

// Every image file is opened only when it is a regular file (see
// open_outside_file): a FIFO or a device under a photo's name reads as an
// unreadable image instead of blocking.

// Reads an image file upright (EXIF orientation applied), decoded straight at
// the size that fits within box when that is smaller than the file's own size.
// A null image with the reason in error when the file can't be read.
QImage read_image_fitted(const QString& path, const QSize& box, QString* error = nullptr);

// Reads an image file upright at its own size, or at most at max_size (keeping
// proportions) when max_size is valid.
QImage read_image_upright(const QString& path, const QSize& max_size = QSize(), QString* error = nullptr);
// The same, but a large JPEG is shrunk while it is decoded (several times
// faster; for reports that read many photos at a fraction of their size).
QImage read_image_upright_shrunk(const QString& path, const QSize& max_size, QString* error = nullptr);

// The format of the image file by its content ("jpeg", "png", ...); empty
// when it is no image or no regular file.
QByteArray image_format(const QString& path);

// The image as 24-bit RGB, drawn onto white where it has transparency.
QImage flattened_rgb(const QImage& image);

// The image as a JPEG file at the quality (0 to 100), transparency flattened
// onto white; empty where no JPEG writer is available.
QByteArray jpeg_bytes(const QImage& image, int quality);

}  // namespace fvm
