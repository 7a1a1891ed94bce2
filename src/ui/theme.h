#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QFrame;
class QGridLayout;
class QKeySequence;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSize;
class QWidget;

namespace fvm {

// Palette.
inline const QString COLOR_BG = QStringLiteral("#F5F8FC");
inline const QString COLOR_PANEL = QStringLiteral("#FFFFFF");
inline const QString COLOR_NAVY = QStringLiteral("#5A7FA6");
inline const QString COLOR_NAVY_DARK = QStringLiteral("#3F5E7D");
inline const QString COLOR_GOLD = QStringLiteral("#D8B46A");
inline const QString COLOR_TEXT = QStringLiteral("#2A3C4F");
inline const QString COLOR_MUTED = QStringLiteral("#708090");
inline const QString COLOR_BORDER = QStringLiteral("#D9E4EE");
inline const QString COLOR_SNOW = QStringLiteral("#FAFCFE");
inline const QString COLOR_OK = QStringLiteral("#16A34A");
inline const QString COLOR_WARN = QStringLiteral("#EA580C");
inline const QString COLOR_DANGER = QStringLiteral("#DC2626");

// Fixed colours besides the palette.
inline const QString COLOR_WHITE = QStringLiteral("white");
inline const QString COLOR_GOLD_HOVER = QStringLiteral("#E4C98D");
inline const QString COLOR_SIDEBAR_FOOTER = QStringLiteral("#C9D7E6");
inline const QString COLOR_OK_HOVER = QStringLiteral("#15803D");
inline const QString COLOR_DANGER_HOVER = QStringLiteral("#991B1B");

inline const QString FONT_FAMILY = QStringLiteral("Verdana");

// The nine font roles; sizes are pixel sizes.
struct Fonts {
    QFont FONT_TITLE;
    QFont FONT_SECTION;
    QFont FONT_LABEL;
    QFont FONT_TEXT;
    QFont FONT_BUTTON;
    QFont FONT_MENU;
    QFont FONT_SIDEBAR_TITLE;
    QFont FONT_CARD_VALUE;
    QFont FONT_ICON;

    static Fonts create();
};

QFont make_font(int pixel_size, bool bold);

// The light palette with its blue accent, for every widget that sets no colour
// of its own (menus, scroll bars, message boxes, file dialogs), whatever the
// desktop's theme: a dark desktop would otherwise give light text on the
// program's light panels.
QPalette light_palette();

// The application-wide stylesheet: the light, blue-accented default look for
// everything a screen does not colour itself.
QString application_stylesheet();

// Factories, so that every screen states only what differs.

// A frame with a fill, corner radius and an optional 1-pixel border.
QFrame* make_card(QWidget* parent, const QString& fill, int radius, bool border = true,
                  const QString& border_color = COLOR_BORDER);
// make_card under an object name of its own, for screens and tests to find it by.
QFrame* make_named_card(QWidget* parent, const QString& name, const QString& fill, int radius);
QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const QString& color = COLOR_TEXT);
// make_wrapping_label that wraps its text at max_width at the latest.
QLabel* make_wrapped_label(QWidget* parent, const QString& text, const QFont& font, const QString& color,
                           int max_width);
// A label that wraps its text, inside a word where one is longer than the
// line (a WrappingLabel): for stored values that may hold a web address.
QLabel* make_wrapping_label(QWidget* parent, const QString& text, const QFont& font, const QString& color = COLOR_TEXT);
// A coloured button; an empty fill keeps the default button look.
QPushButton* make_button(QWidget* parent, const QString& text, const QFont& font, const QString& fill = QString(),
                         const QString& hover = QString(), const QString& text_color = COLOR_WHITE, int radius = 8);
QLineEdit* make_entry(QWidget* parent, const QFont& font, int height, bool masked = false, int radius = 6);
// A frameless scroll area whose page takes its width. Given a viewport name,
// the area and its viewport are painted in COLOR_BG.
QScrollArea* make_scroll_area(QWidget* parent, const QString& viewport_name = QString());
// Gives a grid column a preferred width that it gives up, down to what its
// widgets need, when the window is narrower: an empty item in the given row.
void add_preferred_width(QGridLayout* grid, int row, int column, int width);
// A button that a key also presses says so in its tooltip: "Nieuw item
// (Ctrl+N)". name: what it does, when its text holds more (a sign).
void set_shortcut_tooltip(QAbstractButton* button, const QKeySequence& keys, const QString& name = QString());
// A 1-pixel line in COLOR_BORDER.
QFrame* make_separator(QWidget* parent);

// What a table model gives for the heading of one of its columns in `role`:
// the text in `font`, COLOR_NAVY, left-aligned; nothing for other roles.
QVariant column_heading(const QString& text, int role, const QFont& font);

// Style fragment for a coloured button with hover colour.
QString button_style(const QString& fill, const QString& hover, const QString& text_color, int radius);

}  // namespace fvm
