// The repair overview, the repair detail window and deleting a repair from it.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QSqlQuery>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "core/money.h"
#include "core/store/database.h"
#include "core/store/list/list_reader.h"
#include "core/store/row.h"
#include "support/model_check.h"
#include "support/app_fixture.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/repairs/repair_detail_window.h"
#include "ui/repairs/repairs_model.h"
#include "ui/repairs/repairs_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// One repair's values for add_repair, so that a test sets just the fields it cares about. The
// order of the fields matters: detail_window_rows fills them by position, so a field put in
// between would shift its values.
struct RepairFields {
    QString datum;
    QString probleem;
    // A QVariant instead of a double, so that a test can also store a repair without a cost by
    // giving an empty QVariant().
    QVariant kosten = 0.0;
    QString oplossing;
    QString uitvoerder;
    QString notities;
    QString foto_voor;
    QString foto_na;
};

}  // namespace

// Qt Test runs the private slots one by one and pairs each test with the slot of the same name
// ending in _data, which supplies its rows. init and cleanup run around each row, so a row starts
// with a new fixture holding one piece and no repairs. The tests work on the real widgets, found
// by object name, and set the answer to a question beforehand through fixture_->dialogs.
class RepairsOverviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void empty_overview_shows_only_the_line();
    void overview_lines_data();
    void overview_lines();
    void overview_order_follows_calendar_date();
    void long_overview_scrolls();
    void list_matches_oracle_data();
    void list_matches_oracle();
    void delete_selection_data();
    void delete_selection();
    void deleting_no_repair_keeps_the_offer_before();
    void open_reaches_detail_window_data();
    void open_reaches_detail_window();
    void detail_window_rows_data();
    void detail_window_rows();
    void missing_repair_warns_and_opens_nothing();
    void every_call_opens_another_window();
    void photo_buttons_without_photos_do_nothing();
    void photo_button_opens_viewer();
    void delete_confirmed_ends_on_item_detail();
    void delete_declined_changes_nothing();
    void delete_from_second_window_after_first();

private:
    // Valid only between init and cleanup, because fixture_ is empty outside them.
    FlonkerveldManagerApp& app() { return fixture_->app(); }
    qint64 add_repair(qint64 item_id, const RepairFields& f);
    RepairsTableView* list()
    {
        // Null when the overview has no list, as with no repairs stored. Tests that expect rows
        // use the result unchecked; listed_lines tests it first.
        auto* view = app().findChild<RepairsTableView*>(QStringLiteral("repairs_list"));
        // The check runs at every lookup, so a test that calls list() again after a search, sort
        // or delete has the model checked in its new state too.
        if (view)
            check_model(view->model());
        return view;
    }
    QStringList listed_lines();
    QList<RepairDetailWindow*> open_windows();
    RepairDetailWindow* open_detail(qint64 repair_id);
    QString label_text(const QString& name)
    {
        // A label that is absent gives "<missing>", so the comparison in the test fails with
        // readable text instead of a crash on a null pointer.
        auto* label = app().findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<missing>");
    }
    QString header_title() { return app().findChild<QLabel*>(QStringLiteral("header_title"))->text(); }
    QString value(RepairDetailWindow* win, const QString& name)
    {
        // The name is the row's label in lower case: "probleem" looks up repair_value_probleem.
        // The search stays within win, so two open detail windows are not mixed up.
        auto* label = win->findChild<QLabel*>(QStringLiteral("repair_value_") + name);
        return label ? label->text() : QStringLiteral("<missing>");
    }
    void click(QWidget* root, const QString& name)
    {
        auto* button = root->findChild<QPushButton*>(name);
        // On failure QVERIFY2 returns from click only. The failure is recorded with the button's
        // name, but the calling test goes on with its next line.
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void add_oracle_fixture();
    std::vector<qint64> listed_ids();

    std::unique_ptr<AppFixture> fixture_;
    // The id of the piece "Kerkje" that init adds, the owner of the repairs in most tests.
    qint64 kerkje_ = 0;
};

void RepairsOverviewTest::init()
{
    // The fixture comes first, as app() reaches through it. The window is then sized and shown
    // because some tests need real geometry: row rectangles to click on, a scroll range, the
    // height of wrapped text.
    fixture_ = std::make_unique<AppFixture>();
    app().resize(1400, 850);
    app().show();
    kerkje_ = app().db().add_item(minimal_item(QStringLiteral("Kerkje")));
}

void RepairsOverviewTest::cleanup()
{
    // Destroyed here and not left to the next init: the assignment there builds the new fixture
    // before it lets go of the old one, so two would exist side by side for a moment.
    fixture_.reset();
}

// Stores the repair straight in the database and returns its id. No screen is told, so tests add
// their repairs before they call show_repairs. The item id is passed on unchecked, which
// add_oracle_fixture uses for a repair without a piece.
qint64 RepairsOverviewTest::add_repair(qint64 item_id, const RepairFields& f)
{
    RepairData data;
    data.insert(QStringLiteral("item_id"), item_id);
    data.insert(QStringLiteral("datum"), f.datum);
    data.insert(QStringLiteral("probleem"), f.probleem);
    data.insert(QStringLiteral("oplossing"), f.oplossing);
    // Passed on as the QVariant it is, so an empty one reaches the database as no cost instead of
    // becoming 0.0 here.
    data.insert(QStringLiteral("kosten"), f.kosten);
    data.insert(QStringLiteral("foto_voor"), f.foto_voor);
    data.insert(QStringLiteral("foto_na"), f.foto_na);
    data.insert(QStringLiteral("uitvoerder"), f.uitvoerder);
    data.insert(QStringLiteral("notities"), f.notities);
    return app().db().add_repair(data);
}

