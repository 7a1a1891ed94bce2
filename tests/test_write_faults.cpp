// Every write the program makes, failed on purpose at each of its steps: for
// every n up to the number of writes (files written or copied) and renames
// of the operation, and for the database of every write and sync the engine
// makes, the n-th fails. After each: the old data is whole (the database
// passes its integrity check and holds what it held, the settings file reads
// as before), the user got an error message, and nothing half-made is left
// where it would be taken for a whole file.

#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "core/account/settings.h"
#include "core/backup/backup_list.h"
#include "core/ui_state.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/faulty_vfs.h"
#include "support/images.h"
#include "ui/account/account_windows.h"
#include "ui/app.h"
#include "ui/backup/backup_actions.h"
#include "ui/startup.h"

using namespace fvm;
using namespace fvm::test;

namespace {

enum class Operation {
    SettingsSave,
    DamagedSettingsAtStart,
    PhotoCopy,
    Backup,
    LinkedBackup,
    CopyToFolder,
    CsvExport,
    PdfExport,
    InsurancePdf,
    StorageOverview,
    BoxLabels,
    Workbook,
    Dossier,
    Restore,
    Import,
    ImportErrorRows,
};

const QMap<Operation, QString> OPERATION_NAMES = {
    {Operation::SettingsSave, QStringLiteral("a settings save")},
    {Operation::DamagedSettingsAtStart, QStringLiteral("keeping a damaged settings file at the start")},
    {Operation::PhotoCopy, QStringLiteral("the photo copies of an item save")},
    {Operation::Backup, QStringLiteral("a backup")},
    {Operation::LinkedBackup, QStringLiteral("a second backup that links the unchanged photo to the first")},
    {Operation::CopyToFolder, QStringLiteral("copying a backup to a folder")},
    {Operation::CsvExport, QStringLiteral("a CSV export")},
    {Operation::PdfExport, QStringLiteral("a PDF export")},
    {Operation::InsurancePdf, QStringLiteral("an insurance report with a photo (its kept picture, the report)")},
    {Operation::StorageOverview, QStringLiteral("the storage overview")},
    {Operation::BoxLabels, QStringLiteral("the box labels")},
    {Operation::Workbook, QStringLiteral("the Excel export")},
    {Operation::Dossier, QStringLiteral("the insurance dossier with a document")},
    {Operation::Restore, QStringLiteral("a restore")},
    {Operation::Import, QStringLiteral("an import with photos (its safety backup, the photo copies)")},
    {Operation::ImportErrorRows, QStringLiteral("saving the rows in error of an import")},
};

// What the app-data folder holds that must survive a failed write.
struct Stored {
    QStringList items;
    QByteArray settings;
    QMap<QString, QByteArray> photos;
    QMap<QString, QByteArray> documents;
    bool operator==(const Stored&) const = default;
};

Stored stored(const AppPaths& paths)
{
    return {item_names_in(paths.db_path), read_file(paths.settings_path), tree(paths.photos_dir),
            tree(paths.documents_dir)};
}

QString source_photo(AppFixture& fx, int n)
{
    return fx.root() + QStringLiteral("/bron/foto%1.jpg").arg(n);
}

QString import_sheet(AppFixture& fx)
{
    return fx.root() + QStringLiteral("/bron/import.csv");
}

// A sheet of two new pieces, the first with two photos beside the sheet,
// and of one that is already stored, with a price that is no amount (a row
// in error).
void write_import_sheet(AppFixture& fx)
{
    for (int n = 1; n <= 2; ++n)
        write_png(fx.root() + QStringLiteral("/bron/import%1.png").arg(n), 30 + 10 * n, 20);
    write_file(import_sheet(fx), "Naam;Merk;Aankoopprijs;Foto's\r\n"
                                 "Schaatsbaan;Winterhof;12,50;import1.png|import2.png\r\n"
                                 "Herberg;;;\r\n"
                                 "Kerkje;;twaalf;\r\n");
}

// What the sheet adds when nothing fails: two pieces and two photos.
void expect_imported(AppFixture& fx, const Stored& before)
{
    QCOMPARE(fx.dialogs.last().title, QStringLiteral("Import voltooid"));
    QCOMPARE(qsizetype(fx.app().db().count_items()), before.items.size() + 2);
    QCOMPARE(tree(fx.paths().photos_dir).size(), before.photos.size() + 2);
}

// Opens the sheet in the import window and presses the button there; the
// file dialog it opens, if any, answers save_as.
void press_in_import_window(AppFixture& fx, const char* button, const QString& save_as = {})
{
    fx.dialogs.choose_file(import_sheet(fx));
    fx.app().show_import();
    auto* window = fx.app().findChild<QWidget*>(QStringLiteral("import_window"));
    QVERIFY(window);
    if (!save_as.isEmpty())
        fx.dialogs.choose_file(save_as);
    QTest::mouseClick(window->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
}

// Two pieces, an account, two stored photos and two photos to choose; for a
// restore, a second backup and a copy of a backup, a backup of another state
// first (of the first piece and its photo).
QString make_scene(AppFixture& fx, Operation operation)
{
    FlonkerveldManagerApp& app = fx.app();
    app.db().add_item(item_record(QStringLiteral("Kerkje")));
    write_file(fx.paths().photos_dir + QStringLiteral("/kerkje.jpg"), QByteArray(5000, 'k'));
    // A document of the piece: backups, copies and restores carry it as they carry the photos.
    write_file(fx.paths().documents_dir + QStringLiteral("/kerkje_bon.pdf"), "%PDF-1.4\n" + QByteArray(2000, 'd'));
    set_settings_text(app.settings(), "username", QStringLiteral("anna"));
    app.settings()["setup_complete"] = true;
    app.set_password(QStringLiteral("geheim1"));
    app.save_settings();
    for (int n = 1; n <= 2; ++n)
        write_file(source_photo(fx, n), QByteArray(3000 * n, char('0' + n)));
    QString backup;
    if (operation == Operation::Restore || operation == Operation::LinkedBackup ||
        operation == Operation::CopyToFolder) {
        backup = app.create_backup(true) + QStringLiteral("/velmora.db");
        fx.clock.advance(60);
    }
    app.db().add_item(item_record(QStringLiteral("Molen")));
    write_file(fx.paths().photos_dir + QStringLiteral("/molen.jpg"), QByteArray(7000, 'm'));
    if (operation == Operation::DamagedSettingsAtStart)
        write_file(fx.paths().settings_path, R"({"username": "anna", )");
    if (operation == Operation::InsurancePdf) {
        const QString photo = fx.paths().photos_dir + QStringLiteral("/molen_foto1.png");
        write_png(photo, 400, 300);
        QSqlQuery set(app.db().conn());
        set.prepare(QStringLiteral("UPDATE items SET hoofdfoto = ? WHERE naam = 'Molen'"));
        set.addBindValue(photo);
        set.exec();
    }
    if (operation == Operation::Import || operation == Operation::ImportErrorRows)
        write_import_sheet(fx);
    if (operation == Operation::Dossier) {
        write_file(fx.paths().documents_dir + QStringLiteral("/bon.pdf"), "%PDF-1.4\n" + QByteArray(4000, 'b'));
        const qint64 molen = app.db().search_items(QStringLiteral("Molen")).front().value(QStringLiteral("id")).toLongLong();
        app.db().add_document({0, molen, RECEIPT_KIND, {}, {}, QStringLiteral("bon.pdf"), {}, 4009, {}});
    }
    fx.dialogs.clear();
    return backup;
}

// The folder a backup is copied to, as a USB stick would be.
QString stick(AppFixture& fx)
{
    const QString folder = fx.root() + QStringLiteral("/stick");
    QDir().mkpath(folder);
    return folder;
}

void act(AppFixture& fx, Operation operation, const QString& backup)
{
    FlonkerveldManagerApp& app = fx.app();
    switch (operation) {
    case Operation::SettingsSave:
        change_settings(app, &app, QStringLiteral("De gegevens konden niet worden opgeslagen."),
                        [](SettingsRecord& record) { set_settings_text(record, "owner_name", QStringLiteral("Jos")); });
        break;
    case Operation::DamagedSettingsAtStart:
        break;  // see run()
    case Operation::PhotoCopy: {
        app.show_item_form();
        QWidget* form = app.body();
        form->findChild<QLineEdit*>(QStringLiteral("field_naam"))->setText(QStringLiteral("Schaatsbaan"));
        for (int n = 1; n <= 2; ++n) {
            fx.dialogs.choose_file(source_photo(fx, n));
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("choose_photo_%1").arg(n)), Qt::LeftButton);
        }
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        break;
    }
    case Operation::Backup:
    case Operation::LinkedBackup:
        app.create_backup(false);
        break;
    case Operation::CopyToFolder:
        fx.dialogs.choose_folder_answer(stick(fx));
        copy_backup_asked(app, read_backup(QFileInfo(backup).absolutePath()));
        break;
    case Operation::CsvExport:
        app.export_collection_csv();
        break;
    case Operation::PdfExport:
        app.export_collection_pdf();
        break;
    case Operation::InsurancePdf:
        fx.dialogs.answer_choice(0);  // "Ja": without the owner's details
        app.export_insurance_pdf();
        break;
    case Operation::StorageOverview:
        app.export_storage_pdf();
        break;
    case Operation::BoxLabels:
        QSqlQuery(app.db().conn()).exec(QStringLiteral("UPDATE items SET doosnummer = '1'"));
        app.export_box_labels();
        break;
    case Operation::Workbook:
        app.export_collection_xlsx();
        break;
    case Operation::Dossier:
        app.export_insurance_dossier();
        break;
    case Operation::Restore:
        fx.dialogs.choose_file(backup);
        fx.dialogs.answer_question(true);
        app.restore_backup();
        break;
    case Operation::Import:
        press_in_import_window(fx, "import_button");
        break;
    case Operation::ImportErrorRows:
        press_in_import_window(fx, "save_error_rows", fx.paths().export_dir + QStringLiteral("/importfouten.csv"));
        break;
    }
    flush_deletes();
}

