// The documents kept with the pieces: the table an older database gets, the
// checks a chosen file passes before it is copied in, the rows' changes, and
// what a deleted piece and its undo do with them.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/documents/document_store.h"
#include "core/store/database.h"
#include "support/temp_app_data.h"
#include "support/backup_helpers.h"
#include "support/fakes.h"
#include "support/records.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// A small text with a PDF's header and end marker. It holds no zero byte, so the constructor
// without a length takes all of it.
QByteArray pdf_bytes()
{
    return QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n");
}

// The first bytes of each accepted kind, padded.
QByteArray content_of(const QString& kind)
{
    // The lengths are given where the bytes need it: the WebP and TIFF heads contain zero bytes,
    // at which a plain constructor would stop. WebP counts 4 for RIFF, 4 for the size and 8 for
    // "WEBPVP8 ", so 16. A kind that isn't listed, such as "text", gets ordinary words that match
    // no signature.
    QByteArray head;
    if (kind == QLatin1String("pdf"))
        head = pdf_bytes();
    else if (kind == QLatin1String("jpeg"))
        head = QByteArray("\xFF\xD8\xFF\xE0", 4);
    else if (kind == QLatin1String("png"))
        head = QByteArray("\x89PNG\r\n\x1A\n", 8);
    else if (kind == QLatin1String("webp"))
        head = QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16);
    else if (kind == QLatin1String("tiff"))
        head = QByteArray("II*\0", 4);
    else
        head = "gewone tekst";
    // The padding puts bytes after the signature: the JPEG becomes 4 + 200 = 204 bytes long.
    return head + QByteArray(200, 'x');
}

// A database and a documents folder in one temporary folder, new for each test that uses it. The
// order of the members matters: db and documents_dir are initialised from dir, and db also needs
// clock. Destruction runs the other way, so the database is closed before its folder is removed.
struct Documents {
    QTemporaryDir dir;
    FixedClock clock;
    Database db{dir.filePath(QStringLiteral("velmora.db")), clock};
    QString documents_dir = dir.filePath(QStringLiteral("documents"));

    // Sources go into bron, apart from documents_dir, so a listing of documents_dir shows the
    // stored copies and nothing else.
    QString source(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("bron/") + name);
        write_file(path, bytes);
        return path;
    }
    // Stores a file in two steps: the copy comes first because the row needs the name, original
    // name and size it returns. The id 0 and the empty last field are left for the database to
    // fill; the return value is the id the row got.
    qint64 keep(qint64 item, const QString& path, const QString& soort, const QString& datum = {})
    {
        const StoredDocument stored = copy_document_to_storage(path, QStringLiteral("Molen"), documents_dir, clock);
        return db.add_document({0, item, soort, datum, {}, stored.bestand, stored.origineel, stored.grootte, {}});
    }
};

// Keeps the order of the records, so one comparison checks both which rows came back and how they
// were sorted.
QStringList kinds_of(const DocumentRecords& documents)
{
    QStringList kinds;
    for (const DocumentRecord& d : documents)
        kinds << d.soort;
    return kinds;
}

}  // namespace