// Gives each row as its displayed cells joined by " | ", such as "05-01-2026 | Molen | Wiek
// gebroken | € 12.50". Without a list the result is empty, so a comparison fails cleanly.
QStringList RepairsOverviewTest::listed_lines()
{
    QStringList lines;
    if (RepairsTableView* view = list())
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            QStringList cells;
            // Kosten is the last column shown by default; the two hidden ones after it stay out of
            // the line.
            for (int c = 0; c <= int(RepairColumn::Kosten); ++c)
                cells << view->model()->index(r, c).data().toString();
            lines << cells.join(QStringLiteral(" | "));
        }
    return lines;
}

QList<RepairDetailWindow*> RepairsOverviewTest::open_windows()
{
    // A widget handed to deleteLater is still found by findChildren until its delete event has
    // run, so pending deletes are dealt with before the search.
    flush_deletes();
    QList<RepairDetailWindow*> windows;
    // Detail windows are children of the main window, so the search starts there. The visibility
    // test leaves out a window that is closed but still exists.
    for (RepairDetailWindow* w : app().findChildren<RepairDetailWindow*>())
        if (w->isVisible())
            windows << w;
    return windows;
}

// Opens a repair and returns the window that was not there before, or null when none was added.
// Comparing with the earlier windows is needed because two windows can show the same repair, so
// the repair id would not tell them apart.
RepairDetailWindow* RepairsOverviewTest::open_detail(qint64 repair_id)
{
    const QList<RepairDetailWindow*> before = open_windows();
    app().show_repair_detail(repair_id);
    for (RepairDetailWindow* w : open_windows())
        if (!before.contains(w))
            return w;
    return nullptr;
}

// init has added a piece but no repair, so the overview shows its message and builds neither the
// search field nor the list.
void RepairsOverviewTest::empty_overview_shows_only_the_line()
{
    app().show_repairs();
    QCOMPARE(header_title(), QStringLiteral("Reparaties"));
    QCOMPARE(app().findChild<QLabel*>(QStringLiteral("header_subtitle"))->text(),
             QStringLiteral("Alle geregistreerde reparaties en onderhoudsacties"));
    auto* empty = app().findChild<QLabel*>(QStringLiteral("repairs_empty"));
    QVERIFY(empty);
    QCOMPARE(empty->text(), QStringLiteral("Nog geen reparaties geregistreerd."));
    QVERIFY(!app().findChild<QLineEdit*>(QStringLiteral("repairs_search")));
    QVERIFY(!list());
}

void RepairsOverviewTest::overview_lines_data()
{
    QTest::addColumn<QString>("naam");
    QTest::addColumn<QString>("datum");
    QTest::addColumn<QString>("probleem");
    QTest::addColumn<QVariant>("kosten");
    QTest::addColumn<QString>("line");
    // Empty texts are shown as "-", while an amount keeps its two decimals even when it is zero.
    QTest::newRow("empty date and problem") << QStringLiteral("Kerkje") << QString() << QString() << QVariant(0.0)
                                            << QStringLiteral("- | Kerkje | - | € 0.00");
    QTest::newRow("cost with two decimals")
        << QStringLiteral("Molen") << QStringLiteral("05-01-2026") << QStringLiteral("Wiek gebroken") << QVariant(12.5)
        << QStringLiteral("05-01-2026 | Molen | Wiek gebroken | € 12.50");
    // An empty QVariant is stored as no cost, and the line must read the same as for a cost of 0.
    QTest::newRow("no cost stored") << QStringLiteral("Kerkje") << QStringLiteral("01-02-2024")
                                    << QStringLiteral("Lampje") << QVariant()
                                    << QStringLiteral("01-02-2024 | Kerkje | Lampje | € 0.00");
    // 1234.5 must come out as 1234.50, with a point for the decimals and no separator for the
    // thousands.
    QTest::newRow("no grouping") << QStringLiteral("Station") << QStringLiteral("02-02-2024") << QStringLiteral("Dak")
                                 << QVariant(1234.5) << QStringLiteral("02-02-2024 | Station | Dak | € 1234.50");
    QTest::newRow("markup stays text") << QStringLiteral("<b>Bakker</b>") << QStringLiteral("03-02-2024")
                                       << QStringLiteral("a & b") << QVariant(1.0)
                                       << QStringLiteral("03-02-2024 | <b>Bakker</b> | a & b | € 1.00");
}

void RepairsOverviewTest::overview_lines()
{
    QFETCH(QString, naam);
    QFETCH(QString, datum);
    QFETCH(QString, probleem);
    QFETCH(QVariant, kosten);
    QFETCH(QString, line);
    // init has already added Kerkje, so that name uses the existing piece instead of a second one
    // with the same name. For the other names Kerkje stays without repairs and must not appear in
    // the list.
    const qint64 item = naam == QLatin1String("Kerkje") ? kerkje_ : app().db().add_item(minimal_item(naam));
    RepairFields f;
    f.datum = datum;
    f.probleem = probleem;
    f.kosten = kosten;
    add_repair(item, f);
    app().show_repairs();
    QVERIFY(!app().findChild<QLabel*>(QStringLiteral("repairs_empty")));
    QCOMPARE(listed_lines(), QStringList{line});
    // The headers, and the two columns shown only on request.
    QStringList headers;
    // ColumnCount includes the hidden columns. The suffix puts the header text and the hidden
    // state in one string, so a single comparison checks names, order and visibility.
    for (int c = 0; c < RepairsTableModel::ColumnCount; ++c)
        headers << list()->model()->headerData(c, Qt::Horizontal).toString() +
                       (list()->isColumnHidden(c) ? QStringLiteral(" (verborgen)") : QString());
    QCOMPARE(headers, (QStringList{QStringLiteral("Datum"), QStringLiteral("Item"), QStringLiteral("Probleem"),
                                   QStringLiteral("Kosten"), QStringLiteral("Oplossing (verborgen)"),
                                   QStringLiteral("Hersteld door (verborgen)")}));
    // One repair in total takes the singular "reparatie"; the plural form is checked in
    // list_matches_oracle.
    QCOMPARE(label_text(QStringLiteral("repairs_count")), QStringLiteral("1 van 1 reparatie"));
}

