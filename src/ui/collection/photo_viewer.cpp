/*
 * Shows one photo of a list in a window of its own and lets the user step through the others. The
 * constructor lays out the window and calls show_photo, which puts up the picture for index_ and
 * refreshes the counter and buttons; the buttons and arrow keys come back to it through step. The
 * widgets of build_steps exist only for two or more photos, so a null counter_ means there is
 * nothing to step through. open_photo_window creates the viewer, shows it and then starts the
 * timer that ends its time on top.
 */
#include "ui/collection/photo_viewer.h"

#include <algorithm>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "core/media/thumbnail_cache.h"
#include "ui/app.h"
#include "ui/keyboard.h"
#include "ui/thumbnails.h"
#include "ui/widgets.h"

namespace fvm {

// index_ is a valid position in photos_ from the start: index 7 of 4 photos becomes 3, and an
// empty list becomes one empty path at index 0. photos_ must stay declared before index_, whose
// initializer reads its size.
PhotoViewer::PhotoViewer(FlonkerveldManagerApp& app, const QStringList& photos, int index)
    : QWidget(&app, Qt::Window), app_(app), photos_(photos.isEmpty() ? QStringList{QString()} : photos),
      index_(std::clamp(index, 0, int(photos_.size()) - 1))
{
    // A child of the main window with the Window flag is a top-level window
    // transient for it.
    setObjectName(QStringLiteral("photo_viewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Foto bekijken"));
    resize(window_size_on_screen(this, QSize(1100, 760)));
    // A QWidget subclass paints no style sheet background without this attribute. The rule below
    // matches the object name, so it doesn't reach the widgets inside.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#photo_viewer { background: %1; }").arg(COLOR_BG));

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(20, 20, 20, 20);
    layout_->setSpacing(14);
    layout_->addStretch(1);
    // The picture goes here (index 1), under it the steps and "Sluiten".
    const bool several = photos_.size() > 1;
    // The steps come before show_photo, which fills in their counter and enables their buttons;
    // the close button comes after it, as it depends on loaded_.
    if (several)
        layout_->addWidget(build_steps(), 0, Qt::AlignHCenter);
    show_photo();
    // One photo that can't be read: nothing to close but the window itself.
    if (loaded_ || several) {
        close_ = make_button(this, QStringLiteral("Sluiten"), app.fonts().FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
        close_->setObjectName(QStringLiteral("photo_viewer_close"));
        close_->setFixedSize(160, 38);
        set_shortcut_tooltip(close_, QKeySequence(Qt::Key_Escape), QStringLiteral("Sluiten"));
        connect(close_, &QPushButton::clicked, this, &QWidget::close);
        layout_->addWidget(close_, 0, Qt::AlignHCenter);
    }
    layout_->addStretch(1);

    close_on_escape(this);
    // Set while the window is still hidden, since changing a window flag hides a visible window.
    // The timer is only prepared here; it starts once the window is shown.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    keep_on_top_timer_ = new QTimer(this);
    keep_on_top_timer_->setObjectName(QStringLiteral("photo_viewer_keep_on_top"));
    keep_on_top_timer_->setSingleShot(true);
    keep_on_top_timer_->setInterval(keep_on_top_ms);
    connect(keep_on_top_timer_, &QTimer::timeout, this, &PhotoViewer::end_keep_on_top);
}

QWidget* PhotoViewer::build_steps()
{
    const Fonts& fonts = app_.fonts();
    auto* steps = new QWidget(this);
    steps->setObjectName(QStringLiteral("photo_viewer_steps"));
    auto* layout = new QHBoxLayout(steps);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    previous_ = make_button(steps, QStringLiteral("◀  Vorige"), fonts.FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
    previous_->setObjectName(QStringLiteral("photo_viewer_previous"));
    previous_->setAccessibleName(QStringLiteral("Vorige foto"));
    previous_->setToolTip(QStringLiteral("Vorige foto (←)"));
    next_ = make_button(steps, QStringLiteral("Volgende  ▶"), fonts.FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
    next_->setObjectName(QStringLiteral("photo_viewer_next"));
    next_->setAccessibleName(QStringLiteral("Volgende foto"));
    next_->setToolTip(QStringLiteral("Volgende foto (→)"));
    counter_ = make_label(steps, QString(), fonts.FONT_LABEL, COLOR_TEXT);
    counter_->setObjectName(QStringLiteral("photo_viewer_counter"));
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setMinimumWidth(120);
    for (QPushButton* button : {previous_, next_})
        button->setFixedHeight(38);
    layout->addWidget(previous_);
    layout->addWidget(counter_);
    layout->addWidget(next_);
    connect(previous_, &QPushButton::clicked, this, [this] { step(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { step(1); });
    // The arrow keys step wherever the focus is in the window, also on a button.
    connect(new QShortcut(QKeySequence(Qt::Key_Left), this), &QShortcut::activated, this, [this] { step(-1); });
    connect(new QShortcut(QKeySequence(Qt::Key_Right), this), &QShortcut::activated, this, [this] { step(1); });
    return steps;
}

void PhotoViewer::step(int by)
{
    // At either end the clamp gives the current index back and nothing is loaded again: index 3 of
    // 4 photos with by = 1 gives 4, clamped to 3.
    const int to = std::clamp(index_ + by, 0, int(photos_.size()) - 1);
    if (to == index_)
        return;
    index_ = to;
    show_photo();
}

void PhotoViewer::show_photo()
{
    // The old picture leaves the layout first, so the new one takes the same place, between the
    // top stretch and the steps.
    if (picture_) {
        layout_->removeWidget(picture_);
        discard_widget(picture_);
        picture_ = nullptr;
    }
    const QString& path = photos_[index_];
    // On a low screen the photo takes the room left above the buttons. A
    // picture too large to decode is not tried: that would hold up the program.
    const std::optional<QSize> too_large = too_large_to_decode(path, QSize(900, 640));
    // A null image covers both failures, a picture skipped as too large and one that couldn't be
    // read; the label below tells them apart.
    FittedImageLabel* image = too_large ? nullptr : FittedImageLabel::from_file(this, path, QSize(900, 640));
    loaded_ = image != nullptr;
    if (loaded_) {
        image->setObjectName(QStringLiteral("photo_viewer_image"));
        image->setAccessibleName(QStringLiteral("Foto"));
        picture_ = image;
    } else {
        QLabel* failure = make_label(
            this, too_large ? too_large_text(*too_large) : QStringLiteral("Foto kan niet worden geladen"),
            app_.fonts().FONT_TEXT, COLOR_MUTED);
        failure->setObjectName(QStringLiteral("photo_viewer_error"));
        failure->setAlignment(Qt::AlignCenter);
        picture_ = failure;
    }
    layout_->insertWidget(1, picture_, 0, Qt::AlignHCenter);
    // previous_ and next_ are set together with counter_, so this one check covers all three.
    if (counter_) {
        counter_->setText(QStringLiteral("Foto %1 van %2").arg(index_ + 1).arg(photos_.size()));
        previous_->setEnabled(index_ > 0);
        next_->setEnabled(index_ + 1 < photos_.size());
    }
}

void PhotoViewer::end_keep_on_top()
{
    // Matters when this is called before the timeout: the timer then doesn't fire a second time.
    keep_on_top_timer_->stop();
    drop_keep_on_top(this);
}

void FlonkerveldManagerApp::open_photo_window(const QString& photo_path)
{
    open_photo_window(QStringList{photo_path}, 0);
}

void FlonkerveldManagerApp::open_photo_window(const QStringList& photos, int index)
{
    // The range is checked before photos[index] is read. Only the photo to open has to exist; the
    // others aren't checked here.
    if (index < 0 || index >= photos.size() || photos[index].isEmpty() || !QFileInfo::exists(photos[index]))
        return;
    // No pointer is kept: the viewer deletes itself on closing, or goes with the main window, its
    // parent.
    auto* viewer = new PhotoViewer(*this, photos, index);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    viewer->setFocus(Qt::OtherFocusReason);
    viewer->keep_on_top_timer()->start();
}

}  // namespace fvm
