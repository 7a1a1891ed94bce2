/*
 * Drives the backup screen inside a throwaway AppFixture and checks what the list shows, which
 * dialogs come up and what is left on disk. A test first fills the fixture's folders, with
 * backup_at for readable backups and plain file writes for broken ones, then calls open_list,
 * which reads the folder and waits for the rows. Answers to dialogs are queued before the click or
 * key that brings them up, because the handler asks for them while it runs. Afterwards the
 * recorded calls and the folder contents are compared with what was expected. The one setting
 * carried from test to test is the static progress delay, which init puts back.
 */
#include <QAccessible>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "core/backup/backup.h"
#include "core/backup/backup_copy.h"
#include "support/model_check.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/progress_watcher.h"
#include "ui/app.h"
#include "ui/backup/backup_list_panel.h"
#include "ui/backup/backup_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Opens the backup screen and waits until its list shows what was read.
BackupListPanel* open_list(FlonkerveldManagerApp& app)
{
    // The order matters: the screen is shown before the panel is looked up, and backups made after
    // this call aren't counted on to appear. Tests therefore make their backups first, and call
    // this again to see the list after a delete.
    app.show_backup_manager();
    flush_deletes();
    auto* panel = app.findChild<BackupListPanel*>();
    if (panel)
        check_model(panel->model());
    // Both a missing panel and a list still loading when qWaitFor gives up come back as nullptr.
    // QVERIFY can't be used here, since it returns without a value, so the callers verify the
    // pointer themselves before using it.
    if (!panel || !QTest::qWaitFor([panel] { return !panel->is_loading(); }))
        return nullptr;
    return panel;
}

QString cell(BackupListPanel* panel, int row, int column)
{
    return panel->model()->index(row, column).data().toString();
}

// Goes by folder name, not by row, so a test needn't know the sort order. When no entry has the
// name the current row stays as it was.
void select(BackupListPanel* panel, const QString& name)
{
    for (int row = 0; row < panel->model()->rowCount(); ++row)
        if (panel->model()->entry_at(row)->name == name)
            panel->view()->setCurrentIndex(panel->model()->index(row, 0));
}

void click(FlonkerveldManagerApp& app, const QString& button)
{
    auto* widget = app.findChild<QPushButton*>(button);
    // QVERIFY2 leaves only this helper, before a null or disabled button would be clicked. The
    // failure is recorded under the button's object name, but the calling test carries on with its
    // next line.
    QVERIFY2(widget && widget->isEnabled(), qPrintable(button));
    QTest::mouseClick(widget, Qt::LeftButton);
    flush_deletes();
}

// Makes a backup stamped with the given time and returns its folder. A non-empty last argument
// makes it a safety backup, which the list marks with "(veiligheidsback-up)". It passes
// system_file_ops itself, so a test that puts failing file operations on the fixture still gets a
// whole backup to start from.
QString backup_at(AppFixture& fx, const QDateTime& at, const QString& restoring = {})
{
    const BackupResult result = create_backup(fx.paths(), at, {}, system_file_ops(), restoring);
    // The function returns a value, so QVERIFY is no option; qFatal ends the whole test program,
    // as nothing after a failed setup would mean much.
    if (!result.ok())
        qFatal("%s", qPrintable(result.error));
    return result.folder;
}

// What the app-data folder holds, for comparing two runs in two fixtures.
struct Outcome {
    QStringList items;
    QByteArray settings;
    QMap<QString, QByteArray> photos;
    QStringList backups;
    // Compares member by member in the order declared. That order also has to match the braces in
    // outcome_of: items and backups have the same type, so swapping them would still compile.
    bool operator==(const Outcome&) const = default;
};

// Reads everything from disk through the paths and needs no running app, which is why it can be
// used after a restore has ended the app. For a backup it keeps the name and the number of entries
// in its tree, so a backup that is extra, missing or incomplete shows up, but a difference in its
// bytes alone does not.
Outcome outcome_of(const AppPaths& paths)
{
    QStringList backups;
    for (const QString& name : entries(paths.backup_dir))
        backups << name + QLatin1Char(' ') + QString::number(tree(paths.backup_dir + QLatin1Char('/') + name).size());
    return {item_names_in(paths.db_path), read_file(paths.settings_path), tree(paths.photos_dir), backups};
}

}  // namespace

