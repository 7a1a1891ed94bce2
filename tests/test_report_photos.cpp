// The insurance report's photos through the thumbnail cache: the pictures
// are today's (size, orientation, quality), a second report decodes nothing,
// a changed photo gets a fresh picture, a damaged or unwritable cache costs
// a decode and nothing more, and photos without a picture keep their texts.
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "core/account/settings.h"
#include "core/media/thumbnail_cache.h"
#include "core/reports/pdf_reports.h"
#include "core/store/database.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/images.h"
#include "support/pdf_tools.h"
#include "support/records.h"
#include "ui/app.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// A picture whose top half is red and bottom half blue.
QImage red_over_blue(int width, int height)
{
    // Both halves are painted over in full, so no pixel keeps the undefined content a new QImage
    // starts with. The lower half takes what the division leaves: a height of 5 would give 2 red
    // rows and 3 blue ones.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width, height / 2, Qt::red);
    painter.fillRect(0, height / 2, width, height - height / 2, Qt::blue);
    return image;
}

// A photo in the folder of the test, made as the row asks.
void write_photo(const QString& path, const QString& kind)
{
    // A kind outside this list writes no file, so a row such as "deleted" leaves the piece
    // pointing at a path where nothing exists.
    if (kind == QLatin1String("large jpeg"))
        write_image(path, red_over_blue(2000, 1500), "JPEG");
    else if (kind == QLatin1String("wide jpeg"))
        write_image(path, red_over_blue(2400, 300), "JPEG");
    else if (kind == QLatin1String("small bmp"))
        write_image(path, red_over_blue(60, 40), "BMP");
    else if (kind == QLatin1String("bmp"))
        write_image(path, red_over_blue(800, 600), "BMP");
    else if (kind == QLatin1String("turned jpeg"))
        // Stored on its side, left red and right blue; upright red is on top.
        write_jpeg_with_orientation(path, two_tone_image(1600, 1000), 6);
    else if (kind == QLatin1String("transparent png")) {
        // Rows 0 to 299 stay transparent, so the top half shows whatever background the report
        // flattens onto. The painter is a temporary that ends with its statement, so the painting
        // is finished before the image is saved.
        QImage image(800, 600, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(0, 300, 800, 300, Qt::blue);
        write_image(path, image, "PNG");
    } else if (kind == QLatin1String("not a picture"))
        write_not_an_image(path);
    else if (kind == QLatin1String("a folder"))
        QDir().mkpath(path);
    else if (kind == QLatin1String("too large"))
        write_image(path, red_over_blue(1000, 800), "PNG");
}

// The JPEG pictures embedded in an uncompressed PDF, in the file's order.
QList<QByteArray> embedded_jpegs(const QString& pdf)
{
    // Works on the raw bytes instead of parsing the PDF: it looks for the filter name PDF uses for
    // JPEG data, then for the stream that follows it. This depends on build() switching
    // compression off.
    const QByteArray bytes = read_file(pdf);
    QList<QByteArray> found;
    for (qsizetype at = bytes.indexOf("/DCTDecode"); at >= 0; at = bytes.indexOf("/DCTDecode", at + 1)) {
        // The keyword "stream" has 6 characters. The line ending after it belongs to the PDF and
        // not to the picture, so it is skipped, or the bytes would differ from those of a kept
        // file.
        qsizetype start = bytes.indexOf("stream", at) + 6;
        while (bytes[start] == '\r' || bytes[start] == '\n')
            ++start;
        // FF D9 is JPEG's end-of-image marker. The first one after the start is taken as the end,
        // and the 2 added keeps the marker itself in the result.
        const qsizetype end = bytes.indexOf("\xFF\xD9", start);
        found << bytes.mid(start, end + 2 - start);
    }
    return found;
}

// Gives bare file names, so callers put the folder in front again. A folder that does not exist
// gives an empty list.
QStringList kept_pictures(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files);
}