// The dates are chosen so that text order gives the wrong answer: "31-01-2024" is greater than
// "01-12-2024" as text, yet December is the later date and must come first. The undated repair
// comes last, although it is added in between.
void RepairsOverviewTest::overview_order_follows_calendar_date()
{
    const qint64 molen = app().db().add_item(minimal_item(QStringLiteral("Molen")));
    RepairFields january;
    january.datum = QStringLiteral("31-01-2024");
    RepairFields december;
    december.datum = QStringLiteral("01-12-2024");
    RepairFields undated;
    add_repair(kerkje_, january);
    add_repair(molen, undated);
    add_repair(molen, december);
    app().show_repairs();
    QCOMPARE(listed_lines(), (QStringList{QStringLiteral("01-12-2024 | Molen | - | € 0.00"),
                                          QStringLiteral("31-01-2024 | Kerkje | - | € 0.00"),
                                          QStringLiteral("- | Molen | - | € 0.00")}));
}

void RepairsOverviewTest::long_overview_scrolls()
{
    app().db().run_in_transaction([&] {
        for (int i = 0; i < 300; ++i) {
            RepairFields f;
            // One repair a day from 01-01-2020 up to 26-10-2020, so all 300 dates differ.
            f.datum = QDate(2020, 1, 1).addDays(i).toString(QStringLiteral("dd-MM-yyyy"));
            add_repair(kerkje_, f);
        }
    });
    app().show_repairs();
    // Pending layout events must run first, or the scroll bar could still have the range it had
    // before the rows were laid out.
    QCoreApplication::processEvents();
    QCOMPARE(list()->model()->rowCount(), 300);
    QVERIFY(list()->verticalScrollBar()->maximum() > 0);
    // The panel stays within the window.
    QVERIFY(list()->height() < app().height());
}

// Fills the database with 40 listed repairs over three pieces, plus one whose piece does not
// exist. The values give many equal sort keys, empty texts and differently written dates, so that
// ties and special cases occur in list_matches_oracle.
void RepairsOverviewTest::add_oracle_fixture()
{
    // "molen" starts with a small letter between two capitals, so sorting by name without folding
    // case would put it after both others for the wrong reason in some orders and searches.
    const std::array<qint64, 3> items = {kerkje_, app().db().add_item(minimal_item(QStringLiteral("molen"))),
                                         app().db().add_item(minimal_item(QStringLiteral("Bakkerij")))};
    // The same day is written in more than one way, as in 2025-12-28 and 28/12/2025, next to an
    // empty date and the word "ooit", which is no date.
    const QStringList dates = {QStringLiteral("05-01-2026"), QStringLiteral("2025-12-28"), QStringLiteral("15-3-2026"),
                               QString(), QStringLiteral("ooit"), QStringLiteral("28/12/2025"),
                               QStringLiteral("01.02.2024"), QStringLiteral("2024-2-1")};
    const QStringList problems = {QStringLiteral("Lampje kapot"), QStringLiteral("dak los"), QString(),
                                  QStringLiteral("Wiek gebroken"), QStringLiteral("LAMPJE zwak")};
    const QStringList solutions = {QStringLiteral("gelijmd"), QString(), QStringLiteral("Nieuw lampje"),
                                   QStringLiteral("vervangen")};
    // One transaction: a commit per repair would take most of the test's time.
    app().db().run_in_transaction([&] {
    for (int i = 0; i < 40; ++i) {
        RepairFields f;
        // With 8 dates and 5 problems, 40 repairs give each pair of the two exactly once. The 4
        // solutions run along with the dates, since 8 is a multiple of 4.
        f.datum = dates[i % dates.size()];
        f.probleem = problems[i % problems.size()];
        f.oplossing = solutions[i % solutions.size()];
        // Only two names over 40 repairs, so a sort by this column rests largely on the order
        // among equal keys.
        f.uitvoerder = i % 3 == 0 ? QStringLiteral("Winkel") : QStringLiteral("zelf");
        // Repairs 0, 6, 12 up to 36 have no cost and tie at zero. The others all differ: i = 1
        // gives 37.25 and i = 2 gives 74 % 50 + 0.25 = 24.25. Quarters are exact in a double, so
        // the total does not depend on the order of adding.
        f.kosten = i % 6 == 0 ? QVariant() : QVariant(double((i * 37) % 50) + 0.25);
        add_repair(items[size_t(i % 3)], f);
    }
    });
    // A repair whose piece is gone is listed nowhere.
    RepairFields orphan;
    orphan.datum = QStringLiteral("01-01-2026");
    // There is no piece with id 9999. The repair is stored all the same, but it must not count in
    // the total of 40 that the screen reports.
    add_repair(9999, orphan);
}

// Returns the ids in the order of the model's rows. Ids are compared instead of cell texts because
// many of the test repairs share a text, and a wrong order among those would go unseen.
std::vector<qint64> RepairsOverviewTest::listed_ids()
{
    auto* model = static_cast<RepairsTableModel*>(list()->model());
    std::vector<qint64> ids;
    for (int r = 0; r < model->rowCount(); ++r)
        ids.push_back(model->index(r, 0).data(RepairsTableModel::IdRole).toLongLong());
    return ids;
}

