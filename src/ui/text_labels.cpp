/*
 * Two plain-text labels that fit their text to the room they get: one shortens a single line, the
 * other breaks its text into lines and lets the mouse select it. Size hints add the same frame and
 * margins that drawing and hit-testing take off again, so measured and drawn text agree. Measured
 * widths and the last layout sit in mutable members that are compared with the present text and
 * font on use, so no setter has to reset them. A selection is a pair of positions in text(), which
 * mouse, keys and menu set and painting and copying read back.
 */
#include "ui/text_labels.h"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace fvm {

namespace {

// The room a label's frame, contents margins and margin take around its text.
QSize text_frame(const QLabel* label)
{
    const QMargins m = label->contentsMargins();
    const int margin = 2 * label->margin();
    return {m.left() + m.right() + margin, m.top() + m.bottom() + margin};
}

// The counterpart of text_frame(): contentsRect() has already left out the contents margins, so
// only the label's own margin still comes off each side.
QRect text_rect(const QLabel* label)
{
    const int margin = label->margin();
    return label->contentsRect().adjusted(margin, margin, -margin, -margin);
}

}  // namespace

// ---- ElidedLabel -----------------------------------------------------------

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void ElidedLabel::set_elide_mode(Qt::TextElideMode mode)
{
    mode_ = mode;
    // The size hints depend on the mode too: going to or from Qt::ElideNone swaps them for
    // QLabel's, so layouts must ask again as well as the text being redrawn.
    updateGeometry();
    update();
}

QString ElidedLabel::shown_text() const
{
    // A pixmap is drawn by QLabel in place of the text, so there is nothing to shorten then.
    if (!elides() || !pixmap().isNull())
        return text();
    return fontMetrics().elidedText(text(), mode_, text_rect(this).width());
}

int ElidedLabel::text_width() const
{
    // The starting width of -1 forces a first measurement even for an empty text in the default
    // font, where both comparisons would already match.
    if (measured_width_ < 0 || measured_text_ != text() || measured_font_ != font()) {
        measured_text_ = text();
        measured_font_ = font();
        measured_width_ = fontMetrics().horizontalAdvance(measured_text_);
    }
    return measured_width_;
}

