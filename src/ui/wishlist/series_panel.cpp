/*
 * Shows how complete each series is, as a list with a progress bar and two buttons per row that
 * lead to the collection or the wishlist. SeriesPanel reads the overview from the database when
 * first shown and hands it to SeriesListModel; SeriesRowDelegate paints the rows and handles the
 * mouse, while SeriesListView adds the keyboard and the context menu. These ways of choosing a
 * button meet in action_requested, which run_action turns into a change of screen. The button's
 * position doubles as the SeriesAction value throughout, and the view writes the focus into the
 * delegate for painting.
 */
#include "ui/wishlist/series_panel.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/money.h"
#include "core/store/figures/chart_data.h"
#include "ui/app.h"

namespace fvm {

namespace {

constexpr int kRowGap = 6;
// The full width; a frame narrower than 900 gets two thirds of it, 100.
constexpr int kBarWidth = 150;
constexpr int kBarHeight = 12;

// Painting and mouse handling both place the buttons by this frame, so they must keep sharing it,
// or clicks would land beside the drawn buttons.
QRect frame_rect(const QRect& row)
{
    // A little room on the right keeps the frame clear of the scroll bar.
    return row.adjusted(0, kRowGap / 2, -8, -(kRowGap - kRowGap / 2) - 1);
}

}  // namespace

// ---------------------------------------------------------------- the model

SeriesListModel::SeriesListModel(QObject* parent) : QAbstractListModel(parent) {}

void SeriesListModel::set_series(std::vector<SeriesCompleteness> series)
{
    // A reset makes the view drop its indexes, the current row included, so no old row number
    // points into the new series.
    beginResetModel();
    series_ = std::move(series);
    endResetModel();
}

QString SeriesListModel::counts_text(const SeriesCompleteness& s)
{
    return QStringLiteral("%1 in bezit, %2 gezocht").arg(s.owned).arg(s.wanted);
}

QString SeriesListModel::amounts_text(const SeriesCompleteness& s)
{
    return QStringLiteral("Verzekerd %1 · Gezocht tot %2").arg(format_euro(s.insured_owned), format_euro(s.max_wanted));
}

int SeriesListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(series_.size());
}

QVariant SeriesListModel::data(const QModelIndex& index, int role) const
{
    // Guards the lookup below, which has no bounds check of its own.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SeriesCompleteness& s = series_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // Also what the view's search by typing matches on.
        return s.serie;
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // The rows are painted by hand, so this text is how a screen reader learns the figures.
        // The texts go into one arg call: a series name that holds "%2" is then left as it is.
        return QStringLiteral("%1: %2, %3 compleet. %4").arg(s.serie, counts_text(s), completeness_text(s),
                                                           amounts_text(s));
    default:
        return {};
    }
}

// ------------------------------------------------------------- the delegate

SeriesRowDelegate::SeriesRowDelegate(const QFont& name_font, const QFont& text_font, const QFont& button_font,
                                     QObject* parent)
    : QStyledItemDelegate(parent),
      name_font_(name_font),
      text_font_(text_font),
      buttons_({{QStringLiteral("Collectie"), 85, RowButtons::Look::Plain},
                {QStringLiteral("Wensen"), 75, RowButtons::Look::Plain}},
               button_font)
{
}

// Any number but that of Collectie is taken as the wishes button, so a third button would need a
// case here. With 0 owned and 2 wanted, only the wishes button can be used.
bool SeriesRowDelegate::enabled(const SeriesCompleteness& s, int button)
{
    return button == int(SeriesAction::Collectie) ? s.owned > 0 : s.wanted > 0;
}

QSize SeriesRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The same for each row, which the view's setUniformItemSizes counts on: it asks for one size
    // and uses it for all.
    return {400, RowHeight};
}

void SeriesRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Holds only while the view shows a SeriesListModel directly; with a proxy model between them
    // this cast would be wrong.
    const auto* model = static_cast<const SeriesListModel*>(index.model());
    const SeriesCompleteness& s = model->series(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRect frame = frame_rect(option.rect);
    // focus_row is -1 while the view lacks the keyboard focus, so no row gets the heavier frame
    // then.
    const bool current = index.row() == focus_row;
    QPainterPath path;
    path.addRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(path, QColor(COLOR_SNOW));
    painter->setPen(QPen(QColor(current ? COLOR_NAVY : COLOR_BORDER), current ? 2 : 1));
    painter->drawPath(path);

    // Nothing is taken off on the right, as the text width below is worked out from the bar's left
    // edge.
    const QRect inner = frame.adjusted(14, 6, 0, -6);
    const std::vector<QRect> buttons = buttons_.rects(frame);
    // The bar and its share stand left of the buttons (a shorter bar in a
    // narrow window), the three lines of text take the rest.
    const int bar_width = frame.width() >= 900 ? kBarWidth : kBarWidth * 2 / 3;
    // Placed from the right. In a frame from 0 that is 1000 wide, the first button starts at 826
    // and the bar runs from 660 to 810.
    const QRect bar(buttons.front().left() - 16 - bar_width, frame.center().y() - kBarHeight / 2, bar_width,
                    kBarHeight);
    const QFontMetrics text_metrics(text_font_);
    // Measured on the widest share, so the bars and texts of the rows line up whatever their own
    // share is.
    const int share_width = text_metrics.horizontalAdvance(QStringLiteral("100%")) + 8;
    // With the bar at 660, a share width of 48 and the text starting at 14, 586 remain. The text
    // then ends at 600 and the share's box runs from 606 to 654, which leaves 6 on either side of
    // it.
    const int text_width = bar.left() - share_width - 12 - inner.left();
    const int line = inner.height() / 3;
    painter->setFont(name_font_);
    painter->setPen(QColor(COLOR_NAVY_DARK));
    painter->drawText(QRect(inner.left(), inner.top(), text_width, line), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(name_font_).elidedText(s.serie, Qt::ElideRight, text_width));
    painter->setFont(text_font_);
    painter->setPen(QColor(COLOR_TEXT));
    const QString lines[] = {SeriesListModel::counts_text(s), SeriesListModel::amounts_text(s)};
    // The name took the first third of the height; i + 1 puts these two in the second and third.
    for (int i = 0; i < 2; ++i)
        painter->drawText(QRect(inner.left(), inner.top() + (i + 1) * line, text_width, line),
                          Qt::AlignLeft | Qt::AlignVCenter, text_metrics.elidedText(lines[i], Qt::ElideRight, text_width));

    QPainterPath track;
    track.addRoundedRect(QRectF(bar), kBarHeight / 2.0, kBarHeight / 2.0);
    painter->fillPath(track, QColor(COLOR_BORDER));
    // Nothing owned leaves the track bare. Any share above 0 is drawn at least as wide as the bar
    // is high, so its round ends keep their shape: 2% of 150 would be 3, and 12 is drawn.
    if (s.share() > 0) {
        QPainterPath owned;
        owned.addRoundedRect(QRectF(bar.left(), bar.top(), std::max(double(kBarHeight), bar.width() * s.share()),
                                    bar.height()),
                             kBarHeight / 2.0, kBarHeight / 2.0);
        painter->fillPath(owned, QColor(COLOR_OK));
    }
    painter->setPen(QColor(COLOR_TEXT));
    painter->drawText(QRect(bar.left() - share_width - 6, frame.top(), share_width, frame.height()),
                      Qt::AlignRight | Qt::AlignVCenter, completeness_text(s));

    // Gets the frame and not the inner area, as the places worked out above did. The two flags
    // stand in the order of the buttons.
    buttons_.paint(painter, frame, mouse_.hover(index.row()), current ? focused_button : -1,
                   {enabled(s, 0), enabled(s, 1)});
    painter->restore();
}