bool is_export(Operation operation)
{
    return operation == Operation::CsvExport || operation == Operation::PdfExport ||
           operation == Operation::InsurancePdf || operation == Operation::StorageOverview || operation == Operation::BoxLabels ||
           operation == Operation::Workbook || operation == Operation::Dossier;
}

struct Counts {
    int writes = 0;
    int renames = 0;
    QStringList unflushed;  // see FaultyFileOps
    int checked_renames = 0;
};

// One run of the operation with the given write or rename failing (0: none).
// Returns how many there were.
Counts run(Operation operation, int failing_write, int failing_rename)
{
    // The main window writes its UI state through ops as it closes, so ops
    // outlives it.
    FaultyFileOps ops;
    AppFixture fx;
    fx.file_ops = &ops;
    const QString backup = make_scene(fx, operation);
    // The UI state (an import remembers its mapping there) is written only as
    // the window closes, after the writes are counted: a timer that fires
    // during a slow run would count one more.
    fx.app().ui_state().set_write_delay(3'600'000);
    const Stored before = stored(fx.paths());
    const QString first_backup = QFileInfo(backup).absolutePath();
    const QMap<QString, QByteArray> first_backup_before = backup.isEmpty() ? QMap<QString, QByteArray>()
                                                                           : tree(first_backup);
    const SettingsRecord record_before = fx.app().settings();
    ops.writes = ops.renames = 0;
    ops.failing_write = failing_write;
    ops.failing_rename = failing_rename;
    const bool failing = failing_write > 0 || failing_rename > 0;

    if (operation == Operation::DamagedSettingsAtStart) {
        // The start keeps the damaged file aside and writes the defaults.
        fx.reset_app();
        AppServices services;
        services.paths = fx.paths();
        services.dialogs = &fx.dialogs;
        services.desktop = &fx.desktop;
        services.clock = &fx.clock;
        services.file_ops = &ops;
        services.schedule_login = false;
        StartedProgram started = start_program(services);
        const Counts counts{ops.writes, ops.renames, ops.unflushed, ops.checked_renames};
        if (!failing) {
            delete started.window;
            return counts;
        }
        // Either the start went on (the file was kept by a copy after a
        // failed rename), or it said why it can't; the damaged bytes are
        // kept whole either way.
        bool kept_whole = read_file(fx.paths().settings_path) == before.settings;
        for (const QString& name : entries(fx.paths().data_dir))
            kept_whole = kept_whole || (name.startsWith(QLatin1String("settings.json.corrupt-")) &&
                                        read_file(fx.paths().data_dir + QLatin1Char('/') + name) == before.settings);
        [&] { QVERIFY(kept_whole); }();
        if (!started.window)
            [&] { QCOMPARE(fx.dialogs.calls(QStringLiteral("error")).size(), 1); }();
        delete started.window;
        [&] { QCOMPARE(half_made(fx.paths().appdata_dir), QStringList{}); }();
        return counts;
    }

    act(fx, operation, backup);
    const Counts counts{ops.writes, ops.renames, ops.unflushed, ops.checked_renames};
    if (!failing) {
        if (operation == Operation::Import)
            expect_imported(fx, before);
        if (operation == Operation::ImportErrorRows) {
            const QByteArray saved = read_file(fx.paths().export_dir + QStringLiteral("/importfouten.csv"));
            [&] { QVERIFY(saved.contains("twaalf")); }();
        }
        // The row is only worth its name when the unchanged photo was linked, not copied.
        if (operation == Operation::LinkedBackup)
            [&] {
                const QString second = fx.paths().backup_dir + QLatin1Char('/') + entries(fx.paths().backup_dir).last();
                QVERIFY(same_storage(first_backup + QStringLiteral("/photos/kerkje.jpg"),
                                     second + QStringLiteral("photos/kerkje.jpg")));
            }();
        return counts;
    }

    // The photo's picture is made, and kept in the thumbnail cache, before
    // the report is written: failing to keep it costs the report nothing.
    if (operation == Operation::InsurancePdf && (failing_write == 1 || failing_rename == 1)) {
        [&] {
            QCOMPARE(fx.dialogs.calls(QStringLiteral("error")).size(), 0);
            QCOMPARE(fx.desktop.opened.size(), 1);
            QCOMPARE(read_file(fx.desktop.opened.first()).count("/Subtype /Image"), 1);
            QCOMPARE(entries(fx.cache_dir()), QStringList{});
            QCOMPARE(stored(fx.paths()), before);
            QCOMPARE(half_made(fx.root()), QStringList{});
        }();
        return counts;
    }

    [&] {
        const QList<ScriptedDialogs::Call> errors = fx.dialogs.calls(QStringLiteral("error"));
        QVERIFY2(errors.size() == 1, "the user is told");
        Stored now = stored(fx.paths());
        if (operation == Operation::PhotoCopy) {
            // A photo copied before the failing one is a whole copy; its
            // slot keeps it, so saving again doesn't copy it twice.
            for (const QString& name : now.photos.keys())
                if (!before.photos.contains(name) && (now.photos[name] == read_file(source_photo(fx, 1))))
                    now.photos.remove(name);
        }
        QCOMPARE(now, before);
        QCOMPARE(integrity_of(fx.paths().db_path), QStringLiteral("ok"));
        QCOMPARE(half_made(fx.paths().appdata_dir), QStringList{});
        QVERIFY(fx.has_app());
        // What the program holds is what the file holds.
        QVERIFY(fx.app().settings() == record_before);
        const auto loaded = parse_settings(read_file(fx.paths().settings_path));
        QVERIFY(loaded && *loaded == record_before);
        QCOMPARE(item_names(fx.app().db().search_items()), before.items);
        if (is_export(operation) || operation == Operation::ImportErrorRows) {
            QCOMPARE(entries(fx.paths().export_dir), QStringList{});
            QVERIFY(fx.desktop.opened.isEmpty());
        }
        if (operation == Operation::Backup)
            QCOMPARE(entries(fx.paths().backup_dir), QStringList{});
        if (operation == Operation::Import || operation == Operation::ImportErrorRows) {
            // The import window stays open to try again; nothing is left to undo.
            QVERIFY(fx.app().findChild<QWidget*>(QStringLiteral("import_window")));
            QVERIFY(!fx.app().db().has_import_undo());
        }
        if (!backup.isEmpty() && operation != Operation::Restore) {
            // The earlier backup is whole, and no longer shares its photo
            // with what the failed backup left.
            QCOMPARE(entries(fx.paths().backup_dir), QStringList{QFileInfo(first_backup).fileName() + '/'});
            QCOMPARE(tree(first_backup), first_backup_before);
            QCOMPARE(link_count(first_backup + QStringLiteral("/photos/kerkje.jpg")), 1);
        }
        if (operation == Operation::CopyToFolder)
            QCOMPARE(entries(stick(fx)), QStringList{});
    }();
    return counts;
}

