#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>

#include "core/file_ops.h"

class QThreadPool;

namespace fvm {

// A photo made small for a list, a card or a preview: upright, fitted to the
// box that was asked for.
struct Thumbnail {
    enum class State {
        Ready,       // image holds it
        Pending,     // being made; ThumbnailCache::thumbnail_ready follows
        Missing,     // no path, or no file there
        Unreadable,  // the file is no image the program can read (error says why)
        TooLarge,    // decoding it would take more memory than images may (source_size says how large)
    };
    State state = State::Missing;
    QImage image;
    QSize source_size;
    QString error;
};

// How a picture is brought to the box it was asked for.
enum class Fitting {
    KeepProportions,  // the largest size within the box that keeps the photo's proportions
    FillBox,          // the box itself, proportions not kept; never larger than the photo in either direction
};

// A photo made ready for a document as a whole JPEG file, upright and fitted
// to its box, transparency flattened onto white.
struct JpegPicture {
    Thumbnail::State state = Thumbnail::State::Missing;  // never Pending
    QByteArray jpeg;  // the JPEG file when Ready
    QImage image;     // the picture instead, Ready where no JPEG writer is available
    QSize size;       // of the picture, when Ready
    QSize source_size;
    QString error;
};

// The picture's upright size when decoding it to fit within box would take
// more memory than Qt's image allocation limit allows (a JPEG counts at the
// size its decoder reduces it to); nothing otherwise. Reads the header only.
std::optional<QSize> too_large_to_decode(const QString& path, const QSize& box);

// Makes a thumbnail straight from the file, without any cache. A picture is
// decoded at the reduced size where its format allows; one whose decoding
// would need more than Qt's image allocation limit is not decoded at all.
Thumbnail make_thumbnail(const QString& path, const QSize& box, Fitting fitting = Fitting::KeepProportions);

// Makes a picture for a document straight from the file, without any cache:
// as make_thumbnail, then encoded as JPEG at quality (0 to 100).
JpegPicture make_jpeg_picture(const QString& path, const QSize& box, Fitting fitting, int quality);

// Thumbnails and previews of photos, and the pictures documents embed, made
// once and kept: in memory (the most recently used thumbnails, up to a
// budget) and as small files in a per-user cache folder, keyed by the
// photo's path, size and modification time and the box (and for a document
// the fitting and JPEG quality),
// so a changed photo gets a new one and an unchanged one is never decoded
// again, also not at the next start. The cache folder is never the data
// folder, so no backup carries it.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    // disk_dir: the folder for the files; empty keeps thumbnails in memory only.
    // The files are written through file_ops; one that can't be written costs
    // a decode the next time, nothing more.
    explicit ThumbnailCache(QString disk_dir, FileOps& file_ops = system_file_ops(), QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // "thumbnails" in the platform's per-user cache folder.
    static QString default_disk_dir();
    const QString& disk_dir() const { return disk_dir_; }

    // For the interface thread: never reads or decodes a photo itself. Gives
    // the thumbnail when it is known, Missing at once for an empty path or a
    // missing file, and otherwise Pending: it is then made on a worker thread
    // and thumbnail_ready(path, box) follows, after which request gives it.
    Thumbnail request(const QString& path, const QSize& box);

    // For any thread that may wait: from memory, from the cache folder, or
    // made here and kept.
    Thumbnail get(const QString& path, const QSize& box);

    // For the worker threads of a document: the picture of make_jpeg_picture,
    // read back from the cache folder when it was made before (its bytes as
    // they are, no decoding at all), else made and kept there. Not kept in
    // memory: a document asks for each picture once, and the budget is the
    // interface's. Without a cache folder every call makes it anew.
    JpegPicture get_jpeg(const QString& path, const QSize& box, Fitting fitting, int quality);

    // How many photos this cache has decoded (not read back from its folder).
    int decodes() const { return decodes_.load(); }

Q_SIGNALS:
    void thumbnail_ready(const QString& path, const QSize& box);

private:
    struct Key {
        QString memory;  // path, file size, modification time and box
        QString file;    // its file in the cache folder, or empty
    };
    std::optional<Key> key_for(const QString& path, const QSize& box) const;
    QString disk_file(const QString& key, const QString& extension) const;
    void save_to_disk(const QString& file, const QByteArray& bytes) const;
    std::optional<Thumbnail> from_memory(const QString& key);
    void keep(const QString& key, const Thumbnail& thumbnail);
    Thumbnail load_or_make(const Key& key, const QString& path, const QSize& box);
    void finished(const QString& key, const QString& path, const QSize& box, const Thumbnail& thumbnail);

    QString disk_dir_;
    FileOps& file_ops_;
    QMutex memory_mutex_;
    QCache<QString, Thumbnail> memory_;
    QHash<QString, bool> pending_;  // interface thread only
    std::unique_ptr<QThreadPool> pool_;
    std::atomic<int> decodes_{0};
    std::atomic<int> next_priority_{0};
};

}  // namespace fvm
