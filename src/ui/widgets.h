#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSize>

#include "ui/text_labels.h"

namespace fvm {

// A frame that reports a left click anywhere on it, also on the labels it
// holds (labels pass their clicks on to their parent). It takes the focus by
// Tab, and Enter, Return or Space count as a click, so it works without a mouse.
class ClickableFrame : public QFrame {
    Q_OBJECT
public:
    explicit ClickableFrame(QWidget* parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool pressed_ = false;
};

// A label that reports a left click, with the same keyboard use as
// ClickableFrame. It can shorten its text with an ellipsis (set_elide_mode).
class ClickableLabel : public ElidedLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool pressed_ = false;
};

// A label that shows one sign (an emoji) in its font. The sign is drawn once
// per text, font and size and then reused: laying out a colour-emoji glyph
// afresh costs milliseconds, which a list of placeholders pays many times over.
// text() stays the sign, for screen readers and tests.
class SignLabel : public QLabel {
    Q_OBJECT
public:
    SignLabel(const QString& sign, const QFont& font, const QSize& size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize size_;
};

// An image shown by the fitting rule in its display box, which gives way when
// the window has less room than the box: the image is then fitted into the
// room there is (down to the minimum box, a quarter of the box unless set), so
// a logo or photo never lies over its neighbours on a low screen. pixmap() is
// the image at its box size.
class FittedImageLabel : public QLabel {
    Q_OBJECT
public:
    FittedImageLabel(const QImage& image, const QSize& box, QWidget* parent = nullptr);
    // nullptr, with the reason in error, when the file can't be read as an image.
    static FittedImageLabel* from_file(QWidget* parent, const QString& path, const QSize& box,
                                       QString* error = nullptr);

    void set_minimum_box(const QSize& minimum) { minimum_ = minimum; updateGeometry(); }

    QSize sizeHint() const override { return box_; }
    QSize minimumSizeHint() const override { return minimum_; }
    // The size the image is drawn at, at the label's present size.
    QSize shown_size() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize box_;
    QSize minimum_;
    mutable QPixmap scaled_;
};

// The size a window gets on the screen it opens on (its parent's screen, for a
// window that belongs to another): the preferred size where the screen's free
// area has room for it and its title bar, else as much as there is.
QSize window_size_on_screen(const QWidget* window, const QSize& preferred);

// In a form that scrolls, a mouse wheel turned over a choice box changes the
// box only while it has the keyboard focus; otherwise the form scrolls, so
// scrolling past Status or Conditie never changes them. Applies to the choice
// boxes and number boxes inside form; they no longer take the focus by wheel.
void scroll_past_choice_boxes(QWidget* form);

// Ends a window's keep-on-top hint without hiding and showing it again
// (QWidget::setWindowFlags would), so it stays where it is, in normal stacking.
void drop_keep_on_top(QWidget* window);

// Loads an image file (upright, read afresh) into a label of exactly the box's
// size, the image scaled to fit and centred. Returns false with the reason in
// error when the file can't be read as an image; the label is then left as it was.
bool show_image_fitted(QLabel* label, const QString& path, const QSize& box, QString* error = nullptr);

}  // namespace fvm