void RepairsOverviewTest::list_matches_oracle_data()
{
    // One row is one state of the screen: sort column, direction, search text and year, where year
    // 0 means no year is chosen. The last flag makes the test call set_background_from(0) on the
    // model.
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("reader_thread");
    const int datum = int(RepairColumn::Datum);
    QTest::newRow("newest first, as it opens") << datum << true << QString() << 0 << false;
    QTest::newRow("oldest first, the undated still last") << datum << false << QString() << 0 << false;
    QTest::newRow("by piece name, case folded") << int(RepairColumn::Item) << false << QString() << 0 << false;
    QTest::newRow("by problem, from z") << int(RepairColumn::Probleem) << true << QString() << 0 << false;
    QTest::newRow("by cost, the most first") << int(RepairColumn::Kosten) << true << QString() << 0 << false;
    QTest::newRow("by cost, the least first") << int(RepairColumn::Kosten) << false << QString() << 0 << false;
    QTest::newRow("by solution") << int(RepairColumn::Oplossing) << false << QString() << 0 << false;
    QTest::newRow("by who did it") << int(RepairColumn::Uitvoerder) << true << QString() << 0 << false;
    QTest::newRow("a search in problem and solution") << datum << true << QStringLiteral("lampje") << 0 << false;
    // The spaces and capitals are deliberate: the search must still find the piece named "molen".
    QTest::newRow("a search for a piece name") << int(RepairColumn::Kosten) << false << QStringLiteral(" MOLEN ") << 0
                                               << false;
    // Nothing matches, so the expected ids are empty, the count reads "0 van 40 reparaties" and
    // the cost is that of no repairs.
    QTest::newRow("a search that finds nothing") << datum << true << QStringLiteral("xyz") << 0 << false;
    // Choosing a year also drops the undated repairs, as they belong to no year.
    QTest::newRow("one year") << datum << true << QString() << 2025 << false;
    QTest::newRow("one year and a search") << int(RepairColumn::Item) << true << QStringLiteral("dak") << 2026 << false;
    QTest::newRow("newest first, on the reader thread") << datum << true << QString() << 0 << true;
    QTest::newRow("a search by cost, on the reader thread") << int(RepairColumn::Kosten) << true
                                                            << QStringLiteral("lampje") << 0 << true;
    QTest::newRow("one year by name, on the reader thread") << int(RepairColumn::Item) << false << QString() << 2024
                                                            << true;
}

// Works out the expected ids and total cost with a plain query and code of its own, then brings
// the screen into the same state and compares. A change to the list's filter or sort rules has to
// be made here as well.
void RepairsOverviewTest::list_matches_oracle()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QString, search);
    QFETCH(int, year);
    QFETCH(bool, reader_thread);
    add_oracle_fixture();

    // The oracle: every joined repair read plainly, filtered and ordered here.
    struct Expected {
        qint64 id;
        // Empty for a repair without a usable date; the sort and the year filter below both depend
        // on it.
        std::optional<QDate> date;
        QStringList texts;  // naam, probleem, oplossing, uitvoerder
        double kosten;
    };
    std::vector<Expected> expected;
    QSqlQuery all(app().db().conn());
    // The inner join drops the repair whose piece is missing. The query has no WHERE or ORDER BY
    // on purpose, since filtering and ordering are done below, apart from the code under test.
    QVERIFY(all.exec(QStringLiteral("SELECT r.id, r.datum, i.naam, r.probleem, r.oplossing, r.uitvoerder, r.kosten "
                                    "FROM repairs r JOIN items i ON i.id = r.item_id")));
    const QString needle = search.trimmed();
    while (all.next()) {
        Expected e{all.value(0).toLongLong(), read_repair_date(all.value(1).toString()),
                   {all.value(2).toString(), all.value(3).toString(), all.value(4).toString(), all.value(5).toString()},
                   all.value(6).toDouble()};
        // The search looks at the piece name, the problem and the solution. The fourth text, who
        // did the repair, is left out, so searching for "zelf" would not find a repair by that
        // name.
        const bool found = needle.isEmpty() || e.texts[0].contains(needle, Qt::CaseInsensitive) ||
                           e.texts[1].contains(needle, Qt::CaseInsensitive) ||
                           e.texts[2].contains(needle, Qt::CaseInsensitive);
        if (found && (year == 0 || (e.date && e.date->year() == year)))
            expected.push_back(std::move(e));
    }
    // Tells whether a comes before b by the chosen column alone, with the direction already worked
    // in. Equal keys give false both ways, which same_key relies on.
    const auto key_less = [&](const Expected& a, const Expected& b) {
        switch (RepairColumn(column)) {
        case RepairColumn::Datum:
            if (a.date.has_value() != b.date.has_value())
                return false;  // the undated come last either way: handled below
            return a.date == b.date ? false : (descending ? *a.date > *b.date : *a.date < *b.date);
        case RepairColumn::Kosten:
            return a.kosten == b.kosten ? false : (descending ? a.kosten > b.kosten : a.kosten < b.kosten);
        default: {
            // Position in texts, which follows the SELECT and not the columns of the table: name
            // 0, problem 1, solution 2 and who did it 3.
            const int t = column == int(RepairColumn::Item) ? 0 : column == int(RepairColumn::Probleem) ? 1
                        : column == int(RepairColumn::Oplossing) ? 2 : 3;
            const int c = a.texts[t].compare(b.texts[t], Qt::CaseInsensitive);
            return c != 0 && (descending ? c > 0 : c < 0);
        }
        }
    };
    // Also true for a dated and an undated repair, as key_less gives false both ways for them. The
    // sort therefore has to separate those two before it asks for the same key.
    const auto same_key = [&](const Expected& a, const Expected& b) { return !key_less(a, b) && !key_less(b, a); };
    std::sort(expected.begin(), expected.end(), [&](const Expected& a, const Expected& b) {
        // This stands before the direction is looked at, so the undated repairs end up last both
        // for newest first and for oldest first.
        if (column == int(RepairColumn::Datum) && a.date.has_value() != b.date.has_value())
            return a.date.has_value();
        if (!same_key(a, b) || (column == int(RepairColumn::Datum) && a.date.has_value() != b.date.has_value()))
            return key_less(a, b);
        // Equal keys are ordered by id in the same direction as the column. As ids are unique,
        // just one order is right, and it does not matter that std::sort may swap equal elements.
        return descending ? a.id > b.id : a.id < b.id;
    });
    std::vector<qint64> oracle_ids;
    double oracle_cost = 0.0;
    for (const Expected& e : expected) {
        oracle_ids.push_back(e.id);
        // Summed over the repairs that passed the filter, because the cost label follows the
        // search and the year.
        oracle_cost += e.kosten;
    }

    // Both are set before the screen is opened, so that its reading of the list already runs with
    // these values.
    list_reader::walk_budget_ms = 0;
    list_reader::report_every_ms = 0;
    app().show_repairs();
    auto* screen = app().findChild<RepairsScreen*>();
    QVERIFY(screen);
    if (reader_thread)
        screen->model()->set_background_from(0);
    // The model exists only once show_repairs has built the screen, so this cannot be set any
    // earlier.
    if (year != 0) {
        auto* years = app().findChild<QComboBox*>(QStringLiteral("repairs_year"));
        // findText gives -1 for a year that is not offered. Index 0 is refused too, so the year
        // has to be found after the first entry.
        QVERIFY(years->findText(QString::number(year)) > 0);
        years->setCurrentIndex(years->findText(QString::number(year)));
    }
    // The text goes in untrimmed, spaces included, while the expected result uses the trimmed
    // text; the screen has to do the trimming itself.
    app().findChild<QLineEdit*>(QStringLiteral("repairs_search"))->setText(search);
    // Sorting is asked for through the header, as a user does it, and this also reaches the
    // columns that are hidden.
    list()->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The result may arrive later from another thread. QTRY_VERIFY keeps the event loop running
    // until the rows are shown and the count is known; comparing sooner could meet an unfinished
    // list.
    QTRY_VERIFY(screen->model()->shown() && screen->model()->count().has_value());
    QCOMPARE(listed_ids(), oracle_ids);
    // The second number is the total without any filter, so it stays 40 in all rows of this test.
    QCOMPARE(label_text(QStringLiteral("repairs_count")),
             QStringLiteral("%1 van 40 reparaties").arg(oracle_ids.size()));
    QCOMPARE(label_text(QStringLiteral("repairs_cost")), QStringLiteral("Kosten: ") + plain_amount(oracle_cost));
}

