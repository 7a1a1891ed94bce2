#pragma once

#include <optional>

#include <QList>
#include <QRect>

#include "core/ui_state.h"

class QWidget;

namespace fvm {

// Where the main window was left: its size and place as a normal window, and
// whether it was maximised.
struct WindowPlace {
    QRect geometry;
    bool maximised = false;

    UiState::Json to_json() const;
    // Nothing when the entry holds no usable place.
    static std::optional<WindowPlace> from_json(const UiState::Json& entry);
};

// The kept place moved onto the screens there are now (their free areas):
// kept as it was when it lies on one of them, else moved and, where needed,
// made smaller to lie wholly on the screen it overlapped most; nothing when it
// overlaps none of them (a screen that was unplugged) or is too small to use.
std::optional<QRect> place_on_screens(const QRect& kept, const QList<QRect>& screens, const QSize& minimum);

// The main window's place as it stands, and the free areas of the screens.
WindowPlace window_place_of(const QWidget& window);
QList<QRect> available_screen_areas();

}  // namespace fvm
