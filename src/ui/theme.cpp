/*
 * Gives the program its look in two layers: a palette and stylesheet for the whole application,
 * and factories that make single widgets with a sheet of their own, which wins over the
 * application's where both set the same property. Some factories build on others: make_named_card
 * on make_card, make_wrapped_label on make_wrapping_label, and make_button takes its sheet from
 * button_style. Widgets are made as children of the given parent, which then deletes them; without
 * a parent the caller owns them. No state is kept between calls.
 */
#include "ui/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include "ui/text_labels.h"

namespace fvm {

// The size must be above zero, as Qt ignores a smaller pixel size.
QFont make_font(int pixel_size, bool bold)
{
    QFont font(FONT_FAMILY);
    // Verdana where installed, else a sans of the same build.
    font.setFamilies({FONT_FAMILY, QStringLiteral("DejaVu Sans")});
    // Pixels rather than points, so the text keeps its proportion to the fixed pixel heights,
    // radii and paddings used here, whatever the screen's DPI.
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    return font;
}

// Needs a running QGuiApplication, as Qt's fonts do.
Fonts Fonts::create()
{
    Fonts f;
    f.FONT_TITLE = make_font(19, true);
    f.FONT_SECTION = make_font(14, true);
    f.FONT_LABEL = make_font(12, true);
    f.FONT_TEXT = make_font(12, false);
    f.FONT_BUTTON = make_font(12, true);
    f.FONT_MENU = make_font(12, true);
    f.FONT_SIDEBAR_TITLE = make_font(22, true);
    f.FONT_CARD_VALUE = make_font(22, true);
    f.FONT_ICON = make_font(24, false);
    return f;
}

QPalette light_palette()
{
    QPalette palette;
    // Active and Inactive get the same colour, so a window does not change its look when another
    // one takes the focus.
    const auto set = [&palette](QPalette::ColorRole role, const QColor& active, const QColor& disabled) {
        palette.setColor(QPalette::Active, role, active);
        palette.setColor(QPalette::Inactive, role, active);
        palette.setColor(QPalette::Disabled, role, disabled);
    };
    const QColor text(COLOR_TEXT);
    // The text colour of most disabled roles; tool tip text keeps the normal colour even there.
    const QColor muted(QStringLiteral("#9AA6B2"));
    set(QPalette::Window, QColor(COLOR_BG), QColor(COLOR_BG));
    set(QPalette::WindowText, text, muted);
    set(QPalette::Base, Qt::white, QColor(COLOR_BG));
    set(QPalette::AlternateBase, QColor(COLOR_SNOW), QColor(COLOR_SNOW));
    set(QPalette::Text, text, muted);
    set(QPalette::PlaceholderText, QColor(COLOR_MUTED), muted);
    set(QPalette::Button, QColor(QStringLiteral("#E8EEF5")), QColor(QStringLiteral("#EEF1F5")));
    set(QPalette::ButtonText, text, muted);
    set(QPalette::BrightText, Qt::white, Qt::white);
    set(QPalette::Highlight, QColor(COLOR_NAVY), QColor(QStringLiteral("#C8D2DC")));
    set(QPalette::HighlightedText, Qt::white, Qt::white);
    set(QPalette::ToolTipBase, Qt::white, Qt::white);
    set(QPalette::ToolTipText, text, text);
    set(QPalette::Link, QColor(COLOR_NAVY), muted);
    set(QPalette::LinkVisited, QColor(COLOR_NAVY_DARK), muted);
    // The shades the style draws frames, bevels and scroll bars with.
    set(QPalette::Light, Qt::white, Qt::white);
    set(QPalette::Midlight, QColor(QStringLiteral("#F0F4F8")), QColor(QStringLiteral("#F0F4F8")));
    set(QPalette::Mid, QColor(QStringLiteral("#C3CFDB")), QColor(QStringLiteral("#C3CFDB")));
    set(QPalette::Dark, QColor(QStringLiteral("#9AA9B8")), QColor(QStringLiteral("#9AA9B8")));
    set(QPalette::Shadow, QColor(QStringLiteral("#5E6B78")), QColor(QStringLiteral("#5E6B78")));
    return palette;
}

// The rule for QScrollArea > QWidget > QWidget reaches the page inside the viewport, so the
// window's background shows through it.
QString application_stylesheet()
{
    // One arg call fills the places by number, each wherever it occurs: %1 COLOR_BG, %2
    // COLOR_TEXT, %3 COLOR_BORDER, %4 COLOR_NAVY, %5 COLOR_PANEL. So "1px solid %3" becomes "1px
    // solid #D9E4EE". Changing the order of the arguments changes the colours of unrelated
    // widgets.
    return QStringLiteral(
               "QMainWindow, QDialog { background: %1; }"
               "QLabel { color: %2; background: transparent; }"
               "QLineEdit, QComboBox, QPlainTextEdit, QTextEdit { background: white; color: %2;"
               "  border: 1px solid %3; border-radius: 6px; padding: 2px 6px;"
               "  selection-background-color: %4; }"
               // Masked entries show "*". Set here: on the entry's own sheet
               // the hint is lost once the window is polished.
               "QLineEdit { lineedit-password-character: 42; }"
               "QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid %4; }"
               "QPushButton { background: #E8EEF5; color: %2; border: 1px solid %3; border-radius: 8px;"
               "  padding: 4px 12px; }"
               "QPushButton:hover { background: #DCE6F1; }"
               "QPushButton:focus { border: 1px solid %4; }"
               "QScrollArea { background: transparent; border: none; }"
               "QScrollArea > QWidget > QWidget { background: transparent; }"
               "QHeaderView::section { background: %5; color: %4; border: none;"
               "  border-bottom: 1px solid %3; padding: 6px; }"
               "QTableView { background: %5; border: none; gridline-color: %3;"
               "  selection-background-color: #E3ECF6; selection-color: %2; }")
        .arg(COLOR_BG, COLOR_TEXT, COLOR_BORDER, COLOR_NAVY, COLOR_PANEL);
}

QFrame* make_card(QWidget* parent, const QString& fill, int radius, bool border, const QString& border_color)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    frame->setAttribute(Qt::WA_StyledBackground, true);
    // Styled through a property rather than the object name, so a screen may
    // name its cards; a nested card's own sheet wins over its parent's.
    frame->setProperty("fvm_card", true);
    // A QLabel is a QFrame too, so without the property in the selector the labels in a card would
    // get its fill and border. The property is set before the sheet because Qt does not match
    // selectors again when a property changes later. Fill #FFFFFF, radius 12 and the default
    // border give "background: #FFFFFF; border-radius: 12px; border: 1px solid #D9E4EE".
    frame->setStyleSheet(QStringLiteral("QFrame[fvm_card=\"true\"] { background: %1; border-radius: %2px; border: %3; }")
                             .arg(fill)
                             .arg(radius)
                             .arg(border ? QStringLiteral("1px solid ") + border_color : QStringLiteral("none")));
    return frame;
}