bool SeriesRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const SeriesCompleteness& series = static_cast<const SeriesListModel*>(model)->series(index.row());
    // The row's rectangle and number go along with each event, as one RowButtonsMouse serves the
    // whole list.
    const RowButtonsMouse::Outcome outcome =
        mouse_.handle(event, buttons_, frame_rect(option.rect), index.row(),
                      [&series](int button) { return enabled(series, button); });
    // Hover isn't part of the model, so no dataChanged would make the view repaint.
    if (outcome.hover_changed)
        Q_EMIT hover_changed();
    if (outcome.clicked >= 0)
        Q_EMIT button_clicked(index.row(), outcome.clicked);
    // Presses go on to the view, which makes the row the current one.
    return outcome.clicked >= 0;
}

// ----------------------------------------------------------------- the view

SeriesListView::SeriesListView(SeriesListModel* model, SeriesRowDelegate* delegate, QWidget* parent)
    : QListView(parent), model_(model), delegate_(delegate)
{
    setModel(model);
    setItemDelegate(delegate);
    // setItemDelegate doesn't take ownership, and the panel makes the delegate without a parent;
    // this way it goes when the view does.
    delegate->setParent(this);
    // Without tracking, moves arrive only while a mouse button is held, and hover would not work.
    setMouseTracking(true);
    setUniformItemSizes(true);
    // The delegate marks the current row by its frame, so the view needs no selection of its own.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
    // The delegate's button was enabled when clicked, so this signal goes out without the check
    // that request makes.
    connect(delegate, &SeriesRowDelegate::button_clicked, this,
            [this](int row, int button) { Q_EMIT action_requested(row, static_cast<SeriesAction>(button)); });
    connect(delegate, &SeriesRowDelegate::hover_changed, viewport(), qOverload<>(&QWidget::update));
}

void SeriesListView::sync_focus()
{
    // The delegate serves the whole list and is told here which row the keyboard stands on. Call
    // this after every change of focus, current row or focused button.
    delegate_->focus_row = hasFocus() && currentIndex().isValid() ? currentIndex().row() : -1;
    viewport()->update();
}

void SeriesListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class goes first, so its own handling of the old and new row is done before the
    // repaint.
    QListView::currentChanged(current, previous);
    sync_focus();
}

void SeriesListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Coming in by keyboard with no current row would leave the arrows and Enter without a row to
    // work on, so the first one is taken.
    if (!currentIndex().isValid() && model_->rowCount() > 0)
        setCurrentIndex(model_->index(0, 0));
    // Needed even when a row was current already: currentChanged doesn't run then, but the frame
    // must appear.
    sync_focus();
}

void SeriesListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    sync_focus();
}

void SeriesListView::leaveEvent(QEvent* event)
{
    // No more moves come once the mouse is outside, so the last hovered button would otherwise
    // stay lit.
    delegate_->mouse_left();
    viewport()->update();
    QListView::leaveEvent(event);
}

void SeriesListView::request(int row, int button)
{
    // Keys can stand on a disabled button or on no row (-1), and a menu entry may be chosen after
    // the list was read again, so everything is checked at the moment of use.
    if (row >= 0 && row < model_->rowCount() && SeriesRowDelegate::enabled(model_->series(row), button))
        Q_EMIT action_requested(row, static_cast<SeriesAction>(button));
}

void SeriesListView::keyPressEvent(QKeyEvent* event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        request(row, delegate_->focused_button);
        // Accepted even when request did nothing, so the key doesn't travel on to a parent widget.
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left is the first button and Right the second, without wrapping round. The choice holds
        // for the whole list, so it stays when the current row changes.
        delegate_->focused_button = event->key() == Qt::Key_Left ? 0 : 1;
        sync_focus();
        event->accept();
        return;
    default:
        // Up, Down and the other keys keep their usual work, and a move to another row comes back
        // through currentChanged.
        QListView::keyPressEvent(event);
    }
}

