/*
 * Keeps a window's place between runs: window_place_of reads it, to_json and from_json store and
 * restore it, and place_on_screens fits it to the areas from available_screen_areas.
 */
#include "ui/window_state.h"

#include <algorithm>
#include <climits>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace fvm {

UiState::Json WindowPlace::to_json() const
{
    return UiState::Json{{"x", geometry.x()},
                         {"y", geometry.y()},
                         {"width", geometry.width()},
                         {"height", geometry.height()},
                         {"maximised", maximised}};
}

std::optional<WindowPlace> WindowPlace::from_json(const UiState::Json& entry)
{
    // Marks a missing number. Zero or -1 would not do, since x and y are negative on a screen left
    // of or above the main one. A missing width or height fails the test for <= 0.
    constexpr int kNone = INT_MIN;
    const int x = json_int(entry, "x", kNone);
    const int y = json_int(entry, "y", kNone);
    const int width = json_int(entry, "width", kNone);
    const int height = json_int(entry, "height", kNone);
    if (x == kNone || y == kNone || width <= 0 || height <= 0)
        return std::nullopt;
    WindowPlace place;
    place.geometry = QRect(x, y, width, height);
    place.maximised = json_flag(entry, "maximised", false);
    return place;
}

std::optional<QRect> place_on_screens(const QRect& kept, const QList<QRect>& screens, const QSize& minimum)
{
    if (!kept.isValid())
        return std::nullopt;
    const QRect wanted(kept.topLeft(), kept.size().expandedTo(minimum));
    const QRect* best = nullptr;
    qint64 best_overlap = 0;
    for (const QRect& screen : screens) {
        const QRect overlap = wanted.intersected(screen);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        // Strictly greater, so the first screen wins a tie and a place without overlap finds none.
        if (area > best_overlap) {
            best_overlap = area;
            best = &screen;
        }
    }
    if (!best)
        return std::nullopt;
    if (best->contains(wanted))
        return wanted;
    // As large as it was where the screen has the room, never below the
    // window's least, wholly on that screen where it fits.
    const QSize size = wanted.size().boundedTo(best->size()).expandedTo(minimum);
    // right() is the last pixel inside, hence the + 1. A window of 800 wide at x 1800 on a screen
    // of 0 to 1919 gets at most 1919 + 1 - 800 = 1120, so x becomes 1120. The inner max keeps the
    // upper limit from falling below the lower, which std::clamp forbids, when the minimum is
    // wider than the screen.
    const int x = std::clamp(wanted.x(), best->left(), std::max(best->left(), best->right() + 1 - size.width()));
    const int y = std::clamp(wanted.y(), best->top(), std::max(best->top(), best->bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

WindowPlace window_place_of(const QWidget& window)
{
    WindowPlace place;
    place.maximised = window.isMaximized();
    // A maximised window keeps the place it takes when it is made normal again.
    place.geometry = place.maximised ? window.normalGeometry() : window.geometry();
    // Falls back on the present geometry when Qt knows no normal one.
    if (!place.geometry.isValid())
        place.geometry = window.geometry();
    return place;
}

QList<QRect> available_screen_areas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

}  // namespace fvm
