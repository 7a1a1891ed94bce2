// The collection list read in windows: the rows, the count and the ids of a
// selection as the whole query gives them, with windows of a few rows so
// that every case crosses several; the ids read on the reader thread; and
// edits and deletes of selections that reach rows not read yet.
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/money.h"
#include "core/store/database.h"
#include "support/model_check.h"
#include "support/app_fixture.h"
#include "support/collection.h"
#include "support/fakes.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/bulk_edit_window.h"
#include "ui/collection/collection_screen.h"

using namespace fvm;
using namespace fvm::test;
using Col = CollectionTableModel;

namespace {

// Small enough that the 40 pieces of the fixture take 14 windows, the last with a single row.
constexpr int kWindow = 3;
// A read that ended before the next query, its result not yet taken.
constexpr int kEndedUnseen = 2;

// Ends the whole program on an error, since a fixture that is only half set up would make the
// later comparisons meaningless.
void run(Database& db, const QString& sql)
{
    QSqlQuery q(db.conn());
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// 40 pieces: names that differ in case and number only, some without a
// name, categories and statuses in a few values, amounts with ties, years
// also in the legacy twin.
void add_pieces(Database& db)
{
    // The lists have 8, 5 and 3 entries and are stepped through with the same i, so names,
    // categories and statuses combine in many ways instead of moving in step.
    static const char* const names[] = {"Kerk", "kerk", "Huis 2", "Huis 10", "Molen", "Bakkerij", "Élan", "Slee"};
    static const char* const categories[] = {"Kerkjes", "Huizen", " Huizen", "", "Molens"};
    static const char* const statuses[] = {"In collectie", "Te koop", "In opslag"};
    for (int i = 0; i < 40; ++i) {
        // The amounts run from 0 to 10, so 40 pieces must share some. Every fourth piece has no
        // year; the others fall between 1990 and 2006.
        QVariantMap more{{"categorie", categories[i % 5]},
                         {"status", statuses[i % 3]},
                         {"verzekeringswaarde", double((i * 7) % 11)},
                         {"uitgiftejaar", i % 4 == 0 ? QString() : QString::number(1990 + (i * 3) % 17)}};
        // Pieces 4, 13, 22 and 31 get no name. The number repeats too: pieces 12 and 36 are both
        // "Molen 0", so a sort by name has ties to settle as well.
        const QString naam = i % 9 == 4 ? QString() : QStringLiteral("%1 %2").arg(names[i % 8]).arg(i % 6);
        add_piece(db, naam, more);
    }
}

void add_fixture(Database& db)
{
    db.run_in_transaction([&db] { add_pieces(db); });
    // Gives the legacy year to just the pieces without a year of their own, whether that was
    // stored as null or as an empty text. 1985 lies outside the range of the other years, so it
    // can't be mistaken for one of them.
    run(db, "UPDATE items SET jaartal = '1985' WHERE uitgiftejaar IS NULL OR uitgiftejaar = ''");
}

std::vector<qint64> ids_of(const ItemList& list)
{
    std::vector<qint64> ids;
    for (size_t r = 0; r < list.size(); ++r)
        ids.push_back(list.id(r));
    return ids;
}

// Goes by rowCount, so while the count is unknown this covers just the rows the model has so far;
// call read_to_the_end first to compare a whole list.
QStringList shown(const CollectionTableModel& model, int column)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, column).data().toString();
    return out;
}

// The whole query's rows as the list shows them.
QStringList expected(const ItemList& list, ListField field)
{
    QStringList out;
    for (size_t r = 0; r < list.size(); ++r) {
        // Amounts go through the same plain_amount text that the list is expected to show, so the
        // comparison is of texts in every column.
        if (is_amount_field(field)) {
            out << plain_amount(list.amount(r, field));
            continue;
        }
        const QString text = list.text(r, field);
        // An empty text is shown as a dash, except for a name, which stays empty.
        out << (text.isEmpty() && field != ListField::Naam ? QStringLiteral("-") : text);
    }
    return out;
}