// One piece with its main photo in a temporary folder, and the report of it.
struct Report {
    // Members are initialised in the order they stand here and destroyed in reverse. The paths
    // below need dir first, the database needs the clock, and the database is closed before dir
    // removes the folder beneath it.
    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2025, 12, 15), QTime(10, 15, 30))};
    std::unique_ptr<Database> db;
    SettingsRecord settings = default_settings();
    QString photo = dir.filePath(QStringLiteral("foto/huis_foto1.jpg"));
    // Just a path: the folder is not made here, so the cache has to make it, and a test can put
    // something in its place first.
    QString cache_dir = dir.filePath(QStringLiteral("cache"));

    explicit Report(const QString& kind = QStringLiteral("large jpeg"))
    {
        QDir().mkpath(dir.filePath(QStringLiteral("foto")));
        db = std::make_unique<Database>(dir.filePath(QStringLiteral("velmora.db")), clock);
        // An empty path stands for a piece without a photo. It has to be settled before add_piece
        // stores it.
        if (kind == QLatin1String("no photo"))
            photo.clear();
        else
            write_photo(photo, kind);
        add_piece(*db, QStringLiteral("Huis"), {{QStringLiteral("hoofdfoto"), photo}});
    }

    // Written through the cache when one is given.
    QString build(ThumbnailCache* cache, const QString& name = QStringLiteral("rapport.pdf"))
    {
        const QString path = dir.filePath(name);
        pdf::DocumentOptions options;
        // Uncompressed output keeps the PDF's objects readable as bytes, which embedded_jpegs()
        // and the searches for "/Subtype /Image" rely on.
        options.compress = false;
        build_pdf(path, INSURANCE_PDF_TITLE, true,
                  PdfReportInput{*db, settings, clock.now(), options, system_file_ops(), cache});
        return path;
    }

    // The report through a fresh cache object on the cache folder, as after
    // a restart: the one picture it embeds, and how many photos it decoded.
    QByteArray picture_after_restart(int* decodes = nullptr)
    {
        // A new object has nothing in memory yet, so a report without a decode can only have taken
        // its picture from the folder.
        ThumbnailCache cache(cache_dir);
        const QList<QByteArray> pictures = embedded_jpegs(build(&cache));
        if (decodes)
            *decodes = cache.decodes();
        // No picture, or more than one, comes back as an empty array, so the caller's comparison
        // fails instead of first() being called on an empty list.
        return pictures.size() == 1 ? pictures.first() : QByteArray();
    }
};

}  // namespace