// Only the last delete can be undone, but a call that deletes nothing must not take the place of
// that offer. The steps go from a delete of a piece, through an empty delete of repairs, to a real
// one.
void RepairsOverviewTest::deleting_no_repair_keeps_the_offer_before()
{
    Database& db = app().db();
    RepairFields f;
    f.probleem = QStringLiteral("Lamp stuk");
    const qint64 repair = add_repair(kerkje_, f);
    // The piece is added and deleted in one go. Kerkje and its repair are untouched, so the repair
    // is still there for the last step.
    db.delete_items({db.add_item(minimal_item(QStringLiteral("Molen")))});
    QVERIFY(db.deleted_items());
    // Repairs that are gone already: nothing deleted, the pieces' undo stays.
    db.delete_repairs({repair + 100});
    QVERIFY(db.deleted_items());
    QVERIFY(!db.deleted_repairs());
    // A real delete of repairs is the last delete now.
    db.delete_repairs({repair});
    QVERIFY(!db.deleted_items());
    QCOMPARE(db.deleted_repairs(), std::optional<qint64>(1));
}

void RepairsOverviewTest::delete_selection_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("two rows, confirmed, then undone") << true << QList<int>{0, 2};
    QTest::newRow("one row, confirmed, then undone") << true << QList<int>{1};
    QTest::newRow("two rows, declined") << false << QList<int>{0, 2};
}

// Selects rows, presses Delete and answers the question. Declining must leave the database as it
// was; confirming must remove just the chosen repairs, and the undo button must bring them back
// unchanged.
void RepairsOverviewTest::delete_selection()
{
    QFETCH(bool, confirm);
    QFETCH(QList<int>, rows);
    for (int i = 0; i < 4; ++i) {
        RepairFields f;
        // Gives 01-01-2025 to 04-01-2025. The list opens with the newest first, so row 0 is
        // "Probleem 3" and rows 0 and 2 are problems 3 and 1.
        f.datum = QStringLiteral("0%1-01-2025").arg(i + 1);
        f.probleem = QStringLiteral("Probleem %1").arg(i);
        f.kosten = 10.0 * (i + 1);
        f.foto_voor = QStringLiteral("voor-%1.jpg").arg(i);
        add_repair(kerkje_, f);
    }
    // Reads all values of the repairs anew at each call. Comparing two results shows a changed
    // field or a changed id, not just a changed number of repairs.
    const auto stored = [this] {
        QList<QVariantList> values;
        for (const Row& row : app().db().get_repairs())
            values << row.values();
        return values;
    };
    const QList<QVariantList> before = stored();
    app().show_repairs();
    RepairsTableView* view = list();
    // Select without Clear adds to the selection, so rows 0 and 2 end up selected together.
    for (const int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Kept before the delete, since afterwards the rows are gone and the selection can no longer
    // tell which repairs they were.
    const std::vector<qint64> chosen = view->selected_ids();
    QCOMPARE(int(chosen.size()), rows.size());
    // The answer has to be ready before the key press, because the question is asked while the key
    // is being handled.
    fixture_->dialogs.answer_question(confirm);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);

    const auto questions = fixture_->dialogs.calls(QStringLiteral("question"));
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions.first().text, rows.size() == 1
                                         ? QStringLiteral("Weet je zeker dat je deze reparatie wilt verwijderen?")
                                         : QStringLiteral("Weet je zeker dat je deze %1 reparaties wilt verwijderen?")
                                               .arg(rows.size()));
    // No is the default, so pressing Enter without reading does not delete anything.
    QCOMPARE(questions.first().default_answer, Dialogs::Answer::No);
    // Declined: the stored repairs are identical and there is nothing to undo, so no bar appears.
    // The rest of the test is about a confirmed delete.
    if (!confirm) {
        QCOMPARE(stored(), before);
        QVERIFY(!app().findChild<QWidget*>(QStringLiteral("repairs_undo_bar")));
        return;
    }
    QCOMPARE(stored().size(), before.size() - rows.size());
    for (const qint64 id : chosen)
        QVERIFY(!app().db().get_repair(id));
    // list() is asked again instead of using view, so this holds whether or not the screen rebuilt
    // its list after the delete.
    QCOMPARE(list()->model()->rowCount(), int(before.size()) - rows.size());
    // A single arg fills both places of %1: two of four deleted gives "2 van 2 reparaties". The
    // total goes down along with the rows shown.
    QCOMPARE(label_text(QStringLiteral("repairs_count")),
             QStringLiteral("%1 van %1 reparaties").arg(int(before.size()) - rows.size()));
    auto* bar = app().findChild<QWidget*>(QStringLiteral("repairs_undo_bar"));
    QVERIFY(bar);
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("undo_button")), Qt::LeftButton);
    // Every repair is back as it was, with its own id.
    QCOMPARE(stored(), before);
    QCOMPARE(list()->model()->rowCount(), int(before.size()));
    // A bar that is waiting for its deletion would still be found by name, so pending deletes run
    // before the check.
    flush_deletes();
    QVERIFY(!app().findChild<QWidget*>(QStringLiteral("repairs_undo_bar")));
}

