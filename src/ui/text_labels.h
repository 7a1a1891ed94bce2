#pragma once

#include <QLabel>
#include <QTextLayout>

namespace fvm {

// A one-line label that shortens its text with an ellipsis when it has less
// room than the text needs, instead of cutting it off mid-letter. text() (and
// so the screen reader) keeps the whole text, and so does the tool tip while
// the text is shortened. It asks for the room of its whole text but makes do
// with a few letters, so a long name never pushes its neighbours aside. With
// Qt::ElideNone it is a plain label.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    void set_elide_mode(Qt::TextElideMode mode);
    bool elides() const { return mode_ != Qt::ElideNone; }
    // The text as it is drawn at the label's present width.
    QString shown_text() const;
    bool is_elided() const { return shown_text() != text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The width of the whole text, worked out once per text and font: the
    // layouts ask for the hints many times over.
    int text_width() const;

    Qt::TextElideMode mode_;
    mutable QString measured_text_;
    mutable QFont measured_font_;
    mutable int measured_width_ = -1;
};

// A label that wraps its text at word boundaries and, where one word is
// longer than the line (a web address, a name without spaces), inside that
// word: it never asks for more width than a few letters, and its height
// follows its width (up to its maximum width). With Qt::TextSelectableByMouse
// its text can be selected with the mouse and copied from its context menu.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The text of each drawn line at the label's present width.
    QStringList shown_lines() const;
    QString selected_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool selectable() const;
    // The text laid out at a text width; the last layout is kept.
    const QTextLayout& layout_for(int text_width) const;
    int text_width() const;
    int position_at(const QPoint& point) const;
    void select_all();
    void copy_selection() const;

    mutable QTextLayout layout_;
    mutable int laid_out_width_ = -1;
    mutable QString laid_out_text_;
    mutable QFont laid_out_font_;
    int anchor_ = -1;
    int cursor_ = -1;
};

}  // namespace fvm