// The tests share no state: those about the report itself build their own Report with its own
// temporary folder, and the last one runs the whole application.
class TestReportPhotos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_cached_picture_is_the_one_made_without_a_cache_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("top");
        QTest::addColumn<QColor>("bottom");
        // Width and height are limited separately to 425 by 331. Here 2000 by 1500 exceeds both,
        // so the proportions are not kept; the 2400 by 300 photo below loses width alone, because
        // 300 is under 331.
        QTest::newRow("a large photo is stretched to the box at 300 dpi")
            << "large jpeg" << QSize(425, 331) << QColor(Qt::red) << QColor(Qt::blue);
        QTest::newRow("a wide photo lower than the box keeps its height")
            << "wide jpeg" << QSize(425, 300) << QColor(Qt::red) << QColor(Qt::blue);
        QTest::newRow("a small photo keeps its own size")
            << "small bmp" << QSize(60, 40) << QColor(Qt::red) << QColor(Qt::blue);
        // The size cannot tell whether the photo was turned, since 1600 by 1000 and 1000 by 1600
        // both end at 425 by 331. The colours can: unturned, red would be on the left and not on
        // top.
        QTest::newRow("a photo stored on its side stands upright by its orientation tag")
            << "turned jpeg" << QSize(425, 331) << QColor(Qt::red) << QColor(Qt::blue);
        QTest::newRow("a transparent photo is flattened onto white")
            << "transparent png" << QSize(425, 331) << QColor(Qt::white) << QColor(Qt::blue);
    }
    void the_cached_picture_is_the_one_made_without_a_cache()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QFETCH(QColor, top);
        QFETCH(QColor, bottom);
        Report r(kind);
        // The report without a cache sets the standard. It gets its own file name, and its bytes
        // are compared below with those that pass through the cache.
        const QList<QByteArray> uncached = embedded_jpegs(r.build(nullptr, QStringLiteral("zonder.pdf")));
        QCOMPARE(uncached.size(), 1);
        const QImage picture = QImage::fromData(uncached.first(), "JPEG");
        QCOMPARE(picture.size(), size);
        // JPEG is lossy, so the colours are compared with a tolerance, while the comparisons
        // between reports are byte for byte.
        QVERIFY2(close_to(top_colour(picture), top), qPrintable(top_colour(picture).name()));
        QVERIFY2(close_to(bottom_colour(picture), bottom), qPrintable(bottom_colour(picture).name()));

        {
            ThumbnailCache first(r.cache_dir);
            QCOMPARE(embedded_jpegs(r.build(&first)), uncached);
            QCOMPARE(first.decodes(), 1);
        }
        // The next report embeds the kept file's bytes as they are.
        const QStringList kept = kept_pictures(r.cache_dir);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(read_file(r.cache_dir + QLatin1Char('/') + kept.first()), uncached.first());
        // Starts at -1 so that a count that was never filled in cannot pass for the expected 0.
        int decodes = -1;
        QCOMPARE(r.picture_after_restart(&decodes), uncached.first());
        QCOMPARE(decodes, 0);
    }

    void a_changed_photo_gets_a_fresh_picture()
    {
        // A BMP's file size is the same whatever the picture shows.
        Report r(QStringLiteral("bmp"));
        // One cache object serves both reports, so a picture it still holds in memory must be
        // recognised as outdated too, not just the file on disk.
        ThumbnailCache cache(r.cache_dir);
        const QImage before = QImage::fromData(embedded_jpegs(r.build(&cache)).value(0), "JPEG");
        QVERIFY(close_to(top_colour(before), Qt::red));
        // The same name and file size, other content and a later time, as
        // when a restore puts another copy of the file in its place.
        const qint64 size = QFileInfo(r.photo).size();
        write_image(r.photo, two_tone_image(800, 600, Qt::green, Qt::green), "BMP");
        // A full minute ahead keeps the new time apart from the old one, even on a file system
        // that stores times coarsely.
        set_mtime(r.photo, QDateTime::currentDateTime().addSecs(60));
        // Guards the premise: if the sizes differed, the cache could notice the change by size and
        // the test would prove nothing about the time.
        QCOMPARE(QFileInfo(r.photo).size(), size);
        const QImage after = QImage::fromData(embedded_jpegs(r.build(&cache)).value(0), "JPEG");
        QCOMPARE(after.size(), QSize(425, 331));
        QVERIFY2(close_to(top_colour(after), Qt::green), qPrintable(top_colour(after).name()));
        // One decode for the red and blue photo and one for the green one.
        QCOMPARE(cache.decodes(), 2);
        // And so does the report after a restart.
        int decodes = -1;
        QVERIFY(close_to(top_colour(QImage::fromData(r.picture_after_restart(&decodes), "JPEG")), Qt::green));
        QCOMPARE(decodes, 0);
    }

    void photos_without_a_picture_keep_their_texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        // "Geen foto" is expected where there is no file to read, "Foto niet leesbaar" where
        // something is there but gives no picture.
        QTest::newRow("no photo") << "no photo" << "Geen foto";
        QTest::newRow("a photo deleted from disk") << "deleted" << "Geen foto";
        QTest::newRow("a file that is no picture") << "not a picture" << "Foto niet leesbaar";
        QTest::newRow("a folder where the photo should be") << "a folder" << "Foto niet leesbaar";
        QTest::newRow("a photo too large to decode") << "too large" << "Foto niet leesbaar";
    }
    void photos_without_a_picture_keep_their_texts()
    {
        FVM_SKIP_WITHOUT_PDF_TOOLS();
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        // Qt counts this limit in megabytes. The photo of 1000 by 800 pixels takes 3,200,000 bytes
        // at 4 bytes a pixel, which is over 1 megabyte. The other rows pass the limit already in
        // force.
        const AllocationLimit limit(kind == QLatin1String("too large") ? 1 : QImageReader::allocationLimit());
        Report r(kind);
        if (kind == QLatin1String("deleted"))
            QFile::remove(r.photo);
        // The text must stand directly before the piece's name. The two counts then rule out a
        // JPEG and an image object of any format. A failed check leaves just the lambda, but the
        // test is still marked as failed.
        const auto check = [&](const QString& pdf) {
            QVERIFY2(squeeze(pdf_text(pdf)).contains(shown + QStringLiteral(" Huis")), qPrintable(pdf_text(pdf)));
            QCOMPARE(embedded_jpegs(pdf).size(), 0);
            QCOMPARE(read_file(pdf).count("/Subtype /Image"), 0);
        };
        check(r.build(nullptr, QStringLiteral("zonder.pdf")));
        // The second run, with a new cache object, would show a failure that the first had wrongly
        // kept as a picture.
        for (int run = 0; run < 2; ++run) {
            ThumbnailCache cache(r.cache_dir);
            check(r.build(&cache));
        }
        QCOMPARE(entries(r.cache_dir), QStringList{});
    }

    void a_damaged_kept_picture_is_made_again_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a kept picture cut short") << "cut short";
        QTest::newRow("a kept picture that is no JPEG") << "no jpeg";
        QTest::newRow("a kept picture larger than the box") << "too large";
    }
    void a_damaged_kept_picture_is_made_again()
    {
        QFETCH(QString, damage);
        Report r;
        // The first report fills the cache folder and gives the bytes that the repaired picture
        // must match.
        const QByteArray made = r.picture_after_restart();
        const QString kept = r.cache_dir + QLatin1Char('/') + kept_pictures(r.cache_dir).value(0);
        // The last two kinds of damage are readable pictures. The PNG has exactly the box's size,
        // so its format has to give it away; the JPEG of 500 by 400 is sound but exceeds 425 by
        // 331.
        if (damage == QLatin1String("cut short"))
            write_file(kept, made.left(made.size() / 2));
        else if (damage == QLatin1String("no jpeg"))
            write_png(kept, 425, 331);
        else
            write_image(kept, red_over_blue(500, 400), "JPEG");
        int decodes = -1;
        QCOMPARE(r.picture_after_restart(&decodes), made);
        QCOMPARE(decodes, 1);
        // The new picture replaces the damaged one under the same name, so the repair lasts beyond
        // this report.
        QCOMPARE(read_file(kept), made);
    }

    void a_cache_folder_that_cannot_be_made_costs_a_decode_only()
    {
        Report r;
        // A plain file at this path keeps a folder of that name from being made.
        write_file(r.cache_dir, "een bestand waar de map zou staan");
        const QByteArray uncached = embedded_jpegs(r.build(nullptr, QStringLiteral("zonder.pdf"))).value(0);
        // Nothing can be kept, so the second run has to decode again and still give the same
        // picture.
        for (int run = 0; run < 2; ++run) {
            int decodes = -1;
            QCOMPARE(r.picture_after_restart(&decodes), uncached);
            QCOMPARE(decodes, 1);
        }
        QCOMPARE(half_made(r.dir.path()), QStringList{});
    }

    void the_app_reports_through_its_own_cache()
    {
        AppFixture f;
        const QString photo = f.paths().photos_dir + QStringLiteral("/kerk_foto1.jpg");
        write_image(photo, red_over_blue(1200, 900), "JPEG");
        add_piece(f.app().db(), QStringLiteral("Kerk"), {{QStringLiteral("hoofdfoto"), photo}});
        f.dialogs.answer_choice(0);  // "Ja": without the owner's details
        f.app().export_insurance_pdf();
        QCOMPARE(f.app().thumbnails().decodes(), 1);
        QCOMPARE(kept_pictures(f.cache_dir()).size(), 1);
        // Never in the data folder or anything a backup copies.
        QVERIFY(!QDir(f.paths().appdata_dir).entryList().contains(QStringLiteral("thumbnails")));
        f.reset_app();
        // Moves the time on so that the second report is not made at the same moment as the first.
        f.clock.advance(60);
        // The restarted dashboard shows the piece's thumbnail, made on its own.
        ThumbnailCache& cache = f.app().thumbnails();
        // Asks again until the thumbnail is ready. Without the wait, its decode could fall after
        // the count below is taken and be blamed on the report.
        QTRY_COMPARE(cache.request(photo, QSize(44, 44)).state, Thumbnail::State::Ready);
        const int before = cache.decodes();
        f.dialogs.answer_choice(0);
        f.app().export_insurance_pdf();
        QCOMPARE(cache.decodes(), before);
        QCOMPARE(f.desktop.opened.size(), 2);
        // Shows that the decode was saved by using the kept picture and not by leaving the photo
        // out.
        QCOMPARE(read_file(f.desktop.opened.last()).count("/Subtype /Image"), 1);
    }
};

QTEST_MAIN(TestReportPhotos)
#include "test_report_photos.moc"
