#pragma once

#include <functional>
#include <vector>

#include <QFont>
#include <QRect>
#include <QString>

class QEvent;
class QPainter;

namespace fvm {

// A row of buttons drawn inside a list cell rather than built as widgets, so a
// list of thousands of rows costs no widgets: right-aligned in the cell and
// centred in its height.
class RowButtons {
public:
    enum class Look { Plain, Ok, Danger };
    struct Button {
        QString text;
        int width = 75;
        Look look = Look::Plain;
    };
    static constexpr int Height = 28;
    static constexpr int Spacing = 6;
    static constexpr int Padding = 8;

    RowButtons(std::vector<Button> buttons, QFont font);

    int count() const { return int(buttons_.size()); }
    const QString& text(int button) const { return buttons_[size_t(button)].text; }
    // The width of the cell that holds them, its padding included.
    int cell_width() const;
    std::vector<QRect> rects(const QRect& cell) const;
    // The button at pos, or -1.
    int at(const QRect& cell, const QPoint& pos) const;
    // hover and focus: the button under the mouse and the one the keyboard
    // stands on (-1 for none); a disabled button is drawn faded.
    void paint(QPainter* painter, const QRect& cell, int hover, int focus,
               const std::vector<bool>& enabled = {}) const;

private:
    std::vector<Button> buttons_;
    QFont font_;
};

// The mouse over one list's drawn buttons: which one it is over, and a click
// as a press and a release on the same button of the same row.
class RowButtonsMouse {
public:
    struct Outcome {
        bool handled = false;       // the event was a press or release on a button
        bool hover_changed = false;
        int clicked = -1;           // the button clicked, or -1
    };
    // enabled: whether a button of the row takes clicks.
    Outcome handle(QEvent* event, const RowButtons& buttons, const QRect& cell, int row,
                   const std::function<bool(int)>& enabled = {});
    int hover(int row) const { return row == hover_row_ ? hover_button_ : -1; }
    void leave() { hover_row_ = -1; }

private:
    int hover_row_ = -1;
    int hover_button_ = -1;
    int pressed_row_ = -1;
    int pressed_button_ = -1;
};

}  // namespace fvm
