// "Documenten" in the detail view (every change kept at once) and in the item
// form (kept with "Opslaan"), the first page of a PDF as its thumbnail, and
// "Verzekeringsdossier maken" on the reports screen with its location window
// and "Annuleren".

#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPdfWriter>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "core/documents/document_store.h"
#include "core/media/pdf_pages.h"
#include "core/media/thumbnail_cache.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/images.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/documents_section.h"
#include "ui/collection/item_form_screen.h"
#include "ui/reports/dossier_window.h"
#include "ui/reports/export_progress.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// A real one-page PDF with a dark square in its top half.
void write_pdf(const QString& path)
{
    // The path given may lie in a folder that doesn't exist yet, such as "/bron" in the scene;
    // QPdfWriter makes no folders itself.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Declared after the writer, so it is destroyed first and ends the painting while the writer
    // still exists. The PDF is finished on disk only once this function has returned.
    QPainter painter(&writer);
    // Width and height are in the writer's own device units, so the square fills the upper half at
    // whatever resolution. The lower half stays bare, and the thumbnail test reads a pixel from
    // each half.
    painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 2), Qt::darkBlue);
}

// Searches the screen shown at this moment, so one helper serves both the detail view and the item
// form. Gives null when there is no screen or the screen has no such section.
DocumentsSection* section(FlonkerveldManagerApp& app)
{
    return app.body() ? app.body()->findChild<DocumentsSection*>(QStringLiteral("documents_section")) : nullptr;
}

// Rows count from 1. The tests look a row up again for each step instead of holding its pointer,
// so nothing here depends on a row widget outliving a change. A screen must be showing.
QFrame* row(FlonkerveldManagerApp& app, int n)
{
    return app.body()->findChild<QFrame*>(QStringLiteral("document_row_%1").arg(n));
}

void click(QWidget* parent, const char* name)
{
    auto* button = parent->findChild<QPushButton*>(QLatin1String(name));
    // The name is passed as plain char text so that it can serve as the failure message too: a
    // missing button is reported by name.
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

void set_date(QFrame* document, const QString& text)
{
    auto* date = document->findChild<QLineEdit*>(QStringLiteral("document_date"));
    date->setText(text);
    // setText doesn't emit editingFinished, which Qt sends on Enter or when the field loses focus,
    // so the end of typing is signalled by hand.
    Q_EMIT date->editingFinished();
}

void choose_kind(QFrame* document, const QString& kind)
{
    auto* choice = document->findChild<QComboBox*>(QStringLiteral("document_kind"));
    choice->setCurrentText(kind);
    // Setting the text in code changes the index without emitting activated, which Qt keeps for a
    // choice made by the user. It is sent here with the index the new text gave.
    Q_EMIT choice->activated(choice->currentIndex());
}

// The start of most tests: a running program with one piece, a PDF that the section accepts and a
// text file that it refuses. Both files lie outside the documents folder, so a copy made by the
// program can be told from its source. The fixture comes first because the constructor body needs
// its database and root folder.
struct Scene {
    AppFixture fx;
    qint64 molen = 0;
    QString pdf;
    QString text;

    Scene()
    {
        molen = add_piece(fx.app().db(), QStringLiteral("Molen"));
        pdf = fx.root() + QStringLiteral("/bron/bon.pdf");
        write_pdf(pdf);
        text = fx.root() + QStringLiteral("/bron/notitie.txt");
        write_file(text, "geen document");
    }
};

}  // namespace

