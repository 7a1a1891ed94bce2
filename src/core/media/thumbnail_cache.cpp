#include "core/media/thumbnail_cache.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutexLocker>
#include <QRunnable>
#include <QStandardPaths>
#include <QThreadPool>

#include "core/media/images.h"
#include "core/media/pdf_pages.h"
#include "core/platform.h"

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

// A thumbnail as the bytes of its file in the cache folder: photos without
// transparency as JPEG, a tenth of the room of PNG.
QByteArray thumbnail_file_bytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, image.hasAlphaChannel() ? "png" : "jpeg");
    writer.setQuality(90);
    if (!writer.write(image))
        return {};
    return bytes;
}

// The picture of a JPEG file kept in the cache folder, when the file is whole
// (both end markers; a write cut short never gets its name, but a disk may
// still damage it) and its picture fits the box it was made for.
std::optional<JpegPicture> kept_jpeg(const QString& file, const QSize& box)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    JpegPicture picture;
    picture.jpeg = in.readAll();
    if (!picture.jpeg.startsWith("\xFF\xD8") || !picture.jpeg.endsWith("\xFF\xD9"))
        return std::nullopt;
    QBuffer buffer(&picture.jpeg);
    QImageReader header(&buffer, "jpeg");
    picture.size = header.size();
    if (picture.size.isEmpty() || picture.size.width() > box.width() || picture.size.height() > box.height())
        return std::nullopt;
    picture.state = Thumbnail::State::Ready;
    return picture;
}

int memory_cost(const Thumbnail& thumbnail)
{
    return static_cast<int>(thumbnail.image.sizeInBytes() / 1024) + 1;
}

// The size that covers box (both sides at least the box's, the photo's own
// where it is smaller), keeping the proportions of upright: what a picture
// that fills the box is decoded at before it is stretched.
QSize cover_size(const QSize& upright, const QSize& box)
{
    if (!upright.isValid() || upright.isEmpty())
        return {};
    const double width = std::min(upright.width(), box.width());
    const double height = std::min(upright.height(), box.height());
    const double f = std::max(width / upright.width(), height / upright.height());
    return QSize(static_cast<int>(std::ceil(upright.width() * f)), static_cast<int>(std::ceil(upright.height() * f)));
}

// The box within which a picture is read: the box itself for one that keeps
// its proportions, the size covering it for one that fills it.
QSize read_within(const QSize& upright, const QSize& box, Fitting fitting)
{
    return fitting == Fitting::FillBox ? cover_size(upright, box) : box;
}

std::optional<QSize> too_large(const QString& path, const QSize& upright, const QSize& within)
{
    if (!upright.isValid())
        return std::nullopt;
    // Whole, or in a JPEG reduced as far as its decoder will go.
    QSize decoded = upright;
    const QSize target = within.isValid() ? fit_size(upright, within) : upright;
    if (image_format(path) == "jpeg" && target.width() < upright.width() &&
        target.height() < upright.height())
        decoded = jpeg_decode_size(upright, target);
    if (!exceeds_allocation_limit(decoded))
        return std::nullopt;
    return upright;
}

}  // namespace

std::optional<QSize> too_large_to_decode(const QString& path, const QSize& box)
{
    return too_large(path, upright_image_size(path), box);
}

namespace {

Thumbnail pdf_thumbnail(const QString& path, const QSize& box)
{
    Thumbnail thumbnail;
    thumbnail.image = first_pdf_page(path, box, &thumbnail.error);
    thumbnail.state = thumbnail.image.isNull() ? Thumbnail::State::Unreadable : Thumbnail::State::Ready;
    return thumbnail;
}

}  // namespace

Thumbnail make_thumbnail(const QString& path, const QSize& box, Fitting fitting)
{
    Thumbnail thumbnail;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return thumbnail;
    // A document kept as a PDF shows its first page.
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return pdf_thumbnail(path, box);
    const QSize upright = upright_image_size(path);
    const QSize within = read_within(upright, box, fitting);
    if (const std::optional<QSize> size = too_large(path, upright, within)) {
        thumbnail.state = Thumbnail::State::TooLarge;
        thumbnail.source_size = *size;
        return thumbnail;
    }
    QString error;
    QImage image = read_image_upright_shrunk(path, within, &error);
    if (image.isNull()) {
        thumbnail.state = Thumbnail::State::Unreadable;
        thumbnail.error = error;
        return thumbnail;
    }
    const QSize wanted = fitting == Fitting::FillBox ? image.size().boundedTo(box) : fit_size(image.size(), box);
    if (image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    thumbnail.state = Thumbnail::State::Ready;
    thumbnail.image = image;
    return thumbnail;
}

JpegPicture make_jpeg_picture(const QString& path, const QSize& box, Fitting fitting, int quality)
{
    const Thumbnail made = make_thumbnail(path, box, fitting);
    JpegPicture picture;
    picture.state = made.state;
    picture.source_size = made.source_size;
    picture.error = made.error;
    if (made.state != Thumbnail::State::Ready)
        return picture;
    picture.size = made.image.size();
    picture.jpeg = jpeg_bytes(made.image, quality);
    if (picture.jpeg.isEmpty())
        picture.image = made.image;
    return picture;
}

ThumbnailCache::ThumbnailCache(QString disk_dir, FileOps& file_ops, QObject* parent)
    : QObject(parent), disk_dir_(std::move(disk_dir)), file_ops_(file_ops), pool_(std::make_unique<QThreadPool>())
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
    key.file = disk_file(key.memory, QStringLiteral(".thumb"));
    return key;
}

QString ThumbnailCache::disk_file(const QString& key, const QString& extension) const
{
    if (disk_dir_.isEmpty())
        return {};
    const QByteArray hash =
        QCryptographicHash::hash((key + QStringLiteral("\n1")).toUtf8(), QCryptographicHash::Sha1).toHex();
    return disk_dir_ + QLatin1Char('/') + QString::fromLatin1(hash) + extension;
}

void ThumbnailCache::save_to_disk(const QString& file, const QByteArray& bytes) const
{
    if (bytes.isEmpty())
        return;
    // A cache that can't be written only costs a decode the next time.
    try {
        // Pictures of a private collection: the folder is its owner's alone,
        // also one an earlier version left open to every user.
        if (!make_owner_only_folder(disk_dir_))
            return;
        file_ops_.write_atomically(to_path(file), bytes);
    } catch (const FileError&) {
    }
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
            save_to_disk(key.file, thumbnail_file_bytes(thumbnail.image));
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

JpegPicture ThumbnailCache::get_jpeg(const QString& path, const QSize& box, Fitting fitting, int quality)
{
    const std::optional<Key> key = key_for(path, box);
    if (!key)
        return {};
    const QLatin1String shape = fitting == Fitting::FillBox ? QLatin1String("fill") : QLatin1String("fit");
    const QString file =
        disk_file(key->memory + QStringLiteral("\njpeg %1 %2").arg(shape).arg(quality), QStringLiteral(".jpg"));
    if (!file.isEmpty())
        if (std::optional<JpegPicture> kept = kept_jpeg(file, box))
            return *kept;
    ++decodes_;
    JpegPicture made = make_jpeg_picture(path, box, fitting, quality);
    if (!file.isEmpty())
        save_to_disk(file, made.jpeg);
    return made;
}

}  // namespace fvm