enum class DbOperation { ItemSave, ItemDelete, Import, Bought };

// One item save through the form, one deletion, one import or one "Gekocht"
// (the piece added and the wish removed), with the n-th write or sync of the
// engine failing (0: none). Returns how many there were.
int run_database(DbOperation operation, int failing)
{
    AppFixture fx;
    FaultyVfs vfs;
    make_scene(fx, operation == DbOperation::Import ? Operation::Import : Operation::SettingsSave);
    FlonkerveldManagerApp& app = fx.app();
    const Stored before = stored(fx.paths());
    const qint64 molen = app.db().search_items(QStringLiteral("Molen")).front().value(QStringLiteral("id")).toLongLong();
    Wish wish;
    wish.naam = QStringLiteral("Schaatsbaan");
    const qint64 wanted = app.db().add_wish(wish);
    if (operation == DbOperation::Bought)
        app.show_bought_wish_form(wanted);
    vfs.arm(failing);
    if (operation == DbOperation::ItemSave || operation == DbOperation::Bought) {
        if (operation == DbOperation::ItemSave)
            app.show_item_form();
        app.body()->findChild<QLineEdit*>(QStringLiteral("field_naam"))->setText(QStringLiteral("Schaatsbaan"));
        QTest::mouseClick(app.body()->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
    } else if (operation == DbOperation::Import) {
        press_in_import_window(fx, "import_button");
    } else {
        fx.dialogs.answer_question(true);
        app.delete_item_confirm(molen);
    }
    flush_deletes();
    const int count = vfs.count();
    vfs.disarm();
    if (failing == 0) {
        if (operation == DbOperation::Import)
            expect_imported(fx, before);
        return count;
    }

    [&] {
        QCOMPARE(fx.dialogs.calls(QStringLiteral("error")).size(), 1);
        QCOMPARE(integrity_of(fx.paths().db_path), QStringLiteral("ok"));
        QCOMPARE(stored(fx.paths()), before);
        // The connection goes on: the same change works now.
        QCOMPARE(item_names(app.db().search_items()), before.items);
        // The wish stays as long as the piece isn't added.
        QVERIFY(app.db().get_wish(wanted));
        if (operation == DbOperation::ItemDelete)
            app.db().delete_item(molen);
        else if (operation == DbOperation::Bought)
            app.db().buy_wish(wanted, *app.db().get_item_record(molen));
        else
            app.db().add_item(item_record(QStringLiteral("Schaatsbaan")));
        QCOMPARE(integrity_of(fx.paths().db_path), QStringLiteral("ok"));
    }();
    return count;
}

}  // namespace

class TestWriteFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every case stores a password; the cheapest hash keeps the suite quick.
    void initTestCase() { set_hash_cost(lowest_hash_cost()); }

    void nth_write_or_rename_fails_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("failing_write");
        QTest::addColumn<int>("failing_rename");
        for (auto it = OPERATION_NAMES.cbegin(); it != OPERATION_NAMES.cend(); ++it) {
            const Counts counts = run(it.key(), 0, 0);
            // The spreadsheet library writes its file itself; only the rename
            // that puts it in place is the program's.
            if ((counts.writes == 0 && it.key() != Operation::Workbook) || counts.renames == 0)
                qFatal("%s writes or renames nothing", qPrintable(it.value()));
            for (int n = 1; n <= counts.writes; ++n)
                QTest::addRow("%s: write %d of %d fails", qPrintable(it.value()), n, counts.writes)
                    << it.key() << n << 0;
            for (int n = 1; n <= counts.renames; ++n)
                QTest::addRow("%s: rename %d of %d fails", qPrintable(it.value()), n, counts.renames)
                    << it.key() << 0 << n;
        }
    }
    void nth_write_or_rename_fails()
    {
        QFETCH(Operation, operation);
        QFETCH(int, failing_write);
        QFETCH(int, failing_rename);
        run(operation, failing_write, failing_rename);
    }

    // A power cut at any moment leaves each file whole or as it was: what an
    // operation makes is on the disk, with the folder that holds it, before
    // the rename that makes it count, and the new name after it.
    void every_file_is_on_the_disk_before_it_counts_data()
    {
        QTest::addColumn<Operation>("operation");
        for (auto it = OPERATION_NAMES.cbegin(); it != OPERATION_NAMES.cend(); ++it)
            QTest::addRow("%s", qPrintable(it.value())) << it.key();
    }
    void every_file_is_on_the_disk_before_it_counts()
    {
        QFETCH(Operation, operation);
        const Counts counts = run(operation, 0, 0);
        QVERIFY2(counts.unflushed.isEmpty(), qPrintable(counts.unflushed.join(QLatin1Char('\n'))));
        // The spreadsheet library writes its file itself, beside the name the
        // program then renames it to.
        if (operation != Operation::Workbook)
            QVERIFY(counts.checked_renames > 0);
    }

    // The database's writes go through the engine's own file layer.
    void nth_database_write_or_sync_fails_data()
    {
        QTest::addColumn<DbOperation>("operation");
        QTest::addColumn<int>("failing");
        for (const auto& [operation, name] : {std::pair{DbOperation::ItemSave, "an item save"},
                                              std::pair{DbOperation::ItemDelete, "an item deletion"},
                                              std::pair{DbOperation::Import, "an import"},
                                              std::pair{DbOperation::Bought, "a bought wish"}}) {
            const int count = run_database(operation, 0);
            if (count == 0)
                qFatal("%s writes nothing", name);
            for (int n = 1; n <= count; ++n)
                QTest::addRow("%s: database write or sync %d of %d fails", name, n, count) << operation << n;
        }
    }
    void nth_database_write_or_sync_fails()
    {
        QFETCH(DbOperation, operation);
        QFETCH(int, failing);
        run_database(operation, failing);
    }
};

QTEST_MAIN(TestWriteFaults)
#include "test_write_faults.moc"
