// The insurance dossier: one zip of the report, the documents and the main
// photos, read back with the program's own zip reader: every file whole,
// named as inhoud.csv lists it, packed or stored as its kind asks.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

#include "core/documents/document_store.h"
#include "core/documents/insurance_dossier.h"
#include "core/exchange/zip_archive.h"
#include "core/paths.h"
#include "support/backup_helpers.h"
#include "support/app_fixture.h"
#include "support/images.h"
#include "support/pdf_tools.h"
#include "support/temp_collection.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// The maps hold one value per name, so a second entry under the same name replaces the first
// there, while order still shows both.
struct Unpacked {
    QMap<QString, QByteArray> files;  // by name
    QMap<QString, bool> stored;       // by name: kept as it is
    QStringList order;
};

// Reads the whole archive into memory. An archive that can't be opened or listed gives an empty
// result instead of failing here.
Unpacked unpack(const QString& zip_path)
{
    Unpacked result;
    QFile file(zip_path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    ZipArchive zip(file);
    std::vector<ZipArchive::Entry> entries;
    if (!zip.list(entries))
        return result;
    for (const ZipArchive::Entry& entry : entries) {
        auto device = zip.open_entry(entry);
        // An entry that can't be opened gets a marker as its bytes, so the comparison with the
        // source fails under that entry's name and the other entries are still read.
        QByteArray bytes = device ? device->readAll() : QByteArray("<unreadable>");
        if (device) {
            // The device is closed before failed() is asked. The marker then replaces bytes that
            // may have looked right, so damage can't pass as a good read.
            device->close();
            if (device->failed())
                bytes = "<damaged>";
        }
        result.files.insert(entry.name, bytes);
        result.stored.insert(entry.name, entry.stored);
        result.order << entry.name;
    }
    return result;
}

// inhoud.csv as rows of fields, without its byte-order mark and header.
QList<QStringList> contents_rows(const QByteArray& csv)
{
    // A plain split, without undoing the CSV quoting: a quoted field keeps its quotes, and a
    // semicolon or line break inside a field would break up its row. The names in Scene contain
    // neither.
    QList<QStringList> rows;
    QString text = QString::fromUtf8(csv);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Skipping empty parts drops the empty piece after the last line break, which would otherwise
    // count as a row.
    QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();
    for (const QString& line : lines)
        rows << line.split(QLatin1Char(';'));
    return rows;
}

// A collection of three items with a photo, four stored documents and one document row without a
// file. The expected names and bytes gather in sources while it is built, so the archive is
// checked against the originals.
struct Scene : TempCollection {
    AppPaths paths = AppPaths::under(dir.path(), dir.path());
    SettingsRecord settings = default_settings();
    qint64 molen = 0;
    qint64 kerk = 0;
    qint64 herberg = 0;
    QMap<QString, QByteArray> sources;  // the files' bytes, by the name they get in the dossier

    Scene()
    {
        QDir().mkpath(paths.documents_dir);
        const QString photo = dir.filePath(QStringLiteral("photos/molen.jpg"));
        QDir().mkpath(QFileInfo(photo).absolutePath());
        write_image(photo, two_tone_image(300, 200), "JPEG");
        // The colon and the quotes in the name test two things at once: they become underscores in
        // the file names, and they force quoting in inhoud.csv.
        molen = add(QStringLiteral("Molen: \"oud\""), QStringLiteral("Zolder"), QStringLiteral("1"),
                    QStringLiteral("2"), {{"artikelnummer", "12NC-7"}, {"hoofdfoto", photo}});
        // Without an artikelnummer the item's row id opens the file name instead, hence the %1 in
        // the certificate's expected name below. This is also the one item in Kelder.
        kerk = add(QStringLiteral("Kerk"), QStringLiteral("Kelder"), {}, {});
        herberg = add(QStringLiteral("Herberg"), QStringLiteral("Zolder"), {}, {});
        sources.insert(QStringLiteral("12NC-7 Molen_ _oud_ - Hoofdfoto.jpg"), read_file(photo));

        // The header is 9 bytes, so this file is 5009 bytes long, the size the receipt's row in
        // inhoud.csv is compared with.
        document(molen, QStringLiteral("bon.pdf"), QByteArray("%PDF-1.4\n") + QByteArray(5000, 'b'), RECEIPT_KIND,
                 QStringLiteral("12-11-2018"), QStringLiteral("12NC-7 Molen_ _oud_ - Aankoopbon 12-11-2018.pdf"));
        // Two of one kind on one day get names of their own. This one is read
        // in several pieces, its checksum made of theirs; it ends on a piece.
        QByteArray large("%PDF-1.4\n");
        // Running numbers make the pieces differ, so a piece swapped or repeated would show. The
        // product stays within an int: about 224,000 rounds reach some 1.77 billion. A file beyond
        // roughly 2.5 million bytes would overflow it.
        for (int i = 0; large.size() < 2 * (1 << 20); ++i)
            large += QByteArray::number(i * 7919);
        // The last number may run past the limit; the cut brings the size to exactly 2,097,152
        // bytes.
        large.truncate(2 * (1 << 20));
        document(molen, QStringLiteral("bon2.pdf"), large, RECEIPT_KIND,
                 QStringLiteral("12-11-2018"), QStringLiteral("12NC-7 Molen_ _oud_ - Aankoopbon 12-11-2018 (2).pdf"));
        // The length is given because the signature ends in a zero byte, which would otherwise be
        // taken as the end of the string. The long run of zeros packs well.
        document(molen, QStringLiteral("taxatie.tif"), QByteArray("II*\0", 4) + QByteArray(40000, '\0'),
                 APPRAISAL_KIND, QStringLiteral("03-02-2024"),
                 QStringLiteral("12NC-7 Molen_ _oud_ - Taxatierapport 03-02-2024.tif"));
        document(kerk, QStringLiteral("certificaat.png"), QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(700, 'p'),
                 CERTIFICATE_KIND, {}, QStringLiteral("%1 Kerk - Certificaat.png").arg(kerk));
        // A row whose file is gone: left out, and counted.
        db->add_document({0, herberg, RECEIPT_KIND, {}, {}, QStringLiteral("weg.pdf"), {}, 10, {}});
    }

    // Stores a document the way the program does and notes what the dossier should hold for it.
    // in_dossier is the full expected entry name, including the " (2)" of a second one of the same
    // kind and day.
    void document(qint64 item, const QString& name, const QByteArray& bytes, const QString& soort,
                  const QString& datum, const QString& in_dossier)
    {
        const QString source = dir.filePath(QStringLiteral("bron/") + name);
        write_file(source, bytes);
        // The copy comes before the row, because the row takes its stored name and size from the
        // result.
        const StoredDocument stored = copy_document_to_storage(source, QStringLiteral("stuk"), paths.documents_dir, clock);
        db->add_document({0, item, soort, datum, QStringLiteral("omschrijving"), stored.bestand, stored.origineel,
                          stored.grootte, {}});
        // These are the bytes from before storage, so a fault in the copy into storage shows as
        // well as one in the archive.
        sources.insert(in_dossier, bytes);
    }

    // Without a location the dossier covers the whole collection. The time comes from the
    // fixture's clock, which makes the stamps in the file names predictable.
    DossierResult write(const std::optional<QString>& location = std::nullopt, std::function<bool()> cancelled = {},
                        FileOps& ops = system_file_ops())
    {
        return write_insurance_dossier(
            {*db, settings, paths, export_dir(), clock.now(), location, ops, nullptr, {}, std::move(cancelled)});
    }
};

// FaultyFileOps plays FirstWrite and Rename; FillingDiskOps plays the other two.
enum class Fault { FirstWrite, HalfWayThroughADocument, Flush, Rename };

// A disk on which the new files get `room` bytes (all, when -1) before it
// is full, and whose flush of a finished new file may fail.
class FillingDiskOps final : public FileOps {
public:
    qint64 room = -1;
    bool failing_flush = false;

    // The file underneath is a real one from the base class, so what was written before the fault
    // truly lies on the disk and has to be cleared away.
    std::unique_ptr<FileWriter> open_new_file(const std::filesystem::path& path) override
    {
        return std::make_unique<Writer>(FileOps::open_new_file(path), *this);
    }

private:
    // Keeps a reference to the ops it came from, so those must outlive the writer. The count of
    // written bytes belongs to the writer: each new file gets the full room.
    class Writer final : public FileWriter {
    public:
        Writer(std::unique_ptr<FileWriter> file, FillingDiskOps& ops) : file_(std::move(file)), ops_(ops) {}
        void write(const char* data, qsizetype size) override
        {
            // With 1,048,576 bytes of room and 1,048,000 written, a write of 4096 gets 576 through
            // and then throws. Bytes rewritten after a seek count again.
            const qint64 fits = ops_.room < 0 ? size : std::clamp<qint64>(ops_.room - written_, 0, size);
            file_->write(data, fits);
            written_ += fits;
            if (fits < size)
                throw FileError(Reason::DiskFull, QStringLiteral("Er is geen ruimte meer op de schijf."));
        }
        void seek(qint64 position) override { file_->seek(position); }
        void finish() override
        {
            // Throws before the real finish, so the file underneath is left unfinished.
            if (ops_.failing_flush)
                throw FileError(QStringLiteral("Het bestand kon niet op de schijf worden gezet: Invoer-/uitvoerfout"));
            file_->finish();
        }

    private:
        std::unique_ptr<FileWriter> file_;
        FillingDiskOps& ops_;
        qint64 written_ = 0;
    };
};

// The stamp is the fixture clock's time, 15-12-2025 10:15:30, and the archive's own name carries
// the same one.
const QString REPORT_NAME = QStringLiteral("Flonkerveld Manager_verzekeringsrapport_20251215_101530.pdf");

}  // namespace

