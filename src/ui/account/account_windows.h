#pragma once

#include <functional>
#include <optional>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "core/account/settings.h"

class QFont;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace fvm {

class FlonkerveldManagerApp;

// What the first-start, login, reset and settings windows share.

// A new password needs at least this many characters (counted as Unicode
// code points, so "é" or an emoji counts once).
inline constexpr int MIN_PASSWORD_LENGTH = 4;
int character_count(const QString& text);

// The stored user name; DEFAULT_USERNAME when the record has none.
QString stored_username(const SettingsRecord& record);

// The window's top-left corner: half the screen less the given half size,
// each rounded toward zero, y raised to min_y when given.
QPoint account_window_position(const QSize& screen, int half_width, int half_height,
                               std::optional<int> min_y = std::nullopt);
// The top-left corner that keeps a window's frame within the screen's free
// area, moved no further than needed; where the frame is larger than the area,
// its top-left corner goes to the area's.
QPoint keep_within(const QRect& frame, const QRect& available);
// Finishes pending layout work and moves the window there, on its own screen,
// then within the screen's free area, title bar included.
void place_account_window(QWidget* window, int half_width, int half_height,
                          std::optional<int> min_y = std::nullopt);

// The window icon, when the icon file exists; failures are ignored.
void set_account_icon(QWidget* window, const QString& icon_path);

// The first candidate file that exists, loaded into a label of the box's size
// by the fitting rule; nullptr when none exists or it can't be read (no message).
QLabel* make_account_logo(QWidget* parent, const QStringList& candidates, const QSize& box);

// One row of a two-column grid: the label on the left, its buddy entry to the
// right; the entry is named `name` and has the label's text as accessible
// name. Both belong to the grid's widget.
QLineEdit* add_grid_entry(QGridLayout* grid, int row, const QString& label_text, const char* name,
                          const QFont& label_font, const QFont& entry_font, int height, bool masked);

// Applies a change to the app's settings record and saves the record whole.
// When the change or the save fails the record is put back as it was, so
// memory never claims what the file lacks, and an error message "Fout" shows
// `what_failed`, a line break and the reason. True when stored.
bool change_settings(FlonkerveldManagerApp& app, QWidget* parent, const QString& what_failed,
                     const std::function<void(SettingsRecord&)>& change);

}  // namespace fvm
