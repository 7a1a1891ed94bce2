/*
 * Drives the reports screen in a real application window by clicking its buttons and then looking
 * at what comes out. Before each test init() builds the fixture, a recording desktop and the
 * application, in that order, and cleanup() takes them down in reverse. A click runs an export,
 * which leaves traces in three places: a file in the export folder, a message in the scripted
 * dialogs and a path in the desktop's list. The tests compare those traces, for success as well as
 * failure. The fixture's clock stands still, so the time in the file names is known beforehand.
 */
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "core/constants.h"
#include "core/exchange/csv_export.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/progress_watcher.h"
#include "support/pdf_tools.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/reports/box_labels_window.h"
#include "ui/reports/export_progress.h"

using namespace fvm;

namespace {

// Records each file the program opens together with the number of dialogs
// shown by then, so a test can tell whether the message came first. Starting
// the application fails, which the exports must shrug off.
class OrderedDesktop final : public Desktop {
public:
    // Keeps a reference, not a copy, so the dialogs must outlive this object. cleanup() sees to
    // that by releasing the desktop before the fixture.
    explicit OrderedDesktop(const test::ScriptedDialogs& dialogs) : dialogs_(dialogs) {}
    bool open_file(const QString& path) override
    {
        opened << path;
        // Counting at the moment of opening is what captures the order: a message shown first
        // gives 1, a file opened before its message would give 0.
        dialogs_before_open << dialogs_.calls().size();
        return false;
    }
    QStringList opened;
    // Runs parallel to opened: the entry at an index belongs to the path at the same index.
    QList<qsizetype> dialogs_before_open;

private:
    const test::ScriptedDialogs& dialogs_;
};

}  // namespace

class TestReportsScreen : public QObject {
    Q_OBJECT

private:
    // Owns the dialogs, paths and clock that the application and the desktop use, so it is made
    // first and released last.
    std::unique_ptr<test::AppFixture> fixture_;
    std::unique_ptr<OrderedDesktop> desktop_;
    // Owned by this class in spite of the plain pointer: init() creates it and cleanup() deletes
    // it, ahead of the services it uses.
    FlonkerveldManagerApp* app_ = nullptr;