// No test leans on another: those that need files or a database make them in a temporary folder of
// their own.
class TestDocuments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Starts from a database that has an items table but no documents table, then opens it twice.
    // The first opening must add the table, the second must find it and leave it alone.
    void older_database_gets_the_table()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("velmora.db"));
        make_database(file, {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, naam TEXT NOT "
                                            "NULL, hoofdfoto TEXT)"),
                             QStringLiteral("INSERT INTO items (naam) VALUES ('Molen')")});
        FixedClock clock;
        {
            // The inner block closes this first connection before the file is opened again, as a
            // restart would.
            Database db(file, clock);
            QCOMPARE(db.column_names(QStringLiteral("documents")),
                     (QStringList{"id", "item_id", "soort", "datum", "omschrijving", "bestand", "origineel", "grootte",
                                  "created_at"}));
            // Item 1 is the Molen inserted above, the first row of an empty table with automatic
            // ids.
            db.add_document({0, 1, RECEIPT_KIND, {}, {}, QStringLiteral("bon.pdf"), {}, 3, {}});
        }
        // A second start adds nothing and keeps the row.
        Database again(file, clock);
        QCOMPARE(again.get_documents().size(), size_t(1));
        // The pattern also finds the index and the trigger, since their names begin with the
        // table's name. Anything the second start made under another such name would raise the
        // count above 3.
        QSqlQuery count(again.conn());
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'documents%'")));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 3);  // the table, its index and its trigger
    }

    // The content column names a kind for content_of, with an empty value for a file of zero
    // bytes. The refusals show two separate grounds: an extension that isn't accepted gives
    // NotAccepted, and an accepted extension over other content gives NotWhatNameSays.
    void accepted_and_refused_files_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addColumn<DocumentRefusal>("refusal");
        QTest::newRow("a PDF is kept") << "bon.pdf" << "pdf" << DocumentRefusal::None;
        QTest::newRow("a JPEG named .jpeg in capitals is kept") << "BON.JPEG" << "jpeg" << DocumentRefusal::None;
        QTest::newRow("a PNG is kept") << "scan.png" << "png" << DocumentRefusal::None;
        QTest::newRow("a WebP is kept") << "scan.webp" << "webp" << DocumentRefusal::None;
        QTest::newRow("a TIFF named .tif is kept") << "scan.tif" << "tiff" << DocumentRefusal::None;
        QTest::newRow("a text file is refused by its name") << "bon.txt" << "text" << DocumentRefusal::NotAccepted;
        // The content is a proper PDF here, so the refusal can come from the name alone.
        QTest::newRow("a file without extension is refused") << "bon" << "pdf" << DocumentRefusal::NotAccepted;
        QTest::newRow("a text named .pdf is refused by its content")
            << "bon.pdf" << "text" << DocumentRefusal::NotWhatNameSays;
        QTest::newRow("a PNG named .jpg is refused by its content")
            << "bon.jpg" << "png" << DocumentRefusal::NotWhatNameSays;
        QTest::newRow("an empty PDF is refused") << "leeg.pdf" << "" << DocumentRefusal::NotWhatNameSays;
    }
    void accepted_and_refused_files()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(DocumentRefusal, refusal);
        Documents d;
        // The empty case goes round content_of, which would return words and padding for an
        // unknown kind.
        const QString path = d.source(name, content.isEmpty() ? QByteArray() : content_of(content));
        const DocumentCheck check = check_document_file(path);
        QCOMPARE(check.refusal, refusal);
        if (refusal != DocumentRefusal::None) {
            QVERIFY2(check.reason.contains(name), qPrintable(check.reason));
            // The copy must refuse by itself, with the same refusal as the check, so a caller that
            // skips the check still can't store the file.
            try {
                copy_document_to_storage(path, QStringLiteral("Molen"), d.documents_dir, d.clock);
                QFAIL("a refused file was copied");
            } catch (const DocumentError& e) {
                QCOMPARE(e.refusal(), refusal);
            }
            // A refusal may leave nothing behind in the folder, not even a partial copy.
            QCOMPARE(entries(d.documents_dir), QStringList{});
            return;
        }
        const StoredDocument stored = copy_document_to_storage(path, QStringLiteral("Molen (oud)"), d.documents_dir,
                                                               d.clock);
        // The stored name is built from the piece's name, the clock's time and the source's
        // extension in small letters. "Molen (oud)" loses its brackets and its space becomes an
        // underscore, so BON.JPEG is stored as Molen_oud_document_20251215_101530.jpeg.
        QCOMPARE(stored.bestand, QStringLiteral("Molen_oud_document_20251215_101530") + photo_extension_of(name));
        // The original name keeps its capitals: BON.JPEG stays BON.JPEG here.
        QCOMPARE(stored.origineel, name);
        QCOMPARE(stored.grootte, QFileInfo(path).size());
        QCOMPARE(read_file(d.documents_dir + QLatin1Char('/') + stored.bestand), read_file(path));
    }

    void special_files_are_refused_without_being_opened_data()
    {
        // Each row names a thing to put at ding.pdf. The extension is an accepted one, so the name
        // can't be the cause of the refusal.
        QTest::addColumn<QString>("what");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("nothing at the path") << "missing";
        QTest::newRow("a file of more than 50 MB") << "large";
#ifndef _WIN32
        // Left out on Windows, where mkfifo doesn't exist.
        QTest::newRow("a named pipe, which an open would wait on forever") << "fifo";
#endif
    }
    void special_files_are_refused_without_being_opened()
    {
        QFETCH(QString, what);
        Documents d;
        QString path = d.dir.filePath(QStringLiteral("ding.pdf"));
        // Holds for the folder and the pipe; the missing and the large file replace it below.
        DocumentRefusal expected = DocumentRefusal::NotRegularFile;
        if (what == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (what == QLatin1String("missing")) {
            expected = DocumentRefusal::Missing;
        } else if (what == QLatin1String("large")) {
            // A sparse file: its size without its bytes.
            QFile file(path);
            // The content starts as a PDF and the size is one byte over the limit, so size is the
            // one thing left to refuse. The QFile closes at the end of this branch, before the
            // check looks at the path.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pdf_bytes());
            QVERIFY(file.resize(MAX_DOCUMENT_BYTES + 1));
            expected = DocumentRefusal::TooLarge;
        } else {
#ifndef _WIN32
            // Nothing ever writes to this pipe, so a check that opened it for reading would hang
            // the test instead of failing it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        }
        const DocumentCheck check = check_document_file(path);
        QCOMPARE(check.refusal, expected);
        QVERIFY(!check.reason.isEmpty());
        // The copy has to stop on the same files, and before reading them: for the pipe, an open
        // here would block just as well.
        QVERIFY_THROWS_EXCEPTION(DocumentError,
                                 copy_document_to_storage(path, QStringLiteral("Molen"), d.documents_dir, d.clock));
    }

    // The limit itself is still allowed. Together with the large file above, which is one byte
    // longer, this fixes the boundary on both sides.
    void a_file_of_exactly_50_mb_is_kept()
    {
        Documents d;
        const QString path = d.dir.filePath(QStringLiteral("groot.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf_bytes());
        QVERIFY(file.resize(MAX_DOCUMENT_BYTES));
        // Closing writes out what is still buffered, so the check finds the PDF header on disk.
        file.close();
        QVERIFY(check_document_file(path).ok());
    }

    // The fixed clock gives all three copies the same second, so their names would collide. The
    // first goes without a number and the counter starts at 2; no earlier copy is overwritten.
    void a_taken_name_gets_a_counter()
    {
        Documents d;
        const QString path = d.source(QStringLiteral("bon.pdf"), pdf_bytes());
        QStringList names;
        for (int n = 0; n < 3; ++n)
            names << copy_document_to_storage(path, QStringLiteral("Molen"), d.documents_dir, d.clock).bestand;
        QCOMPARE(names, (QStringList{"Molen_document_20251215_101530.pdf", "Molen_document_20251215_101530_2.pdf",
                                     "Molen_document_20251215_101530_3.pdf"}));
    }

    // Two kinds of empty are kept apart: an empty text with valid true means no date was given,
    // while valid false means the input couldn't be read as a date.
    void dates_in_the_programs_form_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("valid");
        QTest::newRow("nothing is no date, and valid") << "" << "" << true;
        QTest::newRow("blanks are nothing") << "  " << "" << true;
        QTest::newRow("day-month-year stays") << "12-11-2018" << "12-11-2018" << true;
        // The day is read before the month: 3/2/2024 is 3 February, filled up with zeros to
        // 03-02-2024.
        QTest::newRow("one digit and slashes get the form") << " 3/2/2024 " << "03-02-2024" << true;
        QTest::newRow("year-month-day gets the form") << "2024-02-03" << "03-02-2024" << true;
        QTest::newRow("a day that doesn't exist is no date") << "31-02-2024" << "" << false;
        QTest::newRow("words are no date") << "vorig jaar" << "" << false;
    }
    void dates_in_the_programs_form()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, valid);
        const std::optional<QString> date = document_date(typed);
        QCOMPARE(date.has_value(), valid);
        // Only a valid date may be dereferenced; for the other rows the optional is empty.
        if (valid)
            QCOMPARE(*date, stored);
    }

    // The name comes from a database row, so it must not be able to point outside the documents
    // folder.
    void only_plain_names_lead_to_a_file_data()
    {
        QTest::addColumn<QString>("bestand");
        QTest::addColumn<bool>("leads");
        QTest::newRow("a stored name") << "Molen_document_1.pdf" << true;
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("the folder above") << ".." << false;
        QTest::newRow("a path out of the folder") << "../settings.json" << false;
        // This row and the drive below have no platform condition: backslash and colon are refused
        // everywhere, also where a file name could contain them.
        QTest::newRow("a Windows path") << "..\\velmora.db" << false;
        QTest::newRow("a drive") << "C:velmora.db" << false;
    }
    void only_plain_names_lead_to_a_file()
    {
        QFETCH(QString, bestand);
        QFETCH(bool, leads);
        // The folder is just text here; the test doesn't create it and compares strings.
        const QString path = document_path(QStringLiteral("/data/documents"), bestand);
        // An empty path is how document_path says no.
        QCOMPARE(path.isEmpty(), !leads);
        if (leads)
            QCOMPARE(path, QStringLiteral("/data/documents/") + bestand);
    }

    void edited_and_removed()
    {
        Documents d;
        const qint64 molen = add_piece(d.db, QStringLiteral("Molen"));
        const qint64 id = d.keep(molen, d.source(QStringLiteral("bon.pdf"), pdf_bytes()), OTHER_KIND);
        // Replaces kind, date and description together; the file name, original name and size
        // aren't part of DocumentDetails.
        d.db.update_document(id, {APPRAISAL_KIND, QStringLiteral("03-02-2024"), QStringLiteral("Taxatie 2024")});
        const std::optional<DocumentRecord> changed = d.db.get_document(id);
        QVERIFY(changed);
        QCOMPARE((DocumentDetails{changed->soort, changed->datum, changed->omschrijving}),
                 (DocumentDetails{APPRAISAL_KIND, QStringLiteral("03-02-2024"), QStringLiteral("Taxatie 2024")}));
        // The row was added with this field empty, so the value comes from the database's clock,
        // which stands still at this moment.
        QCOMPARE(changed->created_at, QStringLiteral("2025-12-15 10:15:30"));

        // The record in changed was fetched earlier and outlives the row, so its file name can
        // still be compared below.
        d.db.delete_document(id);
        QVERIFY(!d.db.get_document(id));
        QVERIFY(d.db.get_documents(molen).empty());
        // The file stays, as a photo does.
        QCOMPARE(entries(d.documents_dir), QStringList{changed->bestand});
    }

    // The rows are added out of order, with the undated one first. 12-11-2018 must come before
    // 03-02-2024, which a comparison as text would turn round, since "03" sorts before "12". The
    // document without a date comes last.
    void a_pieces_documents_in_date_order()
    {
        Documents d;
        const qint64 molen = add_piece(d.db, QStringLiteral("Molen"));
        const qint64 kerk = add_piece(d.db, QStringLiteral("Kerk"));
        for (const auto& [item, soort, datum] : {std::tuple{molen, OTHER_KIND, ""},
                                                 std::tuple{molen, APPRAISAL_KIND, "03-02-2024"},
                                                 std::tuple{kerk, MANUAL_KIND, "01-01-2000"},
                                                 std::tuple{molen, RECEIPT_KIND, "12-11-2018"}})
            d.db.add_document({0, item, soort, QLatin1String(datum), {}, QStringLiteral("x.pdf"), {}, 1, {}});
        // The other piece's document has the oldest date, 01-01-2000, and would stand in front if
        // the selection by piece let it through.
        QCOMPARE(kinds_of(d.db.get_documents(molen)), (QStringList{RECEIPT_KIND, APPRAISAL_KIND, OTHER_KIND}));
        QCOMPARE(kinds_of(d.db.get_documents(kerk)), QStringList{MANUAL_KIND});
    }

    // Follows one piece through deletion and undo, with a second piece beside it to show that
    // neither step touches rows of others.
    void a_deleted_piece_takes_its_rows_and_the_undo_brings_them_back()
    {
        Documents d;
        const qint64 molen = add_piece(d.db, QStringLiteral("Molen"));
        const qint64 kerk = add_piece(d.db, QStringLiteral("Kerk"));
        const qint64 bon = d.keep(molen, d.source(QStringLiteral("bon.pdf"), pdf_bytes()), RECEIPT_KIND,
                                  QStringLiteral("12-11-2018"));
        d.keep(kerk, d.source(QStringLiteral("scan.png"), content_of(QStringLiteral("png"))), OTHER_KIND);
        // Taken before the deletion, as the measure for what the undo must restore.
        const DocumentRecords before = d.db.get_documents(molen);

        d.db.delete_items({molen});
        QVERIFY(d.db.get_documents(molen).empty());
        QCOMPARE(d.db.get_documents().size(), size_t(1));  // the other piece keeps its own
        QCOMPARE(entries(d.documents_dir).size(), 2);       // the files stay for the undo

        d.db.undo_delete();
        const DocumentRecords after = d.db.get_documents(molen);
        // The sizes are compared first; a failure ends the test before front() is called on an
        // empty list.
        QCOMPARE(after.size(), before.size());
        // The row returns under its old id, not as a new document with the same content.
        QCOMPARE(after.front().id, bon);
        QCOMPARE(after.front().bestand, before.front().bestand);
        QCOMPARE(after.front().datum, QStringLiteral("12-11-2018"));
        // Ids stay unique: a new document gets one that was never given.
        const qint64 next = d.db.add_document({0, kerk, OTHER_KIND, {}, {}, QStringLiteral("y.pdf"), {}, 1, {}});
        QVERIFY(next > bon);
    }

    // The DELETE goes straight to the items table and passes by delete_items. The document rows
    // can then disappear only through something the database itself holds, such as the trigger on
    // the table.
    void another_writer_deleting_a_piece_takes_its_rows()
    {
        Documents d;
        const qint64 molen = add_piece(d.db, QStringLiteral("Molen"));
        d.db.add_document({0, molen, RECEIPT_KIND, {}, {}, QStringLiteral("x.pdf"), {}, 1, {}});
        // The query is a temporary, finished and released before the next line reads. If the
        // statement failed, the row would still be there and the check below would show it.
        QSqlQuery(d.db.conn()).exec(QStringLiteral("DELETE FROM items WHERE id = %1").arg(molen));
        QVERIFY(d.db.get_documents().empty());
    }

private:
    // Gives the extension with its dot in small letters, .JPEG as .jpeg. It is called for accepted
    // names, which all contain a dot.
    static QString photo_extension_of(const QString& name) { return name.mid(name.lastIndexOf('.')).toLower(); }
};

// The moc file is included after this line because the class with Q_OBJECT is defined in a source
// file, not in a header.
QTEST_MAIN(TestDocuments)
#include "test_documents.moc"
