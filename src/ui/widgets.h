#pragma once

#include <QFrame>
#include <QLabel>
#include <QSize>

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

// A label that reports a left click, with the same keyboard use as ClickableFrame.
class ClickableLabel : public QLabel {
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

// Ends a window's keep-on-top hint without hiding and showing it again
// (QWidget::setWindowFlags would), so it stays where it is, in normal stacking.
void drop_keep_on_top(QWidget* window);

// Loads an image file (upright, read afresh) into a label of exactly the box's
// size, the image scaled to fit and centred. Returns false with the reason in
// error when the file can't be read as an image; the label is then left as it was.
bool show_image_fitted(QLabel* label, const QString& path, const QSize& box, QString* error = nullptr);

}  // namespace fvm