    QPushButton* button(const char* name) const
    {
        // Searches the content of the screen now shown, by object name. The result is null when
        // there is no such button, so callers check it before use.
        return app_->content()->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    void click(const char* name)
    {
        QPushButton* b = button(name);
        // A missing button marks the test as failed, but QVERIFY2 returns from this helper alone,
        // so the calling test carries on.
        QVERIFY2(b, name);
        // The click is delivered before mouseClick returns, so whatever the button does directly
        // can be checked on the next line.
        QTest::mouseClick(b, Qt::LeftButton);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each of its data rows, so no row
    // sees the files or messages of another.
    void init()
    {
        fixture_ = std::make_unique<test::AppFixture>();
        fixture_->create_folders();
        desktop_ = std::make_unique<OrderedDesktop>(fixture_->dialogs);
        // The application is built here by hand so that it gets the ordered desktop, while the
        // dialogs, paths and clock still come from the fixture.
        AppServices services;
        services.paths = fixture_->paths();
        services.dialogs = &fixture_->dialogs;
        services.desktop = desktop_.get();
        services.clock = &fixture_->clock;
        services.schedule_login = false;
        app_ = new FlonkerveldManagerApp(services);
        app_->resize(1400, 850);
        app_->show_reports();
        app_->show();
        // The tests that measure positions and widths need a window that has been laid out and is
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(app_));
        // Drops anything recorded while the application started, so that the tests can expect
        // exactly one message after a click.
        fixture_->dialogs.clear();
    }
    void cleanup()
    {
        // The application goes first because it holds pointers to the desktop, the dialogs and the
        // clock. Deletions it has postponed are carried out next, while those objects still exist.
        delete app_;
        app_ = nullptr;
        test::flush_deletes();
        desktop_.reset();
        fixture_.reset();
    }

    void header_names_the_screen()
    {
        const auto* title = app_->content()->findChild<QLabel*>(QStringLiteral("header_title"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Rapporten"));
        // The subtitle is looked for by its text among all labels, so its place in the header does
        // not matter.
        bool subtitle_found = false;
        for (const QLabel* label : app_->content()->findChildren<QLabel*>())
            subtitle_found |= label->text() == QStringLiteral("Maak PDF-overzichten voor collectie en verzekering");
        QVERIFY(subtitle_found);
    }

    void buttons_in_order_at_natural_width()
    {
        // Names, texts and fills are parallel lists: the same index describes one button, and the
        // order is the order from top to bottom. A new button needs an entry in all three and a
        // higher loop limit.
        const char* names[] = {"btn_collection_pdf", "btn_collection_csv", "btn_financial_csv", "btn_insurance_pdf",
                               "btn_storage_pdf",    "btn_box_labels",     "btn_collection_xlsx"};
        const QStringList texts{QStringLiteral("Collectie-overzicht PDF maken"),
                                QStringLiteral("Collectie exporteren naar CSV"),
                                QStringLiteral("Financieel overzicht CSV maken"),
                                QStringLiteral("Verzekeringsrapport PDF maken"),
                                QStringLiteral("Opslagoverzicht PDF maken"),
                                QStringLiteral("Doosetiketten PDF maken"),
                                QStringLiteral("Collectie exporteren naar Excel")};
        const QStringList fills{COLOR_NAVY, COLOR_OK, COLOR_WARN, COLOR_GOLD, COLOR_NAVY, COLOR_NAVY, COLOR_OK};
        const auto* panel = app_->content()->findChild<QWidget*>(QStringLiteral("reports_panel"));
        QVERIFY(panel);
        // Both start at -1: a first button at the very top, at 0, still counts as lower, and left
        // has no value to compare with until one button has been seen.
        int previous_bottom = -1;
        int left = -1;
        for (int i = 0; i < 7; ++i) {
            QPushButton* b = button(names[i]);
            QVERIFY2(b, names[i]);
            QCOMPARE(b->text(), texts[i]);
            QCOMPARE(b->accessibleName(), texts[i]);
            QCOMPARE(b->height(), 50);
            QCOMPARE(b->font(), app_->fonts().FONT_BUTTON);
            QVERIFY2(b->styleSheet().contains(QStringLiteral("background: ") + fills[i]), qPrintable(b->styleSheet()));
            QVERIFY(b->styleSheet().contains(QStringLiteral("color: white")));
            // One under the other, left-aligned, not stretched over the panel.
            const QRect r(b->mapTo(panel, QPoint(0, 0)), b->size());
            // Positions are taken relative to the panel, so the layout in between does not matter.
            // QRect's bottom is the last row inside it: a button of height 50 at top 0 ends at 49,
            // and the next may start at 50.
            QVERIFY(r.top() > previous_bottom);
            if (left >= 0)
                QCOMPARE(r.left(), left);
            left = r.left();
            previous_bottom = r.bottom();
            // A stretched button would be wider than the width it asks for; the check below also
            // keeps it under half the panel.
            QCOMPARE(b->width(), b->sizeHint().width());
            QVERIFY(b->width() < panel->width() / 2);
        }
    }

    void roadmap_card_texts()
    {
        const auto* card = app_->content()->findChild<QWidget*>(QStringLiteral("roadmap_card"));
        QVERIFY(card);
        const auto* title = card->findChild<QLabel*>(QStringLiteral("roadmap_title"));
        const auto* text = card->findChild<QLabel*>(QStringLiteral("roadmap_text"));
        // Both labels must exist before their texts and fonts are read through these pointers.
        QVERIFY(title && text);
        QCOMPARE(title->text(), QStringLiteral("🚧 Binnenkort beschikbaar"));
        QCOMPARE(title->font(), app_->fonts().FONT_SECTION);
        QCOMPARE(text->font(), app_->fonts().FONT_TEXT);
        // The import and its check exist now: the card no longer announces them.
        QCOMPARE(text->text(), QStringLiteral("Gepland voor een volgende update:\n"
                                              "\n"
                                              "Heeft u een idee of wens?\n"
                                              "Mail naar: ") +
                                 SUPPORT_EMAIL + QStringLiteral("\nOnderwerp: Flonkerveld wens/idee"));
        // Below the buttons, over the panel's width.
        const auto* panel = app_->content()->findChild<QWidget*>(QStringLiteral("reports_panel"));
        // The buttons are 50 high, so 50 below the top of the last one is past its lower edge.
        QVERIFY(card->mapTo(panel, QPoint(0, 0)).y() >
                button("btn_collection_xlsx")->mapTo(panel, QPoint(0, 0)).y() + 50);
        QVERIFY(card->width() > panel->width() * 3 / 4);
    }

    void export_writes_confirms_then_opens_data()
    {
        // A row names the button, the title of its message, the file it makes, the start of the
        // header line and the complete last line. The amount 12.5 is expected as "12,5", which is
        // why fields are separated by semicolons.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("collection") << "btn_collection_csv" << "CSV gemaakt"
                                    << "Flonkerveld_Manager_collectie_20251215_101530.csv"
                                    << QByteArray("Naam;Merk;12NC;")
                                    << QByteArray("\r\nKerk;;12NC-9;;;;;In collectie;;;;;;12,5;0;-12,5;;Niet verkocht;0;;;\r\n");
        QTest::newRow("financial") << "btn_financial_csv" << "Financieel CSV gemaakt"
                                   << "Flonkerveld_Manager_financieel_20251215_101530.csv"
                                   << QByteArray("Naam;12NC;Status;Aankoopprijs;")
                                   << QByteArray("\r\nKerk;12NC-9;In collectie;12,5;0;-12,5;;Niet verkocht\r\n");
    }
    void export_writes_confirms_then_opens()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, file_name);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, record);
        // No status or sale details are given, yet the expected lines contain "In collectie" and
        // "Niet verkocht": the row also covers the values filled in for a piece that leaves them
        // out.
        app_->db().add_item({{QStringLiteral("artikelnummer"), QStringLiteral("12NC-9")},
                             {QStringLiteral("naam"), QStringLiteral("Kerk")},
                             {QStringLiteral("categorie"), QString()},
                             {QStringLiteral("serie"), QString()},
                             {QStringLiteral("aankoopdatum"), QString()},
                             {QStringLiteral("aankoopprijs"), 12.5},
                             {QStringLiteral("verzekeringswaarde"), 0.0},
                             {QStringLiteral("conditie"), QString()},
                             {QStringLiteral("winkel"), QString()},
                             {QStringLiteral("opmerkingen"), QString()},
                             {QStringLiteral("hoofdfoto"), QString()}});

        click(button.toLatin1().constData());

        const QString path = QDir(fixture_->paths().export_dir).filePath(file_name);
        const auto& calls = fixture_->dialogs.calls();
        // Checked before calls[0] is read. Exactly one message also means that no error was shown
        // beside the confirmation.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].kind, QStringLiteral("information"));
        QCOMPARE(calls[0].title, title);
        QCOMPARE(calls[0].text, QStringLiteral("CSV-bestand opgeslagen in:\n") + QDir::toNativeSeparators(path));
        // The file is opened after the message, and a failure to open it is not reported.
        QCOMPARE(desktop_->opened, QStringList{path});
        // One dialog had been shown when the file was opened, so the message came first.
        QCOMPARE(desktop_->dialogs_before_open, QList<qsizetype>{1});
        const QByteArray bytes = test::read_file(path);
        // The file starts with the three bytes of the UTF-8 byte order mark, by which spreadsheet
        // programs recognise the encoding, directly followed by the header.
        QVERIFY(bytes.startsWith(QByteArray("\xEF\xBB\xBF") + header));
        // The expected record has a line ending on both sides, so it must be the whole last line
        // and not the tail of a longer one.
        QVERIFY(bytes.endsWith(record));
    }

