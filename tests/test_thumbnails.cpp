// The thumbnail cache: made off the interface thread, kept on disk in the
// cache folder, decoded at most once; pictures too large to decode; and the
// screens that show them (the list's photo column, the dashboard, the detail
// view and the photo viewer).
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/media/thumbnail_cache.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/images.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/collection_screen.h"
#include "ui/collection/item_detail_screen.h"
#include "ui/collection/photo_viewer.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Names come back without their path, and hidden files are left out. A folder that does not exist
// gives an empty list, so a count of 0 holds both for an empty cache folder and for one that was
// not made.
QStringList cache_files(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files);
}

}  // namespace

// The cache tests share one temporary folder for their photos, but each test or data row names a
// cache folder of its own. That keeps the counts of decodes and of kept files exact: a thumbnail
// left by another test would turn an expected decode into a read from disk. The last two tests run
// the whole program through AppFixture, with its own folders.
class TestThumbnails : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    QString photo(const QString& name) const { return dir_.filePath(QStringLiteral("foto/") + name); }
    QString cache_dir(const char* name) const { return dir_.filePath(QStringLiteral("cache-") + name); }

private Q_SLOTS:
    void request_makes_it_off_the_interface_thread()
    {
        const QString path = photo("staand.jpg");
        // The file holds 400 × 200 pixels, and orientation 6 asks for a quarter turn when shown.
        // Upright it is 200 × 400, which fits the 32 × 32 box as 16 × 32; with the tag ignored it
        // would come out as 32 × 16.
        write_jpeg_with_orientation(path, two_tone_image(400, 200), 6);
        ThumbnailCache cache(cache_dir("request"));
        QSignalSpy ready(&cache, &ThumbnailCache::thumbnail_ready);
        QCOMPARE(cache.request(path, QSize(32, 32)).state, Thumbnail::State::Pending);
        // Asking again while it is being made starts nothing new.
        QCOMPARE(cache.request(path, QSize(32, 32)).state, Thumbnail::State::Pending);
        // The wait runs the event loop, through which the result arrives. The spy was attached
        // before the first request, so the signal cannot be missed.
        QVERIFY(ready.wait());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).toString(), path);
        const Thumbnail made = cache.request(path, QSize(32, 32));
        QCOMPARE(made.state, Thumbnail::State::Ready);
        // Upright and fitted: the picture stands after its orientation tag.
        QCOMPARE(made.image.size(), QSize(16, 32));
        QVERIFY(close_to(top_colour(made.image), Qt::red));
        QCOMPARE(cache.decodes(), 1);
        QCOMPARE(cache_files(cache_dir("request")).size(), 1);
        // The cache puts no folder of its own beside the user's photos.
        QVERIFY(!QFileInfo::exists(dir_.filePath("foto/thumbnails")));
    }

    void a_photo_is_decoded_at_most_once_also_after_a_restart()
    {
        const QString path = photo("molen.png");
        write_png(path, 300, 150);
        {
            // The inner scope ends the first cache before the second one starts, so the second has
            // just the files on disk to go by, as after a restart.
            ThumbnailCache first(cache_dir("restart"));
            // Unlike request(), get() hands back the finished picture in the call itself. 300 ×
            // 150 in a box of 44 is scaled by 44/300, which gives 44 × 22.
            QCOMPARE(first.get(path, QSize(44, 44)).image.size(), QSize(44, 22));
            QCOMPARE(first.get(path, QSize(44, 44)).state, Thumbnail::State::Ready);
            QCOMPARE(first.decodes(), 1);
        }
        ThumbnailCache second(cache_dir("restart"));
        const Thumbnail again = second.get(path, QSize(44, 44));
        QCOMPARE(again.state, Thumbnail::State::Ready);
        QCOMPARE(again.image.size(), QSize(44, 22));
        // Reading a kept thumbnail from disk does not count as a decode; the counter follows work
        // on the photo itself.
        QCOMPARE(second.decodes(), 0);
        // Another box is another thumbnail (fitted, so also made larger).
        QCOMPARE(second.get(path, QSize(330, 330)).image.size(), QSize(330, 165));
        QCOMPARE(second.decodes(), 1);
    }

    void a_changed_photo_gets_a_new_thumbnail()
    {
        const QString path = photo("kerk.png");
        write_png(path, 100, 100);
        ThumbnailCache cache(cache_dir("changed"));
        QCOMPARE(cache.get(path, QSize(32, 32)).image.size(), QSize(32, 32));
        // The new picture has other proportions on purpose: 200 × 100 fits the box as 32 × 16, so
        // the old 32 × 32 thumbnail could not pass for it.
        write_png(path, 200, 100);
        QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
        QCOMPARE(cache.get(path, QSize(32, 32)).image.size(), QSize(32, 16));
        QCOMPARE(cache.decodes(), 2);
    }

    void a_thumbnail_whose_file_cannot_be_written_is_still_shown_data()
    {
        QTest::addColumn<bool>("rename_fails");
        QTest::newRow("writing its file fails") << false;
        QTest::newRow("putting its file in place fails") << true;
    }
    void a_thumbnail_whose_file_cannot_be_written_is_still_shown()
    {
        QFETCH(bool, rename_fails);
        const QString path = photo("schuur.png");
        write_png(path, 300, 150);
        const QString folder = cache_dir(QTest::currentDataTag());
        // The number says which call fails: 1 is the first. The same object serves the second
        // cache below, where the fault has been used up and the file can be kept.
        FaultyFileOps ops;
        (rename_fails ? ops.failing_rename : ops.failing_write) = 1;
        {
            ThumbnailCache cache(folder, ops);
            const Thumbnail made = cache.get(path, QSize(44, 44));
            QCOMPARE(made.state, Thumbnail::State::Ready);
            QCOMPARE(made.image.size(), QSize(44, 22));
        }
        // The folder has to be empty, so a file written under a temporary name may not stay behind
        // when the rename fails.
        QCOMPARE(entries(folder), QStringList{});
        // Nothing was kept, so the next start makes it again, and keeps it.
        ThumbnailCache again(folder, ops);
        QCOMPARE(again.get(path, QSize(44, 44)).state, Thumbnail::State::Ready);
        QCOMPARE(again.decodes(), 1);
        QCOMPARE(cache_files(folder).size(), 1);
    }

    void photos_that_give_no_thumbnail_data()
    {
        QTest::addColumn<QString>("file");  // "" no path, "missing", "text", "png", "jpeg"
        QTest::addColumn<int>("limit_mb");
        QTest::addColumn<int>("state");
        QTest::addColumn<QSize>("source");
        QTest::newRow("no path") << "" << 256 << int(Thumbnail::State::Missing) << QSize();
        QTest::newRow("no file at the path") << "missing" << 256 << int(Thumbnail::State::Missing) << QSize();
        QTest::newRow("a file that is no image") << "text" << 256 << int(Thumbnail::State::Unreadable) << QSize();
        // At 4 bytes a pixel, 1000 × 800 takes 3,200,000 bytes, about 3 MB: over a limit of 1 MB
        // and well under the 16 MB of the last row. The size is still reported, because it can be
        // read without decoding the pixels.
        QTest::newRow("a PNG over the allocation limit is not decoded")
            << "png" << 1 << int(Thumbnail::State::TooLarge) << QSize(1000, 800);
        // A JPEG can be reduced while it is being decoded. At an eighth, 1000 × 800 becomes 125 ×
        // 100, or 50,000 bytes at 4 bytes a pixel, which fits within 1 MB.
        QTest::newRow("a JPEG over the limit whole but not once reduced is shown")
            << "jpeg" << 1 << int(Thumbnail::State::Ready) << QSize();
        QTest::newRow("the same PNG under the limit is shown") << "png" << 16 << int(Thumbnail::State::Ready) << QSize();
    }
    void photos_that_give_no_thumbnail()
    {
        QFETCH(QString, file);
        QFETCH(int, limit_mb);
        QFETCH(int, state);
        QFETCH(QSize, source);
        QString path;
        if (file == "missing")
            path = photo("weg.png");
        if (file == "text") {
            path = photo("tekst.png");
            write_not_an_image(path);
        }
        if (file == "png" || file == "jpeg") {
            path = photo("groot." + file);
            write_image(path, two_tone_image(1000, 800), file == "png" ? "PNG" : "JPEG");
        }
        // Declared before the cache and so destroyed after it: the limit stands for as long as the
        // cache exists.
        const AllocationLimit limit(limit_mb);
        // Two rows use the same groot.png under different limits, so each row needs its own folder
        // for its file count to hold.
        ThumbnailCache cache(cache_dir(QTest::currentDataTag()));
        const Thumbnail now = cache.request(path, QSize(32, 32));
        // Without a file there is nothing to make, so the first answer is already final and
        // Pending is skipped.
        if (file.isEmpty() || file == "missing") {
            QCOMPARE(int(now.state), state);
            return;
        }
        QCOMPARE(now.state, Thumbnail::State::Pending);
        QTRY_VERIFY(cache.request(path, QSize(32, 32)).state != Thumbnail::State::Pending);
        const Thumbnail made = cache.request(path, QSize(32, 32));
        QCOMPARE(int(made.state), state);
        if (made.state == Thumbnail::State::TooLarge)
            QCOMPARE(made.source_size, source);
        if (made.state == Thumbnail::State::Unreadable)
            QVERIFY(!made.error.isEmpty());
        // A photo that failed is not tried again on every paint.
        cache.request(path, QSize(32, 32));
        // A refused or failed photo counts as one decode too, and its outcome is remembered, so
        // the later requests add nothing.
        QCOMPARE(cache.decodes(), 1);
        // Only pictures go into the cache folder.
        QCOMPARE(cache_files(cache_dir(QTest::currentDataTag())).size(), made.state == Thumbnail::State::Ready ? 1 : 0);
    }

    void the_list_shows_the_main_photo_in_its_photo_column()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        const QString path = f.paths().photos_dir + "/kerk_foto1.png";
        write_png(path, 64, 64);
        add_piece(app.db(), "Kerk", {{"hoofdfoto", path}});
        add_piece(app.db(), "Molen");
        // The column has to be switched on before the screen is built, since the new screen takes
        // its columns from this state.
        app.collection_view_state().shown_optional_columns.insert(CollectionTableModel::Foto);
        app.show_collection();
        auto* screen = qobject_cast<CollectionScreen*>(app.body());
        QVERIFY(screen->view()->is_shown(CollectionTableModel::Foto));
        const QModelIndex kerk = screen->model()->index(0, CollectionTableModel::Foto);
        const QModelIndex molen = screen->model()->index(1, CollectionTableModel::Foto);
        // Asking for the decoration is what starts the thumbnail, so the spy has to listen before
        // the first data() call.
        QSignalSpy changed(screen->model(), &QAbstractItemModel::dataChanged);
        QVERIFY(kerk.data(Qt::DecorationRole).isNull());  // being made
        QVERIFY(changed.wait());
        // The change is announced for the photo's own cell, which makes the view ask for the
        // decoration again.
        QCOMPARE(changed.at(0).at(0).toModelIndex(), kerk);
        QCOMPARE(kerk.data(Qt::DecorationRole).value<QImage>().size(), QSize(32, 32));
        // A row without a photo shows nothing.
        QVERIFY(molen.data(Qt::DecorationRole).isNull());
        // Never in the data folder or anything a backup copies.
        QVERIFY(!QDir(f.paths().appdata_dir).entryList().contains("thumbnails"));
        // One file for two pieces: the one without a photo leaves nothing in the cache.
        QCOMPARE(cache_files(f.cache_dir()).size(), 1);
    }

    void the_detail_view_says_when_a_photo_is_too_large()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        const QString path = f.paths().photos_dir + "/groot_foto1.png";
        write_png(path, 1200, 900);
        // 1200 × 900 at 4 bytes a pixel is 4,320,000 bytes, over this limit of 1 MB. It is set
        // before the detail view opens, because that is when the photo is first asked for.
        const AllocationLimit limit(1);
        const qint64 id = add_piece(app.db(), "Groot", {{"hoofdfoto", path}});
        app.show_item_detail(id);
        auto* main = app.body()->findChild<QLabel*>("main_photo");
        QVERIFY(main);
        // The label gets its text once the work off the interface thread is done, so the test has
        // to keep looking for a while.
        QTRY_COMPARE(main->text(), QString("Deze foto is te groot om te tonen (1200 × 900 pixels)."));
        QVERIFY(main->pixmap().isNull());
        // The viewer says the same instead of decoding it.
        auto* open = app.body()->findChild<QWidget*>("gallery_button_1");
        QVERIFY(!open);  // one photo: no gallery
        app.open_photo_window(path);
        auto* viewer = app.findChild<PhotoViewer*>("photo_viewer");
        QVERIFY(viewer);
        QVERIFY(!viewer->loaded());
        QCOMPARE(viewer->findChild<QLabel*>("photo_viewer_error")->text(),
                 QString("Deze foto is te groot om te tonen (1200 × 900 pixels)."));
        // Closed and deleted here, while the program that owns the viewer still exists.
        viewer->close();
        flush_deletes();
    }
};

QTEST_MAIN(TestThumbnails)
#include "test_thumbnails.moc"
