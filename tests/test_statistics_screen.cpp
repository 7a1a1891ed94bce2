// The statistics screen, offscreen: what each chart shows against the
// figures of a small fixture, how it speaks to screen readers, the saved
// picture and the fit on a laptop screen.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QHorizontalPercentBarSeries>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

#include "support/app_fixture.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/statistics/charts.h"
#include "ui/statistics/statistics_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Gives null when the body is some other screen, because qobject_cast checks the real type. The
// body is looked up anew on each call, so tests call this again after show_statistics() instead of
// keeping the pointer.
StatisticsScreen* screen(FlonkerveldManagerApp& app)
{
    return qobject_cast<StatisticsScreen*>(app.body());
}

// The lookup goes by object name and yields null both when no statistics screen is open and when
// the screen holds no chart of that name. Tests that expect a chart therefore check the pointer or
// use it directly, and tests for a missing chart negate it.
ChartView* chart(FlonkerveldManagerApp& app, const char* name)
{
    return screen(app) ? screen(app)->findChild<ChartView*>(QString::fromLatin1(name)) : nullptr;
}

// A chart can mix kinds of series: the years chart holds bars and a line, so the wanted type picks
// one out. The result stays owned by the chart, and is null when no series of that type is
// present.
template <typename Series>
Series* first_series(ChartView* view)
{
    for (QAbstractSeries* s : view->chart()->series())
        if (auto* wanted = qobject_cast<Series*>(s))
            return wanted;
    return nullptr;
}

// The labels come back in axis order. On the horizontal bar charts index 0 is the bottom bar, so a
// list that reads largest first on screen is smallest first here.
QStringList category_labels(ChartView* view)
{
    for (QAbstractAxis* axis : view->chart()->axes())
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
            return categories->categories();
    return {};
}

// Copies the raw values of one set, in the same index order as category_labels(), so the two lists
// can be read side by side.
QList<double> values(QBarSet* set)
{
    QList<double> out;
    for (int i = 0; i < set->count(); ++i)
        out << set->at(i);
    return out;
}

// A small collection whose figures are worked out by hand below.
void add_fixture(Database& db)
{
    // The mill has to be added first, as the updates below address it as id 1. The purchase dates
    // come in several notations on purpose: 05-03-2019, 2021-01-10 and 1-6-2021 must all be read
    // as dates.
    add_piece(db, "Molen", {{"categorie", "Huizen"}, {"verzekeringswaarde", 1000.0}, {"aankoopprijs", 400.0},
                            {"aankoopdatum", "05-03-2019"}});
    // The leading space in " Huizen" must not make a category of its own: 1000 + 250 gives the
    // 1250 the tests expect for Huizen. The piece is sold, yet it still counts in the value, year
    // and timeline figures.
    add_piece(db, "Kerk", {{"categorie", " Huizen"}, {"verzekeringswaarde", 250.0}, {"aankoopprijs", 100.0},
                           {"aankoopdatum", "2021-01-10"}, {"status", "Verkocht"}});
    // Together with the church this makes the 2021 purchase total of 100 + 50.5 = 150.5, so that
    // cents are tested too.
    add_piece(db, "Herder", {{"categorie", "Figuren"}, {"verzekeringswaarde", 300.0}, {"aankoopprijs", 50.5},
                             {"aankoopdatum", "1-6-2021"}});
    // "ooit" cannot be read as a date, so this piece lands in the unknown year with its 0.5, and
    // the timeline counts its 50 from the day of entry.
    add_piece(db, "Lantaarn", {{"categorie", ""}, {"verzekeringswaarde", 50.0}, {"aankoopprijs", 0.5},
                               {"aankoopdatum", "ooit"}});
    // The mill valued lower for a day and then as before: a history, same totals.
    QSqlQuery(db.conn()).exec(
        "UPDATE items SET verzekeringswaarde = 900, updated_at = '2025-12-16 09:00:00' WHERE id = 1");
    // Setting updated_at by hand places the two changes on 16 and 17 December, after the entry day
    // of 15 December. The total goes 1600, 1500, 1600, and charts that show only current values
    // are unaffected by the detour.
    QSqlQuery(db.conn()).exec(
        "UPDATE items SET verzekeringswaarde = 1000, updated_at = '2025-12-17 09:00:00' WHERE id = 1");
}

}  // namespace

