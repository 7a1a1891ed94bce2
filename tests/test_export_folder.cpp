// "Exportmap": every export written into the folder the user chose, "Map
// openen" in each confirmation, and the choice on the settings screen.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>

#include "core/export_folder.h"
#include "support/app_fixture.h"
#include "support/records.h"
#include "ui/account/export_folder_section.h"
#include "ui/app.h"
#include "ui/statistics/statistics_screen.h"
#include "ui/text_labels.h"

using namespace fvm;
using namespace fvm::test;

namespace {

using Export = void (*)(FlonkerveldManagerApp&);

// This function and the six after it give the exports one shared shape, Export, so that a table
// row can carry the export to run as a plain function pointer. A new export needs such a function
// and a row in the table below.
void collection_csv(FlonkerveldManagerApp& app)
{
    app.export_collection_csv();
}
void financial_csv(FlonkerveldManagerApp& app)
{
    app.export_financial_csv();
}
void collection_pdf(FlonkerveldManagerApp& app)
{
    app.export_collection_pdf();
}
void insurance_pdf(FlonkerveldManagerApp& app)
{
    app.export_insurance_pdf();
}
void storage_pdf(FlonkerveldManagerApp& app)
{
    app.export_storage_pdf();
}
void box_labels(FlonkerveldManagerApp& app)
{
    app.export_box_labels();
}
void collection_xlsx(FlonkerveldManagerApp& app)
{
    app.export_collection_xlsx();
}

// Hidden files are listed too, so a partial file left under a name with a leading dot would also
// upset the counts. A folder that doesn't exist gives an empty list.
QStringList files_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Found by its type, not by an object name. Gives null when no screen is shown or the screen isn't
// the one with this section.
ExportFolderSection* section(FlonkerveldManagerApp& app)
{
    return app.body() ? app.body()->findChild<ExportFolderSection*>() : nullptr;
}

}  // namespace

// init and cleanup run around each test and each row of a table, so every case starts with a new
// program, new folders and no folder chosen.
class TestExportFolder : public QObject {
    Q_OBJECT

private:
    // Held by pointer because QtTest uses one object of this class for all tests, while the
    // program inside has to be replaced for each of them.
    std::unique_ptr<AppFixture> fx_;
    // Set in init and present on disk from then on, but not yet the export folder: a test makes it
    // so with choose_export_folder or through the settings screen. The spaces in its name are
    // tried along with it.
    QString chosen_;

    // Valid only between init and cleanup.
    FlonkerveldManagerApp& app() { return fx_->app(); }