// Lets a Fault travel through a test data column. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Fault)

class TestInsuranceDossier : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_file_whole_and_listed()
    {
        Scene s;
        const DossierResult result = s.write();
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.path, s.export_dir() + QStringLiteral("/Verzekeringsdossier_20251215_101530.zip"));
        // The one missing file is weg.pdf, the row of Herberg.
        QCOMPARE(result.missing, 1);
        // The archive is alone in the export folder: no temporary file stays behind beside it.
        QCOMPARE(entries(s.export_dir()), QStringList{"Verzekeringsdossier_20251215_101530.zip"});

        const Unpacked zip = unpack(result.path);
        QCOMPARE(zip.order.first(), REPORT_NAME);
        QCOMPARE(zip.order.last(), QStringLiteral("inhoud.csv"));
        // A name absent from the archive gives an empty array here, which differs from each source
        // because none of them is empty.
        for (auto it = s.sources.cbegin(); it != s.sources.cend(); ++it)
            QVERIFY2(zip.files.value(it.key()) == it.value(), qPrintable(it.key()));
        // Five sources plus the report and inhoud.csv make seven; a surplus entry would fail here.
        QCOMPARE(zip.files.size(), s.sources.size() + 2);
        QVERIFY(zip.files.value(REPORT_NAME).startsWith("%PDF-"));

        // inhoud.csv names every other file, with its size.
        const QList<QStringList> rows = contents_rows(zip.files.value(QStringLiteral("inhoud.csv")));
        QStringList listed;
        for (const QStringList& row : rows) {
            QCOMPARE(row.size(), 7);
            listed << row[0];
            QCOMPARE(row[6].toLongLong(), qint64(zip.files.value(row[0]).size()));
        }
        QStringList in_zip = zip.order;
        in_zip.removeAll(QStringLiteral("inhoud.csv"));
        // Compares the order too: the rows follow the entries as they lie in the archive.
        QCOMPARE(listed, in_zip);
        QCOMPARE(rows.first().mid(3, 2), (QStringList{"Verzekeringsrapport", "15-12-2025"}));
        // Two rows have this kind; the search stops at the first, bon.pdf, which is the one with
        // the plain name.
        const auto receipt_row = std::find_if(rows.begin(), rows.end(), [](const QStringList& row) {
            return row[3] == QLatin1String("Aankoopbon");
        });
        QVERIFY(receipt_row != rows.end());
        const QStringList receipt = *receipt_row;
        // The name is expected in its raw CSV form, with outer quotes and the inner ones doubled,
        // because contents_rows leaves the quoting in place.
        QCOMPARE(receipt, (QStringList{"12NC-7 Molen_ _oud_ - Aankoopbon 12-11-2018.pdf", "\"Molen: \"\"oud\"\"\"",
                                      "12NC-7", "Aankoopbon", "12-11-2018", "omschrijving", "5009"}));
        QCOMPARE(zip.files.value(QStringLiteral("12NC-7 Molen_ _oud_ - Aankoopbon 12-11-2018 (2).pdf")).size(),
                 2 * (1 << 20));

        // Compressed kinds are stored as they are; the rest is packed.
        QVERIFY(zip.stored.value(REPORT_NAME));
        QVERIFY(zip.stored.value(QStringLiteral("12NC-7 Molen_ _oud_ - Hoofdfoto.jpg")));
        QVERIFY(zip.stored.value(QStringLiteral("12NC-7 Molen_ _oud_ - Aankoopbon 12-11-2018.pdf")));
        // value() also gives false for an unknown name, so this check leans on the comparison with
        // the sources above, which proves the entry is there.
        QVERIFY(!zip.stored.value(QStringLiteral("12NC-7 Molen_ _oud_ - Taxatierapport 03-02-2024.tif")));
        QVERIFY(!zip.stored.value(QStringLiteral("inhoud.csv")));
    }

    void one_location_only()
    {
        FVM_SKIP_WITHOUT_PDF_TOOLS();
        Scene s;
        const DossierResult result = s.write(QStringLiteral("Kelder"));
        QVERIFY2(result.ok, qPrintable(result.error));
        const Unpacked zip = unpack(result.path);
        QCOMPARE(zip.order, (QStringList{REPORT_NAME, QStringLiteral("%1 Kerk - Certificaat.png").arg(s.kerk),
                                         QStringLiteral("inhoud.csv")}));
        const QString report = s.dir.filePath(QStringLiteral("rapport.pdf"));
        write_file(report, zip.files.value(REPORT_NAME));
        const QStringList lines = text_lines(pdf_text(report));
        QVERIFY(lines.contains(QStringLiteral("Aantal items 1")));
        // The text of an empty photo cell can land on the same line as the name, so both forms
        // count.
        QVERIFY(lines.contains(QStringLiteral("Kerk")) || lines.contains(QStringLiteral("Geen foto Kerk")));
        QVERIFY(lines.contains(QStringLiteral("Documenten: certificaat")));
        QVERIFY(!pdf_text(report).contains(QStringLiteral("Molen")));
    }

    void cancelled_half_way_leaves_nothing()
    {
        Scene s;
        int asked = 0;
        // Answers no three times and yes from the fourth question on, so the cancelling comes
        // after work has begun.
        const DossierResult result = s.write(std::nullopt, [&asked] { return ++asked > 3; });
        QVERIFY(result.cancelled);
        QVERIFY(!result.ok);
        QCOMPARE(entries(s.export_dir()), QStringList{});
    }

    // The reason is a fragment of the Dutch message the user gets, so each row also proves that
    // the right fault was reported.
    void a_failing_disk_leaves_nothing_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the disk full at the archive's first byte") << Fault::FirstWrite << "geen ruimte";
        QTest::newRow("the disk full half-way through a document") << Fault::HalfWayThroughADocument << "geen ruimte";
        QTest::newRow("the finished archive can't be flushed") << Fault::Flush << "op de schijf";
        QTest::newRow("the archive can't take its name") << Fault::Rename << "in gebruik";
    }
    void a_failing_disk_leaves_nothing()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, reason);
        Scene s;
        FaultyFileOps faulty;
        faulty.failing_write = fault == Fault::FirstWrite;
        faulty.failing_rename = fault == Fault::Rename;
        FillingDiskOps filling;
        // Past the report and into the document of 2 MB.
        filling.room = fault == Fault::HalfWayThroughADocument ? 1 << 20 : -1;
        filling.failing_flush = fault == Fault::Flush;
        // The two classes are siblings, so one branch is cast to the shared base to give the
        // expression a common type.
        FileOps& ops = fault == Fault::FirstWrite || fault == Fault::Rename ? static_cast<FileOps&>(faulty) : filling;
        const DossierResult result = s.write(std::nullopt, {}, ops);
        QVERIFY(!result.ok);
        QVERIFY(!result.cancelled);
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        // An empty folder means that neither a half archive nor a temporary file was left.
        QCOMPARE(entries(s.export_dir()), QStringList{});
    }

    void entry_names_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("naam");
        QTest::addColumn<QString>("soort");
        QTest::addColumn<QString>("datum");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a piece with a date") << "12NC-7" << "Molen" << "Aankoopbon" << "12-11-2018" << "pdf"
                                             << "12NC-7 Molen - Aankoopbon 12-11-2018.pdf";
        QTest::newRow("without a date") << "42" << "Kerk" << "Certificaat" << "" << "png" << "42 Kerk - Certificaat.png";
        // In the name, the four signs around a and b and the three at the end each become an
        // underscore of their own; the blank between them stays.
        QTest::newRow("the signs Windows refuses become underscores")
            << "12/NC" << "Huis <a|b>: *?\\" << "Overig" << "" << "pdf" << "12_NC Huis _a_b__ ___ - Overig.pdf";
        // The line break becomes an underscore and the two blanks after it shrink to one.
        QTest::newRow("a line break and runs of blanks")
            << "7" << "Huis\n  oud" << "Overig" << "" << "pdf" << "7 Huis_ oud - Overig.pdf";
        // The parts that stay take 7 characters in front, 28 for kind and date and 5 for the
        // extension, which leaves 59 of the 200 for the name: 99 in all.
        QTest::newRow("a long name gives way, keeping kind, date and extension")
            << "12NC-7" << QString(200, 'm') << "Taxatierapport" << "03-02-2024" << "tiff"
            << "12NC-7 " + QString(59, 'm') + " - Taxatierapport 03-02-2024.tiff";
        // Here shortening the name isn't enough: the cut leaves 95 digits, and with the extension
        // that is 99 again. Name and kind are gone, the extension survives.
        QTest::newRow("an absurdly long 12NC is cut as a whole")
            << QString(150, '1') << "Molen" << "Overig" << "" << "pdf" << QString(95, '1') + ".pdf";
        QTest::newRow("no extension, no dot at the end") << "7" << "Molen." << "Overig" << "" << ""
                                                         << "7 Molen. - Overig";
    }
    void entry_names()
    {
        QFETCH(QString, piece);
        QFETCH(QString, naam);
        QFETCH(QString, soort);
        QFETCH(QString, datum);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        const QString name = dossier_entry_name(piece, naam, soort, datum, extension);
        QCOMPARE(name, expected);
        QVERIFY(name.size() < 100);
    }

    void locations_as_the_storage_documents_name_them()
    {
        Scene s;
        // An item without a location brings the empty string into the list. Zolder has two items
        // but appears once, and Kelder comes first although Zolder was added earlier.
        s.add(QStringLiteral("Schaatsbaan"), {}, {}, {});
        QCOMPARE(dossier_locations(*s.db), (QStringList{"Kelder", "Zolder", ""}));
    }
};

// The class is declared in this source file, so its moc output is included after it.
QTEST_MAIN(TestInsuranceDossier)
#include "test_insurance_dossier.moc"
