// The import as the user drives it: the reports screen's buttons, the file
// dialog, the window "Importeren" and the undo, offscreen through the seams.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "core/exchange/csv_reader.h"
#include "core/exchange/import_mapping.h"
#include "core/ui_state.h"
#include "support/app_fixture.h"
#include "support/model_check.h"
#include "support/refusals.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/reports/import_progress.h"
#include "ui/reports/import_window.h"
#include "ui/theme.h"

using namespace fvm;
using namespace fvm::test;

// Qt Test runs each private slot as a test, with init() building a new application on the reports
// screen before it and cleanup() dropping it afterwards. A test writes a spreadsheet, queues the
// answer to the coming dialog, clicks a button found by object name, and then reads the widgets,
// the recorded dialog calls or the database. The answer has to be queued before the click, because
// the dialog is asked while the click is being handled. The expected texts and file names depend
// on the fixture's clock, which the tests read as 15-12-2025, 10:15:30 until one sets it.
class TestImportWindow : public QObject {
    Q_OBJECT

private:
    // Owns the application under test, so widget pointers a test has fetched are dead once this is
    // reset or the app inside it is replaced.
    std::unique_ptr<AppFixture> fx_;
    // One directory for the whole run, not one per test. Names such as a.csv are therefore written
    // again by several tests, while the fixtures brought in with QFile::copy() need a name of
    // their own: that call fails if the target exists.
    QTemporaryDir files_;

    FlonkerveldManagerApp& app() { return fx_->app(); }