    // Sets the folder without the settings screen, in memory and in the settings file alike, so
    // that both agree before the test goes on.
    void choose_export_folder(const QString& folder)
    {
        set_settings_text(app().settings(), EXPORT_FOLDER_KEY, folder);
        app().save_settings();
    }

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<AppFixture>();
        fx_->create_folders();
        chosen_ = fx_->root() + QStringLiteral("/USB-stick/Exports van de collectie");
        // A check that fails in init keeps QtTest from running the test itself, so no test runs
        // without its folder.
        QVERIFY(QDir().mkpath(chosen_));
        // A box number, a storage location and a price, so that the box labels, the storage
        // overview and the financial export have a piece to work with.
        QVariantMap piece{{"doosnummer", "7"}, {"opslaglocatie", "Zolder"}, {"aankoopprijs", 12.5}};
        add_piece(app().db(), QStringLiteral("Kerk"), piece);
        // The insurance report asks nothing when these are there.
        for (const char* key : {"owner_name", "insurance_company", "policy_number"})
            set_settings_text(app().settings(), key, QStringLiteral("ingevuld"));
        app().save_settings();
    }
    // Runs after a failed test too, so a program left halfway doesn't stay alive beside the next
    // one.
    void cleanup() { fx_.reset(); }

    void every_export_is_written_into_the_chosen_folder_data()
    {
        QTest::addColumn<Export>("run");
        QTest::addColumn<QString>("title");
        QTest::newRow("the collection CSV") << &collection_csv << "CSV gemaakt";
        QTest::newRow("the financial CSV") << &financial_csv << "Financieel CSV gemaakt";
        QTest::newRow("the collection overview PDF") << &collection_pdf << "PDF gemaakt";
        QTest::newRow("the insurance report PDF") << &insurance_pdf << "PDF gemaakt";
        QTest::newRow("the storage overview PDF") << &storage_pdf << "PDF gemaakt";
        QTest::newRow("the box labels PDF") << &box_labels << "PDF gemaakt";
        QTest::newRow("the Excel workbook") << &collection_xlsx << "Excel-bestand gemaakt";
    }

    void every_export_is_written_into_the_chosen_folder()
    {
        QFETCH(Export, run);
        QFETCH(QString, title);
        choose_export_folder(chosen_);
        // Laid ready before the export runs, since the confirmation is shown and answered within
        // that call.
        fx_->dialogs.answer_open_folder(true);
        run(app());

        QCOMPARE(fx_->dialogs.calls(QStringLiteral("error")).size(), 0);
        const QStringList written = files_in(chosen_);
        // Exactly one file: the export itself, with no partial or helper file left next to it.
        QCOMPARE(written.size(), 1);
        // The chosen folder takes the place of the program's own; it doesn't get a second copy.
        QCOMPARE(files_in(fx_->paths().export_dir), QStringList());
        // value(0) gives an empty call when there was no confirmation, so the test then fails on
        // the title instead of reading past the end of the list.
        const ScriptedDialogs::Call confirmation = fx_->dialogs.calls(QStringLiteral("information")).value(0);
        QCOMPARE(confirmation.title, title);
        QVERIFY(confirmation.offers_folder);
        // The file name holds the time of the export, so the path expected is put together from
        // the file found in the folder.
        QVERIFY2(confirmation.text.endsWith(QDir::toNativeSeparators(chosen_ + QLatin1Char('/') + written[0])),
                 qPrintable(confirmation.text));
        // The file opens as before, and the folder because it was asked for.
        QCOMPARE(fx_->desktop.opened, QStringList{chosen_ + QLatin1Char('/') + written[0]});
        QCOMPARE(fx_->desktop.opened_folders, QStringList{chosen_});
    }

    void ok_alone_opens_no_folder_and_the_default_is_the_programs_own()
    {
        // No folder was chosen and no answer was laid ready, so this is the plain case: the export
        // goes into the program's own folder and the confirmation is closed with OK.
        app().export_collection_csv();
        QCOMPARE(files_in(fx_->paths().export_dir).size(), 1);
        QVERIFY(fx_->dialogs.last().offers_folder);
        QCOMPARE(fx_->desktop.opened.size(), 1);
        QCOMPARE(fx_->desktop.opened_folders, QStringList());
    }

    void a_folder_that_cant_be_shown_is_said()
    {
        fx_->desktop.succeed = false;
        fx_->dialogs.answer_open_folder(true);
        app().export_collection_csv();
        // The last message is the one about the folder, because the folder is opened only after
        // the confirmation has been answered.
        const ScriptedDialogs::Call warning = fx_->dialogs.last();
        QCOMPARE(warning.kind, QStringLiteral("warning"));
        QCOMPARE(warning.title, QStringLiteral("Map openen"));
        QCOMPARE(warning.text,
                 QStringLiteral("De map kon niet worden geopend:\n") + QDir::toNativeSeparators(fx_->paths().export_dir));
    }

    void a_chosen_folder_that_is_gone_stops_the_export_with_the_reason_data()
    {
        QTest::addColumn<Export>("run");
        QTest::addColumn<bool>("a_file_in_its_place");
        QTest::newRow("a CSV export to a stick that was pulled out") << &collection_csv << false;
        QTest::newRow("a PDF report to a stick that was pulled out") << &insurance_pdf << false;
        QTest::newRow("the workbook to a folder that is now a file") << &collection_xlsx << true;
    }

    void a_chosen_folder_that_is_gone_stops_the_export_with_the_reason()
    {
        QFETCH(Export, run);
        QFETCH(bool, a_file_in_its_place);
        choose_export_folder(chosen_);
        // The setting keeps naming the folder after it has gone, as it does when a stick is pulled
        // out between two exports.
        QVERIFY(QDir(chosen_).removeRecursively());
        // With a plain file under the same name the path exists but can't hold an export, and that
        // must give a reason of its own.
        if (a_file_in_its_place)
            write_file(chosen_, "geen map");
        run(app());

        const ScriptedDialogs::Call error = fx_->dialogs.last();
        QCOMPARE(error.kind, QStringLiteral("error"));
        QCOMPARE(error.title, QStringLiteral("Export mislukt"));
        QVERIFY2(error.text.contains(QDir::toNativeSeparators(chosen_)), qPrintable(error.text));
        QVERIFY2(error.text.contains(a_file_in_its_place ? QStringLiteral("is geen map")
                                                         : QStringLiteral("bestaat niet (meer)")),
                 qPrintable(error.text));
        // Nothing made in its place, nothing written elsewhere.
        QCOMPARE(QFileInfo(chosen_).isDir(), false);
        // The export must not fall back on the program's own folder, where the user wouldn't look
        // for it.
        QCOMPARE(files_in(fx_->paths().export_dir), QStringList());
        QVERIFY(fx_->desktop.opened.isEmpty());
    }

    void the_programs_own_folder_is_made_again_when_it_went()
    {
        // The opposite of a chosen folder that is gone: the program may make its own folder again
        // without asking. init created it, so there is something to remove here.
        QVERIFY(QDir(fx_->paths().export_dir).removeRecursively());
        app().export_financial_csv();
        QCOMPARE(files_in(fx_->paths().export_dir).size(), 1);
    }

    void the_save_dialogs_of_files_for_outside_propose_the_chosen_folder()
    {
        choose_export_folder(chosen_);
        // The window gets a size and is shown before the chart is saved, so that the chart has an
        // area to be drawn in.
        app().resize(1366, 768);
        app().show();
        app().show_statistics();
        auto* screen = qobject_cast<StatisticsScreen*>(app().body());
        QVERIFY(screen);
        screen->save_chart_image();
        QCOMPARE(fx_->dialogs.last().kind, QStringLiteral("save_file"));
        // For a save dialog the recorded text is the path proposed, file name included, so only
        // its folder is compared.
        QCOMPARE(QFileInfo(fx_->dialogs.last().text).absolutePath(), chosen_);
    }

    void the_settings_screen_changes_the_folder_data()
    {
        QTest::addColumn<QString>("answer");  // "chosen", "cancel", "own", "read-only", "default"
        QTest::addColumn<bool>("stored");     // whether the chosen folder is the setting afterwards
        QTest::addColumn<QString>("message");
        QTest::newRow("a folder chosen is stored and shown") << "chosen" << true << "";
        QTest::newRow("a dialog cancelled changes nothing") << "cancel" << false << "";
        QTest::newRow("the program's own folder chosen stays the default") << "own" << false << "";
        QTest::newRow("a folder that takes no files is refused")
            << "read-only" << false << "In de map %1 kan niets worden opgeslagen. Kies een andere map.";
        QTest::newRow("a file where a folder was asked is refused")
            << "file" << false << "In de map %1 kan niets worden opgeslagen. Kies een andere map.";
        QTest::newRow("Standaard goes back to the program's own folder") << "default" << false << "";
    }

    void the_settings_screen_changes_the_folder()
    {
        QFETCH(QString, answer);
        QFETCH(bool, stored);
        QFETCH(QString, message);
        QString read_only = fx_->root() + QStringLiteral("/alleen lezen");
        QVERIFY(QDir().mkpath(read_only));
        if (answer == QLatin1String("file")) {
            // Both refusals share the rest of the test: read_only now names a plain file, and the
            // answer becomes "read-only", so the same path is handed to the dialog and expected in
            // the warning.
            read_only = fx_->root() + QStringLiteral("/een bestand");
            write_file(read_only, "geen map");
            answer = QStringLiteral("read-only");
        } else if (answer == QLatin1String("read-only")) {
            // Without the write right no file can be made in the folder. Some users, such as root,
            // aren't held by this, and for them the row is skipped because the refusal can't be
            // brought about.
            QFile::setPermissions(read_only, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (QFileInfo(read_only).isWritable())
                QSKIP("this user may write everywhere");
        }
        // Only this row starts from a chosen folder, since going back needs something to go back
        // from. It is set before the settings screen is built, so the section starts out showing
        // it.
        if (answer == QLatin1String("default"))
            choose_export_folder(chosen_);
        app().show_settings();
        ExportFolderSection* folder = section(app());
        QVERIFY(folder);
        fx_->dialogs.clear();
        if (answer == QLatin1String("default")) {
            QTest::mouseClick(folder->findChild<QPushButton*>(QStringLiteral("export_folder_default")), Qt::LeftButton);
        } else {
            // An empty text stands for a cancelled dialog, which is what the "cancel" row falls
            // through to.
            fx_->dialogs.choose_folder_answer(answer == QLatin1String("chosen")      ? chosen_
                                              : answer == QLatin1String("own")       ? fx_->paths().export_dir
                                              : answer == QLatin1String("read-only") ? read_only
                                                                                     : QString());
            QTest::mouseClick(folder->findChild<QPushButton*>(QStringLiteral("export_folder_change")), Qt::LeftButton);
            QCOMPARE(fx_->dialogs.calls().value(0).kind, QStringLiteral("choose_folder"));
            // Nothing has been chosen in these rows yet, so the dialog has to open in the
            // program's own folder.
            QCOMPARE(fx_->dialogs.calls().value(0).text, fx_->paths().export_dir);
        }
        // The write right is given back before the results are compared, so a failure below
        // doesn't leave a folder that can't be cleared away.
        QFile::setPermissions(read_only, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        const QString expected = stored ? chosen_ : fx_->paths().export_dir;
        QCOMPARE(export_folder(app().settings(), app().paths()), expected);
        QCOMPARE(folder->folder_label()->text(), QDir::toNativeSeparators(expected));
        // "Standaard" can be pressed only while a chosen folder is stored. In the "default" row
        // the press therefore ends with the button switched off.
        QCOMPARE(folder->findChild<QPushButton*>(QStringLiteral("export_folder_default"))->isEnabled(), stored);
        // On disk as in memory.
        const std::optional<SettingsRecord> on_disk = read_settings_file(fx_->paths().settings_path);
        // Checked first because the next line reads through the optional, which is empty when the
        // settings file couldn't be read.
        QVERIFY(on_disk);
        QCOMPARE(export_folder(*on_disk, app().paths()), expected);
        const QList<ScriptedDialogs::Call> warnings = fx_->dialogs.calls(QStringLiteral("warning"));
        // A row without a message must give no warning at all. Cancelling or picking the program's
        // own folder is not a mistake.
        QCOMPARE(warnings.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(warnings[0].text, message.arg(QDir::toNativeSeparators(read_only)));
    }

    void the_folder_dialog_opens_where_the_last_folder_was_chosen()
    {
        app().show_settings();
        fx_->dialogs.choose_folder_answer(chosen_);
        section(app())->choose_folder();
        fx_->dialogs.clear();
        fx_->dialogs.choose_folder_answer(QString());
        // This takes the chosen folder out of the setting again. That the next dialog still opens
        // there shows that the last folder chosen is remembered apart from the setting.
        section(app())->use_default_folder();
        // This dialog is cancelled: only the folder it opened in matters here.
        section(app())->choose_folder();
        QCOMPARE(fx_->dialogs.calls(QStringLiteral("choose_folder")).value(0).text, chosen_);
    }
};

QTEST_MAIN(TestExportFolder)
#include "test_export_folder.moc"