// Has the default border, as the last two arguments of make_card are left out.
QFrame* make_named_card(QWidget* parent, const QString& name, const QString& fill, int radius)
{
    QFrame* card = make_card(parent, fill, radius);
    card->setObjectName(name);
    return card;
}

QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const QString& color)
{
    auto* label = new QLabel(parent);
    // Stored values are shown literally, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    // Overrides the COLOR_TEXT that the application's sheet gives to every QLabel.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return label;
}

QLabel* make_wrapped_label(QWidget* parent, const QString& text, const QFont& font, const QString& color,
                           int max_width)
{
    QLabel* label = make_wrapping_label(parent, text, font, color);
    // An upper limit and not a fixed width: in a narrower layout the text wraps sooner.
    label->setMaximumWidth(max_width);
    return label;
}

// The result is a WrappingLabel behind a QLabel pointer; calling shown_lines() or selected_text()
// on it takes a cast.
QLabel* make_wrapping_label(QWidget* parent, const QString& text, const QFont& font, const QString& color)
{
    auto* label = new WrappingLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return label;
}

QString button_style(const QString& fill, const QString& hover, const QString& text_color, int radius)
{
    // The first arg call fills %1 to %3, the next two %4 and %5, since a single arg takes the
    // lowest number left. An empty hover repeats the fill, so the button then keeps its colour
    // under the mouse. The :disabled rule stands last, because among rules of equal weight the
    // last one wins.
    return QStringLiteral(
               // A border that only shows its colour with the focus, so the
               // focus never narrows the room for the text.
               "QPushButton { background: %1; color: %3; border: 2px solid transparent; border-radius: %4px;"
               "  padding: 4px 14px; }"
               "QPushButton:hover { background: %2; }"
               "QPushButton:focus { border: 2px solid %5; }"
               "QPushButton:disabled { background: #C8D2DC; }")
        .arg(fill, hover.isEmpty() ? fill : hover, text_color)
        .arg(radius)
        .arg(COLOR_NAVY_DARK);
}