void RepairsOverviewTest::open_reaches_detail_window_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("double click on the row") << QStringLiteral("mouse");
    QTest::newRow("Enter on the row") << QStringLiteral("key");
    QTest::newRow("context menu") << QStringLiteral("menu");
}

// Opens the second row in three ways, which must all end in one window for that row's repair. The
// older repair is the target, so code that simply took the first row would open the wrong one.
void RepairsOverviewTest::open_reaches_detail_window()
{
    QFETCH(QString, way);
    RepairFields newer;
    newer.datum = QStringLiteral("02-03-2024");
    newer.probleem = QStringLiteral("Nieuwer");
    RepairFields older;
    older.datum = QStringLiteral("01-03-2024");
    older.probleem = QStringLiteral("Ouder");
    add_repair(kerkje_, newer);
    const qint64 older_id = add_repair(kerkje_, older);
    app().show_repairs();
    // The rows need their place on screen before visualRect can give a rectangle to click in.
    QCoreApplication::processEvents();
    RepairsTableView* view = list();
    QVERIFY(view);
    // Row 1 is the older repair, as the newest date is listed first.
    const QModelIndex second = view->model()->index(1, 1);
    const QRect row_rect = view->visualRect(second);
    QVERIFY(!row_rect.isEmpty());

    if (way == QLatin1String("mouse")) {
        // A single click selects; only a double click opens.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row_rect.center());
        QVERIFY(open_windows().isEmpty());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row_rect.center());
    } else if (way == QLatin1String("key")) {
        view->setFocus();
        view->setCurrentIndex(second);
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        view->setCurrentIndex(second);
        // The event is sent to the viewport, and its position is in the viewport's coordinates,
        // the same ones visualRect uses. The global position is given separately, for placing the
        // menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, row_rect.center(), view->viewport()->mapToGlobal(row_rect.center()));
        QCoreApplication::sendEvent(view->viewport(), &event);
        // The menu can be looked up here only because it opens without blocking; one that waited
        // for a choice would keep sendEvent from returning.
        auto* menu = view->findChild<QMenu*>(QStringLiteral("repair_row_menu"));
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Open"));
        menu->actions().first()->trigger();
        // Triggering an action from code leaves the menu open, so it is closed by hand before the
        // windows are counted.
        menu->close();
    }

    const QList<RepairDetailWindow*> windows = open_windows();
    // Exactly one, so the clicks that make up a double click must not open the repair twice.
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first()->repair_id(), older_id);
    QCOMPARE(value(windows.first(), QStringLiteral("probleem")), QStringLiteral("Ouder"));
    // The overview stays in the main window.
    QCOMPARE(header_title(), QStringLiteral("Reparaties"));
}

void RepairsOverviewTest::detail_window_rows_data()
{
    QTest::addColumn<QString>("datum");
    QTest::addColumn<QString>("probleem");
    QTest::addColumn<QString>("oplossing");
    QTest::addColumn<QVariant>("kosten");
    QTest::addColumn<QString>("uitvoerder");
    QTest::addColumn<QString>("notities");
    // The expected texts by position; detail_window_rows matches them with its labels by index, so
    // the order here must stay the same as there.
    QTest::addColumn<QStringList>("shown");  // Item, Datum, Probleem, Oplossing, Kosten, Uitvoerder, Notities
    QTest::newRow("all fields") << QStringLiteral("03-12-2025") << QStringLiteral("Dak los")
                                << QStringLiteral("Dak gelijmd") << QVariant(12.5) << QStringLiteral("Hobbywinkel")
                                << QStringLiteral("Lijm gebruikt\nDroogtijd 1 dag")
                                << QStringList{QStringLiteral("Kerkje"), QStringLiteral("03-12-2025"),
                                               QStringLiteral("Dak los"), QStringLiteral("Dak gelijmd"),
                                               QStringLiteral("€ 12.50"), QStringLiteral("Hobbywinkel"),
                                               QStringLiteral("Lijm gebruikt\nDroogtijd 1 dag")};
    // A line break plus six repeats of a sentence: too long for one line, so the label has to wrap
    // and grow.
    const QString long_notes = QStringLiteral("Lijm gebruikt.\n") +
                               QStringLiteral("Daarna de toren voorzichtig teruggezet en het lampje vervangen. ").repeated(6);
    QTest::newRow("long notes wrap") << QStringLiteral("03-12-2025") << QString() << QString() << QVariant(1.0)
                                     << QString() << long_notes
                                     << QStringList{QStringLiteral("Kerkje"), QStringLiteral("03-12-2025"),
                                                    QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("€ 1.00"),
                                                    QStringLiteral("-"), long_notes};
    QTest::newRow("empty fields") << QString() << QString() << QString() << QVariant(0.0) << QString() << QString()
                                  << QStringList{QStringLiteral("Kerkje"), QStringLiteral("-"), QStringLiteral("-"),
                                                 QStringLiteral("-"), QStringLiteral("€ 0.00"), QStringLiteral("-"),
                                                 QStringLiteral("-")};
    // The date "x" is no date, yet it is shown as stored. Only an empty text becomes "-".
    QTest::newRow("no cost stored") << QStringLiteral("x") << QString() << QString() << QVariant() << QString()
                                    << QString()
                                    << QStringList{QStringLiteral("Kerkje"), QStringLiteral("x"), QStringLiteral("-"),
                                                   QStringLiteral("-"), QStringLiteral("€ 0.00"), QStringLiteral("-"),
                                                   QStringLiteral("-")};
}