// Each test builds its own AppFixture, and a data-driven test builds one for each row, so no test
// depends on the files or dialogs of another.
class TestBackupScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and every data row. The delay is static and copying() sets it to 0,
    // which would otherwise stay in force for the rows and tests that follow.
    void init() { CopyProgressWindow::progress_delay_ms = 500; }

    // Newest first, with the figures of each backup; an unreadable one says
    // so and can't be restored; every action is named and reached by Tab.
    void list_shows_the_backups()
    {
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        app.db().add_item(item_record(QStringLiteral("Kerkje")));
        app.db().add_item(item_record(QStringLiteral("Molen")));
        write_file(fx.paths().photos_dir + QStringLiteral("/kerkje.jpg"), QByteArray(2048, 'k'));
        // One hour before the fixture's clock of 10:15:30 gives the 09:15:30 row. Being a safety
        // backup of the same collection, it also holds the photo, so the newest backup has
        // something to share.
        backup_at(fx, fx.clock.now().addSecs(-3600), QStringLiteral("elders"));
        backup_at(fx, fx.clock.now());
        // The database is five bytes of text, so it can't be opened, but the folder name still
        // carries a time. That is enough for a row dated 01-11-2025 08:00:00, at the bottom
        // because it is the oldest.
        const QString unreadable = fx.paths().backup_dir + QStringLiteral("/FVM_Backup_20251101_080000");
        write_file(unreadable + QStringLiteral("/velmora.db"), "kapot");
        // This folder's name holds no backup time, so it gets no row: four folders, three rows.
        QDir().mkpath(fx.paths().backup_dir + QStringLiteral("/Eigen map"));

        BackupListPanel* panel = open_list(app);
        QVERIFY(panel);
        QCOMPARE(panel->model()->rowCount(), 3);
        QCOMPARE(cell(panel, 0, BackupListModel::MadeAt), QStringLiteral("15-12-2025 10:15:30"));
        QCOMPARE(cell(panel, 1, BackupListModel::MadeAt), QStringLiteral("15-12-2025 09:15:30  (veiligheidsback-up)"));
        QCOMPARE(cell(panel, 2, BackupListModel::MadeAt), QStringLiteral("01-11-2025 08:00:00"));
        QCOMPARE(cell(panel, 0, BackupListModel::Pieces), QStringLiteral("2"));
        QCOMPARE(cell(panel, 0, BackupListModel::Repairs), QStringLiteral("0"));
        QCOMPARE(cell(panel, 0, BackupListModel::Photos), QStringLiteral("1"));
        QCOMPARE(cell(panel, 0, BackupListModel::Documents), QStringLiteral("0"));
        // Only the end of the text is compared. The shared part is known, as the 2048-byte photo
        // in both readable backups is 2,0 kB, while the part in front depends on the size of the
        // database file.
        QVERIFY2(cell(panel, 0, BackupListModel::Space).endsWith(QStringLiteral(" eigen + 2,0 kB gedeeld")),
                 qPrintable(cell(panel, 0, BackupListModel::Space)));
        QCOMPARE(cell(panel, 2, BackupListModel::Pieces), QStringLiteral("Onleesbaar"));
        QCOMPARE(cell(panel, 2, BackupListModel::Repairs), QStringLiteral("-"));

        // The newest is selected; an unreadable one can be copied or deleted only.
        QCOMPARE(panel->selected()->name, QStringLiteral("FVM_Backup_20251215_101530"));
        QVERIFY(panel->restore_button()->isEnabled());
        // Row 2 stays current for the rest of the test, so the restore button is disabled during
        // the Tab walk below.
        panel->view()->setCurrentIndex(panel->model()->index(2, 0));
        QVERIFY(!panel->restore_button()->isEnabled());
        QVERIFY(panel->delete_button()->isEnabled());

        QCOMPARE(panel->view()->accessibleName(), QStringLiteral("Back-ups in de back-upmap"));
        // A screen reader hears why a backup is unreadable and what its space means.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(panel->view());
        // Either interface may be null, for instance when no accessibility support is built for
        // the view; the check on table stops the test before the lambda uses it.
        QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
        QVERIFY(table);
        // A cell without an interface gives an empty text, so the comparisons fail with a message
        // instead of crashing on a null pointer.
        auto spoken = [table](int row, int column) {
            QAccessibleInterface* at = table->cellAt(row, column);
            return at ? at->text(QAccessible::Name) : QString();
        };
        QVERIFY2(spoken(2, BackupListModel::Pieces).startsWith(QStringLiteral("Onleesbaar: De database in deze "
                                                                              "back-up kon niet worden gelezen")),
                 qPrintable(spoken(2, BackupListModel::Pieces)));
        QVERIFY2(spoken(0, BackupListModel::Space).contains(QStringLiteral("Gedeeld met andere back-ups: 2,0 kB")),
                 qPrintable(spoken(0, BackupListModel::Space)));
        QWidget* at = app.findChild<QPushButton*>(QStringLiteral("restore_backup_button"));
        for (const char* next :
             {"backup_list", "restore_listed_button", "copy_listed_button", "delete_listed_button"}) {
            // Steps at least once, so the walk leaves the widget it stands on, then passes over
            // labels and containers that don't take Tab. It looks only at the focus policy, not at
            // whether a widget is enabled, so the disabled restore button still counts as the
            // first stop after the list.
            do
                at = at->nextInFocusChain();
            while (!(at->focusPolicy() & Qt::TabFocus));
            QCOMPARE(at->objectName(), QLatin1String(next));
        }
        for (const char* name : {"restore_listed_button", "copy_listed_button", "delete_listed_button"}) {
            auto* button = app.findChild<QPushButton*>(QLatin1String(name));
            QCOMPARE(button->accessibleName(), button->text());
        }
    }

    void empty_backups_folder_says_so()
    {
        AppFixture fx;
        BackupListPanel* panel = open_list(fx.app());
        QVERIFY(panel);
        // No backup was made in this fixture, so the model must finish loading with zero rows and
        // the label has to tell the user why the list is empty. With no current row there is
        // nothing to restore either.
        QCOMPARE(panel->model()->rowCount(), 0);
        QCOMPARE(fx.app().findChild<QLabel*>(QStringLiteral("backup_list_status"))->text(),
                 QStringLiteral("Er staan nog geen back-ups in de back-upmap."));
        QVERIFY(!panel->restore_button()->isEnabled());
    }

    // The same backup restored from the list and through the file dialog
    // takes the same checks, messages and end; only the question differs, in
    // naming the backup's time and pieces.
    void restore_from_the_list_equals_restore_through_the_dialog_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<bool>("answer");
        QTest::newRow("restored") << "own" << true;
        QTest::newRow("answered no") << "own" << false;
        // A yes is queued here as well, so if the app did go on to ask, the restore would go
        // through and the check on ended would catch it.
        QTest::newRow("refused before the question") << "foreign items" << true;
    }
    // Runs the same story twice in separate fixtures, index 0 through the file dialog and index 1
    // from the list, and stores calls, folder contents and whether the app ended under that index.
    // The comparisons come after the loop, when both runs are known.
    void restore_from_the_list_equals_restore_through_the_dialog()
    {
        QFETCH(QString, backup);
        QFETCH(bool, answer);
        QList<ScriptedDialogs::Call> calls[2];
        Outcome outcomes[2];
        bool ended[2] = {false, false};
        for (int from_list = 0; from_list < 2; ++from_list) {
            AppFixture fx;
            FlonkerveldManagerApp& app = fx.app();
            app.db().add_item(item_record(QStringLiteral("Kerkje")));
            app.db().add_item(item_record(QStringLiteral("Molen")));
            write_file(fx.paths().photos_dir + QStringLiteral("/kerkje.jpg"), "kerkje");
            const QString folder = backup_at(fx, fx.clock.now());
            if (backup == QLatin1String("foreign items")) {
                // The backup's database gives way to one that opens normally but whose items table
                // has only an id and a title. The old file goes first, so that make_database
                // doesn't add to the readable one.
                QFile::remove(folder + QStringLiteral("/velmora.db"));
                make_database(folder + QStringLiteral("/velmora.db"),
                              {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, title TEXT)")});
            }
            // The collection moves on after the backup: a third piece and a changed photo. Without
            // this a restored folder would look the same as one left alone.
            app.db().add_item(item_record(QStringLiteral("Schaatsbaan")));
            write_file(fx.paths().photos_dir + QStringLiteral("/kerkje.jpg"), "kerkje nieuw");
            // Folder names hold the time to the second. A minute later, a backup made during the
            // restore is named for 10:16:30 and can't collide with the one of 10:15:30.
            fx.clock.advance(60);
            if (from_list) {
                BackupListPanel* panel = open_list(app);
                QVERIFY(panel);
                QCOMPARE(panel->model()->rowCount(), 1);
                fx.dialogs.answer_question(answer);
                click(app, QStringLiteral("restore_listed_button"));
            } else {
                fx.dialogs.choose_file(folder + QStringLiteral("/velmora.db"));
                fx.dialogs.answer_question(answer);
                app.restore_backup();
                flush_deletes();
                // Makes sure there are at least two calls before the second is read. The dialog
                // route has these two extra calls in front, the second being the file dialog, and
                // they are left out of the comparison further on.
                QCOMPARE(fx.dialogs.calls().mid(0, 2).size(), 2);
                QCOMPARE(fx.dialogs.calls()[1].kind, QStringLiteral("open_file"));
            }
            // A restore that went through takes the app down, so from here on the reference app
            // may no longer be used; what follows goes through fx alone.
            ended[from_list] = !fx.has_app();
            outcomes[from_list] = outcome_of(fx.paths());
            // The rest after the file dialog, with this fixture's folder left out.
            for (ScriptedDialogs::Call call : fx.dialogs.calls().mid(from_list ? 0 : 2)) {
                // The two fixtures have different root folders, so a message with a path in it
                // would never match between the runs. The loop variable is a copy, which leaves
                // the recorded calls as they were.
                call.text.replace(QDir::toNativeSeparators(fx.root()), QStringLiteral("<root>"));
                calls[from_list] << call;
            }
        }
        QCOMPARE(ended[1], ended[0]);
        // The two runs agreeing is not enough, as both could be wrong in the same way; this pins
        // the outcome itself. Of the three rows only "restored" ends the app.
        QCOMPARE(ended[0], backup == QLatin1String("own") && answer);
        QVERIFY(outcomes[1] == outcomes[0]);
        // Equal sizes are checked first, since the loop uses one index for both lists.
        QCOMPARE(calls[1].size(), calls[0].size());
        for (int i = 0; i < calls[0].size(); ++i) {
            QCOMPARE(calls[1][i].kind, calls[0][i].kind);
            QCOMPARE(calls[1][i].title, calls[0][i].title);
            if (calls[0][i].kind != QLatin1String("question")) {
                QCOMPARE(calls[1][i].text, calls[0][i].text);
                continue;
            }
            // Two pieces, not three: the count comes from the backup, which was made before
            // Schaatsbaan was added.
            const QString named = QStringLiteral("Weet u zeker dat u de back-up van 15-12-2025 10:15:30 met 2 stukken "
                                                 "wilt terugzetten?");
            QVERIFY2(calls[1][i].text.startsWith(named), qPrintable(calls[1][i].text));
            // Each route's opening sentence is cut off by its own length, and what remains, such
            // as the warning about what a restore does, must be the same word for word.
            QCOMPARE(calls[1][i].text.mid(named.size()),
                     calls[0][i].text.mid(QStringLiteral("Weet u zeker dat u deze back-up wilt terugzetten?").size()));
        }
    }

    // One question names the backup's time, "Nee" first; the newest and a
    // safety backup of the last day take a second one.
    void deleting_asks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("second_part");  // empty: no second question
        QTest::addColumn<bool>("deleted");
        // These names are the stamps of the four backups that deleting_asks() makes from a clock
        // at 15-12-2025 10:15:30: now, a day ago, an hour ago and three days ago. A change of the
        // times there has to be made here too.
        const QString newest = QStringLiteral("FVM_Backup_20251215_101530");
        const QString older = QStringLiteral("FVM_Backup_20251214_101530");
        const QString recent_safety = QStringLiteral("FVM_Backup_20251215_091530");
        const QString old_safety = QStringLiteral("FVM_Backup_20251212_101530");
        QTest::newRow("an older backup, yes") << older << QList<bool>{true} << "" << true;
        QTest::newRow("an older backup, no") << older << QList<bool>{false} << "" << false;
        // Saying yes once isn't enough for the newest: the second question gets a no and the
        // backup stays.
        QTest::newRow("the newest, no the second time") << newest << QList<bool>{true, false} << "nieuwste" << false;
        QTest::newRow("the newest, yes twice") << newest << QList<bool>{true, true} << "nieuwste" << true;
        QTest::newRow("a safety backup of an hour ago") << recent_safety << QList<bool>{true, true} << "vlak voordat"
                                                        << true;
        QTest::newRow("a safety backup of three days ago") << old_safety << QList<bool>{true} << "" << true;
    }
    // The length of answers is also the number of questions expected, so a question too many or
    // too few fails the test, whatever was answered.
    void deleting_asks()
    {
        QFETCH(QString, name);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, second_part);
        QFETCH(bool, deleted);
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        const QDateTime now = fx.clock.now();
        backup_at(fx, now.addDays(-3), QStringLiteral("elders"));
        backup_at(fx, now.addDays(-1));
        backup_at(fx, now.addSecs(-3600), QStringLiteral("elders"));
        backup_at(fx, now);
        BackupListPanel* panel = open_list(app);
        QVERIFY(panel);
        select(panel, name);
        for (bool answer : answers)
            fx.dialogs.answer_question(answer);
        const QStringList before = entries(fx.paths().backup_dir);

        click(app, QStringLiteral("delete_listed_button"));

        const QList<ScriptedDialogs::Call> questions = fx.dialogs.calls(QStringLiteral("question"));
        // Has to come before the texts are read: it guarantees questions[0], and also questions[1]
        // in the rows with a second part, which queue two answers.
        QCOMPARE(questions.size(), answers.size());
        const QString when = backup_time_text(*backup_stamp(name));
        QVERIFY2(questions[0].text.startsWith(QStringLiteral("Weet u zeker dat u de back-up van %1 wilt verwijderen?")
                                                  .arg(when)),
                 qPrintable(questions[0].text));
        for (const ScriptedDialogs::Call& question : questions) {
            QCOMPARE(question.title, QStringLiteral("Back-up verwijderen"));
            QCOMPARE(question.default_answer, Dialogs::Answer::No);
        }
        if (!second_part.isEmpty())
            QVERIFY2(questions[1].text.contains(second_part), qPrintable(questions[1].text));
        QStringList expected = before;
        if (deleted) {
            // The entries helper writes a folder with a slash at its end, so the name alone would
            // match nothing. If nothing was deleted, expected stays equal to before.
            expected.removeAll(name + QLatin1Char('/'));
            QCOMPARE(fx.dialogs.last().title, QStringLiteral("Back-up verwijderd"));
            // The panel is looked up again rather than reusing the pointer from before the delete.
            // One of four backups is gone, which leaves three rows.
            panel = open_list(app);
            QVERIFY(panel);
            QCOMPARE(panel->model()->rowCount(), 3);
        }
        QCOMPARE(entries(fx.paths().backup_dir), expected);
    }

    // "Kopiëren naar…": a folder, a progress window, the check, a message.
    void copying_data()
    {
        // The setup text steers the test: "there" at the start puts an earlier copy on the stick,
        // and "yes" at the end agrees to replace it.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");  // title of the last message; empty: none
        QTest::addColumn<bool>("copied");
        QTest::newRow("copied and checked") << "" << "Kopie gemaakt" << true;
        QTest::newRow("folder dialog cancelled") << "cancel" << "" << false;
        QTest::newRow("a write error on the stick") << "write error" << "Kopiëren mislukt" << false;
        QTest::newRow("a copy already there, kept") << "there, no" << "" << false;
        QTest::newRow("a copy already there, replaced") << "there, yes" << "Kopie gemaakt" << true;
    }
    void copying()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(bool, copied);
        AppFixture fx;
        FaultyFileOps ops;
        if (setup == QLatin1String("write error")) {
            // The failure comes at the second write, so the copy is already under way and there is
            // something to clean up.
            ops.failing_write = 2;
            fx.file_ops = &ops;
        }
        FlonkerveldManagerApp& app = fx.app();
        write_file(fx.paths().photos_dir + QStringLiteral("/kerkje.jpg"), "kerkje");
        const QString backup = backup_at(fx, fx.clock.now());
        const QString stick = fx.root() + QStringLiteral("/stick");
        const QString copy = copy_destination(backup, stick);
        QDir().mkpath(stick);
        // The earlier copy holds one file that the backup doesn't have. After a replace the trees
        // must be equal, so this file has to be gone and not merely joined by the new ones.
        if (setup.startsWith(QLatin1String("there")))
            write_file(copy + QStringLiteral("/oud.txt"), "earlier");
        // An empty path stands for a cancelled folder dialog.
        fx.dialogs.choose_folder_answer(setup == QLatin1String("cancel") ? QString() : stick);
        if (setup.startsWith(QLatin1String("there")))
            fx.dialogs.answer_question(setup.endsWith(QLatin1String("yes")));
        BackupListPanel* panel = open_list(app);
        QVERIFY(panel);
        // A copy this small is over well within the usual delay of 500 ms, and the progress window
        // would never appear. With 0 it does, and the watcher can count it.
        CopyProgressWindow::progress_delay_ms = 0;
        ProgressWatcher watcher;
        const auto backup_before = tree(backup);

        click(app, QStringLiteral("copy_listed_button"));

        QCOMPARE(fx.dialogs.calls(QStringLiteral("choose_folder")).size(), 1);
        QCOMPARE(fx.dialogs.calls(QStringLiteral("question")).size(), setup.startsWith(QLatin1String("there")) ? 1 : 0);
        // Without a closing message the last call must be the dialog at which the user stopped:
        // the folder dialog when cancelled, the question when the earlier copy is kept.
        if (message.isEmpty())
            QCOMPARE(fx.dialogs.last().kind, setup == QLatin1String("cancel") ? "choose_folder" : "question");
        else
            QCOMPARE(fx.dialogs.last().title, message);
        if (copied) {
            QCOMPARE(tree(copy), backup_before);
            QVERIFY(fx.dialogs.last().text.contains(QDir::toNativeSeparators(copy)));
            QVERIFY(fx.dialogs.last().text.contains(QStringLiteral("alle 3 bestanden zijn even groot en hebben "
                                                                   "dezelfde inhoud")));
            QCOMPARE(watcher.seen.size(), 1);
        } else if (setup == QLatin1String("write error")) {
            QVERIFY(fx.dialogs.last().text.contains(QStringLiteral("De onvolledige kopie is weer verwijderd.")));
            // The stick has to be as empty as before the attempt, without a half-written folder
            // that could pass for a backup.
            QCOMPARE(entries(stick), QStringList{});
        }
        // Holds for every row: whatever happens to the copy, the backup itself is only read. The
        // progress window must be gone too, also after an error or a cancel.
        QCOMPARE(tree(backup), backup_before);
        QVERIFY(app.findChildren<QProgressDialog*>().isEmpty());
    }

    // Without a mouse: Delete asks to delete the current backup, and the
    // context menu offers every action, restore only for a readable backup.
    void keyboard_reaches_every_action()
    {
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        backup_at(fx, fx.clock.now());
        write_file(fx.paths().backup_dir + QStringLiteral("/FVM_Backup_20251101_080000/velmora.db"), "kapot");
        BackupListPanel* panel = open_list(app);
        QVERIFY(panel);
        panel->view()->setFocus();
        fx.dialogs.answer_question(false);
        // The answer is no, so one question is recorded and both backups are still there for the
        // menu checks.
        QTest::keyClick(panel->view(), Qt::Key_Delete);
        QCOMPARE(fx.dialogs.calls(QStringLiteral("question")).size(), 1);
        QCOMPARE(entries(fx.paths().backup_dir).size(), 2);

        for (int row = 0; row < 2; ++row) {
            panel->view()->setCurrentIndex(panel->model()->index(row, 0));
            // A keyboard event without a position, so the menu has to go by the current row and
            // not by what lies under the mouse. It is sent to the viewport, where a scrolling view
            // receives its context menu events.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            QCoreApplication::sendEvent(panel->view()->viewport(), &event);
            auto* menu = panel->view()->findChild<QMenu*>(QStringLiteral("backup_context_menu"));
            QVERIFY(menu);
            QStringList texts;
            for (QAction* action : menu->actions())
                texts << action->text();
            QCOMPARE(texts, (QStringList{"Deze back-up terugzetten", "Kopiëren naar…", "Back-up verwijderen"}));
            QCOMPARE(menu->actions()[0]->isEnabled(), row == 0);
            // Row 1 is the unreadable backup. Restoring it is off, but copying must still get as
            // far as the folder dialog.
            if (row == 1) {
                menu->actions()[1]->trigger();
                QCOMPARE(fx.dialogs.last().kind, QStringLiteral("choose_folder"));
            }
            // Closed and cleaned up before the next row; otherwise findChild could return this
            // menu again, with the actions of the wrong backup.
            menu->close();
            flush_deletes();
        }
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the private slots in the
// order declared.
QTEST_MAIN(TestBackupScreen)
#include "test_backup_screen.moc"
