#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace fvm {

class FlonkerveldManagerApp;

// The main window's keys: Ctrl+F puts the focus in the collection's search box
// (opening the collection first), Ctrl+N opens the item form for a new piece,
// Ctrl+S saves the form that is open, Ctrl+Z presses the undo the screen
// offers, Ctrl+L locks the program behind the login window. Leaving a form with changes asks first.
void add_main_window_keys(FlonkerveldManagerApp& app);

// A screen just opened gets the keyboard focus (on its first field or list,
// when it starts with one), so the focus doesn't stay behind on a sidebar
// button; and each of its lists and tables shows its current row when it
// gets the focus.
void focus_new_screen(QWidget* screen);

// Escape closes the window, as its close button does, when nothing in the
// window has a use for the key.
void close_on_escape(QWidget* window);

// Enter or Return in a window with one action: a button that has the focus
// is pressed, anywhere else the window's action runs. False for other keys.
bool enter_submits(QWidget* window, QKeyEvent* event, const std::function<void()>& submit);

}  // namespace fvm
