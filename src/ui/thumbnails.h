#pragma once

#include <functional>

#include "core/media/thumbnail_cache.h"
#include "ui/widgets.h"

namespace fvm {

// Hands the photo's thumbnail to show: at once when the cache knows it (or
// there is none), else as soon as it is made, for as long as receiver lives.
// show never sees a Pending one.
void with_thumbnail(ThumbnailCache& cache, const QString& path, const QSize& box, QObject* receiver,
                    std::function<void(const Thumbnail&)> show);

// "Deze foto is te groot om te tonen (20000 × 20000 pixels)."
QString too_large_text(const QSize& picture);

// A label of a fixed size with a photo's thumbnail centred in it, filled in
// when it is ready; while it is made it is empty, and without a picture it
// shows the sign (drawn as SignLabel draws it).
class ThumbnailLabel : public SignLabel {
    Q_OBJECT
public:
    ThumbnailLabel(ThumbnailCache& cache, const QString& path, const QSize& box, const QString& sign,
                   const QFont& font, const QSize& size, QWidget* parent = nullptr);

    // Shows another photo's thumbnail (or the sign); one of the photo before
    // that is still being made never takes its place.
    void show_path(const QString& path);
    const QString& path() const { return path_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show_thumbnail(const Thumbnail& thumbnail);
    ThumbnailCache& cache_;
    QString path_;
    QSize box_;
    QString sign_;
};

}  // namespace fvm
