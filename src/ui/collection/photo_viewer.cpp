/*
 * Shows one photo, or a text saying why it can't be shown, in a top-level window of its own.
 * open_photo_window creates the viewer, shows and activates it, and only then starts the timer
 * that the constructor set up. When the timer runs out, end_keep_on_top gives the window normal
 * stacking again.
 */
#include "ui/collection/photo_viewer.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "core/media/thumbnail_cache.h"
#include "ui/app.h"
#include "ui/keyboard.h"
#include "ui/thumbnails.h"
#include "ui/widgets.h"

namespace fvm {

PhotoViewer::PhotoViewer(FlonkerveldManagerApp& app, const QString& photo_path)
    : QWidget(&app, Qt::Window), photo_path_(photo_path)
{
    // A child of the main window with the Window flag is a top-level window
    // transient for it.
    setObjectName(QStringLiteral("photo_viewer"));
    // Closing also deletes the window, so open_photo_window needs to keep no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Foto bekijken"));
    resize(window_size_on_screen(this, QSize(1100, 760)));
    // A QWidget subclass doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#photo_viewer { background: %1; }").arg(COLOR_BG));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    // This stretch and the one at the end share the spare height, which keeps the content
    // vertically centred.
    layout->addStretch(1);

    const Fonts& fonts = app.fonts();
    // On a low screen the photo takes the room left above "Sluiten". A
    // picture too large to decode is not tried: that would hold up the program.
    const std::optional<QSize> too_large = too_large_to_decode(photo_path_, QSize(900, 640));
    // A null image stands for both failures, a picture that is too large and one that can't be
    // loaded; too_large tells them apart below.
    FittedImageLabel* image = too_large ? nullptr : FittedImageLabel::from_file(this, photo_path_, QSize(900, 640));
    loaded_ = image != nullptr;
    if (loaded_) {
        image->setObjectName(QStringLiteral("photo_viewer_image"));
        image->setAccessibleName(QStringLiteral("Foto"));
        layout->addWidget(image, 0, Qt::AlignHCenter);
        QPushButton* close_button =
            make_button(this, QStringLiteral("Sluiten"), fonts.FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
        close_button->setObjectName(QStringLiteral("photo_viewer_close"));
        close_button->setFixedSize(160, 38);
        connect(close_button, &QPushButton::clicked, this, &QWidget::close);
        layout->addWidget(close_button, 0, Qt::AlignHCenter);
    } else {
        // Without a photo there is nothing to close but the window itself.
        QLabel* failure = make_label(
            this, too_large ? too_large_text(*too_large) : QStringLiteral("Foto kan niet worden geladen"),
            fonts.FONT_TEXT, COLOR_MUTED);
        failure->setObjectName(QStringLiteral("photo_viewer_error"));
        failure->setAlignment(Qt::AlignCenter);
        layout->addWidget(failure, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);

    close_on_escape(this);
    // Set before the window is shown, because changing a window flag hides a visible window.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    keep_on_top_timer_ = new QTimer(this);
    keep_on_top_timer_->setObjectName(QStringLiteral("photo_viewer_keep_on_top"));
    keep_on_top_timer_->setSingleShot(true);
    keep_on_top_timer_->setInterval(keep_on_top_ms);
    connect(keep_on_top_timer_, &QTimer::timeout, this, &PhotoViewer::end_keep_on_top);
}

void PhotoViewer::end_keep_on_top()
{
    // When this is called before the timeout, stopping the timer prevents a second call.
    keep_on_top_timer_->stop();
    drop_keep_on_top(this);
}

void FlonkerveldManagerApp::open_photo_window(const QString& photo_path)
{
    // A file that exists but can't be read does open a window, with the failure text.
    if (photo_path.isEmpty() || !QFileInfo::exists(photo_path))
        return;
    auto* viewer = new PhotoViewer(*this, photo_path);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    viewer->setFocus(Qt::OtherFocusReason);
    viewer->keep_on_top_timer()->start();
}

}  // namespace fvm