    void failed_export_says_so_and_opens_nothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<bool>("folder_is_file");
        const QString collection = QStringLiteral("Flonkerveld_Manager_collectie_20251215_101530.csv");
        const QString financial = QStringLiteral("Flonkerveld_Manager_financieel_20251215_101530.csv");
        // Both exports are stopped in two ways: no file can be made in the folder at all, or the
        // folder is fine but the file's own name is taken.
        QTest::newRow("collection, export folder is a file") << "btn_collection_csv" << collection << true;
        QTest::newRow("collection, target is a folder") << "btn_collection_csv" << collection << false;
        QTest::newRow("financial, export folder is a file") << "btn_financial_csv" << financial << true;
        QTest::newRow("financial, target is a folder") << "btn_financial_csv" << financial << false;
    }
    void failed_export_says_so_and_opens_nothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, file_name);
        QFETCH(bool, folder_is_file);
        const QString export_dir = fixture_->paths().export_dir;
        const QString path = QDir(export_dir).filePath(file_name);
        // init() has already made the export folder, so it must be removed before a plain file can
        // take its name.
        if (folder_is_file) {
            QVERIFY(QDir(export_dir).removeRecursively());
            test::write_file(export_dir, "in the way");
        } else {
            // A folder with the exact name of the export takes its place, which the fixed clock
            // makes predictable.
            QVERIFY(QDir().mkpath(path));
        }

        click(button.toLatin1().constData());

        const auto& calls = fixture_->dialogs.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].kind, QStringLiteral("error"));
        QCOMPARE(calls[0].title, QStringLiteral("Export mislukt"));
        // The user must be able to read which file failed and why, so both the path and a reason
        // are required.
        QVERIFY2(calls[0].text.contains(QDir::toNativeSeparators(path)), qPrintable(calls[0].text));
        QVERIFY2(calls[0].text.contains(QStringLiteral("Reden: ")), qPrintable(calls[0].text));
        QVERIFY(desktop_->opened.isEmpty());
    }

    // ---- storage documents and the workbook ----

    void add_stored(const QString& naam, const QString& locatie, const QString& doos)
    {
        // All pieces go into "Bak 1"; tests vary the name, the location and the box. Although it
        // stands among the slots, Qt Test does not run it as a test, because it takes parameters.
        test::add_stored_piece(app_->db(), naam, locatie, QStringLiteral("1"), doos);
    }

    BoxLabelsWindow* labels_window() const
    {
        // A closed window can linger until its postponed deletion, so just a visible one counts.
        // Null means that no such window is open, which some tests expect. Its return value keeps
        // Qt Test from running it as a test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<BoxLabelsWindow*>(w); window && window->isVisible())
                return window;
        return nullptr;
    }

    QString export_path(const QString& name) const { return QDir(fixture_->paths().export_dir).filePath(name); }

    void document_written_confirmed_then_opened_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("saved_in");
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QByteArray>("magic");
        // The file's first bytes show its real format: a PDF begins with "%PDF-", and an Excel
        // workbook is a zip archive, which begins with "PK".
        QTest::newRow("storage overview") << "btn_storage_pdf" << "PDF gemaakt" << "PDF opgeslagen in:\n"
                                          << "Opslagoverzicht_20251215_101530.pdf" << QByteArray("%PDF-");
        QTest::newRow("box labels of all locations") << "btn_box_labels" << "PDF gemaakt" << "PDF opgeslagen in:\n"
                                                     << "Doosetiketten_20251215_101530.pdf" << QByteArray("%PDF-");
        QTest::newRow("workbook") << "btn_collection_xlsx" << "Excel-bestand gemaakt"
                                  << "Excel-bestand opgeslagen in:\n" << "Collectie_20251215_101530.xlsx"
                                  << QByteArray("PK");
    }
    void document_written_confirmed_then_opened()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, saved_in);
        QFETCH(QString, file_name);
        QFETCH(QByteArray, magic);
        // Two locations give the labels row more than one to cover when the window is left on its
        // first choice.
        add_stored(QStringLiteral("Kerk"), QStringLiteral("Zolder"), QStringLiteral("2"));
        add_stored(QStringLiteral("Molen"), QStringLiteral("Kelder"), QStringLiteral("5"));

        click(button.toLatin1().constData());
        // The labels button opens a window first, while the other two write straight away. From
        // here on the three rows must give the same results.
        if (button == QLatin1String("btn_box_labels")) {
            BoxLabelsWindow* window = labels_window();
            QVERIFY(window);
            QVERIFY(fixture_->dialogs.calls().isEmpty());  // nothing is written before "Maken"
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("box_labels_make")), Qt::LeftButton);
        }

        const QString path = export_path(file_name);
        const auto& calls = fixture_->dialogs.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].kind, QStringLiteral("information"));
        QCOMPARE(calls[0].title, title);
        QCOMPARE(calls[0].text, saved_in + QDir::toNativeSeparators(path));
        QCOMPARE(desktop_->opened, QStringList{path});
        QCOMPARE(desktop_->dialogs_before_open, QList<qsizetype>{1});
        QVERIFY(test::read_file(path).startsWith(magic));
        // Hidden files are listed as well, so a temporary file left behind by the writing would
        // show up.
        QCOMPARE(QDir(fixture_->paths().export_dir).entryList(QDir::Files | QDir::Hidden), QStringList{file_name});
    }

    void box_labels_window_makes_the_chosen_location()
    {
        // Four cases in one collection: two ordinary locations, a box without a location, which is
        // listed as "Onbekend", and a piece without a box, whose location "Schuur" must stay out
        // of the list.
        add_stored(QStringLiteral("Kerk"), QStringLiteral("Zolder"), QStringLiteral("1"));
        add_stored(QStringLiteral("Molen"), QStringLiteral("Kelder"), QStringLiteral("3"));
        add_stored(QStringLiteral("Slee"), QString(), QStringLiteral("4"));
        add_stored(QStringLiteral("Los"), QStringLiteral("Schuur"), QString());
        click("btn_box_labels");
        BoxLabelsWindow* shown = labels_window();
        QVERIFY(shown);
        // Turns null by itself when the window is deleted, so it can be tested afterwards, when
        // the plain pointer may no longer be used.
        const QPointer<BoxLabelsWindow> window = shown;
        QCOMPARE(shown->windowTitle(), QStringLiteral("Doosetiketten"));
        QVERIFY(shown->isModal());
        QComboBox* choice = shown->location_choice();
        QVERIFY(choice);
        QStringList items;
        for (int i = 0; i < choice->count(); ++i)
            items << choice->itemText(i);
        // Only locations with a numbered box, in the overview's order.
        QCOMPARE(items, (QStringList{"Alle locaties", "Kelder", "Zolder", "Onbekend"}));
        QCOMPARE(choice->accessibleName(), QStringLiteral("Locatie"));
        bool has_buddy = false;
        // A buddy ties the label to the list, so that screen readers and shortcut keys on the
        // label lead to it.
        for (const QLabel* label : shown->findChildren<QLabel*>())
            has_buddy |= label->text() == QLatin1String("Locatie") && label->buddy() == choice;
        QVERIFY(has_buddy);
        for (const char* name : {"box_labels_make", "box_labels_cancel"}) {
            const auto* b = shown->findChild<QPushButton*>(QString::fromLatin1(name));
            QVERIFY2(b && b->accessibleName() == b->text(), name);
        }

        // Index 0 is "Alle locaties", so 1 chooses "Kelder".
        choice->setCurrentIndex(1);
        QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("box_labels_make")), Qt::LeftButton);
        // The window's deletion is postponed to the event loop. Carrying it out here lets the next
        // line tell a deleted window from a merely hidden one.
        test::flush_deletes();
        QVERIFY(!window);
        const QString path = export_path(QStringLiteral("Doosetiketten_20251215_101530.pdf"));
        const QString text = test::squeeze(test::pdf_text(path));
        // The label combines location, bin and box with the number of pieces and their names: one
        // piece in box 3 gives "1 stuk Molen".
        QVERIFY2(text.contains(QStringLiteral("Kelder Bak 1 · Doos 3 1 stuk Molen")), qPrintable(text));
        // The other locations must be absent from the whole document, which shows that the choice
        // limits what is written.
        QVERIFY(!text.contains(QStringLiteral("Zolder")) && !text.contains(QStringLiteral("Slee")));
    }

    void box_labels_window_cancelled_makes_nothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Annuleren") << false;
        QTest::newRow("Escape") << true;
    }
    void box_labels_window_cancelled_makes_nothing()
    {
        QFETCH(bool, escape);
        add_stored(QStringLiteral("Kerk"), QStringLiteral("Zolder"), QStringLiteral("1"));
        click("btn_box_labels");
        BoxLabelsWindow* shown = labels_window();
        QVERIFY(shown);
        const QPointer<BoxLabelsWindow> window = shown;
        // The Escape key and the cancel button must end the same way: the window deleted, no
        // message, nothing opened and nothing written.
        if (escape)
            QTest::keyClick(shown, Qt::Key_Escape);
        else
            QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("box_labels_cancel")), Qt::LeftButton);
        test::flush_deletes();
        QVERIFY(!window);
        QVERIFY(fixture_->dialogs.calls().isEmpty());
        QVERIFY(desktop_->opened.isEmpty());
        // init() made this folder empty, so any file in it would come from the cancelled window.
        QVERIFY(QDir(fixture_->paths().export_dir).isEmpty());
    }

    void box_labels_without_a_box_warn_and_open_no_window()
    {
        // A box of two spaces counts as no box, so nothing in the collection can get a label.
        add_stored(QStringLiteral("Los"), QStringLiteral("Zolder"), QStringLiteral("  "));
        click("btn_box_labels");
        // The warning comes instead of the window, not after it: there would be no location to
        // choose from.
        QVERIFY(!labels_window());
        QCOMPARE(fixture_->dialogs.calls().size(), 1);
        QCOMPARE(fixture_->dialogs.last().kind, QStringLiteral("warning"));
        QCOMPARE(fixture_->dialogs.last().title, QStringLiteral("Doosetiketten"));
        QVERIFY(QDir(fixture_->paths().export_dir).isEmpty());
    }

    void failed_document_says_why_and_opens_nothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("what");
        // The last column is the sentence that opens the error message; it differs for each
        // document, while the path and the reason follow in the same form.
        QTest::newRow("storage overview") << "btn_storage_pdf" << "Opslagoverzicht_20251215_101530.pdf"
                                          << "Het opslagoverzicht kon niet worden opgeslagen:";
        QTest::newRow("box labels") << "btn_box_labels" << "Doosetiketten_20251215_101530.pdf"
                                    << "De doosetiketten konden niet worden opgeslagen:";
        QTest::newRow("workbook") << "btn_collection_xlsx" << "Collectie_20251215_101530.xlsx"
                                  << "Het Excel-bestand kon niet worden opgeslagen:";
    }
    void failed_document_says_why_and_opens_nothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, file_name);
        QFETCH(QString, what);
        add_stored(QStringLiteral("Kerk"), QStringLiteral("Zolder"), QStringLiteral("1"));
        const QString export_dir = fixture_->paths().export_dir;
        // The obstacle is in place before the click, so the labels window can still open and the
        // failure comes when its file is written.
        QVERIFY(QDir(export_dir).removeRecursively());
        test::write_file(export_dir, "in the way");

        click(button.toLatin1().constData());
        // Just the labels row has a window to confirm; for the other two the search gives null and
        // the click above has done the work.
        if (BoxLabelsWindow* window = labels_window())
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("box_labels_make")), Qt::LeftButton);

        const auto& calls = fixture_->dialogs.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].kind, QStringLiteral("error"));
        QCOMPARE(calls[0].title, QStringLiteral("Export mislukt"));
        // The order is fixed: the sentence, a line break, then the path as the platform writes it.
        // The reason is looked for separately, after an empty line, since its wording depends on
        // the system.
        QVERIFY2(calls[0].text.startsWith(what + QLatin1Char('\n') +
                                          QDir::toNativeSeparators(QDir(export_dir).filePath(file_name))),
                 qPrintable(calls[0].text));
        QVERIFY2(calls[0].text.contains(QStringLiteral("\n\nReden: ")), qPrintable(calls[0].text));
        QVERIFY(desktop_->opened.isEmpty());
        // The file that stood in the way must keep its content: a failed export may not overwrite
        // or remove it.
        QCOMPARE(test::read_file(export_dir), QByteArray("in the way"));
    }

    void long_export_shows_a_progress_window_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("confirmation");
        QTest::newRow("the Excel export") << QStringLiteral("btn_collection_xlsx")
                                          << QStringLiteral("Excel-bestand gemaakt");
        QTest::newRow("the collection overview") << QStringLiteral("btn_collection_pdf") << QStringLiteral("PDF gemaakt");
        QTest::newRow("the insurance report") << QStringLiteral("btn_insurance_pdf") << QStringLiteral("PDF gemaakt");
    }
    void long_export_shows_a_progress_window()
    {
        QFETCH(QString, button);
        QFETCH(QString, confirmation);
        // Thirty pieces, "Stuk 0" to "Stuk 29", spread over boxes 0 to 3 by the remainder, so that
        // "Stuk 5" goes into box 1.
        for (int i = 0; i < 30; ++i)
            add_stored(QStringLiteral("Stuk %1").arg(i), QStringLiteral("Zolder"), QString::number(i % 4));
        // The delay is shared by the whole program, so the old value is put back right after the
        // click, before any check can leave the function early and pass the 0 on to later tests.
        const int delay = ExportProgress::delay_ms;
        // Without a delay the window appears even for an export this short.
        ExportProgress::delay_ms = 0;
        // Must exist before the click: the progress window comes and goes within it, so it cannot
        // be looked up afterwards.
        test::ProgressWatcher watcher;
        fixture_->dialogs.answer_choice(0);  // the insurance report's question: "Ja"
        click(button.toLatin1().constData());
        ExportProgress::delay_ms = delay;
        QVERIFY(!watcher.seen.isEmpty());
        QCOMPARE(watcher.seen.first().modality, Qt::WindowModal);
        // Gone before the confirmation.
        for (const QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!(w->objectName() == QLatin1String("export_progress") && w->isVisible()));
        // Looks at the last message and not at the number of them, because the insurance report
        // asks its question before it confirms.
        QCOMPARE(fixture_->dialogs.last().title, confirmation);
    }
};

QTEST_MAIN(TestReportsScreen)
#include "test_reports_screen.moc"
