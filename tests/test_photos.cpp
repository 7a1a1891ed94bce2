/*
 * Checks how a chosen photo becomes a file in the photo folder, and how photos are read and shown
 * from disk. The storage tests write small files in a temporary folder, pass them to
 * copy_photo_to_storage() with a clock that stands still, and compare the resulting name,
 * contents, times and permissions. The reading tests make two-tone pictures, so that colours at
 * the edges tell whether a picture was turned the right way. The viewer tests start an app of
 * their own through AppFixture and examine the windows it opens. init() gives each test and data
 * row new folders, so nothing stored by one can take a name in the next.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "core/backup/backup.h"
#include "core/media/images.h"
#include "core/media/photo_storage.h"
#include "support/app_fixture.h"
#include "support/images.h"
#include "ui/app.h"
#include "ui/collection/photo_viewer.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Builds a record without a database. Names and values are filled in step, and a column not given
// does not exist in the row at all, which is how the test of an old record gets one.
Row make_row(const QVariantMap& values)
{
    QStringList names;
    QVariantList list;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << it.key();
        list << it.value();
    }
    return Row(Row::make_columns(names), list);
}

// Only direct children of the app window are counted. A closed viewer stays among them until its
// deletion has been carried out.
QList<PhotoViewer*> viewers(FlonkerveldManagerApp& app)
{
    return app.findChildren<PhotoViewer*>(QStringLiteral("photo_viewer"), Qt::FindDirectChildrenOnly);
}

}  // namespace

class TestPhotos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Replacing the pointer destroys the previous temporary folder with its files.
        dir_ = std::make_unique<QTemporaryDir>();
        // Just a path: the folder is not made here, so copy_photo_to_storage() has to create it on
        // the first copy.
        photos_ = dir_->path() + QStringLiteral("/appdata/photos");
        sources_ = dir_->path() + QStringLiteral("/Afbeeldingen");
        QDir().mkpath(sources_);
    }

    void stored_name_data()
    {
        QTest::addColumn<QString>("name_text");
        QTest::addColumn<QString>("source_name");
        QTest::addColumn<QString>("expected");
        // The brackets go, the blank becomes an underscore, then come the clock's time and the
        // extension: "Molen (oud)_foto2" with .JPG gives Molen_oud_foto2, _20251215_101530 and
        // .jpg.
        QTest::newRow("brackets dropped, extension lower case")
            << "Molen (oud)_foto2" << "IMG_01.JPG" << "Molen_oud_foto2_20251215_101530.jpg";
        // Nothing is left of the piece's name, and the underscore before foto1 stays in front.
        QTest::newRow("only dropped characters") << "???_foto1" << "a.png" << "_foto1_20251215_101530.png";
        QTest::newRow("no extension") << "Huis_foto1" << "scan" << "Huis_foto1_20251215_101530";
        QTest::newRow("leading dot is no extension") << "Huis_foto1" << ".verborgen" << "Huis_foto1_20251215_101530";
        QTest::newRow("last dot counts") << "Kerk_foto5" << "kerk.oud.WebP" << "Kerk_foto5_20251215_101530.webp";
        // The outer blanks are trimmed and the dash is dropped, but the blanks on both sides of it
        // each become an underscore, hence two in a row. The blank before _foto3 likewise leaves
        // two.
        QTest::newRow("letters of any script stay, blanks trimmed and joined")
            << "  Café Noël — Ål 1998 _foto3" << "x.bmp" << "Café_Noël__Ål_1998__foto3_20251215_101530.bmp";
    }

    void stored_name()
    {
        QFETCH(QString, name_text);
        QFETCH(QString, source_name);
        QFETCH(QString, expected);
        const QString source = sources_ + QLatin1Char('/') + source_name;
        write_file(source, "inhoud");
        // Stands at 15 December 2025, 10:15:30, which the expected names spell out; the real time
        // would make them different in each run.
        FixedClock clock;
        const QString stored = copy_photo_to_storage(source, name_text, photos_, clock);
        QCOMPARE(stored, photos_ + QLatin1Char('/') + expected);
        QCOMPARE(read_file(stored), QByteArray("inhoud"));
    }

    // The deepest path the program makes is a stored photo in a backup being
    // made; without Windows' long-path setting it must stay under 260
    // characters, with the app-data folder of a user "Jürgen" and with the
    // longest app-data folder the cap allows for.
    void longest_backup_path_stays_under_260_data()
    {
        QTest::addColumn<QString>("name_text");
        QTest::addColumn<QString>("source_name");
        // Ten characters times 40 makes 400.
        const QString long_name = QStringLiteral("Kerstdorp ").repeated(40);
        QTest::newRow("a piece name of 400 characters") << long_name + "_foto5" << "a.jpeg";
        QTest::newRow("the repair photo of such a piece") << "reparatie_voor_" + long_name << "a.jpeg";
        // Each of these letters takes two UTF-16 units, so 199 of them make 398. A cut between the
        // two halves of a letter would leave an invalid string, which isValidUtf16() below
        // detects.
        QTest::newRow("letters outside the basic plane, cut whole")
            << QString::fromUcs4(std::u32string(199, U'\U0001D400').c_str()) + "_foto1" << "a.webp";
        // Here bytes run out before characters: 200 letters are 600 bytes in UTF-8, and 85 of them
        // already fill 255.
        QTest::newRow("a name in a script of three bytes a letter")
            << QStringLiteral("雪").repeated(200) + "_foto1" << "a.jpg";
        // The extension is 16 characters long with its dot.
        QTest::newRow("the longest extension kept") << long_name << "a.extensie-van-16";
        QTest::newRow("an extension longer than a picture's left out") << long_name << "a.extensie-van-zeventien";
    }

    void longest_backup_path_stays_under_260()
    {
        QFETCH(QString, name_text);
        QFETCH(QString, source_name);
        const QString source = sources_ + QLatin1Char('/') + source_name;
        write_file(source, "inhoud");
        FixedClock clock;
        // The first copy gets the name without a counter. The _2 name is then put there by hand,
        // so that the next copy has to go on to _3.
        QString stored = copy_photo_to_storage(source, name_text, photos_, clock);
        // A second photo in the same second takes the counter.
        write_file(stored.left(stored.size() - photo_extension(stored).size()) + QStringLiteral("_2") +
                       photo_extension(stored), "");
        stored = copy_photo_to_storage(source, name_text, photos_, clock);
        const QString name = QFileInfo(stored).fileName();
        // _3 comes out only if the copy's own _2 name is the one written above. So the piece's
        // name must be cut at the same place with a counter as without; a shorter cut would find
        // its _2 name free.
        QVERIFY2(name.contains(QStringLiteral("_20251215_101530_3")), qPrintable(name));
        // Two separate limits: characters for the Windows path, and below it the 255 bytes that
        // common Linux file systems allow a name.
        QVERIFY2(name.size() <= MAX_STORED_PHOTO_NAME, qPrintable(name));
        QVERIFY(!name.isEmpty() && name.isValidUtf16());
        QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
        // Only the row with the overlong extension can fail this; the other rows pass it by
        // themselves.
        QCOMPARE(name.endsWith(QStringLiteral(".extensie-van-zeventien")), false);
        QCOMPARE(read_file(stored), QByteArray("inhoud"));

        const QString backup = unfinished_backup_name(backup_folder_name(clock.now()));
        // The first folder has 29 characters. The second has 9 + 25 + 14 = 48, which leaves 211
        // for the rest of the path.
        for (const QString& appdata : {QStringLiteral("C:\\Users\\Jürgen\\AppData\\Local"),
                                       QStringLiteral("C:\\Users\\") + QString(25, QLatin1Char('x')) +
                                           QStringLiteral("\\AppData\\Local")}) {
            const AppPaths paths = AppPaths::under(appdata, appdata);
            // Changing the separators does not change the length, so the check holds on Linux too,
            // where the backslashes are ordinary characters.
            const QString deepest = QDir::toNativeSeparators(paths.backup_dir + QLatin1Char('/') + backup +
                                                             QStringLiteral("/photos/") + name);
            QVERIFY2(deepest.size() < 260, qPrintable(QStringLiteral("%1 characters: %2").arg(deepest.size()).arg(deepest)));
        }
    }

    void extension_comes_from_the_last_component_only()
    {
        // Looking for the last dot in the whole path would find the one before "punten" and take
        // part of the folder for an extension.
        const QString folder = sources_ + QStringLiteral("/map.met.punten");
        write_file(folder + QStringLiteral("/foto"), "x");
        FixedClock clock;
        QCOMPARE(QFileInfo(copy_photo_to_storage(folder + QStringLiteral("/foto"), QStringLiteral("A"), photos_, clock))
                     .fileName(),
                 QStringLiteral("A_20251215_101530"));
    }

    // A photo chosen from a folder open to others is kept for its owner only,
    // and a read-only one is kept writable.
    void copy_keeps_times_and_is_for_its_owner_only()
    {
        const QString source = sources_ + QStringLiteral("/oud.jpg");
        write_file(source, "jpeg-bytes");
        // A date long past, so that a copy that got the present time would be noticed.
        const QDateTime modified(QDate(2019, 3, 4), QTime(5, 6, 7));
        {
            // Qt sets a file's time through an open file. The block closes it again before the
            // copy is made.
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        const auto owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(source, owner_only | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        FixedClock clock;
        const QString stored = copy_photo_to_storage(source, QStringLiteral("Oud_foto1"), photos_, clock);
        const QFileInfo info(stored);
        QCOMPARE(info.lastModified(), modified);
#ifdef Q_OS_UNIX
        // On Unix, Qt also reports the rights of the current user, who is the owner here; those
        // two flags are masked out so that only the owner's, the group's and the others' remain.
        QCOMPARE(QFile::permissions(stored) & ~QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 owner_only);
#endif
        QVERIFY(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        // The source is read-only by now. Permissions taken over from it would give a stored photo
        // that cannot be written.
        const QString again = copy_photo_to_storage(source, QStringLiteral("Oud_foto2"), photos_, clock);
        QVERIFY(QFile::permissions(again) & QFileDevice::WriteOwner);
    }

    void name_taken_in_the_same_second_gets_a_counter()
    {
        const QString first_source = sources_ + QStringLiteral("/een.jpg");
        const QString second_source = sources_ + QStringLiteral("/twee.JPG");
        write_file(first_source, "eerste");
        write_file(second_source, "tweede");
        FixedClock clock;
        const QString first = copy_photo_to_storage(first_source, QStringLiteral("Molen_foto1"), photos_, clock);
        // The .JPG is lowered to .jpg before the name is checked, so this one collides with the
        // first although the sources differ in case.
        const QString second = copy_photo_to_storage(second_source, QStringLiteral("Molen_foto1"), photos_, clock);
        // Copying the same source again makes another file; the contents are not compared to reuse
        // the earlier one.
        const QString third = copy_photo_to_storage(second_source, QStringLiteral("Molen_foto1"), photos_, clock);
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("Molen_foto1_20251215_101530.jpg"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("Molen_foto1_20251215_101530_2.jpg"));
        QCOMPARE(QFileInfo(third).fileName(), QStringLiteral("Molen_foto1_20251215_101530_3.jpg"));
        // Nothing already stored was overwritten.
        QCOMPARE(read_file(first), QByteArray("eerste"));
        QCOMPARE(read_file(second), QByteArray("tweede"));
    }

    void paths_that_need_no_copy_data()
    {
        // Relative to the app-data folder, the parent of photos_.
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("exists");
        QTest::newRow("stored photo") << "/photos/Huis_foto1_20240101_000000.jpg" << true;
        // A path inside the photo folder comes back as it is, even without a file behind it. A
        // missing source elsewhere is an error, as missing_source_fails_with_its_path() shows.
        QTest::newRow("stored photo whose file is gone") << "/photos/Weg_foto2_20240101_000000.jpg" << false;
        QTest::newRow("empty") << "" << false;
    }

    void paths_that_need_no_copy()
    {
        QFETCH(QString, relative);
        QFETCH(bool, exists);
        // The empty row must pass an empty path; joined to the folder it would become the path of
        // the app-data folder.
        const QString path = relative.isEmpty() ? QString() : dir_->path() + QStringLiteral("/appdata") + relative;
        if (exists)
            write_file(path, "stored");
        FixedClock clock;
        QCOMPARE(copy_photo_to_storage(path, QStringLiteral("Huis_foto1"), photos_, clock), path);
        // Listing a folder that does not exist gives an empty list, so the rows without a file
        // need no folder. One file in the first row means that no second copy was made.
        const QStringList stored = QDir(photos_).entryList(QDir::Files);
        QCOMPARE(stored.size(), exists ? 1 : 0);
    }

    void inside_the_photo_folder_by_whole_components_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exact_case");    // expected when names compare exactly (Linux)
        QTest::addColumn<bool>("ignoring_case"); // expected when they compare without case (Windows)
        // Nothing is created at this place: the answer has to come from the path's text alone.
        const QString folder = QStringLiteral("/data/Flonkerveld Manager/photos");
        QTest::newRow("a file in the folder") << folder + "/kerk.jpg" << true << true;
        QTest::newRow("a file in a sub-folder") << folder + "/oud/kerk.jpg" << true << true;
        // A plain comparison of the beginning would accept this one and the next; the match has to
        // end at a separator.
        QTest::newRow("a sibling folder that begins with the same name")
            << QStringLiteral("/data/Flonkerveld Manager/photos_oud/kerk.jpg") << false << false;
        QTest::newRow("a file beside the folder that begins with its name")
            << QStringLiteral("/data/Flonkerveld Manager/photos.jpg") << false << false;
        QTest::newRow("the folder itself") << folder << false << false;
        QTest::newRow("the folder with a trailing slash") << folder + "/" << false << false;
        // The .. has to be resolved before comparing: the path begins with the folder but ends up
        // in photos_oud.
        QTest::newRow("out again through ..") << folder + "/../photos_oud/kerk.jpg" << false << false;
        QTest::newRow("in through . and a doubled slash") << folder + "/.//kerk.jpg" << true << true;
        QTest::newRow("other letter case") << QStringLiteral("/data/flonkerveld manager/PHOTOS/kerk.jpg") << false
                                            << true;
        QTest::newRow("empty") << QString() << false << false;
    }

    void inside_the_photo_folder_by_whole_components()
    {
        QFETCH(QString, path);
        QFETCH(bool, exact_case);
        QFETCH(bool, ignoring_case);
        const QString folder = QStringLiteral("/data/Flonkerveld Manager/photos");
        QCOMPARE(lies_in_folder(path, folder, Qt::CaseSensitive), exact_case);
        QCOMPARE(lies_in_folder(path, folder, Qt::CaseInsensitive), ignoring_case);
        // A trailing slash on the folder must not change the answer.
        QCOMPARE(lies_in_folder(path, folder + QLatin1Char('/'), Qt::CaseSensitive), exact_case);
    }

    void photo_from_a_sibling_folder_is_copied()
    {
        // photos_oud begins with the photo folder's path but lies beside it:
        // only a copy puts the photo where backups take it from.
        const QString sibling = photos_ + QStringLiteral("_oud/kerk.jpg");
        write_file(sibling, "kerk");
        FixedClock clock;
        const QString stored = copy_photo_to_storage(sibling, QStringLiteral("Kerk_foto1"), photos_, clock);
        QCOMPARE(stored, photos_ + QStringLiteral("/Kerk_foto1_20251215_101530.jpg"));
        QCOMPARE(read_file(stored), QByteArray("kerk"));
    }

    void missing_source_fails_with_its_path()
    {
        FixedClock clock;
        const QString source = sources_ + QStringLiteral("/verdwenen.jpg");
        // QFAIL returns from the test, so the check after the catch is reached only when a
        // PhotoError was thrown.
        try {
            copy_photo_to_storage(source, QStringLiteral("X_foto1"), photos_, clock);
            QFAIL("no failure");
        } catch (const PhotoError& failure) {
            QVERIFY2(failure.text().contains(QStringLiteral("verdwenen.jpg")), qPrintable(failure.text()));
        }
        // The failed copy leaves no partial file behind.
        QVERIFY(QDir(photos_).entryList(QDir::Files).isEmpty());
    }

    void existing_photo_paths_in_slot_order()
    {
        const QString two = sources_ + QStringLiteral("/twee.png");
        const QString four = sources_ + QStringLiteral("/vier.png");
        write_png(two);
        write_png(four);
        const Row item = make_row({{QStringLiteral("hoofdfoto"), QString()},
                                   {QStringLiteral("foto2"), two},
                                   {QStringLiteral("foto3"), sources_ + QStringLiteral("/weg.png")},
                                   {QStringLiteral("foto4"), four},
                                   {QStringLiteral("foto5"), QVariant()}});
        // The empty string, the missing file and the null value are passed over, and no gaps are
        // left for them: slots 2 and 4 become a list of two.
        QCOMPARE(get_item_photo_paths(item), QStringList({two, four}));
        // An old record without the extra photo columns.
        QCOMPARE(get_item_photo_paths(make_row({{QStringLiteral("hoofdfoto"), four}})), QStringList({four}));
    }

    void formats_load_upright_and_fitted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("expected");  // fitted into 300 x 180
        // The picture is 80 x 40. The smaller of 300 / 80 = 3.75 and 180 / 40 = 4.5 decides, which
        // gives 300 x 150, so small pictures are enlarged as well.
        QTest::newRow("png") << "png" << QSize(300, 150);
        QTest::newRow("bmp") << "bmp" << QSize(300, 150);
        QTest::newRow("webp") << "webp" << QSize(300, 150);
        // Upright it is 40 x 80. Now the height decides: 180 / 80 = 2.25 gives 90 x 180. Fitting
        // before turning would give another size.
        QTest::newRow("jpeg with orientation 6 shows upright") << "jpeg6" << QSize(90, 180);
        QTest::newRow("jpeg with orientation 8 shows upright") << "jpeg8" << QSize(90, 180);
        // An invalid size stands for a picture that must fail to load.
        QTest::newRow("no image") << "none" << QSize();
    }

    void formats_load_upright_and_fitted()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, expected);
        // The kind serves as the extension too, so beeld.jpeg6 has a suffix that names no format
        // and must be recognised by its contents.
        const QString path = sources_ + QStringLiteral("/beeld.") + kind;
        const QImage picture = two_tone_image(80, 40);
        if (kind == QLatin1String("png"))
            write_image(path, picture, "PNG");
        else if (kind == QLatin1String("bmp"))
            write_image(path, picture, "BMP");
        else if (kind == QLatin1String("webp")) {
            // WebP depends on a Qt plugin that may not be installed; QSKIP then skips this row
            // only.
            if (!webp_supported())
                QSKIP("no WebP plugin");
            write_image(path, picture, "WEBP");
        } else if (kind.startsWith(QLatin1String("jpeg")))
            write_jpeg_with_orientation(path, picture, kind.right(1).toInt());
        else
            write_not_an_image(path);

        QString error;
        const QImage image = read_image_fitted(path, QSize(300, 180), &error);
        // A failure is a null image together with a text in error; nothing else can be compared
        // then.
        if (!expected.isValid()) {
            QVERIFY(image.isNull());
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(image.size(), expected);
        if (kind == QLatin1String("jpeg6")) {
            // Turned a quarter clockwise: the stored left half is on top.
            QVERIFY(close_to(top_colour(image), Qt::red));
            QVERIFY(close_to(bottom_colour(image), Qt::blue));
        } else if (kind == QLatin1String("jpeg8")) {
            // Turned a quarter the other way, so the stored left half, red, ends up at the bottom.
            QVERIFY(close_to(top_colour(image), Qt::blue));
            QVERIFY(close_to(bottom_colour(image), Qt::red));
        } else {
            // Halfway down the 150 rows and 10 pixels from either side, well away from the border
            // between the colours.
            QVERIFY(close_to(image.pixelColor(10, 75), Qt::red));
            QVERIFY(close_to(image.pixelColor(290, 75), Qt::blue));
        }
    }

    void viewer_opens_one_window_per_call()
    {
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        const QString path = fx.root() + QStringLiteral("/staand.jpg");
        write_jpeg_with_orientation(path, two_tone_image(400, 200), 6);

        // An empty path and a missing file are ignored without a window or a message.
        app.open_photo_window(QString());
        app.open_photo_window(fx.root() + QStringLiteral("/bestaat-niet.jpg"));
        QCOMPARE(viewers(app).size(), 0);
        QVERIFY(fx.dialogs.calls().isEmpty());

        // The app needs a native window before the viewers open, or its windowHandle() would be
        // null in the comparison of the transient parent below.
        app.show();
        app.open_photo_window(path);
        app.open_photo_window(path);
        const QList<PhotoViewer*> open = viewers(app);
        // The same photo twice gives two windows; an open viewer is not reused.
        QCOMPARE(open.size(), 2);
        PhotoViewer* viewer = open.first();
        // The viewer has the app as its parent, which owns it, and is still a window of its own.
        QVERIFY(viewer->isWindow());
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->windowModality(), Qt::NonModal);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Foto bekijken"));
        QCOMPARE(viewer->size(), QSize(1100, 760));
        QCOMPARE(viewer->parentWidget(), &app);
        QVERIFY(viewer->windowHandle());
        QCOMPARE(viewer->windowHandle()->transientParent(), app.windowHandle());

        auto* image = viewer->findChild<QLabel*>(QStringLiteral("photo_viewer_image"));
        QVERIFY(image);
        // 200 x 400 upright, fitted into 900 x 640.
        QCOMPARE(image->pixmap().size(), QSize(320, 640));
        // The height decided the size checked above: 640 / 400 = 1.6, and 200 x 1.6 = 320.
        // Orientation 6 puts the stored left half, red, on top.
        const QImage shown = image->pixmap().toImage();
        QVERIFY(close_to(top_colour(shown), Qt::red));

        // On top for its first moments only.
        QVERIFY(viewer->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(viewer->keep_on_top_timer()->isActive());
        QCOMPARE(viewer->keep_on_top_timer()->interval(), 500);
        // Called directly, so the test need not wait for the timer's half second.
        viewer->end_keep_on_top();
        QVERIFY(!(viewer->windowFlags() & Qt::WindowStaysOnTopHint));
        // Qt hides a window when its flags are changed, so the viewer has to be shown again after
        // the flag is taken off.
        QVERIFY(viewer->isVisible());

        auto* close = viewer->findChild<QPushButton*>(QStringLiteral("photo_viewer_close"));
        QVERIFY(close);
        QCOMPARE(close->text(), QStringLiteral("Sluiten"));
        QCOMPARE(close->height(), 38);
        QTest::mouseClick(close, Qt::LeftButton);
        // Closing only schedules the deletion. Until it is carried out the viewer is still a child
        // of the app and would be counted; after it, viewer and close must not be used.
        flush_deletes();
        QCOMPARE(viewers(app).size(), 1);
    }

    void viewer_of_a_file_that_is_no_image()
    {
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        const QString path = fx.root() + QStringLiteral("/tekst.jpg");
        write_not_an_image(path);
        app.open_photo_window(path);
        const QList<PhotoViewer*> open = viewers(app);
        // Unlike a missing file, a file that exists but cannot be read does open a window, with
        // the failure written in it and no dialog.
        QCOMPARE(open.size(), 1);
        auto* failure = open.first()->findChild<QLabel*>(QStringLiteral("photo_viewer_error"));
        QVERIFY(failure);
        QCOMPARE(failure->text(), QStringLiteral("Foto kan niet worden geladen"));
        // Without a type-specific name this finds a button of any name, so the failed view must
        // have none at all, not even the one for closing.
        QVERIFY(!open.first()->findChild<QPushButton*>());
        QVERIFY(fx.dialogs.calls().isEmpty());
    }

private:
    // Owns the folder on disk and removes it when destroyed; photos_ and sources_ are paths inside
    // it and go stale with it.
    std::unique_ptr<QTemporaryDir> dir_;
    QString photos_;
    QString sources_;
};

// Provides main() with a QApplication, which the viewer tests need for their widgets.
QTEST_MAIN(TestPhotos)
#include "test_photos.moc"
