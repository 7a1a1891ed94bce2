// The value history: what the triggers on items record from each way a piece
// is written, and what becomes of it when a piece goes.
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "core/store/database.h"
#include "support/app_fixture.h"
#include "support/fakes.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/item_form_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

void run_sql(Database& db, const QString& sql)
{
    QSqlQuery q(db.conn());
    if (!q.exec(sql))
        qFatal("%s", qPrintable(sql));
}

// One line per recorded change: "field old -> new @ time", "-" for no value.
QStringList history_lines(Database& db, qint64 item_id)
{
    const auto text = [](const std::optional<double>& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    QStringList lines;
    for (const ValueChange& c : db.value_history(item_id))
        lines << QStringLiteral("%1 %2 -> %3 @ %4").arg(c.field, text(c.old_value), text(c.new_value), c.changed_at);
    return lines;
}

// A database file written by someone else: these statements on a connection of its own.
void write_database(const QString& path, const QStringList& statements)
{
    QFile::remove(path);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-writer");
        other.setDatabaseName(path);
        if (!other.open())
            qFatal("cannot open %s", qPrintable(path));
        for (const QString& sql : statements)
            if (QSqlQuery q(other); !q.exec(sql))
                qFatal("%s", qPrintable(sql));
        other.close();
    }
    QSqlDatabase::removeDatabase("other-writer");
}

qint64 history_count(Database& db)
{
    QSqlQuery q(db.conn());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM value_history"));
    q.next();
    return q.value(0).toLongLong();
}

const QString kLater = QStringLiteral("2026-01-05 09:00:00");

}  // namespace

class TestValueHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<AppFixture>();
        fx_->create_folders();
        db_ = std::make_unique<Database>(fx_->paths().db_path, fx_->clock);
    }
    void cleanup()
    {
        db_.reset();
        fx_.reset();
    }

    // The history holds changes: the values a piece is stored with stay in
    // its row (from its created_at on) until they change.
    void a_new_piece_has_no_history()
    {
        const qint64 id = add_piece(*db_, "Molen", {{"aankoopprijs", 25.0}, {"verzekeringswaarde", 1e16}});
        QVERIFY(db_->value_history(id).empty());
        QCOMPARE(history_count(*db_), qint64(0));
    }

    // update_item is what the item form and every full save use; an outside
    // statement stands for any other writer (a bulk edit, an import).
    void each_change_is_recorded_with_the_save_time_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("insured value raised by a save")
            << "save 50 150" << QStringList{"verzekeringswaarde 100 -> 150 @ " + kLater};
        QTest::newRow("purchase price corrected by a save")
            << "save 45 100" << QStringList{"aankoopprijs 50 -> 45 @ " + kLater};
        QTest::newRow("both changed by one save")
            << "save 60 90"
            << QStringList{"aankoopprijs 50 -> 60 @ " + kLater, "verzekeringswaarde 100 -> 90 @ " + kLater};
        QTest::newRow("a save that changes neither records nothing") << "save 50 100" << QStringList{};
        QTest::newRow("a statement that sets updated_at")
            << "sql SET verzekeringswaarde = 175, updated_at = '2026-01-05 09:00:00'"
            << QStringList{"verzekeringswaarde 100 -> 175 @ " + kLater};
        QTest::newRow("a statement that sets the same value records nothing")
            << "sql SET verzekeringswaarde = 100.0, naam = 'Molen 2'" << QStringList{};
        QTest::newRow("a value emptied to NULL")
            << "sql SET verzekeringswaarde = NULL, updated_at = '2026-01-05 09:00:00'"
            << QStringList{"verzekeringswaarde 100 -> - @ " + kLater};
    }
    void each_change_is_recorded_with_the_save_time()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, lines);
        const qint64 id = add_piece(*db_, "Molen", {{"aankoopprijs", 50.0}, {"verzekeringswaarde", 100.0}});
        const int first = int(db_->value_history(id).size());
        fx_->clock.set(QDateTime::fromString(kLater, "yyyy-MM-dd HH:mm:ss"));
        const QStringList words = how.split(' ');
        if (words[0] == "save") {
            ItemData data = minimal_item("Molen");
            data.insert("aankoopprijs", words[1].toDouble());
            data.insert("verzekeringswaarde", words[2].toDouble());
            db_->update_item(id, data);
        } else {
            run_sql(*db_, QStringLiteral("UPDATE items %1 WHERE id = %2").arg(how.mid(4)).arg(id));
        }
        QStringList got = history_lines(*db_, id).mid(first);
        got.sort();
        QCOMPARE(got, lines);
    }

    // A writer that leaves updated_at NULL still gets a time: the engine's.
    void a_change_without_a_save_time_gets_the_engines_time()
    {
        const qint64 id = add_piece(*db_, "Kerk", {{"verzekeringswaarde", 10.0}});
        run_sql(*db_,
                QStringLiteral("UPDATE items SET verzekeringswaarde = 20, updated_at = NULL WHERE id = %1").arg(id));
        const ValueHistory history = db_->value_history(id);
        QCOMPARE(history.size(), size_t(1));
        const QDateTime at = read_record_time(history.back().changed_at);
        QVERIFY(at.isValid());
        QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTime())) < 3600);
    }

    void the_item_form_records_its_change()
    {
        FlonkerveldManagerApp& app = fx_->app();
        const qint64 id = add_piece(app.db(), "Herberg", {{"verzekeringswaarde", 200.0}});
        fx_->clock.advance(3600);
        app.show_item_form(id);
        auto* form = qobject_cast<ItemFormScreen*>(app.body());
        QVERIFY(form);
        auto* field = form->findChild<QLineEdit*>("field_verzekeringswaarde");
        QVERIFY(field);
        field->setText("250,75");
        QTest::mouseClick(form->findChild<QPushButton*>("save_button"), Qt::LeftButton);
        QCOMPARE(history_lines(app.db(), id),
                 QStringList({"verzekeringswaarde 200 -> 250.75 @ 2025-12-15 11:15:30"}));
    }

    void deleting_a_piece_deletes_its_history_data()
    {
        QTest::addColumn<bool>("through_delete_item");
        QTest::newRow("through delete_item") << true;
        QTest::newRow("through any other statement") << false;
    }
    void deleting_a_piece_deletes_its_history()
    {
        QFETCH(bool, through_delete_item);
        const qint64 gone = add_piece(*db_, "Weg", {{"verzekeringswaarde", 10.0}, {"aankoopprijs", 5.0}});
        const qint64 kept = add_piece(*db_, "Blijft", {{"verzekeringswaarde", 30.0}});
        run_sql(*db_, QStringLiteral("UPDATE items SET verzekeringswaarde = verzekeringswaarde + 1, "
                                     "aankoopprijs = aankoopprijs + 1"));
        QCOMPARE(history_count(*db_), qint64(4));
        if (through_delete_item)
            db_->delete_item(gone);
        else
            run_sql(*db_, QStringLiteral("DELETE FROM items WHERE id = %1").arg(gone));
        QVERIFY(db_->value_history(gone).empty());
        QCOMPARE(db_->value_history(kept).size(), size_t(2));
        QCOMPARE(history_count(*db_), qint64(2));
    }

    // The undo of a delete puts the history back as it was, also when other
    // pieces changed in between (their rows may take the ids the deleted
    // rows had) and when the delete took several pieces.
    void the_undo_of_a_delete_puts_the_history_back()
    {
        const qint64 a = add_piece(*db_, "Kerk", {{"verzekeringswaarde", 10.0}, {"aankoopprijs", 5.0}});
        const qint64 b = add_piece(*db_, "Molen", {{"verzekeringswaarde", 20.0}});
        const qint64 other = add_piece(*db_, "Herberg", {{"verzekeringswaarde", 1.0}});
        for (const char* at : {"2026-01-01 10:00:00", "2026-02-01 10:00:00"})
            run_sql(*db_, QStringLiteral("UPDATE items SET verzekeringswaarde = verzekeringswaarde * 2, "
                                         "aankoopprijs = aankoopprijs + 1, updated_at = '%1' WHERE id IN (%2, %3)")
                              .arg(at).arg(a).arg(b));
        const QStringList a_before = history_lines(*db_, a);
        const QStringList b_before = history_lines(*db_, b);
        QCOMPARE(a_before.size(), 4);

        db_->delete_items({a, b});
        QCOMPARE(history_count(*db_), qint64(0));
        run_sql(*db_, QStringLiteral("UPDATE items SET verzekeringswaarde = 3, updated_at = '2026-03-01 10:00:00' "
                                     "WHERE id = %1").arg(other));
        const QStringList other_before = history_lines(*db_, other);

        db_->undo_delete();
        QCOMPARE(history_lines(*db_, a), a_before);
        QCOMPARE(history_lines(*db_, b), b_before);
        QCOMPARE(history_lines(*db_, other), other_before);
        QCOMPARE(history_count(*db_), qint64(a_before.size() + b_before.size() + other_before.size()));

        // A delete that is not undone takes the history for good.
        db_->delete_item(a);
        db_->forget_deleted_items();
        QVERIFY(db_->value_history(a).empty());
        QCOMPARE(db_->value_history(b).size(), b_before.size());
    }

    // Rows under an id that no piece has (left by an outside writer) are no
    // part of any piece: a new piece under that id starts afresh, and the
    // collection's figures leave them out.
    void a_history_row_whose_piece_no_longer_exists()
    {
        const qint64 first = add_piece(*db_, "Eerste", {{"verzekeringswaarde", 40.0}});
        run_sql(*db_, QStringLiteral("UPDATE items SET verzekeringswaarde = 45, updated_at = '%1' WHERE id = %2")
                          .arg(kLater)
                          .arg(first));
        const qint64 next = first + 1;
        run_sql(*db_, QStringLiteral("INSERT INTO value_history (item_id, changed_at, field, old_value, new_value) "
                                     "VALUES (%1, '2020-01-01 00:00:00', 'verzekeringswaarde', 1, 999999)")
                          .arg(next));
        const ValueTimeline timeline = db_->collection_charts().timeline;
        QCOMPARE(timeline.start, 0.0);
        QCOMPARE(timeline.points.size(), size_t(2));
        QCOMPARE(timeline.points.front().total, 40.0);
        QCOMPARE(timeline.points.back().total, 45.0);
        QVERIFY(db_->insured_value_times().contains(next));
        QCOMPARE(add_piece(*db_, "Tweede", {{"verzekeringswaarde", 7.0}}), next);
        QVERIFY(db_->value_history(next).empty());
        QVERIFY(!db_->insured_value_times().contains(next));
    }

    // Times written by an outside writer: one with blanks around still reads;
    // one that is no time (or none) places its change before all others.
    void odd_times_in_the_history()
    {
        const qint64 id = add_piece(*db_, "Molen", {{"verzekeringswaarde", 130.0}});
        run_sql(*db_, QStringLiteral("INSERT INTO value_history (item_id, changed_at, field, old_value, new_value) "
                                     "VALUES (%1, ' 2025-12-16 08:00:00 ', 'verzekeringswaarde', 100, 130), "
                                     "(%1, 'gisteren', 'verzekeringswaarde', 90, 100), "
                                     "(%1, NULL, 'verzekeringswaarde', 80, 90)")
                          .arg(id));
        const ValueTimeline timeline = db_->collection_charts().timeline;
        QStringList points;
        for (const ValuePoint& p : timeline.points)
            points << p.at.toString("yyyy-MM-dd HH:mm:ss") + ' ' + QString::number(p.total);
        // The piece came in with today's 130 less its readable change (+30).
        QCOMPARE(timeline.start, 0.0);
        QCOMPARE(points, QStringList({"2025-12-15 00:00:00 100", "2025-12-16 00:00:00 130"}));
    }

    void the_latest_insured_value_time_per_piece()
    {
        const qint64 a = add_piece(*db_, "A", {{"verzekeringswaarde", 10.0}, {"aankoopprijs", 1.0}});
        const qint64 b = add_piece(*db_, "B", {{"aankoopprijs", 3.0}});
        fx_->clock.set(QDateTime::fromString(kLater, "yyyy-MM-dd HH:mm:ss"));
        ItemData data = minimal_item("A");
        data.insert("verzekeringswaarde", 12.0);
        data.insert("aankoopprijs", 1.0);
        db_->update_item(a, data);
        fx_->clock.advance(86400);
        data.insert("aankoopprijs", 2.0);  // a purchase price change is no new insured value
        db_->update_item(a, data);
        const QHash<qint64, QString> times = db_->insured_value_times();
        QCOMPARE(times.value(a), kLater);
        QVERIFY(!times.contains(b));
    }

    // An installation from before the history: the next start adds the table
    // and its triggers, the rows stay as they were, and changes are recorded.
    void an_older_database_gets_the_history_at_its_next_start()
    {
        db_.reset();
        const QString path = fx_->paths().db_path;
        write_database(path, {"CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, artikelnummer TEXT, "
                              "naam TEXT NOT NULL, categorie TEXT, serie TEXT, jaartal TEXT, aankoopdatum TEXT, "
                              "aankoopprijs REAL DEFAULT 0, verzekeringswaarde REAL DEFAULT 0, conditie TEXT, "
                              "locatie TEXT, winkel TEXT, opmerkingen TEXT, hoofdfoto TEXT, created_at TEXT, "
                              "updated_at TEXT)",
                              "INSERT INTO items (naam, verzekeringswaarde) VALUES ('Oude molen', 75)"});
        db_ = std::make_unique<Database>(path, fx_->clock);
        QVERIFY(db_->value_history(1).empty());
        QVERIFY(db_->collection_charts().timeline.points.empty());
        run_sql(*db_, "UPDATE items SET verzekeringswaarde = 80, updated_at = '2026-01-05 09:00:00' WHERE id = 1");
        QCOMPARE(history_lines(*db_, 1), QStringList{"verzekeringswaarde 75 -> 80 @ " + kLater});
        // The timeline starts from what the piece was worth before (it has no created_at).
        const ValueTimeline timeline = db_->collection_charts().timeline;
        QCOMPARE(timeline.start, 75.0);
        QCOMPARE(timeline.points.size(), size_t(1));
        QCOMPARE(timeline.points.front().total, 80.0);
    }

    // A file whose items table lacks a value column keeps every other record.
    void a_table_without_the_insured_value_records_the_purchase_price()
    {
        db_.reset();
        const QString path = fx_->paths().db_path;
        write_database(path, {"CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, naam TEXT NOT NULL, "
                              "aankoopprijs REAL DEFAULT 0, updated_at TEXT)"});
        db_ = std::make_unique<Database>(path, fx_->clock);
        run_sql(*db_, "INSERT INTO items (naam, aankoopprijs, updated_at) VALUES ('Kapel', 9, '2026-01-05 09:00:00')");
        run_sql(*db_, "UPDATE items SET naam = 'Kapel 2', aankoopprijs = 11 WHERE id = 1");
        QCOMPARE(history_lines(*db_, 1), QStringList({"aankoopprijs 9 -> 11 @ " + kLater}));
    }

private:
    std::unique_ptr<AppFixture> fx_;
    std::unique_ptr<Database> db_;
};

QTEST_MAIN(TestValueHistory)
#include "test_value_history.moc"
