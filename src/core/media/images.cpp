#include "core/media/images.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include "core/outside_file.h"

namespace fvm {

namespace {

// A reader of an image file that is open only when the file is a regular
// one: the open of a FIFO named as a photo would wait for good, on the
// interface thread as often as not. With anything else it reads nothing and
// says why.
class ImageFile {
public:
    explicit ImageFile(const QString& path)
    {
        if (open_outside_file(file_, path, &problem_))
            reader_.setDevice(&file_);
    }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    QImageReader& reader() { return reader_; }
    QString error() const { return problem_.text.isEmpty() ? reader_.errorString() : problem_.text; }

private:
    QFile file_;
    Refusal problem_;
    QImageReader reader_;
};

}  // namespace

QSize fit_size(const QSize& size, const QSize& box)
{
    if (size.isEmpty() || box.isEmpty())
        return {};
    // Rounding down can take a thin picture to zero: 4000x10 in a box of 100x100 becomes 100x0,
    // raised here to 100x1.
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QSize upright_image_size(const QString& path)
{
    ImageFile file(path);
    QImageReader& probe = file.reader();
    probe.setAutoTransform(true);
    QSize size = probe.size();
    if (size.isValid() && (probe.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

namespace {

QImage read(const QString& path, const QSize& target_upright, QString* error, bool shrink_while_decoding = false)
{
    ImageFile file(path);
    QImageReader& reader = file.reader();
    reader.setAutoTransform(true);
    // Below quality 50 Qt's JPEG reader scales in the DCT (1/2, 1/4, 1/8)
    // instead of decoding the full picture first.
    if (shrink_while_decoding)
        reader.setQuality(49);
    QSize stored = reader.size();
    const bool swaps = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (target_upright.isValid() && stored.isValid()) {
        const QSize target_stored = swaps ? target_upright.transposed() : target_upright;
        // Decode at reduced size only when shrinking; growing is done after reading.
        if (target_stored.width() < stored.width() && target_stored.height() < stored.height())
            reader.setScaledSize(target_stored);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = file.error();
        return {};
    }
    return image;
}

}  // namespace

QImage read_image_fitted(const QString& path, const QSize& box, QString* error)
{
    const QSize stored = upright_image_size(path);
    const QSize target = stored.isValid() ? fit_size(stored, box) : QSize();
    QImage image = read(path, target, error);
    if (image.isNull())
        return image;
    // Worked out from the decoded picture, which is still at full size when the header gave no
    // size or the box is larger.
    const QSize wanted = fit_size(image.size(), box);
    if (image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

namespace {

QImage read_upright(const QString& path, const QSize& max_size, QString* error, bool shrink_while_decoding)
{
    if (!max_size.isValid())
        return read(path, QSize(), error);
    const QSize stored = upright_image_size(path);
    QSize target;
    // A photo that already fits keeps an invalid target, so it is not enlarged.
    if (stored.isValid() && (stored.width() > max_size.width() || stored.height() > max_size.height()))
        target = fit_size(stored, max_size);
    return read(path, target, error, shrink_while_decoding);
}

}  // namespace

QImage read_image_upright(const QString& path, const QSize& max_size, QString* error)
{
    return read_upright(path, max_size, error, false);
}

QImage read_image_upright_shrunk(const QString& path, const QSize& max_size, QString* error)
{
    return read_upright(path, max_size, error, true);
}

QByteArray image_format(const QString& path)
{
    ImageFile file(path);
    return file.reader().format();
}

QImage flattened_rgb(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage flat(image.size(), QImage::Format_RGB888);
    // A new QImage has undefined pixels, so the white must come before the drawing.
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

QByteArray jpeg_bytes(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // make_jpeg_picture takes the empty result as its cue to hand out the image itself.
    if (!flattened_rgb(image).save(&buffer, "JPEG", quality))
        return {};
    return bytes;
}

}  // namespace fvm