QSize ElidedLabel::sizeHint() const
{
    if (!elides())
        return QLabel::sizeHint();
    // One line high at full width: a text of 120 pixels with a margin of 2 and no other frame asks
    // for 124.
    const QSize frame = text_frame(this);
    return {text_width() + frame.width(), fontMetrics().height() + frame.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    if (!elides())
        return QLabel::minimumSizeHint();
    // A few letters and the ellipsis, never more than the whole text.
    const int few = fontMetrics().horizontalAdvance(text().left(3) + QChar(0x2026));
    const QSize whole = sizeHint();
    // For a text of three letters or fewer the added ellipsis makes few the wider of the two, and
    // the whole width is taken instead.
    return {std::min(whole.width(), few + text_frame(this).width()), whole.height()};
}

bool ElidedLabel::event(QEvent* event)
{
    // The whole text shows as a tool tip while it is shortened.
    if (elides() && event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // A tip set by the caller has been let through to QLabel by now. When the text fits, a tip
        // still open from before is taken down.
        if (is_elided())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    if (!elides() || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // QLabel's own painting is skipped here, so the frame has to be drawn by hand.
    drawFrame(&painter);
    style()->drawItemText(&painter, text_rect(this), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown_text(), foregroundRole());
}

// ---- WrappingLabel ---------------------------------------------------------

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Keeps the size policy in step with hasHeightForWidth(): the height hangs on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool WrappingLabel::selectable() const
{
    return textInteractionFlags() & Qt::TextSelectableByMouse;
}

// Lays the text out anew only when width, text or font differ from the last call. The reference is
// to the one shared layout, so a later call with another width, also by way of heightForWidth(),
// changes what an earlier caller still holds.
const QTextLayout& WrappingLabel::layout_for(int width) const
{
    // A frame wider than the label gives zero or less, which becomes 1. No real width can
    // therefore equal the initial -1 that stands for no layout yet.
    const int line_width = std::max(1, width);
    if (line_width == laid_out_width_ && laid_out_text_ == text() && laid_out_font_ == font())
        return layout_;
    laid_out_width_ = line_width;
    laid_out_text_ = text();
    laid_out_font_ = font();
    QString shown = laid_out_text_;
    // QTextLayout breaks lines at the line separator, not at a newline. One character replaces one
    // character, so positions in the layout remain valid in text().
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout_.setText(shown);
    layout_.setFont(font());
    QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(line_width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout_.endLayout();
    return layout_;
}

int WrappingLabel::text_width() const
{
    return text_rect(this).width();
}

int WrappingLabel::heightForWidth(int width) const
{
    const QSize frame = text_frame(this);
    // An empty label keeps the height of one line.
    if (text().isEmpty())
        return fontMetrics().height() + frame.height();
    // Layouts ask for widths beyond the maximum; the label is never that wide.
    const QTextLayout& layout = layout_for(std::min(width, maximumWidth()) - frame.width());
    // Rounded up, so that a text 44.2 high gets 45 and its last line is not cut off.
    return static_cast<int>(std::ceil(layout.boundingRect().height())) + frame.height();
}

QSize WrappingLabel::sizeHint() const
{
    // The whole text on as few lines as its line breaks allow, within the
    // label's maximum width.
    const QFontMetrics fm = fontMetrics();
    int natural = 0;
    for (const QString& line : text().split(QLatin1Char('\n')))
        natural = std::max(natural, fm.horizontalAdvance(line));
    const QSize frame = text_frame(this);
    // With lines of 80 and 140 pixels, a frame of 10 and a maximum of 120, the width is 120, not
    // 150. The height is then that of the text wrapped at 110.
    const int width = std::min(natural + frame.width(), maximumWidth());
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const
{
    const int few = fontMetrics().averageCharWidth() * 6 + text_frame(this).width();
    const int width = std::min(few, sizeHint().width());
    // Only one line is promised here; the height for a given width comes from heightForWidth().
    return {width, fontMetrics().height() + text_frame(this).height()};
}

QStringList WrappingLabel::shown_lines() const
{
    const QTextLayout& layout = layout_for(text_width());
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << text().mid(line.textStart(), line.textLength());
    }
    return lines;
}

QString WrappingLabel::selected_text() const
{
    // Dragging leftwards puts the cursor before the anchor, so the ends are sorted first: 9 and 4
    // give the five characters from 4. Clamping turns the initial -1 pair into an empty selection
    // and keeps old positions within a text that has since become shorter.
    const int size = static_cast<int>(text().size());
    const int start = std::clamp(std::min(anchor_, cursor_), 0, size);
    const int end = std::clamp(std::max(anchor_, cursor_), 0, size);
    return text().mid(start, end - start);
}

void WrappingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect rect = text_rect(this);
    const QTextLayout& layout = layout_for(rect.width());
    QList<QTextLayout::FormatRange> selections;
    const QString selected = selected_text();
    if (!selected.isEmpty()) {
        QTextLayout::FormatRange range;
        range.start = std::clamp(std::min(anchor_, cursor_), 0, static_cast<int>(text().size()));
        range.length = static_cast<int>(selected.size());
        range.format.setBackground(palette().highlight());
        range.format.setForeground(palette().highlightedText());
        selections << range;
    }
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, rect.topLeft(), selections);
}

int WrappingLabel::position_at(const QPoint& point) const
{
    const QRect rect = text_rect(this);
    const QTextLayout& layout = layout_for(rect.width());
    const QPointF at = point - rect.topLeft();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (at.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(at.x());
    }
    return 0;
}

void WrappingLabel::mousePressEvent(QMouseEvent* event)
{
    if (!selectable() || event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // Both ends on one spot make an empty selection, which also clears the previous one.
    anchor_ = cursor_ = position_at(event->position().toPoint());
    update();
    event->accept();
}

void WrappingLabel::mouseMoveEvent(QMouseEvent* event)
{
    // Without an earlier press there is no anchor to stretch the selection from.
    if (!selectable() || !(event->buttons() & Qt::LeftButton) || anchor_ < 0) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    cursor_ = position_at(event->position().toPoint());
    update();
    event->accept();
}

void WrappingLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Press and moves have already completed the selection, so a selectable label has nothing left
    // to do.
    if (!selectable())
        QLabel::mouseReleaseEvent(event);
}

void WrappingLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!selectable()) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    // The run of text between blanks: a whole web address or file path.
    const QString& all = text();
    const int at = position_at(event->position().toPoint());
    // Grows both ways from the click until a blank or the end of the text: in "foto a/b.jpg klaar"
    // a click at 7 selects 5 to 12. If the button stays down, a move goes on selecting from the
    // start of that run.
    int start = at;
    int end = at;
    while (start > 0 && !all.at(start - 1).isSpace())
        --start;
    while (end < all.size() && !all.at(end).isSpace())
        ++end;
    anchor_ = start;
    cursor_ = end;
    update();
    event->accept();
}

void WrappingLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy_selection();
        event->accept();
    } else if (event->matches(QKeySequence::SelectAll)) {
        select_all();
        event->accept();
    } else {
        QLabel::keyPressEvent(event);
    }
}

void WrappingLabel::contextMenuEvent(QContextMenuEvent* event)
{
    if (!selectable()) {
        QLabel::contextMenuEvent(event);
        return;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("wrapping_label_menu"));
    // popup() returns at once, so the menu must delete itself on closing; as a child it also goes
    // when the label does.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("Kopiëren"), this, &WrappingLabel::copy_selection);
    copy->setEnabled(!selected_text().isEmpty());
    menu->addAction(QStringLiteral("Alles selecteren"), this, &WrappingLabel::select_all);
    // popup(), not exec(): the event loop goes on.
    menu->popup(event->globalPos());
}

void WrappingLabel::select_all()
{
    anchor_ = 0;
    cursor_ = static_cast<int>(text().size());
    update();
}

void WrappingLabel::copy_selection() const
{
    // Without a selection the clipboard keeps what it holds.
    const QString selected = selected_text();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

}  // namespace fvm