// Each test slot builds its own data and opens the screen itself. A slot whose name ends in _data
// supplies the rows for the slot with the same name without that ending, and QTest runs the latter
// once for each row.
class TestStatisticsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so no pieces, dialogs or windows carry over from
    // one to the next.
    void init() { fx_ = std::make_unique<AppFixture>(); }
    // Runs after a failed test as well. References to the app taken inside a test are valid only
    // until here.
    void cleanup() { fx_.reset(); }

    void the_dashboard_button_opens_the_screen()
    {
        FlonkerveldManagerApp& app = fx_->app();
        auto* more = app.body()->findChild<QPushButton*>("statistics_button");
        QVERIFY(more);
        QCOMPARE(more->text(), QString("Meer statistieken"));
        // The click replaces the dashboard as the app's body, so the button pointer is not used
        // after this.
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(screen(app));
        QCOMPARE(header_title(app), QString("Statistieken"));
    }

    void an_empty_collection_says_so()
    {
        FlonkerveldManagerApp& app = fx_->app();
        app.show_statistics();
        QCOMPARE(screen(app)->findChild<QLabel*>("statistics_empty")->text(),
                 QString("Nog geen gegevens voor grafieken."));
        QVERIFY(screen(app)->findChildren<ChartView*>().isEmpty());
        // With no charts there is nothing to save, so the button is present but disabled.
        QVERIFY(!screen(app)->findChild<QPushButton*>("save_charts_button")->isEnabled());
    }

    void a_large_collections_figures_are_read_on_a_thread_of_their_own_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("the charts show once read, as those of a small collection do") << true;
        QTest::newRow("a read that fails says so, with its reason") << false;
    }
    // Shows the same small collection twice, first read at once and then through the background
    // path, and expects equal charts. The second row makes the background read fail and expects a
    // message in place of the charts.
    void a_large_collections_figures_are_read_on_a_thread_of_their_own()
    {
        QFETCH(bool, readable);
        FlonkerveldManagerApp& app = fx_->app();
        add_fixture(app.db());
        const qint64 from = statistics_screen::background_from;
        // The threshold is a global that the fixture does not reset. The guard puts it back even
        // when a failing QVERIFY returns early, as otherwise later tests would find their charts
        // still loading.
        const auto restore = qScopeGuard([from] { statistics_screen::background_from = from; });
        // Looks up the screen on each call, because the test opens it twice and needs the charts
        // of the latest one.
        const auto descriptions = [&app] {
            QStringList out;
            for (ChartView* view : screen(app)->findChildren<ChartView*>())
                out << view->accessibleDescription();
            return out;
        };
        app.show_statistics();
        const QStringList at_once = descriptions();
        // Guards the comparison further down: two empty lists would also be equal. The fixture
        // names no series, so four charts appear and the series chart stays away.
        QCOMPARE(at_once.size(), 4);

        // At a threshold of 0 even four pieces are read in the background, so the test needs no
        // large collection. The first reading above had to come before this line to serve as the
        // reference.
        statistics_screen::background_from = 0;
        if (!readable)
            QVERIFY(QSqlQuery(app.db().conn()).exec("DROP TABLE item_statistics"));
        app.show_statistics();
        // Checked before any events are processed, while the screen must still be in its loading
        // state. An event loop run between opening the screen and these checks could let the
        // figures arrive first.
        QVERIFY(!screen(app)->figures_shown());
        QCOMPARE(screen(app)->findChild<QLabel*>("statistics_loading")->text(), QString("De statistieken worden geladen…"));
        QVERIFY(screen(app)->findChildren<ChartView*>().isEmpty());
        QVERIFY(!screen(app)->findChild<QPushButton*>("save_charts_button")->isEnabled());
        // Keeps processing events until the read is done or the wait times out. figures_shown()
        // must turn true after a failed read too, since both rows wait here.
        QTRY_VERIFY(screen(app)->figures_shown());
        QVERIFY(!screen(app)->findChild<QLabel*>("statistics_loading"));
        if (readable) {
            QCOMPARE(descriptions(), at_once);
            QVERIFY(screen(app)->findChild<QPushButton*>("save_charts_button")->isEnabled());
        } else {
            // Only the fixed start is compared, as the reason that follows comes from the failed
            // read.
            QVERIFY(screen(app)->findChild<QLabel*>("statistics_failure")->text().startsWith(
                "De statistieken konden niet worden geladen: "));
            QVERIFY(screen(app)->findChildren<ChartView*>().isEmpty());
            QVERIFY(!screen(app)->findChild<QPushButton*>("save_charts_button")->isEnabled());
        }
    }

    void the_charts_show_the_fixtures_figures()
    {
        FlonkerveldManagerApp& app = fx_->app();
        add_fixture(app.db());
        app.show_statistics();

        // Insured value per category, largest on top (the axis counts from the bottom).
        ChartView* categories = chart(app, "chart_categories");
        QVERIFY(categories);
        // Ascending from the bottom: 50, 300, 1250. The lantern's 50 is the amount under Onbekend.
        QCOMPARE(category_labels(categories), QStringList({"Onbekend", "Figuren", "Huizen"}));
        QCOMPARE(values(first_series<QHorizontalBarSeries>(categories)->barSets().first()),
                 QList<double>({50.0, 300.0, 1250.0}));

        // Pieces and purchase value per purchase year; "ooit" is no date.
        ChartView* years = chart(app, "chart_years");
        // Only years with purchases get a category, so 2020 leaves no gap between the two.
        QCOMPARE(category_labels(years), QStringList({"2019", "2021"}));
        QCOMPARE(values(first_series<QBarSeries>(years)->barSets().first()), QList<double>({1.0, 2.0}));
        // The x of a point is the index of its year on the category axis, not the year itself:
        // 2021 sits at 1, above its bar.
        QCOMPARE(first_series<QLineSeries>(years)->points(), QList<QPointF>({{0, 400.0}, {1, 150.5}}));
        // The undated piece is left out of both the bars and the line, so this label is where its
        // count and amount can be read.
        QCOMPARE(screen(app)->findChild<QLabel*>("years_unknown")->text(), QString("Onbekend: 1 stuk, € 0,50"));

        // The ring, with the counts in the legend.
        QPieSeries* ring = first_series<QPieSeries>(chart(app, "chart_statuses"));
        QStringList slices;
        for (QPieSlice* slice : ring->slices())
            slices << QStringLiteral("%1 = %2").arg(slice->label()).arg(slice->value());
        QCOMPARE(slices, QStringList({"In collectie (3) = 3", "Verkocht (1) = 1"}));

        // The four pieces came in on one day, three of them bought before:
        // each counts from its purchase date. The mill went down and back up.
        ChartView* timeline = chart(app, "chart_timeline");
        QVERIFY(timeline);
        QList<double> steps;
        for (const QPointF& p : first_series<QLineSeries>(timeline)->points())
            steps << p.y();
        // Each change takes two points, the old total and the new one, which draws a step instead
        // of a slope. Six changes give twelve points: 0 to 1000 (mill), 1250 (church), 1550
        // (shepherd), 1600 (lantern), then 1500 and 1600 for the mill's revaluation.
        QCOMPARE(steps, QList<double>({0, 1000, 1000, 1250, 1250, 1550, 1550, 1600, 1600, 1500, 1500, 1600}));
        QCOMPARE(screen(app)->findChild<QLabel*>("timeline_basis")->text(),
                 QString("Elk stuk telt vanaf zijn aankoopdatum (3 stukken), of vanaf de dag van invoeren waar de "
                         "aankoopdatum onbekend of later is (1 stuk)."));
        // Opening the screen must not raise a dialog, an error message included.
        QVERIFY(fx_->dialogs.calls().isEmpty());
    }

    void without_history_there_is_no_timeline()
    {
        FlonkerveldManagerApp& app = fx_->app();
        add_piece(app.db(), "Zonder waarde", {{"categorie", "Huizen"}});
        app.show_statistics();
        QVERIFY(chart(app, "chart_categories"));
        // A piece without an insured value leaves the timeline nothing to draw, while the category
        // chart still appears.
        QVERIFY(!chart(app, "chart_timeline"));
    }

    // The ten series with the most pieces and wishes, largest on top, each
    // as its share owned and its share wanted.
    void the_series_chart_shows_the_ten_largest_series()
    {
        FlonkerveldManagerApp& app = fx_->app();
        add_fixture(app.db());
        QVERIFY(!chart(app, "chart_series"));
        // Serie s gets s pieces and one wish, so the totals run from 2 to 13 and no two are equal.
        // The ten largest are then Serie 3 to Serie 12, and Serie 1 and 2 drop out.
        for (int s = 1; s <= 12; ++s) {
            const QString serie = QStringLiteral("Serie %1").arg(s);
            for (int i = 0; i < s; ++i)
                add_piece(app.db(), QStringLiteral("Stuk %1-%2").arg(s).arg(i), {{"serie", serie}});
            Wish wish;
            wish.naam = QStringLiteral("Wens %1").arg(s);
            wish.serie = serie;
            app.db().add_wish(wish);
        }
        // A sold piece is no longer owned: the series counts one piece less.
        add_piece(app.db(), "Verkocht", {{"serie", "Serie 12"}, {"status", "Verkocht"}});
        app.show_statistics();
        ChartView* view = chart(app, "chart_series");
        QVERIFY(view);
        QCOMPARE(category_labels(view), QStringList({"Serie 3", "Serie 4", "Serie 5", "Serie 6", "Serie 7", "Serie 8",
                                                     "Serie 9", "Serie 10", "Serie 11", "Serie 12"}));
        auto* bars = first_series<QHorizontalPercentBarSeries>(view);
        QVERIFY(bars);
        QCOMPARE(bars->barSets().size(), 2);
        QCOMPARE(bars->barSets()[0]->label(), QString("In bezit"));
        // The sets hold plain counts; the percent bar series scales them to shares when drawing.
        // Serie 12 would read 13 here if the sold piece were counted.
        QCOMPARE(values(bars->barSets()[0]), QList<double>({3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QCOMPARE(values(bars->barSets()[1]), QList<double>({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
        // The spoken order is largest first, the reverse of the axis. The percentage is owned
        // against owned plus wanted: 12 / 13 is 92% after rounding.
        QVERIFY(view->accessibleDescription().startsWith(
            "Hoe compleet de grootste series zijn: Serie 12 12 in bezit, 1 gezocht (92%); Serie 11 11 in bezit"));
        // Emitting the signal stands in for moving the mouse. Index 0 is the bottom bar, Serie 3,
        // and the tip gives both counts even when the wanted part is hovered: 3 / (3 + 1) is 75%.
        Q_EMIT bars->barSets()[1]->hovered(true, 0);
        QCOMPARE(view->last_tip(), QString("Serie 3: 3 in bezit, 1 gezocht (75% compleet)"));
    }

    void each_chart_states_its_figures_to_screen_readers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        // The description lists the largest category first, so it follows what is seen from top to
        // bottom and not the axis order.
        QTest::newRow("categories") << "chart_categories" << "Verzekeringswaarde per categorie"
                                    << "Verzekeringswaarde per categorie: Huizen € 1.250,00; Figuren € 300,00; "
                                       "Onbekend € 50,00";
        // The unknown year is part of the description, although on screen it stands in a label
        // beside the chart.
        QTest::newRow("years") << "chart_years" << "Stukken en aankoopwaarde per aankoopjaar"
                               << "Stukken en aankoopwaarde per aankoopjaar: 2019: 1 stuk, € 400,00; "
                                  "2021: 2 stukken, € 150,50; Onbekend: 1 stuk, € 0,50";
        QTest::newRow("statuses") << "chart_statuses" << "Collectie per status"
                                  << "Collectie per status: In collectie 3 stukken; Verkocht 1 stuk";
        // One entry for each date with the total after that day's change, so the twelve points of
        // the line become six figures. The explanation of which date counts is added at the end.
        QTest::newRow("timeline") << "chart_timeline" << "Verzekeringswaarde door de tijd"
                                  << "Verzekeringswaarde door de tijd: 05-03-2019 € 1.000,00; 10-01-2021 € 1.250,00; "
                                     "01-06-2021 € 1.550,00; 15-12-2025 € 1.600,00; 16-12-2025 € 1.500,00; "
                                     "17-12-2025 € 1.600,00. Elk stuk telt vanaf zijn aankoopdatum (3 stukken), of "
                                     "vanaf de dag van invoeren waar de aankoopdatum onbekend of later is (1 stuk).";
    }
    void each_chart_states_its_figures_to_screen_readers()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, description);
        FlonkerveldManagerApp& app = fx_->app();
        add_fixture(app.db());
        app.show_statistics();
        ChartView* view = chart(app, qPrintable(name));
        QVERIFY(view);
        QCOMPARE(view->accessibleName(), title);
        QCOMPARE(view->accessibleDescription(), description);
        // The visible title and the accessible name must be the same text, so that both kinds of
        // users know the chart by one name.
        QCOMPARE(view->chart()->title(), title);
    }

    void hovering_shows_the_exact_figure()
    {
        FlonkerveldManagerApp& app = fx_->app();
        add_fixture(app.db());
        // An amount this large checks that tips write out every digit and do not switch to an
        // exponent. It also puts Kluis on top, at index 3 of the category bars.
        add_piece(app.db(), "Dure", {{"categorie", "Kluis"}, {"verzekeringswaarde", 1e16}});
        app.show_statistics();
        ChartView* categories = chart(app, "chart_categories");
        QBarSet* bars = first_series<QHorizontalBarSeries>(categories)->barSets().first();
        Q_EMIT bars->hovered(true, 3);
        QCOMPARE(categories->last_tip(), QString("Kluis: € 10.000.000.000.000.000,00 (1 stuk)"));
        Q_EMIT bars->hovered(true, 2);
        QCOMPARE(categories->last_tip(), QString("Huizen: € 1.250,00 (2 stukken)"));

        ChartView* years = chart(app, "chart_years");
        Q_EMIT first_series<QBarSeries>(years)->barSets().first()->hovered(true, 1);
        QCOMPARE(years->last_tip(), QString("2021: 2 stukken, € 150,50"));
        // The line reports a position, not an index. An x of 0.2 is nearest to category 0, hence
        // 2019, and the y of 10, far from the real 400, does not matter.
        Q_EMIT first_series<QLineSeries>(years)->hovered(QPointF(0.2, 10), true);
        QCOMPARE(years->last_tip(), QString("2019: 1 stuk, € 400,00"));

        ChartView* statuses = chart(app, "chart_statuses");
        Q_EMIT first_series<QPieSeries>(statuses)->slices().last()->hovered(true);
        // Five pieces now, one of them sold: 1 / 5 is 20,0 %.
        QCOMPARE(statuses->last_tip(), QString("Verkocht: 1 stuk (20,0 %)"));

        ChartView* timeline = chart(app, "chart_timeline");
        // The time axis counts in milliseconds since the epoch, so the position is made from local
        // midnight of the entry day.
        const double import_day = double(QDateTime(QDate(2025, 12, 15), QTime(0, 0)).toMSecsSinceEpoch());
        Q_EMIT first_series<QLineSeries>(timeline)->hovered(QPointF(import_day, 0), true);
        // The new piece has no purchase date and so joins on the entry day: 10^16 plus the
        // fixture's 1600. Doubles are 2 apart at this size, so the even amounts still add up
        // exactly.
        QCOMPARE(timeline->last_tip(), QString("15-12-2025: € 10.000.000.000.001.600,00"));
    }

    // A long name is shortened on the axis and shown whole on hover.
    void long_category_names_are_elided_with_the_full_name_on_hover()
    {
        FlonkerveldManagerApp& app = fx_->app();
        // Both names share this stem of 159 characters and differ only in their last word, so
        // plainly cutting off the end would leave two equal labels.
        const QString stem = QString("Kerstdorp huizen uit de verzameling van de buurvrouw ").repeated(3);
        add_piece(app.db(), "A", {{"categorie", stem + "deel een"}, {"verzekeringswaarde", 20.0}});
        add_piece(app.db(), "B", {{"categorie", stem + "deel twee"}, {"verzekeringswaarde", 10.0}});
        app.resize(1366, 768);
        app.show();
        app.show_statistics();
        // Lets pending resizes and layout happen first; the labels depend on the room there is,
        // and the positions below on the final plot area.
        QCoreApplication::processEvents();
        ChartView* view = chart(app, "chart_categories");
        const QStringList labels = category_labels(view);
        QCOMPARE(labels.size(), 2);
        QVERIFY(labels[0] != labels[1]);
        for (const QString& label : labels) {
            QVERIFY2(label.contains(QChar(0x2026)), qPrintable(label));
            QVERIFY(label.size() < stem.size());
        }
        // The label of the top bar (index 1) under the mouse gives the whole name.
        QAbstractSeries* series = view->chart()->series().first();
        // For horizontal bars x is the value and y the category, so (0, 1) is the foot of the
        // upper bar: "deel een" with 20 lies above "deel twee" with 10.
        const QPointF bar = view->chart()->mapToPosition(QPointF(0, 1), series);
        // The labels stand left of the plot area, so 30 pixels to the left at the height of the
        // bar lands on one. Chart positions are scene coordinates and must be mapped to the view
        // before category_at() can use them.
        const QPoint on_label = view->mapFromScene(QPointF(view->chart()->plotArea().left() - 30, bar.y()));
        QCOMPARE(view->category_at(on_label), stem + "deel een");
        // Over the bars themselves category_at() answers with an empty string; only the axis
        // labels give a name.
        QCOMPARE(view->category_at(view->mapFromScene(view->chart()->plotArea().center())), QString());
    }

    void elided_labels_stay_distinct()
    {
        QFont font;
        font.setPixelSize(12);
        // In 30 pixels the first three names cannot be told apart by their beginnings. They must
        // still come out different, because a category axis keeps each label only once and equal
        // ones would merge two bars.
        const QStringList labels = elided_labels({"abcdefghij1", "abcdefghij2", "abcdefghij1x", "kort"}, font, 30);
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), 4);
        // The result keeps the order of the input. Only the first letter is checked, as the rest
        // depends on the width of the font in use.
        QCOMPARE(labels[3].left(1), QString("k"));
    }

    void saving_writes_one_picture_of_the_charts()
    {
        FlonkerveldManagerApp& app = fx_->app();
        add_fixture(app.db());
        app.resize(1366, 768);
        app.show();
        app.show_statistics();
        QCoreApplication::processEvents();
        const QString path = fx_->root() + "/grafieken";  // without extension
        // The answer must be ready before the click, because the save dialog is asked for while
        // the click is being handled.
        fx_->dialogs.choose_file(path);
        QTest::mouseClick(screen(app)->findChild<QPushButton*>("save_charts_button"), Qt::LeftButton);

        // value(0) gives an empty call when no dialog was opened, so the comparisons below fail
        // with a message instead of the test crashing.
        const ScriptedDialogs::Call ask = fx_->dialogs.calls("save_file").value(0);
        QCOMPARE(ask.title, QString("Grafiek opslaan"));
        QCOMPARE(ask.text, fx_->paths().export_dir + "/Flonkerveld_Manager_statistieken_20251215_101530.png");
        QImage image(path + ".png");
        QVERIFY(!image.isNull());
        // The picture is in device pixels, so on a scaled display it is larger than the widget by
        // the pixel ratio.
        QCOMPARE(image.size(), screen(app)->charts_area()->size() * screen(app)->charts_area()->devicePixelRatioF());
        // The window is only 768 high, so a height above 1000 shows that the charts scrolled out
        // of view are in the picture too.
        QVERIFY(image.width() > 500 && image.height() > 1000);
        QCOMPARE(fx_->dialogs.last().kind, QString("information"));
        // The message names the file as written, with the extension added to the chosen name.
        QCOMPARE(fx_->dialogs.last().text, "Grafieken opgeslagen in:\n" + QDir::toNativeSeparators(path + ".png"));
    }

    void saving_cancelled_or_failing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("cancelled: nothing written, nothing said") << "" << "";
        QTest::newRow("a folder that doesn't exist") << "/geen/map/hier/grafiek.png" << "error";
    }
    void saving_cancelled_or_failing()
    {
        QFETCH(QString, answer);
        QFETCH(QString, dialog);
        FlonkerveldManagerApp& app = fx_->app();
        add_fixture(app.db());
        app.show_statistics();
        fx_->dialogs.choose_file(answer);
        // Calls the save directly, without the button, as only the handling of the answer is
        // tested here.
        screen(app)->save_chart_image();
        // The save dialog itself is the first call; only a failure adds a second, the error
        // message.
        QCOMPARE(fx_->dialogs.calls().size(), dialog.isEmpty() ? 1 : 2);
        if (!dialog.isEmpty()) {
            QCOMPARE(fx_->dialogs.last().kind, dialog);
            QCOMPARE(fx_->dialogs.last().title, QString("Opslaan mislukt"));
            QVERIFY(fx_->dialogs.last().text.contains("Reden: "));
            QVERIFY(!QFile::exists(answer));
        }
    }

    // Nothing cut off or scrolled sideways on a laptop; two columns on a wide screen.
    void the_screen_fits_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("columns");
        QTest::newRow("1366 x 768") << QSize(1366, 768) << 1;
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << 2;
    }
    void the_screen_fits()
    {
        QFETCH(QSize, window);
        QFETCH(int, columns);
        FlonkerveldManagerApp& app = fx_->app();
        add_fixture(app.db());
        // Lifts the window's own minimum size, which could otherwise keep it larger than the size
        // under test.
        app.setMinimumSize(0, 0);
        app.resize(window);
        app.show();
        app.show_statistics();
        QCoreApplication::processEvents();
        auto* scroll = screen(app)->findChild<QScrollArea*>("statistics_scroll");
        // A maximum of 0 means the scroll bar has nowhere to go, so the content is no wider than
        // the view.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        QVERIFY(screen(app)->charts_area()->width() <= scroll->viewport()->width());
        QWidget* categories = screen(app)->findChild<QWidget*>("chart_categories_card");
        QWidget* years = screen(app)->findChild<QWidget*>("chart_years_card");
        // Cards at the same height stand side by side. The comparison works both ways: one column
        // must put them at different heights.
        QCOMPARE(categories->y() == years->y(), columns == 2);
        for (QWidget* card : {categories, years})
            QVERIFY(card->geometry().right() <= screen(app)->charts_area()->width());
    }

    void nice_scales_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("scale");  // "min max ticks"
        // The tick count includes both ends: 4 ticks from 0 to 1500 means steps of 500.
        QTest::newRow("euros up to 1250") << 0.0 << 1250.0 << false << "0 1500 4";
        // A range of zero width still needs an axis, so it gets 0 to 10 in steps of 2.5.
        QTest::newRow("nothing at all") << 0.0 << 0.0 << false << "0 10 5";
        QTest::newRow("one piece") << 0.0 << 1.0 << true << "0 1 2";
        QTest::newRow("counts take whole steps") << 0.0 << 3.0 << true << "0 3 4";
        // Both ends move outward to a multiple of the step: with steps of 50, -40 becomes -50 and
        // 0 falls on a tick.
        QTest::newRow("a loss below zero") << -40.0 << 100.0 << false << "-50 100 4";
        QTest::newRow("amounts of 10^16") << 0.0 << 1e16 << false << "0 1e+16 5";
    }
    void nice_scales()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, whole);
        QFETCH(QString, scale);
        const AxisScale s = nice_scale(low, high, whole);
        // arg() writes a double with at most six significant digits, which is why 10^16 appears as
        // 1e+16 in the expected text.
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(s.min).arg(s.max).arg(s.ticks), scale);
    }

    // The dates of a time axis: the shortest form that tells the points apart.
    void time_axis_formats_data()
    {
        QTest::addColumn<QStringList>("points");  // "yyyy-MM-dd HH:mm"; the range runs from the first to the last
        QTest::addColumn<QString>("format");
        // No two points share a day, so the time is left out although the points have one.
        QTest::newRow("days apart") << QStringList{"2025-12-15 10:15", "2025-12-16 10:15", "2026-01-04 09:00"}
                                    << "dd-MM-yyyy";
        // The two points on 4 January need the time to differ; the year is the same throughout and
        // is dropped.
        QTest::newRow("two on one day, within a year")
            << QStringList{"2026-01-02 10:15", "2026-01-04 15:01", "2026-01-04 15:30"} << "dd-MM HH:mm";
        QTest::newRow("two on one day, across a new year")
            << QStringList{"2025-12-31 10:15", "2026-01-04 15:01", "2026-01-04 15:30"} << "dd-MM-yyyy HH:mm";
        QTest::newRow("all on one day, as after an import and some edits")
            << QStringList{"2026-01-04 15:01", "2026-01-04 15:10", "2026-01-04 15:12", "2026-01-04 15:30"} << "HH:mm";
    }
    void time_axis_formats()
    {
        QFETCH(QStringList, points);
        QFETCH(QString, format);
        std::vector<QDateTime> at;
        for (const QString& p : points)
            at.push_back(QDateTime::fromString(p, QStringLiteral("yyyy-MM-dd HH:mm")));
        // front() and back() are the ends of the range, so each row needs at least one point and
        // lists them from early to late.
        QCOMPARE(time_axis_format(at, at.front(), at.back()), format);
    }

    // As many ticks as their labels fit, never fewer than two.
    void fitting_ticks_data()
    {
        QTest::addColumn<int>("plot_width");
        QTest::addColumn<int>("label_width");
        QTest::addColumn<int>("most");
        QTest::addColumn<int>("ticks");
        QTest::newRow("a wide plot takes the most asked for") << 1200 << 80 << 6 << 6;
        // Each label takes 80 + 16 = 96 pixels. Three such steps fit in 300, and three steps have
        // four ticks.
        QTest::newRow("a narrow plot fewer") << 300 << 80 << 6 << 4;
        // Not even one step of 96 fits in 60, but an axis needs a start and an end, so the result
        // stays at 2.
        QTest::newRow("a plot too narrow for two still has both ends") << 60 << 80 << 6 << 2;
        QTest::newRow("never more than the points") << 1200 << 40 << 3 << 3;
    }
    void fitting_ticks()
    {
        QFETCH(int, plot_width);
        QFETCH(int, label_width);
        QFETCH(int, most);
        QFETCH(int, ticks);
        // The namespace is needed: inside this class the plain name means the test slot, which
        // hides the function.
        const int n = fvm::fitting_ticks(plot_width, label_width, most);
        QCOMPARE(n, ticks);
        // The labels fit side by side, centred on their ticks.
        if (n > 2)
            QVERIFY((n - 1) * (label_width + 16) <= plot_width);
    }

private:
    // Owns the app and its database for one test; empty between cleanup() and the next init().
    std::unique_ptr<AppFixture> fx_;
};

// Supplies main(), which creates the application object that widgets need before any test runs.
// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestStatisticsScreen)
#include "test_statistics_screen.moc"