// Tests that need the program build their own Scene, so no records or files pass from one to the
// next. ExportProgress::delay_ms does outlive a test, which is why the dossier test sets it again
// after its run.
class TestDocumentsSection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One document goes through its whole life here, and each step builds on the one before:
    // added, given a kind and a date, opened, removed. After the changes the database is read
    // again without any save step.
    void detail_view_keeps_each_change_at_once()
    {
        Scene s;
        FlonkerveldManagerApp& app = s.fx.app();
        app.show_item_detail(s.molen);
        QVERIFY(section(app));
        // The answer is laid ready before the click, because the file dialog is asked for and
        // answered before mouseClick returns.
        s.fx.dialogs.choose_files({s.pdf, s.text});
        click(section(app), "add_document");
        // The refused file is named with its reason; the other is kept.
        QCOMPARE(s.fx.dialogs.last().kind, QStringLiteral("warning"));
        QVERIFY(s.fx.dialogs.last().text.contains(QStringLiteral("notitie.txt")));
        DocumentRecords kept = app.db().get_documents(s.molen);
        QCOMPARE(kept.size(), size_t(1));
        QCOMPARE(kept.front().origineel, QStringLiteral("bon.pdf"));
        // The copy is found through bestand, its name in the documents folder, while origineel
        // keeps the name the user knew. Comparing the bytes shows that the right file was copied.
        QCOMPARE(read_file(document_path(s.fx.paths().documents_dir, kept.front().bestand)), read_file(s.pdf));

        choose_kind(row(app, 1), RECEIPT_KIND);
        // A date typed year first is taken too, and is stored day first: 2018-11-12 becomes
        // 12-11-2018.
        set_date(row(app, 1), QStringLiteral("2018-11-12"));
        kept = app.db().get_documents(s.molen);
        QCOMPARE(kept.front().soort, RECEIPT_KIND);
        QCOMPARE(kept.front().datum, QStringLiteral("12-11-2018"));

        // A date that isn't one is refused and the kept one comes back.
        s.fx.dialogs.clear();
        set_date(row(app, 1), QStringLiteral("gisteren"));
        QCOMPARE(s.fx.dialogs.last().title, QStringLiteral("Ongeldige datum"));
        QCOMPARE(row(app, 1)->findChild<QLineEdit*>(QStringLiteral("document_date"))->text(),
                 QStringLiteral("12-11-2018"));
        // The field and the database are checked apart, since a field that was put back would not
        // prove that the stored date was left alone.
        QCOMPARE(app.db().get_documents(s.molen).front().datum, QStringLiteral("12-11-2018"));

        click(row(app, 1), "open_document");
        QCOMPARE(s.fx.desktop.opened, QStringList{document_path(s.fx.paths().documents_dir, kept.front().bestand)});

        // "Verwijderen" asks with "Nee" as its default; "Nee" keeps it.
        s.fx.dialogs.answer_question(false);
        click(row(app, 1), "remove_document");
        QCOMPARE(s.fx.dialogs.last().kind, QStringLiteral("question"));
        QCOMPARE(s.fx.dialogs.last().default_answer, Dialogs::Answer::No);
        QCOMPARE(app.db().get_documents(s.molen).size(), size_t(1));
        s.fx.dialogs.answer_question(true);
        click(row(app, 1), "remove_document");
        QVERIFY(app.db().get_documents(s.molen).empty());
        // The list on the screen has to follow the database, so the count is asked of the section
        // as well.
        QCOMPARE(section(app)->document_count(), 0);
    }

    void files_dropped_on_the_section_are_added()
    {
        Scene s;
        FlonkerveldManagerApp& app = s.fx.app();
        app.show_item_detail(s.molen);
        QMimeData data;
        // A file dragged from a file manager arrives as a list of local file URLs, so the drag is
        // given the same form.
        data.setUrls({QUrl::fromLocalFile(s.pdf)});
        // A drop goes to the widget that took the drag as it entered.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(section(app), &enter);
        // Qt delivers a drop only to a widget that accepted the drag, so this is checked before
        // the drop is sent by hand.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(section(app), &drop);
        QCOMPARE(app.db().get_documents(s.molen).size(), size_t(1));
    }

    void a_missing_file_is_said_when_opened()
    {
        Scene s;
        FlonkerveldManagerApp& app = s.fx.app();
        // The record goes straight into the database and weg.pdf is never written, which gives a
        // document whose row exists and whose file doesn't.
        app.db().add_document({0, s.molen, RECEIPT_KIND, {}, {}, QStringLiteral("weg.pdf"), QStringLiteral("bon.pdf"),
                               10, {}});
        app.show_item_detail(s.molen);
        click(row(app, 1), "open_document");
        QCOMPARE(s.fx.dialogs.last().title, QStringLiteral("Document niet gevonden"));
        QVERIFY(s.fx.desktop.opened.isEmpty());
    }

    void the_form_keeps_documents_until_saved_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved: the copy and the row are made together") << true;
        QTest::newRow("left without saving: no trace") << false;
    }
    void the_form_keeps_documents_until_saved()
    {
        QFETCH(bool, save);
        Scene s;
        FlonkerveldManagerApp& app = s.fx.app();
        const qint64 kerk = add_piece(app.db(), QStringLiteral("Kerk"));
        // Only the record of oud.pdf is made, not its file. The documents folder therefore starts
        // empty, and any file found there later must come from the form.
        app.db().add_document({0, kerk, OTHER_KIND, {}, {}, QStringLiteral("oud.pdf"), QStringLiteral("oud.pdf"), 1, {}});
        app.show_item_form(kerk);
        auto* form = qobject_cast<ItemFormScreen*>(app.body());
        QVERIFY(form);
        // Loading a piece with a document must not itself count as a change.
        QVERIFY(!form->has_unsaved_changes());
        s.fx.dialogs.choose_files({s.pdf});
        click(section(app), "add_document");
        // The new document is row 2 because oud.pdf holds row 1. It is changed before row 1 is
        // removed, so the numbers used here stay right.
        choose_kind(row(app, 2), APPRAISAL_KIND);
        set_date(row(app, 2), QStringLiteral("3-2-2024"));
        s.fx.dialogs.answer_question(true);
        click(row(app, 1), "remove_document");
        // Nothing is kept yet, and leaving would ask.
        QCOMPARE(entries(s.fx.paths().documents_dir), QStringList{});
        QCOMPARE(app.db().get_documents(kerk).front().bestand, QStringLiteral("oud.pdf"));
        QVERIFY(form->has_unsaved_changes());
        if (!save) {
            // Leaving with unsaved changes asks a question, so the "yes" has to be ready before
            // the form is left.
            s.fx.dialogs.answer_question(true);
            app.show_collection();
            QVERIFY(app.may_leave_screen());
            QCOMPARE(entries(s.fx.paths().documents_dir), QStringList{});
            // The one record left is oud.pdf: its removal was dropped along with the new document.
            QCOMPARE(app.db().get_documents(kerk).size(), size_t(1));
            return;
        }
        form->save_item();
        QCOMPARE(s.fx.dialogs.last().title, QStringLiteral("Opgeslagen"));
        const DocumentRecords kept = app.db().get_documents(kerk);
        // One removed and one added gives 1 - 1 + 1 = 1, the same count as before saving. The
        // kind, the date and the bytes below show that it is the new document.
        QCOMPARE(kept.size(), size_t(1));
        QCOMPARE(kept.front().soort, APPRAISAL_KIND);
        // Day and month are filled up to two digits: 3-2-2024 is stored as 03-02-2024.
        QCOMPARE(kept.front().datum, QStringLiteral("03-02-2024"));
        QCOMPARE(read_file(document_path(s.fx.paths().documents_dir, kept.front().bestand)), read_file(s.pdf));
    }

    void a_new_piece_gets_its_documents_with_it()
    {
        Scene s;
        FlonkerveldManagerApp& app = s.fx.app();
        // Without an id the form is for a new piece. The document is chosen before the piece has a
        // row, so it can be tied to an id only while saving.
        app.show_item_form();
        auto* form = qobject_cast<ItemFormScreen*>(app.body());
        form->findChild<QLineEdit*>(QStringLiteral("field_naam"))->setText(QStringLiteral("Schaatsbaan"));
        s.fx.dialogs.choose_files({s.pdf});
        click(section(app), "add_document");
        form->save_item();
        const qint64 id = app.db().search_items(QStringLiteral("Schaatsbaan")).front().value(QStringLiteral("id")).toLongLong();
        QCOMPARE(app.db().get_documents(id).size(), size_t(1));
        // The stored name starts with the name typed for the piece, not with that of the source
        // file, bon.pdf.
        QVERIFY(app.db().get_documents(id).front().bestand.startsWith(QStringLiteral("Schaatsbaan_document_")));
    }

    void a_pdf_shows_its_first_page()
    {
        if (!can_draw_pdf_pages())
            QSKIP("this build draws no PDF pages");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("bon.pdf"));
        write_pdf(pdf);
        // A4 is 210 by 297 mm, so fitted into 60 by 60 with its proportions kept the page is 60
        // high and about 42 wide.
        const Thumbnail page = make_thumbnail(pdf, QSize(60, 60));
        QCOMPARE(page.state, Thumbnail::State::Ready);
        QVERIFY(page.image.height() == 60 && page.image.width() < 60);  // A4 standing
        QVERIFY(qBlue(page.image.pixel(page.image.width() / 2, 10)) > 100);   // the square at the top
        // The square ends at about row 30 of 60. Row 55 is bare paper, which must come out white
        // and not transparent or black.
        QCOMPARE(QColor(page.image.pixel(page.image.width() / 2, 55)), QColor(Qt::white));
        const QString damaged = dir.filePath(QStringLiteral("kapot.pdf"));
        // The first line is that of a PDF, but no page follows. Such a file must end in the state
        // Unreadable, without a picture.
        write_file(damaged, "%PDF-1.4\nniets\n");
        QCOMPARE(make_thumbnail(damaged, QSize(60, 60)).state, Thumbnail::State::Unreadable);
    }

    void dossier_from_the_reports_screen_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("made for one location") << false;
        QTest::newRow("stopped with Annuleren: nothing is left") << true;
    }
    void dossier_from_the_reports_screen()
    {
        QFETCH(bool, cancel);
        Scene s;
        FlonkerveldManagerApp& app = s.fx.app();
        for (const char* key : {"owner_name", "insurance_company", "policy_number"})
            set_settings_text(app.settings(), key, QStringLiteral("ingevuld"));
        add_stored_piece(app.db(), QStringLiteral("Kerk"), QStringLiteral("Kelder"), {}, {});
        app.show_reports();
        click(app.body(), "btn_insurance_dossier");
        // Searched from the program's main window and not from its body, because the dossier
        // window isn't part of the reports screen.
        auto* window = app.findChild<DossierWindow*>(QStringLiteral("dossier_window"));
        QVERIFY(window);
        window->location_choice()->setCurrentText(QStringLiteral("Kelder"));
        // The value is static, so it would carry over into later tests. It is set to 500 directly
        // after the click, before a failing check could end the test.
        ExportProgress::delay_ms = 0;
        // Armed before the click, because the click returns only when the export has ended. The
        // timer fires once the export lets events through, finds the progress window by its name
        // and presses its cancel.
        if (cancel)
            QTimer::singleShot(0, &app, [&app] {
                if (auto* progress = app.findChild<QProgressDialog*>(QStringLiteral("export_progress")))
                    progress->cancel();
            });
        s.fx.dialogs.clear();
        click(window, "dossier_make");
        ExportProgress::delay_ms = 500;
        const QStringList written = entries(s.fx.paths().export_dir);
        if (cancel) {
            QCOMPARE(written, QStringList{});
            // The calls were cleared just before the click, so this means that stopping gives no
            // message at all, neither a confirmation nor an error.
            QVERIFY(s.fx.dialogs.calls().isEmpty());
            return;
        }
        // The full name can be expected because the time in it is fixed in these tests:
        // 20251215_101530.
        QCOMPARE(written, QStringList{"Verzekeringsdossier_20251215_101530.zip"});
        QCOMPARE(s.fx.dialogs.last().title, QStringLiteral("Verzekeringsdossier gemaakt"));
    }
};

// Widgets need a QApplication, which this macro makes. The moc file is included below it because
// the Q_OBJECT class stands in a source file and not in a header.
QTEST_MAIN(TestDocumentsSection)
#include "test_documents_section.moc"
