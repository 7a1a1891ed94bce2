#include "ui/widgets.h"

#include <QMouseEvent>
#include <QPixmap>

#include "core/images.h"

namespace fvm {

void ClickableFrame::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableFrame::mouseReleaseEvent(QMouseEvent* event)
{
    const bool was_pressed = pressed_;
    pressed_ = false;
    if (was_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool was_pressed = pressed_;
    pressed_ = false;
    if (was_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

bool show_image_fitted(QLabel* label, const QString& path, const QSize& box, QString* error)
{
    const QImage image = read_image_fitted(path, box, error);
    if (image.isNull())
        return false;
    label->setFixedSize(box);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QString());
    label->setPixmap(QPixmap::fromImage(image));
    return true;
}

}  // namespace fvm
