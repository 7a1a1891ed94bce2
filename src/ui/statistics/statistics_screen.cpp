/*
 * Builds the statistics page: a scrolling column with a save button on top and, below it, either
 * the charts or a message. The constructor lays out the page and starts the read, which counts the
 * pieces first and then fetches the figures directly or through a background read, depending on
 * that count. Both routes end in the same function, which builds the chart cards, arranges them in
 * a grid and enables the button. A resize only rearranges the existing cards, and saving writes a
 * picture of the whole chart area to a PNG file.
 */
#include "ui/statistics/statistics_screen.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/constants.h"
#include "core/file_ops.h"
#include "core/money.h"
#include "core/store/background_read.h"
#include "core/export_folder.h"
#include "ui/app.h"
#include "ui/reports/export_confirmation.h"
#include "ui/statistics/charts.h"

namespace fvm {

namespace {

// From this width of the screen on, two charts stand side by side.
constexpr int kTwoColumnWidth = 1250;

QString image_name(const QDateTime& at)
{
    return QStringLiteral("Flonkerveld_Manager_statistieken_%1.png").arg(at.toString(FILE_STAMP_FORMAT));
}

}  // namespace

StatisticsScreen::StatisticsScreen(FlonkerveldManagerApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    setObjectName(QStringLiteral("statistics_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Four charts don't fit a laptop's height: the page scrolls, never sideways.
    QScrollArea* scroll = make_scroll_area(this, QStringLiteral("statistics_viewport"));
    scroll->setObjectName(QStringLiteral("statistics_scroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("statistics_page"));
    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(28, 8, 28, 20);
    layout->setSpacing(12);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    save_button_ = make_button(page_, QStringLiteral("Grafiek opslaan"), app_.fonts().FONT_BUTTON, COLOR_NAVY,
                               COLOR_NAVY_DARK);
    save_button_->setObjectName(QStringLiteral("save_charts_button"));
    save_button_->setFixedHeight(34);
    connect(save_button_, &QPushButton::clicked, this, &StatisticsScreen::save_chart_image);
    bar->addWidget(save_button_);
    layout->addLayout(bar);

    layout->addStretch(1);
    // The scroll area takes ownership of page_ here. The layout has to be set on the page before
    // this call, or the page would not show.
    scroll->setWidget(page_);
    // Must come before read_figures(), which enables the button itself when the charts are built
    // at once; the other way round, it would stay off with charts on screen.
    save_button_->setEnabled(false);
    read_figures();
}

// Ends in one of four states: charts, an empty note, a failure text, or a loading label that the
// background read later replaces. The save button stays disabled in all but the first.
void StatisticsScreen::read_figures()
{
    qint64 pieces = 0;
    try {
        pieces = app_.db().collection_totals().items;
        // Strictly below the limit: a collection of exactly background_from pieces already goes to
        // the background read. A DatabaseError from the count or from this direct read ends in the
        // same failure text.
        if (pieces > 0 && pieces < statistics_screen::background_from)
            show_figures(app_.db().collection_charts());
    } catch (const DatabaseError& e) {
        show_failure(e.text());
        return;
    }
    if (pieces == 0) {
        show_below_bar(make_label(page_, QStringLiteral("Nog geen gegevens voor grafieken."), app_.fonts().FONT_TEXT,
                                  COLOR_MUTED),
                       QStringLiteral("statistics_empty"));
        figures_shown_ = true;
        return;
    }
    // True here when the direct read above has already built the charts, so no second read is
    // started.
    if (figures_shown_)
        return;
    // A large collection's figures come from a thread of their own, so the
    // window stays free meanwhile.
    loading_ = make_label(page_, QStringLiteral("De statistieken worden geladen…"), app_.fonts().FONT_TEXT, COLOR_MUTED);
    show_below_bar(loading_, QStringLiteral("statistics_loading"));
    auto figures = std::make_shared<CollectionCharts>();
    auto* read = new BackgroundRead(this);
    // Connected before start(), so the signal can't be missed. With this as context, the handler
    // runs on the screen's thread, where widgets may be made, and no longer runs once the screen
    // is gone. The shared pointer keeps the figures alive for both lambdas.
    connect(read, &BackgroundRead::finished, this, [this, figures](const QString& failure) {
        delete std::exchange(loading_, nullptr);
        if (failure.isEmpty())
            show_figures(*figures);
        else
            show_failure(failure);
    });
    // The reader is fetched here, on the screen's thread, and handed to the task; the task's
    // lambda captures neither this nor app_.
    read->start(app_.db().db_path(), [reader = app_.db().charts_reader(), figures](sqlite3* engine) {
        *figures = reader(engine);
    });
}

void StatisticsScreen::show_below_bar(QWidget* widget, const QString& name)
{
    widget->setObjectName(name);
    // Under the bar with "Grafiek opslaan", above the stretch.
    static_cast<QVBoxLayout*>(page_->layout())->insertWidget(1, widget);
}

// Also sets figures_shown_, which therefore means that the read has reached its end, not that
// charts exist; charts_ tells that.
void StatisticsScreen::show_failure(const QString& reason)
{
    show_below_bar(make_wrapped_label(page_, QStringLiteral("De statistieken konden niet worden geladen: %1").arg(reason),
                                      app_.fonts().FONT_TEXT, COLOR_DANGER, 800),
                   QStringLiteral("statistics_failure"));
    figures_shown_ = true;
}

void StatisticsScreen::show_figures(const CollectionCharts& figures)
{
    charts_ = new QWidget(page_);
    charts_->setAttribute(Qt::WA_StyledBackground, true);
    // The selector matches by object name, which show_below_bar() sets at the end of this
    // function; the two names must stay equal for the background to apply.
    charts_->setStyleSheet(QStringLiteral("QWidget#charts_area { background: %1; }").arg(COLOR_BG));
    grid_ = new QGridLayout(charts_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(14);
    build_charts(figures);
    place_cards();
    show_below_bar(charts_, QStringLiteral("charts_area"));
    save_button_->setEnabled(true);
    figures_shown_ = true;
}

// The order of the push_backs is the order in the grid. The first three cards are always made;
// those for series and timeline only when there is something to draw, so there are three to five.
void StatisticsScreen::build_charts(const CollectionCharts& figures)
{
    const Fonts& fonts = app_.fonts();
    cards_.push_back(
        chart_card(make_category_chart(figures.categories, fonts, charts_), QStringLiteral("chart_categories")));

    QLabel* unknown = nullptr;
    if (figures.years.onbekend_aantal > 0) {
        // Pieces whose purchase date isn't a calendar date have no year to stand at.
        unknown =
            make_label(charts_,
                       QStringLiteral("Onbekend: %1, %2")
                           .arg(pieces_text(figures.years.onbekend_aantal), format_euro(figures.years.onbekend_waarde)),
                       fonts.FONT_TEXT, COLOR_MUTED);
        unknown->setObjectName(QStringLiteral("years_unknown"));
        unknown->setToolTip(QStringLiteral("Stukken waarvan de aankoopdatum geen leesbare datum is"));
    }
    cards_.push_back(
        chart_card(make_year_chart(figures.years, fonts, charts_), QStringLiteral("chart_years"), unknown));
    cards_.push_back(chart_card(make_status_chart(figures.statuses, fonts, charts_), QStringLiteral("chart_statuses")));
    if (!figures.series.empty())
        cards_.push_back(chart_card(make_series_chart(figures.series, fonts, charts_), QStringLiteral("chart_series")));
    if (!figures.timeline.points.empty()) {
        // What each piece counts from: its purchase date or the day it was entered.
        QLabel* basis = make_wrapping_label(charts_, timeline_basis(figures.timeline), fonts.FONT_TEXT, COLOR_MUTED);
        basis->setObjectName(QStringLiteral("timeline_basis"));
        cards_.push_back(chart_card(make_timeline_chart(figures.timeline, app_.clock().now(), fonts, charts_),
                                    QStringLiteral("chart_timeline"), basis));
    }
}

// Does nothing before the grid exists, as on a resize during loading, or when the column count
// stays the same. The width may not be final when the charts are built, so resizeEvent() calls
// this again.
void StatisticsScreen::place_cards()
{
    const int columns = width() >= kTwoColumnWidth ? 2 : 1;
    if (!grid_ || columns == columns_)
        return;
    columns_ = columns;
    // Takes the cards out of the layout only; they remain children of charts_ and keep their
    // state.
    for (QWidget* card : cards_)
        grid_->removeWidget(card);
    // Fills row by row: with five cards in two columns, index 3 goes to row 1, column 1, and index
    // 4 to row 2, column 0.
    for (size_t i = 0; i < cards_.size(); ++i)
        grid_->addWidget(cards_[i], int(i) / columns, int(i) % columns);
    // Resets column 1 to stretch 0 when going back to one column, or it would keep claiming half
    // of the width.
    for (int c = 0; c < 2; ++c)
        grid_->setColumnStretch(c, c < columns ? 1 : 0);
}

void StatisticsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place_cards();
}

QWidget* StatisticsScreen::chart_card(QWidget* chart, const QString& name, QWidget* below)
{
    chart->setObjectName(name);
    QFrame* card = make_named_card(charts_, name + QStringLiteral("_card"), COLOR_PANEL, 18);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);
    // Stretch 1 gives the chart all spare height; the note below keeps its own.
    layout->addWidget(chart, 1);
    if (below) {
        // A short note stands at the right; a text that wraps takes the width.
        const auto* label = qobject_cast<QLabel*>(below);
        layout->addWidget(below, 0, label && label->wordWrap() ? Qt::Alignment() : Qt::AlignRight);
    }
    return card;
}

void StatisticsScreen::save_chart_image()
{
    if (!charts_)
        return;
    const QString start = QDir(export_folder(app_.settings(), app_.paths())).filePath(image_name(app_.clock().now()));
    QString path = app_.dialogs().save_file(&app_, QStringLiteral("Grafiek opslaan"), start,
                                            {{QStringLiteral("PNG-afbeelding"), QStringLiteral("*.png")}});
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");

    // The PNG is encoded in memory first, so a failed encoding never reaches the chosen file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString reason;
    // Renders the whole chart area, including the parts scrolled out of view, in its current
    // column arrangement.
    const QImage image = charts_->grab().toImage();
    bool saved = image.save(&buffer, "PNG");
    if (!saved)
        reason = QStringLiteral("De afbeelding kon niet worden gemaakt.");
    else
        saved = save_file_atomically(path, bytes, &reason, app_.file_ops());
    const QString shown = QDir::toNativeSeparators(path);
    if (!saved) {
        app_.dialogs().error(
            &app_, QStringLiteral("Opslaan mislukt"),
            QStringLiteral("De grafieken konden niet worden opgeslagen:\n%1\n\nReden: %2").arg(shown, reason));
        return;
    }
    confirm_written_file(app_, &app_, QStringLiteral("Grafiek opgeslagen"),
                         QStringLiteral("Grafieken opgeslagen in:\n") + shown, path);
}

void FlonkerveldManagerApp::show_statistics()
{
    clear_content();
    header(QStringLiteral("Statistieken"), QStringLiteral("Uw collectie in grafieken"));
    // The constructor already reads the figures, so a small collection's charts exist before the
    // screen is placed in the window.
    set_body(new StatisticsScreen(*this));
}

}  // namespace fvm
