#include "core/media/thumbnail_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutexLocker>
#include <QRunnable>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

#include "core/media/images.h"

namespace fvm {

namespace {

// Thumbnails in memory, in kilobytes: a 32-pixel one takes 4, a preview 400.
constexpr int kMemoryBudgetKb = 64 * 1024;

// The size at which the JPEG decoder holds a picture that is to fit
// target: it reduces by 1/2, 1/4 or 1/8 in the transform itself.
QSize jpeg_decode_size(const QSize& stored, const QSize& target)
{
    for (int denominator : {8, 4, 2}) {
        const QSize reduced((stored.width() + denominator - 1) / denominator,
                            (stored.height() + denominator - 1) / denominator);
        if (reduced.width() >= target.width() && reduced.height() >= target.height())
            return reduced;
    }
    return stored;
}

bool exceeds_allocation_limit(const QSize& decoded)
{
    const qint64 limit_mb = QImageReader::allocationLimit();
    if (limit_mb <= 0 || !decoded.isValid())
        return false;
    const qint64 bytes = qint64(decoded.width()) * qint64(decoded.height()) * 4;
    return bytes > limit_mb * 1024 * 1024;
}

void save_to_disk(const QImage& image, const QString& file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    // Photos without transparency as JPEG: a tenth of the room of PNG.
    QImageWriter writer(&out, image.hasAlphaChannel() ? "png" : "jpeg");
    writer.setQuality(90);
    if (writer.write(image))
        out.commit();
    // A cache that can't be written only costs a decode at the next start.
}

int memory_cost(const Thumbnail& thumbnail)
{
    return static_cast<int>(thumbnail.image.sizeInBytes() / 1024) + 1;
}

}  // namespace

std::optional<QSize> too_large_to_decode(const QString& path, const QSize& box)
{
    const QSize upright = upright_image_size(path);
    if (!upright.isValid())
        return std::nullopt;
    // Whole, or in a JPEG reduced as far as its decoder will go.
    QSize decoded = upright;
    const QSize target = fit_size(upright, box);
    if (QImageReader::imageFormat(path) == "jpeg" && target.width() < upright.width() &&
        target.height() < upright.height())
        decoded = jpeg_decode_size(upright, target);
    if (!exceeds_allocation_limit(decoded))
        return std::nullopt;
    return upright;
}

Thumbnail make_thumbnail(const QString& path, const QSize& box)
{
    Thumbnail thumbnail;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return thumbnail;
    if (const std::optional<QSize> size = too_large_to_decode(path, box)) {
        thumbnail.state = Thumbnail::State::TooLarge;
        thumbnail.source_size = *size;
        return thumbnail;
    }
    QString error;
    QImage image = read_image_upright_shrunk(path, box, &error);
    if (image.isNull()) {
        thumbnail.state = Thumbnail::State::Unreadable;
        thumbnail.error = error;
        return thumbnail;
    }
    const QSize wanted = fit_size(image.size(), box);
    if (image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    thumbnail.state = Thumbnail::State::Ready;
    thumbnail.image = image;
    return thumbnail;
}

ThumbnailCache::ThumbnailCache(QString disk_dir, QObject* parent)
    : QObject(parent), disk_dir_(std::move(disk_dir)), pool_(std::make_unique<QThreadPool>())
{
    memory_.setMaxCost(kMemoryBudgetKb);
    // Two workers: thumbnails keep coming while one large photo is decoded.
    pool_->setMaxThreadCount(2);
}

ThumbnailCache::~ThumbnailCache()
{
    // Work not yet begun is dropped; a decode under way is waited for, as the
    // workers use this cache.
    pool_->clear();
    pool_->waitForDone();
}

QString ThumbnailCache::default_disk_dir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/thumbnails");
}

std::optional<ThumbnailCache::Key> ThumbnailCache::key_for(const QString& path, const QSize& box) const
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    Key key;
    key.memory = QStringLiteral("%1\n%2\n%3\n%4x%5")
                     .arg(info.absoluteFilePath())
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch())
                     .arg(box.width())
                     .arg(box.height());
    if (!disk_dir_.isEmpty()) {
        const QByteArray hash =
            QCryptographicHash::hash((key.memory + QStringLiteral("\n1")).toUtf8(), QCryptographicHash::Sha1).toHex();
        key.file = disk_dir_ + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".thumb");
    }
    return key;
}

std::optional<Thumbnail> ThumbnailCache::from_memory(const QString& key)
{
    const QMutexLocker lock(&memory_mutex_);
    if (const Thumbnail* kept = memory_.object(key))
        return *kept;
    return std::nullopt;
}

void ThumbnailCache::keep(const QString& key, const Thumbnail& thumbnail)
{
    const QMutexLocker lock(&memory_mutex_);
    memory_.insert(key, new Thumbnail(thumbnail), memory_cost(thumbnail));
}

Thumbnail ThumbnailCache::load_or_make(const Key& key, const QString& path, const QSize& box)
{
    Thumbnail thumbnail;
    QImage cached;
    if (!key.file.isEmpty() && QFileInfo::exists(key.file) && cached.load(key.file)) {
        thumbnail.state = Thumbnail::State::Ready;
        thumbnail.image = cached;
    } else {
        ++decodes_;
        thumbnail = make_thumbnail(path, box);
        if (thumbnail.state == Thumbnail::State::Ready && !key.file.isEmpty())
            save_to_disk(thumbnail.image, key.file);
    }
    keep(key.memory, thumbnail);
    return thumbnail;
}

Thumbnail ThumbnailCache::request(const QString& path, const QSize& box)
{
    const std::optional<Key> key = key_for(path, box);
    if (!key)
        return {};
    if (std::optional<Thumbnail> kept = from_memory(key->memory))
        return *kept;
    if (!pending_.contains(key->memory)) {
        pending_.insert(key->memory, true);
        // The newest request first: what is on screen now beats rows scrolled past.
        const int priority = ++next_priority_;
        pool_->start(QRunnable::create([this, key = *key, path, box] {
                         const Thumbnail made = load_or_make(key, path, box);
                         QMetaObject::invokeMethod(
                             this, [this, memory = key.memory, path, box, made] { finished(memory, path, box, made); },
                             Qt::QueuedConnection);
                     }),
                     priority);
    }
    Thumbnail pending;
    pending.state = Thumbnail::State::Pending;
    return pending;
}

void ThumbnailCache::finished(const QString& key, const QString& path, const QSize& box, const Thumbnail& thumbnail)
{
    pending_.remove(key);
    // Kept again: the memory budget may have pushed it out meanwhile.
    keep(key, thumbnail);
    Q_EMIT thumbnail_ready(path, box);
}

Thumbnail ThumbnailCache::get(const QString& path, const QSize& box)
{
    const std::optional<Key> key = key_for(path, box);
    if (!key)
        return {};
    if (std::optional<Thumbnail> kept = from_memory(key->memory))
        return *kept;
    return load_or_make(*key, path, box);
}

}  // namespace fvm
