/*
 * Makes small pictures for tests, encodes them and reads colours back from an image. Encoding goes
 * to a buffer in memory first, and write_file then puts the bytes on disk; the JPEG path uses that
 * step to splice an Exif segment into the bytes. An image that can't be encoded ends the program
 * through qFatal.
 */
#include "support/images.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "support/app_fixture.h"

namespace fvm::test {

QImage two_tone_image(int width, int height, const QColor& left, const QColor& right)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, left);
    // The right half takes the odd column: a width of 5 gives 2 left and 3 right.
    painter.fillRect(width / 2, 0, width - width / 2, height, right);
    return image;
}

void write_image(const QString& path, const QImage& image, const char* format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, 95))
        qFatal("cannot encode %s", format);
    write_file(path, buffer.data());
}

void write_png(const QString& path, int width, int height)
{
    write_image(path, two_tone_image(width, height), "PNG");
}

QByteArray exif_orientation_segment(int orientation)
{
    // APP1 "Exif\0\0", then a big-endian TIFF header with one IFD holding
    // one entry: Orientation (0x0112), SHORT, count 1.
    QByteArray tiff;
    // The sizes are given because the literals hold zero bytes, at which a plain C string would
    // end.
    tiff += QByteArray("MM\x00\x2A", 4);
    tiff += QByteArray("\x00\x00\x00\x08", 4);           // IFD0 at offset 8
    tiff += QByteArray("\x00\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\x00\x03", 4);           // tag, type SHORT
    tiff += QByteArray("\x00\x00\x00\x01", 4);           // count
    // A SHORT sits at the front of the four-byte value field, so orientation 6 is written as 00 06
    // 00 00.
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray("\x00\x00", 2);                   // value padding
    tiff += QByteArray("\x00\x00\x00\x00", 4);           // no next IFD
    QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // The length counts its own two bytes but not the marker: 26 bytes of TIFF and 6 of "Exif"
    // make 32, so 34 is stored as 00 22.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char((length >> 8) & 0xFF);
    segment += char(length & 0xFF);
    segment += payload;
    return segment;
}

void write_jpeg_with_orientation(const QString& path, const QImage& image, int orientation)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 95))
        qFatal("cannot encode JPEG");
    QByteArray bytes = buffer.data();
    if (!bytes.startsWith("\xFF\xD8"))
        qFatal("not a JPEG");
    // After SOI, and after the JFIF APP0 segment when there is one.
    qsizetype at = 2;
    // The segment's length starts at byte 4 and includes itself, so a length of 16 puts the
    // insertion at byte 20. quint8 keeps bytes above 127 from turning negative.
    if (bytes.size() > 6 && quint8(bytes[2]) == 0xFF && quint8(bytes[3]) == 0xE0)
        at = 4 + ((quint8(bytes[4]) << 8) | quint8(bytes[5]));
    bytes.insert(at, exif_orientation_segment(orientation));
    write_file(path, bytes);
}

void write_not_an_image(const QString& path)
{
    write_file(path, QByteArray("Dit is geen afbeelding, alleen wat tekst.\n"));
}

bool webp_supported()
{
    return QImageWriter::supportedImageFormats().contains("webp") &&
           QImageReader::supportedImageFormats().contains("webp");
}

QColor top_colour(const QImage& image)
{
    // Column width / 2 already belongs to the right half, so an upright two-tone picture gives the
    // right colour here and in bottom_colour; after a quarter turn the two differ.
    return image.pixelColor(image.width() / 2, image.height() / 4);
}

QColor bottom_colour(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() * 3 / 4);
}

bool close_to(const QColor& a, const QColor& b)
{
    // Each channel may be off by up to 39: 255 matches 216 but not 215.
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

}  // namespace fvm::test
