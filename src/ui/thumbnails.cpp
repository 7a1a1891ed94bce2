/*
 * Brings thumbnails from the cache to the screen, at once or when they are ready. with_thumbnail
 * asks the cache, and when the answer is Pending it waits for thumbnail_ready and asks again.
 * ThumbnailLabel uses it for its photo and shows either the picture or its sign.
 */
#include "ui/thumbnails.h"

#include <memory>

#include <QPixmap>

namespace fvm {

void with_thumbnail(ThumbnailCache& cache, const QString& path, const QSize& box, QObject* receiver,
                    std::function<void(const Thumbnail&)> show)
{
    const Thumbnail now = cache.request(path, box);
    if (now.state != Thumbnail::State::Pending) {
        show(now);
        return;
    }
    // The lambda must be able to end its own connection, whose handle exists only after connect
    // returns; the shared pointer is copied into it first and filled afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&cache, &ThumbnailCache::thumbnail_ready, receiver,
                                   [&cache, path, box, show = std::move(show), connection](const QString& ready_path,
                                                                                           const QSize& ready_box) {
                                       // The signal comes for other photos and sizes as well.
                                       if (ready_path != path || ready_box != box)
                                           return;
                                       const Thumbnail made = cache.request(path, box);
                                       if (made.state == Thumbnail::State::Pending)
                                           return;
                                       // Disconnected before show runs, so a signal sent meanwhile
                                       // cannot call show twice.
                                       QObject::disconnect(*connection);
                                       show(made);
                                   });
}

QString too_large_text(const QSize& picture)
{
    return QStringLiteral("Deze foto is te groot om te tonen (%1 × %2 pixels).")
        .arg(picture.width())
        .arg(picture.height());
}

ThumbnailLabel::ThumbnailLabel(ThumbnailCache& cache, const QString& path, const QSize& box, const QString& sign,
                               const QFont& font, const QSize& size, QWidget* parent)
    : SignLabel(QString(), font, size, parent), cache_(cache), box_(box), sign_(sign)
{
    setAlignment(Qt::AlignCenter);
    show_path(path);
}

void ThumbnailLabel::show_path(const QString& path)
{
    // Set before the request, because the callback may run at once and compares against it.
    path_ = path;
    setPixmap(QPixmap());
    setText(QString());
    with_thumbnail(cache_, path, box_, this, [this, path](const Thumbnail& thumbnail) {
        if (path == path_)
            show_thumbnail(thumbnail);
    });
}

// Any state but Ready ends in the sign.
void ThumbnailLabel::show_thumbnail(const Thumbnail& thumbnail)
{
    if (thumbnail.state == Thumbnail::State::Ready) {
        setText(QString());
        setPixmap(QPixmap::fromImage(thumbnail.image));
    } else {
        setPixmap(QPixmap());
        setText(sign_);
    }
}

// With neither picture nor text nothing is drawn. A picture goes straight to QLabel, past
// SignLabel's drawing of the sign.
void ThumbnailLabel::paintEvent(QPaintEvent* event)
{
    if (!pixmap().isNull())
        QLabel::paintEvent(event);
    else if (!text().isEmpty())
        SignLabel::paintEvent(event);
}

}  // namespace fvm