QPushButton* make_button(QWidget* parent, const QString& text, const QFont& font, const QString& fill,
                         const QString& hover, const QString& text_color, int radius)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    // This is a copy of the text at creation: a later setText does not change what a screen reader
    // says.
    button->setAccessibleName(text);
    // With an empty fill the hover, text colour and radius are not used, and the button follows
    // the application's sheet.
    if (!fill.isEmpty())
        button->setStyleSheet(button_style(fill, hover, text_color, radius));
    return button;
}

// Only writes the tooltip; the key itself has to be bound elsewhere.
void set_shortcut_tooltip(QAbstractButton* button, const QKeySequence& keys, const QString& name)
{
    const QString what = name.isEmpty() ? button->text() : name;
    // PortableText gives "Ctrl+N" on every platform and in every language. Both values go in with
    // one arg call, so a "%2" inside the name stays as it is.
    button->setToolTip(QStringLiteral("%1 (%2)").arg(what, keys.toString(QKeySequence::PortableText)));
}

QLineEdit* make_entry(QWidget* parent, const QFont& font, int height, bool masked, int radius)
{
    auto* entry = new QLineEdit(parent);
    entry->setFont(font);
    entry->setFixedHeight(height);
    if (masked) {
        // Changes only what is drawn; text() still returns what was typed.
        entry->setEchoMode(QLineEdit::Password);
        // Every character shows as "*".
        entry->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; border-radius: %1px; }")
                                 .arg(radius));
    } else if (radius != 6) {
        // The application's sheet already gives entries a radius of 6, so only another radius
        // needs a sheet here. The 6 in the condition, in that sheet and in the default argument
        // must stay equal.
        entry->setStyleSheet(QStringLiteral("QLineEdit { border-radius: %1px; }").arg(radius));
    }
    return entry;
}

// The caller still has to set the page with setWidget.
QScrollArea* make_scroll_area(QWidget* parent, const QString& viewport_name)
{
    auto* scroll = new QScrollArea(parent);
    // The page follows the viewport's size but is not made smaller than its minimum, from where it
    // scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without a name the area stays transparent by the application's sheet, and what lies behind
    // it shows.
    if (!viewport_name.isEmpty()) {
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: none; }").arg(COLOR_BG));
        // A selector keeps the colour off the widgets inside the viewport.
        scroll->viewport()->setObjectName(viewport_name);
        // The name becomes part of the selector, so it must be a plain identifier without spaces.
        scroll->viewport()->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(viewport_name, COLOR_BG));
    }
    return scroll;
}

void add_preferred_width(QGridLayout* grid, int row, int column, int width)
{
    // Preferred lets the item shrink below its width, where Fixed or Minimum would hold the column
    // open. Its height of 0 adds nothing to the row. The grid takes ownership of the item.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Preferred, QSizePolicy::Fixed), row, column);
}

QFrame* make_separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    // Only the height is fixed; the layout decides how long the line is.
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(COLOR_BORDER));
    return line;
}

// Meant for a model's headerData, which is asked once per role.
QVariant column_heading(const QString& text, int role, const QFont& font)
{
    switch (role) {
    case Qt::DisplayRole:
        return text;
    case Qt::FontRole:
        return font;
    case Qt::ForegroundRole:
        return QColor(COLOR_NAVY);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        // An invalid QVariant leaves the view to its own default for that role.
        return {};
    }
}

}  // namespace fvm
