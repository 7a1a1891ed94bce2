// Each kind of file dialog opens where the last of its kind was chosen, also
// after a new start; the first time where the program has always opened it.
#include <QDir>
#include <QtTest>

#include "core/backup/backup_list.h"
#include "support/app_fixture.h"
#include "support/images.h"
#include "ui/app.h"
#include "ui/backup/backup_actions.h"
#include "ui/wishlist/wish_form_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

enum class Kind { Import, Restore, CopyTarget, WishPhoto };

// Opens the dialog of the kind; `answer` is queued as its answer first (empty:
// cancelled). Returns the call the dialog was opened with.
ScriptedDialogs::Call open_dialog(AppFixture& fx, Kind kind, const QString& answer)
{
    FlonkerveldManagerApp& app = fx.app();
    fx.dialogs.clear();
    const bool folder = kind == Kind::CopyTarget;
    if (folder)
        fx.dialogs.choose_folder_answer(answer);
    else
        fx.dialogs.choose_file(answer);
    switch (kind) {
    case Kind::Import:
        app.show_import();
        break;
    case Kind::Restore:
        app.restore_backup();
        break;
    case Kind::CopyTarget:
        copy_backup_asked(app, read_backup(app.create_backup(true)));
        break;
    case Kind::WishPhoto:
        app.show_wish_form();
        qobject_cast<WishFormScreen*>(app.body())->choose_photo();
        break;
    }
    return fx.dialogs.calls(folder ? QStringLiteral("choose_folder") : QStringLiteral("open_file")).value(0);
}

}  // namespace

class TestDialogFolders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void each_dialog_opens_where_the_last_of_its_kind_was_chosen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("first");  // where it opens the first time ("home", "backups" or none)
        QTest::addColumn<QString>("chosen");  // below the test's folder
        QTest::addColumn<QString>("next");    // where it opens then
        QTest::newRow("the import's file in the folder it lay in")
            << int(Kind::Import) << "" << "Downloads/collectie.csv" << "Downloads";
        QTest::newRow("a backup to restore in the folder that holds the backup folders")
            << int(Kind::Restore) << "backups" << "stick/FVM_Backup_20241224_120000/velmora.db" << "stick";
        QTest::newRow("a database to restore outside a backup folder in its own folder")
            << int(Kind::Restore) << "backups" << "oud/velmora.db" << "oud";
        QTest::newRow("the copy of a backup in the folder chosen") << int(Kind::CopyTarget) << "home" << "stick"
                                                                   << "stick";
        QTest::newRow("a wish's photo in the folder of the photo")
            << int(Kind::WishPhoto) << "" << "Mijn foto's/molen.png" << "Mijn foto's";
    }

    void each_dialog_opens_where_the_last_of_its_kind_was_chosen()
    {
        QFETCH(int, kind);
        QFETCH(QString, first);
        QFETCH(QString, chosen);
        QFETCH(QString, next);
        AppFixture fx;
        fx.app();
        const QString start = first == QLatin1String("home")      ? QDir::homePath()
                              : first == QLatin1String("backups") ? fx.paths().backup_dir
                                                                  : QString();
        QCOMPARE(open_dialog(fx, Kind(kind), QString()).text, start);

        const QString path = fx.root() + QLatin1Char('/') + chosen;
        if (Kind(kind) == Kind::CopyTarget) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            write_png(path, 20, 20);  // no workbook, no database: the action refuses it, the folder is kept
        }
        open_dialog(fx, Kind(kind), path);
        fx.reset_app();  // a new start
        QCOMPARE(open_dialog(fx, Kind(kind), QString()).text, fx.root() + QLatin1Char('/') + next);
    }
};

QTEST_MAIN(TestDialogFolders)
#include "test_dialog_folders.moc"
