#include "core/reports/pdf_pictures.h"

#include <QBuffer>
#include <QPainter>

namespace fvm {

PdfPicture pdf_picture(QImage image)
{
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    } else {
        image = image.convertToFormat(QImage::Format_RGB888);
    }
    PdfPicture picture;
    picture.state = PdfPicture::Ready;
    picture.width = image.width();
    picture.height = image.height();
    QBuffer buffer(&picture.jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 85)) {
        picture.jpeg.clear();
        picture.rgb.reserve(qsizetype(picture.width) * picture.height * 3);
        for (int row = 0; row < image.height(); ++row)
            picture.rgb.append(reinterpret_cast<const char*>(image.constScanLine(row)), qsizetype(picture.width) * 3);
    }
    return picture;
}

int embed_picture(pdf::Document& doc, const PdfPicture& picture)
{
    if (picture.state != PdfPicture::Ready)
        return -1;
    return picture.jpeg.isEmpty() ? doc.add_rgb(picture.rgb, picture.width, picture.height)
                                  : doc.add_jpeg(picture.jpeg);
}

}  // namespace fvm
