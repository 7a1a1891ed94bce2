/*
 * Holds the steps the account windows have in common: placing a window, giving it an icon and a
 * logo, building a labelled entry row, and storing a change of the settings. Placement runs in two
 * stages: account_window_position centres by formula from the screen's full size, then keep_within
 * corrects the result against the free area. A settings change works on the app's live record,
 * with a copy kept aside until the save has succeeded.
 */
#include "ui/account/account_windows.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include "core/constants.h"
#include "ui/app.h"
#include "ui/widgets.h"

namespace fvm {

int character_count(const QString& text)
{
    // QString::size() would count UTF-16 units, which is two for a character outside the basic
    // plane.
    return static_cast<int>(text.toUcs4().size());
}

QString stored_username(const SettingsRecord& record)
{
    return record.contains("username") ? settings_text(record, "username") : DEFAULT_USERNAME;
}

QPoint account_window_position(const QSize& screen, int half_width, int half_height, std::optional<int> min_y)
{
    // Dividing by 2.0 keeps the half pixel until the truncation: height 767 with half height 460
    // gives -76.5 and so -76, where integer division would give -77.
    const int x = static_cast<int>(std::trunc(screen.width() / 2.0 - half_width));
    int y = static_cast<int>(std::trunc(screen.height() / 2.0 - half_height));
    if (min_y && y < *min_y)
        y = *min_y;
    return {x, y};
}

QPoint keep_within(const QRect& frame, const QRect& available)
{
    // QRect::right() is left + width - 1, hence the + 1. The outer max has the last word, so a
    // frame that is too large starts at the area's left edge.
    const int x = std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

void place_account_window(QWidget* window, int half_width, int half_height, std::optional<int> min_y)
{
    // Room for the title bar, which isn't known before the window is shown.
    constexpr int title_bar = 32;
    // The window's size is read below, so layout work still waiting has to be done first.
    if (QLayout* layout = window->layout())
        layout->activate();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;  // the toolkit's default position stays
    const QPoint formula = account_window_position(screen->geometry().size(), half_width, half_height, min_y);
    // On a low laptop screen the formula puts the title bar above the screen.
    const QRect frame(formula, window->size() + QSize(0, title_bar));
    window->move(keep_within(frame, screen->availableGeometry()));
}

void set_account_icon(QWidget* window, const QString& icon_path)
{
    if (icon_path.isEmpty() || !QFileInfo::exists(icon_path))
        return;
    const QIcon icon(icon_path);
    if (!icon.isNull())
        window->setWindowIcon(icon);
}

QLabel* make_account_logo(QWidget* parent, const QStringList& candidates, const QSize& box)
{
    for (const QString& path : candidates) {
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        // Only the first file that exists is tried; if it can't be read there
        // is no logo. On a low screen the logo gives way to the fields.
        QLabel* label = FittedImageLabel::from_file(parent, path, box);
        if (label)
            label->setObjectName(QStringLiteral("account_logo"));
        return label;
    }
    return nullptr;
}

QLineEdit* add_grid_entry(QGridLayout* grid, int row, const QString& label_text, const char* name,
                          const QFont& label_font, const QFont& entry_font, int height, bool masked)
{
    // The grid must already sit on a widget: that widget becomes the parent, and so the owner, of
    // both the label and the entry.
    QWidget* parent = grid->parentWidget();
    QLabel* label = make_label(parent, label_text, label_font, COLOR_TEXT);
    QLineEdit* entry = make_entry(parent, entry_font, height, masked);
    entry->setObjectName(QLatin1String(name));
    entry->setAccessibleName(label_text);
    label->setBuddy(entry);
    grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(entry, row, 1);
    return entry;
}

bool change_settings(FlonkerveldManagerApp& app, QWidget* parent, const QString& what_failed,
                     const std::function<void(SettingsRecord&)>& change)
{
    // A full copy, so a change that throws halfway is undone as well as a failed save. The record
    // is restored before the message opens.
    const SettingsRecord before = app.settings();
    try {
        change(app.settings());
        app.save_settings();
        return true;
    } catch (const SettingsError& e) {
        app.settings() = before;
        app.dialogs().error(parent, QStringLiteral("Fout"), what_failed + QLatin1Char('\n') + e.text());
        return false;
    } catch (const std::exception& e) {
        app.settings() = before;
        app.dialogs().error(parent, QStringLiteral("Fout"), what_failed + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace fvm