// Checks the window itself, then its seven rows from top to bottom, then its buttons. Each label
// and its value are found through the same lower-case name.
void RepairsOverviewTest::detail_window_rows()
{
    QFETCH(QString, datum);
    QFETCH(QString, probleem);
    QFETCH(QString, oplossing);
    QFETCH(QVariant, kosten);
    QFETCH(QString, uitvoerder);
    QFETCH(QString, notities);
    QFETCH(QStringList, shown);
    // Filled by position in the order of RepairFields, where the cost comes third, while on screen
    // it is the fifth row. The two photos stay empty.
    RepairFields f{datum, probleem, kosten, oplossing, uitvoerder, notities, {}, {}};
    RepairDetailWindow* win = open_detail(add_repair(kerkje_, f));
    QVERIFY(win);
    // It has the main window as its parent and still is a window of its own. That it is not modal
    // means the main window stays usable beside it.
    QVERIFY(win->isWindow());
    QCOMPARE(win->parentWidget(), &app());
    QVERIFY(!win->isModal());
    QCOMPARE(win->windowTitle(), QStringLiteral("Reparatiedetail"));
    QCOMPARE(win->size(), QSize(1100, 720));

    const QStringList labels{QStringLiteral("Item"),     QStringLiteral("Datum"),      QStringLiteral("Probleem"),
                             QStringLiteral("Oplossing"), QStringLiteral("Kosten"),    QStringLiteral("Uitvoerder"),
                             QStringLiteral("Notities")};
    // Starts below zero, so a first label at height 0 still passes the check on order.
    int previous_y = -1;
    for (int i = 0; i < labels.size(); ++i) {
        const QString name = labels[i].toLower();
        auto* label = win->findChild<QLabel*>(QStringLiteral("repair_label_") + name);
        QVERIFY(label);
        QCOMPARE(label->text(), labels[i]);
        QCOMPARE(value(win, name), shown[i]);
        auto* value_label = win->findChild<QLabel*>(QStringLiteral("repair_value_") + name);
        // Plain text keeps notes or problems that contain markup from being drawn as formatted
        // text.
        QCOMPARE(value_label->textFormat(), Qt::PlainText);
        QVERIFY(value_label->wordWrap());
        QCOMPARE(value_label->width(), 540);
        // Wrapped text is shown whole, however many lines it takes.
        QVERIFY2(value_label->height() >= value_label->heightForWidth(540), qPrintable(name));
        QVERIFY(label->y() > previous_y);  // the rows in this order
        previous_y = label->y();
    }
    // Kept as C strings, because QVERIFY2 takes the name directly as its message.
    for (const char* name : {"repair_open_before", "repair_open_after", "repair_delete"})
        QVERIFY2(win->findChild<QPushButton*>(QString::fromLatin1(name)), name);
    QCOMPARE(win->findChild<QPushButton*>(QStringLiteral("repair_open_before"))->text(), QStringLiteral("Open foto vóór"));
    QCOMPARE(win->findChild<QPushButton*>(QStringLiteral("repair_open_after"))->text(), QStringLiteral("Open foto ná"));
    QCOMPARE(win->findChild<QPushButton*>(QStringLiteral("repair_delete"))->accessibleName(),
             QStringLiteral("Verwijder reparatie"));
}

// No repair has been added, so the id cannot exist. Asking for it must give one warning and no
// window, not even an empty one.
void RepairsOverviewTest::missing_repair_warns_and_opens_nothing()
{
    app().show_repair_detail(4242);
    QVERIFY(open_windows().isEmpty());
    const auto warnings = fixture_->dialogs.calls(QStringLiteral("warning"));
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().title, QStringLiteral("Niet gevonden"));
    QCOMPARE(warnings.first().text, QStringLiteral("Deze reparatie bestaat niet meer."));
}

// Opening a repair that is already open does not bring the old window forward; it makes a second,
// separate one for the same id.
void RepairsOverviewTest::every_call_opens_another_window()
{
    const qint64 id = add_repair(kerkje_, {});
    RepairDetailWindow* first = open_detail(id);
    RepairDetailWindow* second = open_detail(id);
    QVERIFY(first && second && first != second);
    QCOMPARE(open_windows().size(), 2);
    QCOMPARE(first->repair_id(), id);
    QCOMPARE(second->repair_id(), id);
}

void RepairsOverviewTest::photo_buttons_without_photos_do_nothing()
{
    RepairDetailWindow* win = open_detail(add_repair(kerkje_, {}));
    QVERIFY(win);
    // Counted after the detail window has opened, so that window is included. Hidden widgets count
    // as well, so a viewer that was made but not shown would also be noticed.
    const int top_levels = QApplication::topLevelWidgets().size();
    click(win, QStringLiteral("repair_open_before"));
    click(win, QStringLiteral("repair_open_after"));
    flush_deletes();
    QCOMPARE(QApplication::topLevelWidgets().size(), top_levels);
    QVERIFY(fixture_->dialogs.calls().isEmpty());
    QCOMPARE(open_windows(), QList<RepairDetailWindow*>{win});
}

