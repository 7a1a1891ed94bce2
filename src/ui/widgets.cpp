#include "ui/widgets.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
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

SignLabel::SignLabel(const QString& sign, const QFont& font, const QSize& size, QWidget* parent)
    : QLabel(parent), size_(size)
{
    setFont(font);
    setText(sign);
    setFixedSize(size);
}

void SignLabel::paintEvent(QPaintEvent*)
{
    static QHash<QString, QPixmap> drawn;
    const qreal ratio = devicePixelRatioF();
    const QString key = text() + QLatin1Char('|') + font().key() + QLatin1Char('|') +
                        QString::number(size_.width()) + QLatin1Char('x') + QString::number(size_.height()) +
                        QLatin1Char('@') + QString::number(ratio);
    auto it = drawn.constFind(key);
    if (it == drawn.constEnd()) {
        QPixmap pixmap(size_ * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(QRect(QPoint(0, 0), size_), Qt::AlignCenter, text());
        painter.end();
        it = drawn.insert(key, pixmap);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, *it);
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