    // Searches below the current content only, so null means that this screen has no such button.
    // Tests use that to prove that the undo button is absent.
    QPushButton* button(const char* name)
    {
        return app().content()->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Looking the window up also runs check_model() over the model of each item view in it, so
    // every helper that goes through here checks the models again in their current state. A closed
    // window is still found until it is really deleted, which is why tests that expect it gone
    // after closing call flush_deletes() first.
    ImportWindow* window()
    {
        auto* found = app().findChild<ImportWindow*>(QStringLiteral("import_window"));
        if (found)
            for (auto* table : found->findChildren<QAbstractItemView*>())
                check_model(table->model());
        return found;
    }

    // Null when the window is not open or holds no child of that type and name. Many callers use
    // the result directly, so they must have a window open.
    template <typename T>
    T* in_window(const QString& name)
    {
        return window() ? window()->findChild<T*>(name) : nullptr;
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = files_.filePath(name);
        write_file(path, bytes);
        return path;
    }

    // Clicks the import button and answers the file dialog with path.
    void open_import(const QString& path)
    {
        // Queued first, because mouseClick() delivers the click synchronously and the file dialog
        // is asked before it returns.
        fx_->dialogs.choose_file(path);
        QTest::mouseClick(button("btn_import"), Qt::LeftButton);
    }

    QString combo_text(int column)
    {
        auto* combo = in_window<QComboBox>(QStringLiteral("mapping_field_%1").arg(column));
        return combo ? combo->currentText() : QStringLiteral("(geen keuze)");
    }

    // The reason under each column of the mapping, in column order.
    QStringList reasons()
    {
        auto* table = in_window<QTableWidget>(QStringLiteral("mapping_table"));
        QStringList texts;
        // Column c takes table row 2c and its reason row 2c + 1, so reading starts at 1 and steps
        // by 2: reasons()[3] comes from row 7.
        for (int row = 1; row < table->rowCount(); row += 2)
            texts << table->item(row, 0)->text();
        return texts;
    }

    // The lines of the check as the list shows them: "Uitkomst | Reden".
    QStringList check_lines()
    {
        QAbstractItemModel* model = in_window<QTableView>(QStringLiteral("check_table"))->model();
        QStringList lines;
        for (int row = 0; row < model->rowCount(); ++row)
            lines << model->index(row, 0).data().toString() + QStringLiteral(" | ") + model->index(row, 1).data().toString();
        return lines;
    }

    // The main window on the reports screen, shown.
    void init_window()
    {
        app().resize(1400, 850);
        app().show_reports();
        app().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app()));
        // Drops what was recorded during start-up, so that a test expecting exactly one dialog
        // counts only its own.
        fx_->dialogs.clear();
    }

    // Picks an entry as a user would, by its visible text. A text that is not in the list fails
    // the test and leaves this helper before the index -1 could clear the combo box.
    void choose(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
        // QComboBox sends activated() only for a choice made by the user, not for
        // setCurrentIndex(), so it is emitted by hand.
        Q_EMIT combo->activated(index);
    }

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<AppFixture>();
        init_window();
    }

    // Runs after a failed test too, so nothing a test changed leaks into the next one.
    void cleanup()
    {
        // The delay is static and outlives the fixture; the cancelling test sets it to 0, so it is
        // put back here.
        ImportProgressWindow::progress_delay_ms = 500;
        // Reset here rather than left to init(): assigning a new fixture there would build it
        // before the old one was destroyed, and two would exist at once.
        fx_.reset();
    }

    void import_button_comes_after_the_exports()
    {
        QPushButton* import = button("btn_import");
        QVERIFY(import);
        QCOMPARE(import->text(), QStringLiteral("Importeren uit Excel of CSV"));
        QCOMPARE(import->accessibleName(), import->text());
        QCOMPARE(import->height(), 50);
        QVERIFY(import->styleSheet().contains(QStringLiteral("background: ") + COLOR_NAVY));
        // y() is relative to the parent widget, so this says something about the order on screen
        // only while both buttons have the same parent.
        QVERIFY(import->y() > button("btn_insurance_pdf")->y());
        // Nothing was imported yet, so there is nothing to undo.
        QVERIFY(!button("btn_undo_import"));
    }

    void the_file_dialog_offers_spreadsheets_and_cancelling_it_changes_nothing()
    {
        // No path is queued before this click; that is how the test plays a cancelled file dialog.
        QTest::mouseClick(button("btn_import"), Qt::LeftButton);
        const auto calls = fx_->dialogs.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].kind, QStringLiteral("open_file"));
        QCOMPARE(calls[0].title, QStringLiteral("Kies een bestand om te importeren"));
        QCOMPARE(filter_string(calls[0].filters),
                 QStringLiteral("Spreadsheets (*.xlsx *.csv);;Alle bestanden (*.*)"));
        QVERIFY(!window());
    }

    // Qt Test pairs this with the test of the same name without "_data" and runs that once per
    // row, with init() and cleanup() around each run.
    void a_file_that_cannot_be_imported_is_refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Reason>("reason");
        QTest::newRow("an empty file") << "leeg.csv" << QByteArray() << Reason::EmptyFile;
        QTest::newRow("a header only") << "kop.csv" << QByteArray("Naam;Merk\r\n") << Reason::HeaderOnly;
        // The length is given because the bytes contain zeros: 8 bytes and 4 zeros make 12.
        // Without it QByteArray would stop at the first zero.
        QTest::newRow("a binary file named .csv")
            << "foto.csv" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\0", 12) << Reason::BinaryCsv;
        QTest::newRow("a text file named .xlsx") << "tekst.xlsx" << QByteArray("Naam\nKerk\n") << Reason::NotZip;
    }

    void a_file_that_cannot_be_imported_is_refused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(Reason, reason);
        const QString path = file(name, bytes);
        // The core's refusal of the file, which the window shows as it is.
        std::optional<Refusal> refusal = refusal_of([&] {
            // An empty sheet is reported as a return value, not as an exception. Throwing it here
            // lets refusal_of() catch it in the same way as a file that fails to open.
            if (const std::optional<Refusal> empty = empty_sheet_refusal(open_table_source(path)->read_sheet(0)))
                throw ImportError(empty->reason, empty->text);
        });
        QVERIFY(refusal);
        QCOMPARE(refusal->reason, reason);
        open_import(path);
        const auto errors = fx_->dialogs.calls(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].title, QStringLiteral("Importeren mislukt"));
        // The reason is appended after arg() has filled in the name, so a percent sign in it would
        // not be taken for a placeholder. Taking it from the core keeps this test independent of
        // its exact wording.
        QCOMPARE(errors[0].text,
                 QStringLiteral("Het bestand '%1' kan niet worden geïmporteerd:\n").arg(name) + refusal->text);
        QVERIFY(!window());
    }

    void the_window_shows_what_was_read_mapped_and_checked()
    {
        const QString path = files_.filePath(QStringLiteral("collectie.xlsx"));
        QVERIFY(QFile::copy(QStringLiteral(FVM_SOURCE_DIR "/tests/fixtures/import/collectie_openpyxl.xlsx"), path));
        // Stored before the file is opened, because the check that runs on opening compares the
        // rows with the database. It has the number of row 2, which makes that row the duplicate.
        add_piece(app().db(), QStringLiteral("Molen"), {{"artikelnummer", "123456789012"}});
        open_import(path);
        QVERIFY(window());
        QCOMPARE(window()->windowTitle(), QStringLiteral("Importeren"));
        QVERIFY(window()->isModal());
        QCOMPARE(in_window<QLabel>(QStringLiteral("import_file_label"))->text(), QStringLiteral("collectie.xlsx"));
        QCOMPARE(in_window<QLabel>(QStringLiteral("import_row_count"))->text(), QStringLiteral("3"));
        auto* sheets = in_window<QComboBox>(QStringLiteral("import_sheet_choice"));
        QVERIFY(sheets);
        QCOMPARE(sheets->count(), 3);
        QCOMPARE(sheets->itemText(2), QStringLiteral("Archief (verborgen)"));

        auto* mapping = in_window<QTableWidget>(QStringLiteral("mapping_table"));
        // Each column has a row, and one under it that says why.
        QCOMPARE(mapping->rowCount(), 20);
        // Table rows 2 and 3 belong to file column 1: its header, samples and combo box, then the
        // reason. Ten columns give the 20 rows.
        QCOMPARE(mapping->item(2, 0)->text(), QStringLiteral("Naam item"));
        QCOMPARE(mapping->item(2, 1)->text(), QStringLiteral("Molen  |  Kerk — Noël 🎄  |  Schaatsbaan"));
        QCOMPARE(mapping->item(3, 0)->text(), QStringLiteral("herkend aan 'Naam item'"));
        QCOMPARE(combo_text(0), QStringLiteral("12NC"));
        QCOMPARE(combo_text(1), QStringLiteral("Naam item"));
        QCOMPARE(combo_text(8), QStringLiteral("Notities"));
        QCOMPARE(combo_text(9), NOT_IMPORTED);

        // New, duplicate and error add up to the three rows: 2 + 1 + 0. The warning count overlaps
        // them, since row 3 is new and also has a warning.
        QCOMPARE(in_window<QLabel>(QStringLiteral("check_counts"))->text(),
                 QStringLiteral("Nieuw: 2     Dubbel: 1     Fout: 0     Met waarschuwing: 1"));
        QCOMPARE(check_lines(), QStringList({"Dubbel | Rij 2: bestaat al (12NC 123456789012)",
                                             "Waarschuwing | Rij 3, '12NC': '000123' bestaat niet uit 12 cijfers"}));
        QCOMPARE(in_window<QComboBox>(QStringLiteral("duplicate_choice"))->currentText(), QStringLiteral("Overslaan"));
        // Nothing to save yet: there are no rows in error, and a row with a warning counts only
        // once the user chooses to leave such rows out.
        QVERIFY(!in_window<QPushButton>(QStringLiteral("save_error_rows"))->isEnabled());

        // Another sheet reads and maps afresh.
        sheets->setCurrentIndex(2);
        Q_EMIT sheets->activated(2);
        QCOMPARE(in_window<QLabel>(QStringLiteral("import_row_count"))->text(), QStringLiteral("1"));
        QCOMPARE(combo_text(0), QStringLiteral("Naam item"));
    }

    void merged_cells_are_pointed_out()
    {
        const QString path = files_.filePath(QStringLiteral("lastig.xlsx"));
        QVERIFY(QFile::copy(QStringLiteral(FVM_SOURCE_DIR "/tests/fixtures/import/lastig_openpyxl.xlsx"), path));
        open_import(path);
        QVERIFY(window());
        QLabel* note = in_window<QLabel>(QStringLiteral("import_note"));
        // isHidden() looks at the label's own state and not at whether its parents are on screen.
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(), QStringLiteral("Let op: het blad heeft 1 samengevoegde celbereiken; alleen de eerste "
                                              "cel van elk bereik heeft een waarde."));
        QCOMPARE(in_window<QLabel>(QStringLiteral("check_counts"))->text(),
                 QStringLiteral("Nieuw: 2     Dubbel: 0     Fout: 1     Met waarschuwing: 0"));
    }

    void the_name_must_be_mapped_and_a_field_goes_to_one_column()
    {
        open_import(file(QStringLiteral("a.csv"), "Naam;Merk\nKerk;Winterhof\n"));
        auto* import = in_window<QPushButton>(QStringLiteral("import_button"));
        QVERIFY(import->isEnabled());
        // Without a column for the name the import button is disabled, and the hint names the
        // field that is lacking.
        choose(in_window<QComboBox>(QStringLiteral("mapping_field_0")), NOT_IMPORTED);
        QVERIFY(!import->isEnabled());
        QVERIFY(in_window<QLabel>(QStringLiteral("import_hint"))->text().contains(QStringLiteral("'Naam item'")));
        choose(in_window<QComboBox>(QStringLiteral("mapping_field_1")), QStringLiteral("Naam item"));
        QVERIFY(import->isEnabled());
        choose(in_window<QComboBox>(QStringLiteral("mapping_field_0")), QStringLiteral("Naam item"));
        // The field moved: the other column lets go of it.
        QCOMPARE(combo_text(1), NOT_IMPORTED);
        // Checks the mapping itself as well as the combo boxes, so the two cannot drift apart
        // unnoticed.
        QCOMPARE(window()->mapping().column_of(name_field_index()), 0);
    }

    void import_then_undo_it()
    {
        const qint64 kept = add_piece(app().db(), QStringLiteral("Molen"), {{"artikelnummer", "42"}, {"merk", "Oud"}});
        // The four rows each end differently: 42 matches the stored piece and is updated, Kerk and
        // Herberg are added, and the last has no name and is an error. That gives the 2, 1, 0 and
        // 1 of the closing message, and 1 + 2 = 3 items.
        open_import(file(QStringLiteral("a.csv"), "12NC;Naam;Merk\n42;Molen;Nieuw\n;Kerk;\n;Herberg;\n;;zonder naam\n"));
        // The choice starts at "Overslaan", which would leave the stored piece as it was and give
        // the undo nothing to restore.
        choose(in_window<QComboBox>(QStringLiteral("duplicate_choice")), QStringLiteral("Bijwerken"));
        QTest::mouseClick(in_window<QPushButton>(QStringLiteral("import_button")), Qt::LeftButton);

        const auto done = fx_->dialogs.calls(QStringLiteral("information"));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done[0].title, QStringLiteral("Import voltooid"));
        const QString backup = QDir::toNativeSeparators(
            QDir(fx_->paths().backup_dir).filePath(QStringLiteral("FVM_Backup_20251215_101530")));
        QCOMPARE(done[0].text, QStringLiteral("2 toegevoegd, 1 bijgewerkt, 0 overgeslagen, 1 met fouten niet "
                                              "geïmporteerd.\nVeiligheidsback-up:\n") +
                                   backup);
        // Lets pending deletions happen; until then the closed window would still be found as a
        // child of the app.
        flush_deletes();
        QVERIFY(!window());
        QCOMPARE(header_title(app()), QStringLiteral("Collectie"));
        QCOMPARE(app().db().count_items(), 3);

        // The import ended on the collection screen, and button() sees only the current content,
        // so the reports screen has to be shown again.
        app().show_reports();
        QPushButton* undo = button("btn_undo_import");
        QVERIFY(undo);
        QCOMPARE(undo->text(), QStringLiteral("Laatste import ongedaan maken"));
        // Forgets the closing message of the import, so that the one "information" call counted
        // below is that of the undo.
        fx_->dialogs.clear();
        fx_->dialogs.answer_question(true);
        QTest::mouseClick(undo, Qt::LeftButton);
        const auto question = fx_->dialogs.calls(QStringLiteral("question"));
        QCOMPARE(question.size(), 1);
        QCOMPARE(question[0].title, QStringLiteral("Import ongedaan maken"));
        // With No as the default, pressing Enter without reading does not undo the import.
        QCOMPARE(question[0].default_answer, Dialogs::Answer::No);
        QVERIFY(question[0].text.contains(QStringLiteral("2 toegevoegde items worden verwijderd en 1 bijgewerkte")));
        const auto undone = fx_->dialogs.calls(QStringLiteral("information"));
        QCOMPARE(undone.size(), 1);
        QCOMPARE(undone[0].title, QStringLiteral("Import ongedaan gemaakt"));
        QCOMPARE(app().db().count_items(), 1);
        // The undo must do both halves: remove the two added items, and give the updated one its
        // old value back. The count alone would not show the second.
        QCOMPARE(row_text(*app().db().get_item(kept), "merk"), QStringLiteral("Oud"));
        flush_deletes();
        QVERIFY(!button("btn_undo_import"));
    }

    void answering_no_to_the_undo_changes_nothing()
    {
        open_import(file(QStringLiteral("a.csv"), "Naam\nKerk\n"));
        QTest::mouseClick(in_window<QPushButton>(QStringLiteral("import_button")), Qt::LeftButton);
        app().show_reports();
        fx_->dialogs.answer_question(false);
        QTest::mouseClick(button("btn_undo_import"), Qt::LeftButton);
        // The one item is the Kerk just imported, still there, and the undo remains on offer for
        // later.
        QCOMPARE(app().db().count_items(), 1);
        QVERIFY(app().db().has_import_undo());
    }

    void the_mapping_says_why_each_column_has_its_field()
    {
        // One header for each outcome: an exact match, a match on part of the word, no match, a
        // match with two fields, and a repeat. The last differs from the first only in case, and
        // the leftmost column keeps the field.
        open_import(file(QStringLiteral("a.csv"), "Naam;Doosnr;Kleur;Datum verkocht voor;naam\nKerk;3;rood;;x\n"));
        QCOMPARE(QStringList({combo_text(0), combo_text(1), combo_text(2), combo_text(3), combo_text(4)}),
                 QStringList({"Naam item", "Doosnummer", NOT_IMPORTED, NOT_IMPORTED, NOT_IMPORTED}));
        QCOMPARE(reasons(), QStringList({"herkend aan 'Naam'", "herkend aan 'doos' in 'Doosnr'", "niet herkend",
                                         "niet gekoppeld: past bij Aankoopdatum en Verkoopprijs",
                                         "niet gekoppeld: Naam item hoort al bij kolom 'Naam'"}));
        choose(in_window<QComboBox>(QStringLiteral("mapping_field_3")), QStringLiteral("Verkoopdatum"));
        QCOMPARE(reasons()[3], QStringLiteral("zelf gekozen"));
        // No import of these headers before: nothing to offer.
        QVERIFY(in_window<QCheckBox>(QStringLiteral("use_previous_mapping"))->isHidden());
    }

    void the_previous_mapping_is_offered_first()
    {
        open_import(file(QStringLiteral("september.csv"), "Naam;Kleur;Doos\nKerk;rood;3\n"));
        // "Kleur" is not recognised by itself, so when it turns up as Categorie later, that can
        // only come from the remembered mapping.
        choose(in_window<QComboBox>(QStringLiteral("mapping_field_1")), QStringLiteral("Categorie"));
        QTest::mouseClick(in_window<QPushButton>(QStringLiteral("import_button")), Qt::LeftButton);
        flush_deletes();
        // Kept between starts.
        QVERIFY(app().ui_state().flush());
        fx_->reset_app();
        // Moves the date between the two imports, so that the text of the check box shows which of
        // them the mapping comes from.
        fx_->clock.set(QDateTime(QDate(2026, 1, 10), QTime(9, 0)));
        init_window();

        // The next sheet has the same headers, in another order.
        open_import(file(QStringLiteral("oktober.csv"), "Doos;kleur;Naam\n4;blauw;Molen\n"));
        auto* previous = in_window<QCheckBox>(QStringLiteral("use_previous_mapping"));
        QVERIFY(previous);
        QVERIFY(!previous->isHidden());
        QVERIFY(previous->isChecked());
        QCOMPARE(previous->text(), QStringLiteral("Vorige koppeling gebruiken (van 15-12-2025)"));
        // Remembered by header, not by position, and regardless of case: "kleur" gets the field
        // chosen for "Kleur", and Naam and Doos have changed places. Only Categorie proves it, as
        // the other two are recognised anyway.
        QCOMPARE(QStringList({combo_text(0), combo_text(1), combo_text(2)}),
                 QStringList({"Doosnummer", "Categorie", "Naam item"}));
        QCOMPARE(reasons()[1], QStringLiteral("zoals bij de vorige import"));

        // Switching the box off falls back to what the headers alone give, and switching it on
        // again brings the remembered fields back.
        previous->click();
        QCOMPARE(combo_text(1), NOT_IMPORTED);
        QCOMPARE(reasons()[1], QStringLiteral("niet herkend"));
        previous->click();
        QCOMPARE(combo_text(1), QStringLiteral("Categorie"));
        QTest::mouseClick(in_window<QPushButton>(QStringLiteral("import_button")), Qt::LeftButton);
        QCOMPARE(row_text(app().db().search_items(QStringLiteral("Molen")).front(), "categorie"), QStringLiteral("blauw"));
        // Used again, it carries the new date.
        app().show_reports();
        open_import(file(QStringLiteral("november.csv"), "Naam;Doos;Kleur\nHerberg;5;groen\n"));
        QCOMPARE(in_window<QCheckBox>(QStringLiteral("use_previous_mapping"))->text(),
                 QStringLiteral("Vorige koppeling gebruiken (van 10-01-2026)"));
    }

    // A small sheet with rows it holds twice and each kind of slip.
    void slips_and_repeats_are_shown_and_can_be_left_out()
    {
        add_piece(app().db(), QStringLiteral("Herberg"), {{"artikelnummer", "222222222222"}});
        open_import(file(QStringLiteral("slordig.csv"),
                         "Naam;Artikelnr;Jaar;Prijs;Waarde;Aankoopdatum;Verkoopdatum;Staat\n"
                         "Molen;111111111111;1995;12;20;01-02-2020;;Goed\n"          // 2 new
                         "Molen;111111111111;1995;12;20;01-02-2020;;Goed\n"          // 3 twice
                         "Herberg;222222222222;;;;;;\n"                              // 4 stored
                         "Kerk;12345;20011;-5;1.250.000,00;01-02-2030;01-01-2019;Met doos\n"  // 5 slips
                         "Smidse;;;;;;;\n"));                                         // 6 new
        // Five rows: 2, 5 and 6 are new, 3 and 4 are duplicates. Row 5 has seven warnings in the
        // list but counts once here, and it is still among the new ones.
        QCOMPARE(in_window<QLabel>(QStringLiteral("check_counts"))->text(),
                 QStringLiteral("Nieuw: 3     Dubbel: 2     Fout: 0     Met waarschuwing: 1"));
        QCOMPARE(check_lines(), QStringList({
                                    "Dubbel | Rij 3: dubbel in het bestand (rij 2)",
                                    "Dubbel | Rij 4: bestaat al (12NC 222222222222)",
                                    "Waarschuwing | Rij 5, 'Artikelnr': '12345' bestaat niet uit 12 cijfers",
                                    "Waarschuwing | Rij 5, 'Jaar': 20011 ligt niet tussen 1900 en 2026",
                                    "Waarschuwing | Rij 5, 'Prijs': '-5' is een negatief bedrag",
                                    "Waarschuwing | Rij 5, 'Waarde': '1.250.000,00' is een miljoen euro of meer",
                                    "Waarschuwing | Rij 5, 'Aankoopdatum': '01-02-2030' ligt in de toekomst",
                                    "Waarschuwing | Rij 5, 'Verkoopdatum': '01-01-2019' ligt voor de aankoopdatum",
                                    "Waarschuwing | Rij 5, 'Staat': 'Met doos' is geen van de keuzes voor Conditie",
                                }));
        auto* save = in_window<QPushButton>(QStringLiteral("save_error_rows"));
        auto* leave_out = in_window<QCheckBox>(QStringLiteral("leave_out_warned_rows"));
        QVERIFY(save && leave_out);
        QVERIFY(!save->isEnabled());
        QCOMPARE(leave_out->text(), QStringLiteral("Rijen met waarschuwing overslaan"));
        // Leaving out the warned rows takes row 5 from the new ones, 3 - 1 = 2, and makes it a row
        // that can be saved.
        leave_out->click();
        QCOMPARE(in_window<QLabel>(QStringLiteral("check_counts"))->text(),
                 QStringLiteral("Nieuw: 2     Dubbel: 2     Fout: 0     Met waarschuwing: 1 (overgeslagen)"));
        // Index 2 because the lines of the two duplicates come first.
        QVERIFY(check_lines()[2].startsWith(QStringLiteral("Overgeslagen | Rij 5, 'Artikelnr'")));
        QVERIFY(save->isEnabled());
        QCOMPARE(save->text(), QStringLiteral("Rijen met fouten en waarschuwingen opslaan als CSV"));
        const QString target = files_.filePath(QStringLiteral("overgeslagen.csv"));
        fx_->dialogs.choose_file(target);
        QTest::mouseClick(save, Qt::LeftButton);
        // The row left out, to put right and import again.
        const SheetTable saved = read_csv_bytes(read_file(target));
        QCOMPARE(saved.row_count(), 1);
        // The saved cells hold the text as it stood in the file, "-5" included, not a converted
        // value. Index 0 is the first row under the header.
        QCOMPARE(QStringList({saved.cell(0, 0).text, saved.cell(0, 3).text}), QStringList({"Kerk", "-5"}));

        // A mapping changed afterwards checks again, and still leaves them out.
        choose(in_window<QComboBox>(QStringLiteral("mapping_field_7")), NOT_IMPORTED);
        QVERIFY(leave_out->isChecked());
        QCOMPARE(in_window<QLabel>(QStringLiteral("check_counts"))->text(),
                 QStringLiteral("Nieuw: 2     Dubbel: 2     Fout: 0     Met waarschuwing: 1 (overgeslagen)"));
        QTest::mouseClick(in_window<QPushButton>(QStringLiteral("import_button")), Qt::LeftButton);
        // Skipped are the two duplicates and the row left out: 2 + 1 = 3. With the Herberg stored
        // beforehand the two added rows make 3 items.
        QVERIFY(fx_->dialogs.last().text.startsWith(QStringLiteral("2 toegevoegd, 0 bijgewerkt, 3 overgeslagen, 0 met")));
        QCOMPARE(app().db().count_items(), 3);
    }

    void rows_in_error_can_be_saved()
    {
        // An amount that cannot be read is an error and not a warning, so row 2 can be saved
        // without ticking anything.
        open_import(file(QStringLiteral("a.csv"), "Naam;Aankoopprijs\nKerk;twaalf\nMolen;12\n"));
        QPushButton* save = in_window<QPushButton>(QStringLiteral("save_error_rows"));
        QVERIFY(save);
        QVERIFY(save->isEnabled());
        const QString target = files_.filePath(QStringLiteral("fouten.csv"));
        fx_->dialogs.choose_file(target);
        QTest::mouseClick(save, Qt::LeftButton);
        const auto asked = fx_->dialogs.calls(QStringLiteral("save_file"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].title, QStringLiteral("Rijen met fouten opslaan"));
        // This is the path the dialog proposes, in the export folder and with the time of the
        // clock. The file itself goes to the path queued as the answer.
        QCOMPARE(asked[0].text, QDir(fx_->paths().export_dir).filePath(QStringLiteral("Importfouten_20251215_101530.csv")));
        // The file starts with the UTF-8 byte order mark, ends its lines with CR LF and has an
        // extra column with the reason. Molen is absent because it had no error.
        QCOMPARE(read_file(target), QByteArray("\xEF\xBB\xBFNaam;Aankoopprijs;Fout\r\n"
                                               "Kerk;twaalf;Rij 2, 'Aankoopprijs': 'twaalf' is geen bedrag\r\n"));
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Rijen opgeslagen"));
    }

    void cancelling_the_import_changes_nothing()
    {
        add_piece(app().db(), QStringLiteral("Al aanwezig"));
        open_import(file(QStringLiteral("a.csv"), "Naam\nKerk\nMolen\n"));
        // Read after the file was opened and just before the import, so the comparison covers the
        // import alone.
        const QByteArray before = read_file(fx_->paths().db_path);
        // With the normal delay an import of two rows would be over before the progress window
        // appeared.
        ImportProgressWindow::progress_delay_ms = 0;
        // "Annuleren" is pressed as soon as the progress window takes clicks.
        QTimer::singleShot(0, this, [this] {
            for (auto* progress : window()->findChildren<QProgressDialog*>(QStringLiteral("import_progress")))
                for (auto* b : progress->findChildren<QPushButton*>())
                    if (b->text() == QStringLiteral("Annuleren"))
                        QTest::mouseClick(b, Qt::LeftButton);
        });
        QTest::mouseClick(in_window<QPushButton>(QStringLiteral("import_button")), Qt::LeftButton);
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Import geannuleerd"));
        // Byte for byte, which is stricter than counting items: a change that leaves the count
        // alone would show as well.
        QCOMPARE(read_file(fx_->paths().db_path), before);
        // After a cancelled import the window stays open, unlike after a completed one.
        QVERIFY(window());
    }

    void the_window_closes_on_annuleren_without_a_change()
    {
        open_import(file(QStringLiteral("a.csv"), "Naam\nKerk\n"));
        QTest::mouseClick(in_window<QPushButton>(QStringLiteral("import_cancel_button")), Qt::LeftButton);
        flush_deletes();
        QVERIFY(!window());
        QCOMPARE(app().db().count_items(), 0);
        // Still on the reports screen, whereas a completed import moves to the collection.
        QCOMPARE(header_title(app()), QStringLiteral("Rapporten"));
    }
};

// Makes the application object and runs the slots. The moc file is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestImportWindow)
#include "test_import_window.moc"
