/*
 * Turns a photo into JPEG bytes, or packed RGB when encoding yields none, and registers whichever
 * it holds with the document.
 */
#include "core/reports/pdf_pictures.h"

#include "core/media/images.h"

namespace fvm {

PdfPicture pdf_picture(QImage image)
{
    image = flattened_rgb(image);
    PdfPicture picture;
    picture.state = PdfPicture::Ready;
    picture.width = image.width();
    picture.height = image.height();
    picture.jpeg = jpeg_bytes(image, PDF_JPEG_QUALITY);
    if (picture.jpeg.isEmpty()) {
        picture.rgb.reserve(qsizetype(picture.width) * picture.height * 3);
        // Copied row by row because QImage pads scan lines to 4 bytes while add_rgb takes them
        // tightly packed: 3 pixels fill 9 bytes of a 12-byte line.
        for (int row = 0; row < image.height(); ++row)
            picture.rgb.append(reinterpret_cast<const char*>(image.constScanLine(row)), qsizetype(picture.width) * 3);
    }
    return picture;
}

PdfPicture pdf_picture(const JpegPicture& picture)
{
    switch (picture.state) {
    case Thumbnail::State::Ready:
        break;
    // Pending also comes back as Missing, which prepare_photo then turns into Unreadable.
    case Thumbnail::State::Missing:
    case Thumbnail::State::Pending:
        return {};
    case Thumbnail::State::Unreadable:
    case Thumbnail::State::TooLarge:
        return {PdfPicture::Unreadable, {}, {}, 0, 0};
    }
    // Ready without JPEG bytes: the image itself goes through the other overload, which can fall
    // back to RGB.
    if (picture.jpeg.isEmpty())
        return pdf_picture(picture.image);
    return {PdfPicture::Ready, picture.jpeg, {}, picture.size.width(), picture.size.height()};
}

int embed_picture(pdf::Document& doc, const PdfPicture& picture)
{
    if (picture.state != PdfPicture::Ready)
        return -1;
    return picture.jpeg.isEmpty() ? doc.add_rgb(picture.rgb, picture.width, picture.height)
                                  : doc.add_jpeg(picture.jpeg);
}

}  // namespace fvm