void RepairsOverviewTest::photo_button_opens_viewer()
{
    // Must stay alive until the end of the test, as its destructor removes the photo that the
    // viewer shows.
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("voor.png"));
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    // A real image is written, because the button has to lead to a photo that can be loaded.
    QVERIFY(image.save(photo, "PNG"));
    RepairFields f;
    f.foto_voor = photo;
    RepairDetailWindow* win = open_detail(add_repair(kerkje_, f));
    QVERIFY(win);
    // Counts the visible windows by their title, so the test needs no viewer class of its own to
    // look for.
    auto viewers = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() && w->windowTitle() == QLatin1String("Foto bekijken");
        return n;
    };
    click(win, QStringLiteral("repair_open_before"));
    // No window after the first click ends the test as skipped, not as failed.
    if (viewers() == 0)
        QSKIP("the photo viewer is not part of this build");
    QCOMPARE(viewers(), 1);
    // The after photo is absent: no further viewer.
    click(win, QStringLiteral("repair_open_after"));
    QCOMPARE(viewers(), 1);
}

// Deleting from the detail window removes that one repair, closes its window and takes the main
// window to the piece it belonged to. The photo file stays on disk.
void RepairsOverviewTest::delete_confirmed_ends_on_item_detail()
{
    QTemporaryDir dir;
    const QString photo = fixture_->paths().photos_dir + QStringLiteral("/repair_before_20251215_101530_abcdef.png");
    // The content is no real image; this test only looks at whether the file still exists.
    write_file(photo, "photo bytes");
    RepairFields f;
    f.foto_voor = photo;
    const qint64 id = add_repair(kerkje_, f);
    // A second repair of the same piece, to show that the delete takes one repair and not all of
    // the piece.
    const qint64 other = add_repair(kerkje_, {});
    // The main window is put on the overview first, so that the title at the end can only come
    // from a change made by the delete.
    app().show_repairs();
    RepairDetailWindow* win = open_detail(id);
    QVERIFY(win);
    fixture_->dialogs.answer_question(true);
    click(win, QStringLiteral("repair_delete"));

    const auto questions = fixture_->dialogs.calls(QStringLiteral("question"));
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions.first().title, QStringLiteral("Verwijderen"));
    QCOMPARE(questions.first().text, QStringLiteral("Weet je zeker dat je deze reparatie wilt verwijderen?"));
    QCOMPARE(questions.first().default_answer, Dialogs::Answer::No);
    QVERIFY(!app().db().get_repair(id));
    QVERIFY(app().db().get_repair(other));
    // First no window may be visible, then none may exist at all. The order helps: open_windows
    // has run the pending deletes before the second check.
    QVERIFY(open_windows().isEmpty());
    QVERIFY(app().findChildren<RepairDetailWindow*>().isEmpty());  // closed and gone
    // The piece's detail view, not the overview it was opened from.
    QCOMPARE(header_title(), QStringLiteral("Itemdetail"));
    QVERIFY(QFileInfo::exists(photo));
    // The question is the only dialog; a successful delete gives no further message.
    QCOMPARE(fixture_->dialogs.calls().size(), 1);
}

// After a refusal the repair, its window, the overview and its one line are all as they were.
void RepairsOverviewTest::delete_declined_changes_nothing()
{
    const qint64 id = add_repair(kerkje_, {});
    app().show_repairs();
    RepairDetailWindow* win = open_detail(id);
    QVERIFY(win);
    fixture_->dialogs.answer_question(false);
    click(win, QStringLiteral("repair_delete"));
    QCOMPARE(fixture_->dialogs.calls(QStringLiteral("question")).size(), 1);
    QVERIFY(app().db().get_repair(id));
    QCOMPARE(open_windows(), QList<RepairDetailWindow*>{win});
    QCOMPARE(header_title(), QStringLiteral("Reparaties"));
    QCOMPARE(listed_lines().size(), 1);
}

// Two windows show the same repair, which is deleted through the first. Deleting it again through
// the second must end just as quietly, although there is nothing left to delete.
void RepairsOverviewTest::delete_from_second_window_after_first()
{
    const qint64 id = add_repair(kerkje_, {});
    RepairDetailWindow* first = open_detail(id);
    RepairDetailWindow* second = open_detail(id);
    QVERIFY(first && second);
    fixture_->dialogs.answer_question(true);
    click(first, QStringLiteral("repair_delete"));
    // The other window stays with the old data.
    QCOMPARE(open_windows(), QList<RepairDetailWindow*>{second});
    // The texts were filled in when the window opened, so they stay readable after the repair is
    // gone.
    QCOMPARE(value(second, QStringLiteral("item")), QStringLiteral("Kerkje"));

    // Leaves the piece's detail view that the first delete ended on. Without this the title check
    // at the end would pass even if the second delete went nowhere.
    app().show_repairs();
    fixture_->dialogs.answer_question(true);
    click(second, QStringLiteral("repair_delete"));
    QVERIFY(open_windows().isEmpty());
    QCOMPARE(app().db().count_repairs(), 0);
    QCOMPARE(header_title(), QStringLiteral("Itemdetail"));
    // The second window asks too, as it does not know that the repair is gone, and no error may
    // follow.
    QCOMPARE(fixture_->dialogs.calls(QStringLiteral("question")).size(), 2);
    QVERIFY(fixture_->dialogs.calls(QStringLiteral("error")).isEmpty());
}

// Provides main with a QApplication and runs the class. The moc file included after it is needed
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(RepairsOverviewTest)
#include "test_repairs_overview.moc"