void SeriesListView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key has no useful mouse position, so the current row is meant; the menu then opens
    // at the middle of that row.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    // Makes the row the menu is about the framed one.
    setCurrentIndex(index);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("series_context_menu"));
    // A menu is made for each request and would otherwise pile up as children of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int row = index.row();
    for (int b = 0; b < delegate_->buttons().count(); ++b) {
        QAction* action = menu->addAction(delegate_->buttons().text(b));
        action->setEnabled(SeriesRowDelegate::enabled(model_->series(row), b));
        // popup returns at once, so the row and button are captured by value: the locals are gone
        // by the time an entry is chosen.
        connect(action, &QAction::triggered, this, [this, row, b] { request(row, b); });
    }
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(visualRect(index).center());
    menu->popup(at);
}

// ---------------------------------------------------------------- the panel

SeriesPanel::SeriesPanel(FlonkerveldManagerApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    setObjectName(QStringLiteral("series_panel"));
    const Fonts& fonts = app_.fonts();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 10, 0, 0);
    QFrame* card = make_named_card(this, QStringLiteral("series_frame"), COLOR_PANEL, 18);
    outer->addWidget(card, 1);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(8);
    // Holds two pages, a message and the list; refresh decides which of them shows.
    stack_ = new QStackedWidget(card);
    empty_ = make_wrapped_label(stack_, QString(), fonts.FONT_TEXT, COLOR_MUTED, 760);
    empty_->setObjectName(QStringLiteral("series_empty"));
    empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack_->addWidget(empty_);
    model_ = new SeriesListModel(this);
    // Made without a parent, as the view's constructor adopts it.
    auto* delegate = new SeriesRowDelegate(fonts.FONT_SECTION, fonts.FONT_TEXT, fonts.FONT_BUTTON);
    view_ = new SeriesListView(model_, delegate, stack_);
    view_->setObjectName(QStringLiteral("series_list"));
    view_->setAccessibleName(QStringLiteral("Series"));
    stack_->addWidget(view_);
    layout->addWidget(stack_, 1);
    without_ = make_label(card, QString(), fonts.FONT_TEXT, COLOR_MUTED);
    without_->setObjectName(QStringLiteral("series_without"));
    layout->addWidget(without_);
    connect(view_, &SeriesListView::action_requested, this, &SeriesPanel::run_action);
}

void SeriesPanel::showEvent(QShowEvent* event)
{
    // The database is read only when the panel is first shown, before the base class handles the
    // event.
    refresh_once();
    QWidget::showEvent(event);
}

void SeriesPanel::refresh_once()
{
    if (!read_)
        refresh();
}

void SeriesPanel::refresh()
{
    // Set before the read, so a failed one also counts: showing the panel again doesn't retry,
    // only a call to refresh does.
    read_ = true;
    SeriesOverview overview;
    try {
        overview = app_.db().series_overview();
    } catch (const DatabaseError& e) {
        empty_->setText(QStringLiteral("De series konden niet worden gelezen: %1").arg(e.text()));
        empty_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(COLOR_DANGER));
        stack_->setCurrentWidget(empty_);
        // Its counts would come from an earlier read, or be missing altogether.
        without_->hide();
        return;
    }
    const SeriesCompleteness& none = overview.without_series;
    without_->setText(QStringLiteral("Zonder serie: %1").arg(SeriesListModel::counts_text(none)));
    // The line is left out when no piece or wish lacks a series.
    without_->setVisible(none.owned + none.wanted > 0);
    if (overview.series.empty()) {
        empty_->setText(QStringLiteral("Nog geen series. Vul bij uw stukken en wensen de serie in om te zien hoe "
                                       "compleet elke serie is."));
        stack_->setCurrentWidget(empty_);
    } else {
        stack_->setCurrentWidget(view_);
    }
    // Comes last because it empties overview.series, which the test above still needs. It runs for
    // an empty list too, so the rows of an earlier read leave the model.
    model_->set_series(std::move(overview.series));
}

void SeriesPanel::run_action(int row, SeriesAction action)
{
    // A copy, so the name stays valid whatever the change of screen does to the model. The row
    // isn't checked here: both senders of action_requested give one that is in the model.
    const QString serie = model_->series(row).serie;
    if (action == SeriesAction::Collectie)
        app_.show_collection_of_series(serie);
    else
        app_.show_wishlist_of_series(serie);
}

}  // namespace fvm
