#pragma once

#include <QSize>
#include <QStringList>

class QWidget;

namespace fvm::test {

// What a person would see cut off in a shown window, one line per fault:
// - a label whose text is wider or taller than the label shows (labels that
//   elide on purpose, with an ellipsis, are passed over);
// - a button whose text doesn't fit inside it;
// - a label, button or input lying partly outside what its parents show
//   (the page of a scroll area counts as shown: it can be scrolled to);
// - widgets side by side that lie over each other;
// - a scroll area that scrolls sideways, unless sideways scrolling is allowed
//   (overflow hidden behind a scroll bar that is switched off always counts).
QStringList fit_problems(QWidget* window, bool sideways_scrolling_allowed);

// Lays out a shown window completely, also the rows that depend on their width.
void settle_layout(QWidget* window);

// A desktop's task bar and a window's title bar, in pixels of height.
inline constexpr int TASK_BAR = 40;
inline constexpr int TITLE_BAR = 30;

// The size of a maximised main window on a screen of the given size: the
// screen's width, less a task bar and a title bar in height.
QSize maximised_client_size(const QSize& screen);

}  // namespace fvm::test