// Holds the model's reader in its pass over the pieces (once it has shown
// the top of the list) until the read is superseded or stopped, so that the
// list shows its first rows without its count.
void hold_after_top(CollectionTableModel& model)
{
    // The hook polls once a millisecond. It has to ask superseded() itself, for otherwise a
    // stopped read would never leave the loop.
    model.reader().set_row_hook([](ListReader::Phase phase, const std::function<bool()>& superseded) {
        while (phase == ListReader::Phase::Keys && !superseded())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

// Shows the query's top and stops reading before its count is known.
void show_top_only(CollectionTableModel& model, const std::function<void()>& refresh)
{
    // The order matters: the hook is in place before the read starts, the read is stopped once the
    // first rows are there, and the hook goes last, so that nothing slips through to the count.
    // Later reads then run freely.
    hold_after_top(model);
    refresh();
    QTRY_VERIFY(model.shown());
    model.stop_reading();
    model.reader().set_row_hook({});
}

// Reads rows until the model knows how many there are, as a view that
// scrolls down does.
void read_to_the_end(CollectionTableModel& model)
{
    // No events are handled in this loop, so it relies on each fetchMore to bring rows or the
    // count by itself.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
}

}  // namespace

// Most tests compare a windowed model with test::whole_list, which gives the same query's rows in
// one piece. The window size and the number of rows from which ids are read in the background are
// set before the query they are meant for. Tests of the model alone use a Database in a temporary
// folder; those that need the screen use an AppFixture.
class TestCollectionWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_windowed_list_is_the_whole_query_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("categorie");
        QTest::addColumn<int>("sort_column");  // -1: by name as the search orders
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("in_background");
        // Runs the same twelve cases twice, so that reading at once and reading on the reader
        // thread are held to the same result.
        for (const bool background : {false, true}) {
            const char* how = background ? " (ids read on the reader thread)" : " (ids read at once)";
            // Adds the way of reading to the name, which keeps the rows of the two rounds apart in
            // the test's output.
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QString(name) + how));
            };
            row("the whole collection by name") << "" << "" << -1 << false << background;
            row("a search through the index") << "kerk" << "" << -1 << false << background;
            row("a search too short for the index") << "ui" << "" << -1 << false << background;
            row("a search that finds one window's worth or less") << "Molen 4" << "" << -1 << false << background;
            row("a search that finds nothing") << "zzzz" << "" << -1 << false << background;
            row("a category filter") << "" << "Huizen" << -1 << false << background;
            row("a filter with a search") << "huis" << "Huizen" << -1 << false << background;
            row("sorted by name going down") << "" << "" << int(Col::Naam) << true << background;
            row("sorted by a text with ties") << "" << "" << int(Col::Status) << false << background;
            row("sorted by an amount with ties") << "" << "" << int(Col::Verzekering) << false << background;
            row("sorted by year with its legacy twin") << "" << "" << int(Col::Uitgiftejaar) << true << background;
            row("a search sorted by an amount") << "kerk" << "" << int(Col::Verzekering) << true << background;
        }
    }
    void the_windowed_list_is_the_whole_query()
    {
        QFETCH(QString, search);
        QFETCH(QString, categorie);
        QFETCH(int, sort_column);
        QFETCH(bool, descending);
        QFETCH(bool, in_background);
        QTemporaryDir dir;
        FixedClock clock;
        Database db(dir.filePath("velmora.db"), clock);
        add_fixture(db);
        ListQuery query;
        query.search = search;
        if (!categorie.isEmpty())
            query.filter(FilterField::Categorie) = categorie;
        if (sort_column >= 0)
            query.sort = ListSort{*Col::field(sort_column), descending};
        const ItemList whole = test::whole_list(db, query);

        CollectionTableModel model(nullptr);
        // Attached before the first query, so that it is there for the changes that query brings.
        check_model(&model);
        model.set_window_size(kWindow);
        // From 0 rows on, every list is read in the background; a million is far above the
        // fixture's 40, so there nothing is.
        model.set_background_from(in_background ? 0 : 1000000);
        // Set up before the query, as the count can become known within set_query itself.
        QSignalSpy counted(&model, &CollectionTableModel::count_known);
        model.set_query(db, query);
        // The reader's result arrives through the event loop, so the wait must handle events.
        // Without the background there is nothing to wait for.
        if (in_background)
            QTRY_VERIFY(!model.reading());
        read_to_the_end(model);
        QCOMPARE(model.count(), std::optional<qint64>(qint64(whole.size())));
        QCOMPARE(model.rowCount(), int(whole.size()));
        // Holds for a search without results too: a count of zero has to be announced like any
        // other.
        QVERIFY(counted.size() >= 1);
        for (const int column : {int(Col::Naam), int(Col::Status), int(Col::Verzekering), int(Col::Uitgiftejaar)})
            QCOMPARE(shown(model, column), expected(whole, *Col::field(column)));

        // A selection: rows far apart, a run across windows, and every row.
        const std::vector<qint64> all = ids_of(whole);
        QCOMPARE(model.all_ids(), all);
        QCOMPARE(model.ids_of_rows({}), std::vector<qint64>{});
        // With eight rows or more the last row is at least 7, so the list of rows stays ascending
        // and without doubles. Rows 2 to 6 run over the borders between windows 0 to 2, 3 to 5 and
        // 6 to 8.
        if (all.size() > 7) {
            const QList<int> rows{0, 2, 3, 4, 5, 6, int(all.size()) - 1};
            std::vector<qint64> wanted;
            for (const int r : rows)
                wanted.push_back(all[size_t(r)]);
            QCOMPARE(model.ids_of_rows(rows), wanted);
        }
        QList<int> every;
        for (int r = 0; r < model.rowCount(); ++r)
            every << r;
        // Asking for every row must give the same ids in the same order as all_ids, and an empty
        // list when nothing was found.
        QCOMPARE(model.ids_of_rows(every), all);
    }

    void a_superseded_read_leaves_the_list_of_the_newer_query_data()
    {
        // Each step: search text; category; sorted column and "down" (empty: by name).
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("held");
        // The parts are split at semicolons: ";;Verzekering;down" is no search, no category,
        // sorted by that column going down, while "kerk;Kerkjes" is a search with a category and
        // no sort.
        const std::pair<const char*, QStringList> rows[] = {
            {"a longer text typed while a short one is read", {"e", "er"}},
            {"three keystrokes, the middle one never read", {"k", "ke", "kerk"}},
            {"a filter chosen while a search is read", {"kerk", "kerk;Kerkjes"}},
            {"a search typed while a sort is read", {";;Verzekering;down", "huis"}},
            {"a sort clicked while a search is read", {"huis", "huis;;Naam;down"}},
            {"the search emptied while one is read", {"molen", ""}},
            {"a search with rows after one without", {"zzzz", "Molen 4"}},
            {"the same search again", {"e", "e"}},
            {"a search after the whole collection's count", {"", "slee"}},
        };
        // Makes three rows of each case, one for every point at which the older read can be caught
        // by the newer query.
        for (const auto& [name, steps] : rows) {
            QTest::newRow(qPrintable(QString(name) + " (held in its walk of the names)"))
                << steps << int(ListReader::Phase::Walk);
            QTest::newRow(qPrintable(QString(name) + " (held in its pass over the pieces)"))
                << steps << int(ListReader::Phase::Keys);
            QTest::newRow(qPrintable(QString(name) + " (read to its end, its result still on the way)"))
                << steps << kEndedUnseen;
        }
    }
    void a_superseded_read_leaves_the_list_of_the_newer_query()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, held);
        QTemporaryDir dir;
        FixedClock clock;
        Database db(dir.filePath("velmora.db"), clock);
        add_fixture(db);
        // Parts left out at the end of a step read as empty, so "kerk" alone is enough. For the
        // sort, "Naam" means the name and any other text the insurance amount.
        const auto query_of = [](const QString& step) {
            const QStringList parts = step.split(';');
            ListQuery query;
            query.search = parts.value(0);
            if (!parts.value(1).isEmpty())
                query.filter(FilterField::Categorie) = parts.value(1);
            if (!parts.value(2).isEmpty())
                query.sort = ListSort{parts[2] == "Naam" ? ListField::Naam : ListField::Verzekeringswaarde,
                                      parts.value(3) == "down"};
            return query;
        };
        CollectionTableModel model(nullptr);
        check_model(&model);
        model.set_window_size(kWindow);
        model.set_background_from(0);
        // Every read but the last is held where the row says until a newer
        // one supersedes it.
        std::atomic<bool> released{false};
        std::atomic<bool> entered{false};
        // Holds a read in the chosen phase until a newer query supersedes it or the test releases
        // it. Other phases pass through at once.
        model.reader().set_row_hook([&](ListReader::Phase phase, const std::function<bool()>& superseded) {
            if (int(phase) != held)
                return;
            entered = true;
            while (!released && !superseded())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        for (int i = 0; i < steps.size(); ++i) {
            model.set_query(db, query_of(steps[i]));
            if (held == kEndedUnseen) {
                // Its result waits on the event loop, which doesn't run until
                // the next query has been asked.
                while (model.reader().running())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else if (i == 0) {
                (void)QTest::qWaitFor([&] { return entered.load(); }, 100);
            }
        }
        // Must come before the wait below: no newer query follows the last one, so nothing else
        // would let it go.
        released = true;
        const ListQuery last = query_of(steps.last());
        const ItemList whole = test::whole_list(db, last);
        QTRY_VERIFY(!model.reading());
        // Nothing of an earlier read comes after.
        QTest::qWait(20);
        read_to_the_end(model);
        // Checks the query as well as the rows, since two queries could happen to give the same
        // list.
        QCOMPARE(model.query().search, last.search);
        QCOMPARE(model.query().filters, last.filters);
        QVERIFY(model.query().sort == last.sort);
        QCOMPARE(model.count(), std::optional<qint64>(qint64(whole.size())));
        QCOMPARE(shown(model, Col::Naam), expected(whole, ListField::Naam));
        QCOMPARE(shown(model, Col::Verzekering), expected(whole, ListField::Verzekeringswaarde));
        QCOMPARE(model.all_ids(), ids_of(whole));
        // The hook refers to local variables that are destroyed before the model, so it is taken
        // off while they still exist.
        model.reader().set_row_hook({});
    }

    void rows_not_read_yet_are_read_when_the_view_asks()
    {
        // The count is known at once (no search), the ids not yet: a row far
        // down is read by its own window.
        QTemporaryDir dir;
        FixedClock clock;
        Database db(dir.filePath("velmora.db"), clock);
        add_fixture(db);
        const ItemList whole = test::whole_list(db, {});
        CollectionTableModel model(nullptr);
        check_model(&model);
        model.set_window_size(kWindow);
        model.set_background_from(0);
        model.set_query(db, {});
        // Stops the reader before its result is taken, so the rows below can't be answered from
        // ids read in the background. The count stays known.
        model.stop_reading();
        QCOMPARE(model.rowCount(), int(whole.size()));
        // Jumps backwards through windows that don't touch: rows 30 to 32, 15 to 17 and 0 to 2.
        // Each must be read by itself, without those before it.
        for (const int row : {31, 17, 2})
            QCOMPARE(model.index(row, Col::Naam).data().toString(), whole.text(size_t(row), ListField::Naam));
        // One past the last row has no piece and gives -1.
        QCOMPARE(model.id_at(int(whole.size())), qint64(-1));
        QCOMPARE(model.ids_of_rows({17, 31}), (std::vector<qint64>{whole.id(17), whole.id(31)}));
    }

    void a_sort_of_a_large_list_keeps_the_rows_shown_until_the_new_order_is_read()
    {
        QTemporaryDir dir;
        FixedClock clock;
        Database db(dir.filePath("velmora.db"), clock);
        add_fixture(db);
        CollectionTableModel model(nullptr);
        check_model(&model);
        model.set_window_size(kWindow);
        model.set_background_from(0);
        model.set_query(db, {});
        // Noted before the sort is asked for, to compare with what the list still shows while the
        // new order is being read.
        const QStringList before = shown(model, Col::Naam);
        ListQuery sorted;
        sorted.sort = ListSort{ListField::Verzekeringswaarde, true};
        model.set_query(db, sorted);
        QVERIFY(model.sorting());
        // No events have been handled since the sort was asked for, so its result can't have been
        // taken yet and the old rows must still be there.
        QCOMPARE(shown(model, Col::Naam), before);
        QTRY_VERIFY(!model.sorting());
        QCOMPARE(shown(model, Col::Verzekering), expected(test::whole_list(db, sorted), ListField::Verzekeringswaarde));
        QCOMPARE(model.all_ids(), ids_of(test::whole_list(db, sorted)));
        QCOMPARE(model.count(), std::optional<qint64>(40));
        // A new search while a sort is read: the search shows, the sort never comes.
        sorted.sort->descending = false;
        model.set_query(db, sorted);
        QVERIFY(model.sorting());
        ListQuery search;
        search.search = "molen";
        model.set_query(db, search);
        QTRY_VERIFY(!model.reading());
        // One more round of events, in which a late result of the dropped sort would show itself.
        QCoreApplication::processEvents();
        QCOMPARE(model.query().search, QString("molen"));
        QVERIFY(!model.query().sort);
        QCOMPARE(shown(model, Col::Naam), expected(test::whole_list(db, search), ListField::Naam));
    }

    void windows_of_an_index_damaged_since_the_start_are_read_without_it()
    {
        QTemporaryDir dir;
        FixedClock clock;
        Database db(dir.filePath("velmora.db"), clock);
        add_fixture(db);
        ListQuery query;
        query.search = "kerk";
        // Read while the index is still whole, to have something to compare with after the damage.
        const ItemList whole = test::whole_list(db, query);
        run(db, "UPDATE items_search_data SET block = randomblob(length(block)) WHERE id > 10");
        run(db, "DELETE FROM items_search_data WHERE id > 10");
        QStringList windowed;
        // Reads the list as the model does, window after window from offsets 0, 3, 6 and on; the
        // last one may be shorter. Joined together, the windows must leave no gap and repeat no
        // row.
        for (qint64 offset = 0; offset < qint64(whole.size()); offset += kWindow)
            windowed << expected(db.list_window(query, offset, kWindow), ListField::Naam);
        QCOMPARE(windowed, expected(whole, ListField::Naam));
        QCOMPARE(db.list_ids(query), ids_of(whole));
    }

    void select_all_before_the_count_is_known_takes_the_whole_query()
    {
        QTemporaryDir dir;
        FixedClock clock;
        Database db(dir.filePath("velmora.db"), clock);
        add_fixture(db);
        ListQuery query;
        query.search = "e";
        CollectionTableModel model(nullptr);
        check_model(&model);
        model.set_window_size(kWindow);
        model.set_background_from(0);
        // Counting stopped: only the first window is there.
        show_top_only(model, [&] { model.set_query(db, query); });
        QVERIFY(!model.count());
        QCOMPARE(model.rowCount(), kWindow);
        // The three rows are all that the model shows, so selecting them means selecting
        // everything, and the ids come from the whole query.
        QCOMPARE(model.ids_of_rows({0, 1, 2}), db.list_ids(query));
        // Makes sure the comparison above says something: with three results or fewer, the shown
        // rows and the whole query would be the same.
        QVERIFY(db.list_ids(query).size() > size_t(kWindow));
    }

    void a_new_query_while_ids_are_read_shows_only_the_new_list()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_fixture(app.db());
        show_window(app);
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        s->model()->set_window_size(kWindow);
        s->model()->set_background_from(0);
        QTest::keyClicks(s->search_var(), "kerk");
        // Delivers just the queued calls addressed to the screen. Other posted events keep
        // waiting, so the screen can act on the typed text without a full round of the event loop.
        QCoreApplication::sendPostedEvents(s, QEvent::MetaCall);
        // The category changes while the ids of the search are being read.
        QComboBox* categorie = s->filter_box(FilterField::Categorie);
        categorie->setCurrentIndex(categorie->findData("Kerkjes"));
        QCoreApplication::sendPostedEvents(s, QEvent::MetaCall);
        ListQuery query;
        query.search = "kerk";
        query.filter(FilterField::Categorie) = "Kerkjes";
        const ItemList whole = test::whole_list(app.db(), query);
        // More than one window, so that the first rows alone can't make up the right list.
        QVERIFY(whole.size() > size_t(kWindow));
        QTRY_COMPARE(s->count_label()->text(), QStringLiteral("%1 van 40 stukken").arg(whole.size()));
        QCoreApplication::processEvents();
        // Compared after the count label has settled and another round of events has passed, so
        // that leftovers of the first search would be seen here.
        QCOMPARE(list_column(s, Col::Naam), expected(whole, ListField::Naam));
        QCOMPARE(s->model()->all_ids(), ids_of(whole));
        flush_deletes();
    }

    void a_large_list_shows_no_count_until_it_is_known()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_fixture(app.db());
        show_window(app);
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        s->model()->set_window_size(kWindow);
        s->model()->set_background_from(0);
        s->search_var()->setText("e");
        show_top_only(*s->model(), [s] { s->refresh_collection_list(); });
        // The total of the collection is known although the count of the search isn't, so the dots
        // stand for the first number only.
        QCOMPARE(s->count_label()->text(), QString("… van 40 stukken"));
        s->view()->scrollToBottom();
        read_to_the_end(*s->model());
        // Reading on to the end makes the count known, and the label has to follow without another
        // refresh.
        QCOMPARE(s->count_label()->text(),
                 QStringLiteral("%1 van 40 stukken").arg(app.db().list_ids(s->list_query()).size()));
        flush_deletes();
    }

    void an_amount_wider_than_those_read_before_widens_its_column()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_fixture(app.db());
        show_window(app);
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        // Far down the list, in a window not read when the list is laid out.
        const qint64 wide = add_piece(app.db(), "Zwaan", {{"verzekeringswaarde", 123456789012345.5}});
        s->model()->set_window_size(kWindow);
        s->refresh_collection_list();
        QHeaderView* header = s->view()->horizontalHeader();
        const int before = header->sectionSize(s->view()->section(Col::Verzekering));
        s->view()->scrollToBottom();
        // Painting makes the view ask for the rows at the bottom, which is what gets their window
        // read; the events after it let a queued change of width take place.
        s->view()->viewport()->repaint();
        QCoreApplication::processEvents();
        const std::vector<qint64> ids = s->model()->all_ids();
        const int last = int(std::find(ids.begin(), ids.end(), wide) - ids.begin());
        // At row 9 or later the piece lies beyond the first three windows, so its amount wasn't
        // among the first rows read.
        QVERIFY(last >= 3 * kWindow);
        QCoreApplication::processEvents();
        QStyleOptionViewItem option;
        option.initFrom(s->view());
        option.font = s->view()->font();
        // The width the delegate itself asks for to show this amount. Being wider than before
        // isn't enough; the column must fit the whole number.
        const int needed =
            s->view()->itemDelegate()->sizeHint(option, s->model()->index(last, Col::Verzekering)).width();
        QVERIFY(header->sectionSize(s->view()->section(Col::Verzekering)) > before);
        QVERIFY(header->sectionSize(s->view()->section(Col::Verzekering)) >= needed);
        flush_deletes();
    }

    void an_edit_or_delete_of_a_selection_acts_on_exactly_its_pieces_data()
    {
        // The two columns give four rows: a part or all of the list, each edited once and deleted
        // once.
        QTest::addColumn<bool>("select_all");
        QTest::addColumn<bool>("remove");
        QTest::newRow("Bewerk selectie on a run of rows across unread windows") << false << false;
        QTest::newRow("Bewerk selectie on every row, most of them unread") << true << false;
        QTest::newRow("a delete of a run of rows across unread windows, then undone") << false << true;
        QTest::newRow("a delete of every row, then undone") << true << true;
    }
    void an_edit_or_delete_of_a_selection_acts_on_exactly_its_pieces()
    {
        QFETCH(bool, select_all);
        QFETCH(bool, remove);
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_fixture(app.db());
        add_piece(app.db(), "Buiten de zoektocht");
        show_window(app);
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        s->model()->set_window_size(kWindow);
        s->model()->set_background_from(0);
        s->search_var()->setText("e");
        show_top_only(*s->model(), [s] { s->refresh_collection_list(); });
        // The ids straight from the database, in list order, so that the selection isn't checked
        // against the model that made it.
        const std::vector<qint64> listed = app.db().list_ids(s->list_query());
        std::vector<qint64> wanted = listed;
        if (select_all) {
            s->view()->setFocus();
            // Pressed while just the first window is there and the count unknown, yet the
            // selection must take in everything the search finds.
            QTest::keyClick(s->view(), Qt::Key_A, Qt::ControlModifier);
        } else {
            // Rows 4 to 28 of the list: read as the selection reaches them.
            read_to_the_end(*s->model());
            const QModelIndex from = s->view()->cell(4, Col::Naam);
            const QModelIndex to = s->view()->cell(28, Col::Naam);
            s->view()->selectionModel()->select(QItemSelection(from, to),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Rows 4 to 28 inclusive are 25 pieces. The end of the range is exclusive, hence 29.
            wanted.assign(listed.begin() + 4, listed.begin() + 29);
        }
        QCOMPARE(s->selected_ids(), wanted);
        // A query that gives no row returns -1, which can't match any of the counts expected
        // below.
        const auto count_where = [&app](const QString& condition) {
            QSqlQuery q(app.db().conn());
            q.exec("SELECT COUNT(*) FROM items WHERE " + condition);
            return q.next() ? q.value(0).toLongLong() : -1;
        };
        const qint64 before = app.db().count_items();
        f.dialogs.answer_question(true);
        if (remove) {
            // Puts the current row inside the selection before the key is pressed. NoUpdate leaves
            // the selection as it is.
            s->view()->selectionModel()->setCurrentIndex(s->view()->cell(select_all ? 0 : 4, Col::Naam),
                                                         QItemSelectionModel::NoUpdate);
            QTest::keyClick(s->view(), Qt::Key_Delete);
            QCOMPARE(app.db().count_items(), before - qint64(wanted.size()));
            QString kept;
            for (const qint64 id : wanted)
                kept += (kept.isEmpty() ? "" : ",") + QString::number(id);
            // The total above shows that the right number of pieces is gone, this that they are
            // the selected ones. Together they leave no room for another piece having been
            // deleted.
            QCOMPARE(count_where("id IN (" + kept + ")"), 0);
            app.body()->findChild<QPushButton*>("undo_button")->click();
            QCOMPARE(app.db().count_items(), before);
            // The undo must bring the pieces back under their old ids; the right total with new
            // ids wouldn't do.
            QCOMPARE(count_where("id IN (" + kept + ")"), qint64(wanted.size()));
        } else {
            s->findChild<QPushButton*>("edit_selection_button")->click();
            auto* window = app.findChild<BulkEditWindow*>("bulk_edit_window");
            QVERIFY(window);
            window->field("doosnummer")->setText("D9");
            window->findChild<QPushButton*>("bulk_save")->click();
            // The number of changed pieces and then each id by itself: with both right, no piece
            // outside the selection can have been edited.
            QCOMPARE(count_where("doosnummer = 'D9'"), qint64(wanted.size()));
            for (const qint64 id : wanted)
                QCOMPARE(count_where(QStringLiteral("doosnummer = 'D9' AND id = %1").arg(id)), 1);
        }
        flush_deletes();
    }
};

QTEST_MAIN(TestCollectionWindows)
#include "test_collection_windows.moc"
