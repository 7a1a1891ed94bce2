/*
 * Gives Qt widgets the click, sizing and wheel behaviour the program's forms and lists need. The
 * clickable types turn mouse and keyboard input into one clicked() signal and paint a focus ring
 * over what their base class drew. The sign label paints from a pixmap store shared by its
 * instances, while the image label works out at each paint how large the picture can be. Free
 * functions adjust widgets and windows that already exist.
 */
#include "ui/widgets.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "core/media/images.h"
#include "ui/theme.h"

namespace fvm {

namespace {

bool is_activation_key(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
}

// A thin ring inside the widget while it has the keyboard focus.
void paint_focus_ring(QWidget* widget)
{
    if (!widget->hasFocus())
        return;
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(COLOR_NAVY), 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-pixel pen is centred on its line, so the rectangle moves in by 1 on each side: in a
    // widget 100 wide the line runs from 1 to 99 and the left stroke covers 0 to 2, none of it cut
    // off.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1), 6, 6);
}

}  // namespace

ClickableFrame::ClickableFrame(QWidget* parent) : QFrame(parent)
{
    // Without click focus, a mouse click leaves the keyboard focus, and so the ring, where it was.
    setFocusPolicy(Qt::TabFocus);
}

void ClickableFrame::keyPressEvent(QKeyEvent* event)
{
    if (is_activation_key(event)) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

void ClickableFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    paint_focus_ring(this);
}

ClickableLabel::ClickableLabel(QWidget* parent) : ElidedLabel(QString(), parent, Qt::ElideNone)
{
    setFocusPolicy(Qt::TabFocus);
}

void ClickableLabel::keyPressEvent(QKeyEvent* event)
{
    if (is_activation_key(event)) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    ElidedLabel::keyPressEvent(event);
}

void ClickableLabel::paintEvent(QPaintEvent* event)
{
    ElidedLabel::paintEvent(event);
    paint_focus_ring(this);
}

void ClickableFrame::mousePressEvent(QMouseEvent* event)
{
    // Another button pressed during a left press makes this false and so cancels the click.
    // Accepting the press brings the release here too, even when the mouse has left the widget by
    // then.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableFrame::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the signal goes out, because a slot may run an event loop of its own, such as
    // a dialog's.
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
    // The ratio is part of the key, so a label on a 1.5 screen doesn't reuse, stretched, what was
    // drawn for a 1.0 screen.
    const QString key = text() + QLatin1Char('|') + font().key() + QLatin1Char('|') +
                        QString::number(size_.width()) + QLatin1Char('x') + QString::number(size_.height()) +
                        QLatin1Char('@') + QString::number(ratio);
    auto it = drawn.constFind(key);
    if (it == drawn.constEnd()) {
        // A 32x32 sign at ratio 1.5 gets 48x48 real pixels; with the ratio set on the pixmap, the
        // painter still works in the 32x32 units of size_.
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

FittedImageLabel::FittedImageLabel(const QImage& image, const QSize& box, QWidget* parent)
    : QLabel(parent), box_(box), minimum_(box / 4)
{
    setAlignment(Qt::AlignCenter);
    setPixmap(QPixmap::fromImage(image));
    // Maximum lets a layout shrink the label below sizeHint(), down to minimumSizeHint(), but not
    // stretch it past the box.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

FittedImageLabel* FittedImageLabel::from_file(QWidget* parent, const QString& path, const QSize& box, QString* error)
{
    const QImage image = read_image_fitted(path, box, error);
    return image.isNull() ? nullptr : new FittedImageLabel(image, box, parent);
}

QSize FittedImageLabel::shown_size() const
{
    // Only ever shrinks: a 400x200 image in 300x300 of room becomes 300x150, and in 500x500 it
    // stays 400x200.
    const QSize image = pixmap().size();
    const QSize room = contentsRect().size();
    if (image.width() <= room.width() && image.height() <= room.height())
        return image;
    return image.scaled(room, Qt::KeepAspectRatio);
}

void FittedImageLabel::paintEvent(QPaintEvent*)
{
    const QPixmap& image = pixmap();
    if (image.isNull())
        return;
    const QSize size = shown_size();
    // A null scaled_ is what selects the original below, so the reduced copy is dropped once the
    // image fits at full size.
    if (size == image.size())
        scaled_ = QPixmap();
    else if (scaled_.size() != size)
        scaled_ = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QPixmap& shown = scaled_.isNull() ? image : scaled_;
    const QRect room = contentsRect();
    QPainter painter(this);
    painter.drawPixmap(room.left() + (room.width() - size.width()) / 2,
                       room.top() + (room.height() - size.height()) / 2, shown);
}

namespace {

// Passes a wheel turned over a box without focus on to the form around it.
class WheelToForm final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto* box = qobject_cast<QWidget*>(watched);
        if (!box || box->hasFocus())
            return false;
        // Not accepted: the toolkit offers it to the parents, up to the scroll area.
        event->ignore();
        // True keeps the event from the box itself, whose own handler would change the value.
        return true;
    }
};

}  // namespace

void scroll_past_choice_boxes(QWidget* form)
{
    // One filter serves every form and belongs to the application object, which must exist by the
    // first call. The boxes are looked up once, so a box added to the form later isn't covered.
    static WheelToForm* filter = new WheelToForm(qApp);
    QList<QWidget*> boxes;
    for (QComboBox* box : form->findChildren<QComboBox*>())
        boxes << box;
    for (QAbstractSpinBox* box : form->findChildren<QAbstractSpinBox*>())
        boxes << box;
    for (QWidget* box : boxes) {
        // With wheel focus a box would take the focus just before the wheel event reaches it, and
        // the filter would then let the event through.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(filter);
    }
}

QSize window_size_on_screen(const QWidget* window, const QSize& preferred)
{
    // Room for a title bar and the frame, which aren't known before the
    // window is shown.
    static constexpr QSize frame(16, 40);
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : window;
    const QScreen* screen = owner->screen();
    if (!screen)
        return preferred;
    // Width and height are limited separately: a preferred 1200x900 with 1366x728 available has
    // 1350x688 of room and becomes 1200x688.
    return preferred.boundedTo(screen->availableGeometry().size() - frame);
}

void drop_keep_on_top(QWidget* window)
{
    if (!(window->windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    const Qt::WindowFlags flags = window->windowFlags() & ~Qt::WindowStaysOnTopHint;
    // The widget's own record first, then the native window, which keeps it
    // mapped; without a native window yet the record is all there is.
    window->overrideWindowFlags(flags);
    if (QWindow* handle = window->windowHandle())
        handle->setFlags(flags);
}

bool show_image_fitted(QLabel* label, const QString& path, const QSize& box, QString* error)
{
    const QImage image = read_image_fitted(path, box, error);
    if (image.isNull())
        return false;
    label->setFixedSize(box);
    label->setAlignment(Qt::AlignCenter);
    // A label holds either text or a pixmap, so setting the text after the pixmap would clear the
    // image.
    label->setText(QString());
    label->setPixmap(QPixmap::fromImage(image));
    return true;
}

}  // namespace fvm
