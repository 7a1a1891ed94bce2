/*
 * Asks for one storage location or all of them and passes the answer on as a signal; the window
 * itself makes nothing. The box lists "Alle locaties" first and then locations_ in its own order,
 * and chosen_location turns the position back into a location. The "Maken" button and the Enter
 * key both run make(), while "Annuleren" and Escape close the window without a signal.
 */
#include "ui/reports/location_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/reports/storage_groups.h"
#include "ui/app.h"

namespace fvm {

// texts.name is the prefix of the object names, so windows with different names can be told apart,
// and so can their widgets.
LocationWindow::LocationWindow(FlonkerveldManagerApp& app, const QStringList& locations, const Texts& texts)
    : QWidget(&app, Qt::Dialog), locations_(locations)
{
    setObjectName(texts.name + QStringLiteral("_window"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(texts.title);
    setWindowModality(Qt::ApplicationModal);
    // A class derived from QWidget doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector uses the object name, so that name must be set before this line.
    setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(objectName(), COLOR_BG));
    setMinimumWidth(520);
    const Fonts& f = app.fonts();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    QFrame* card = make_card(this, COLOR_PANEL, 14);
    outer->addWidget(card);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(22, 18, 22, 18);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(1, 1);

    QLabel* intro = make_wrapped_label(card, texts.intro, f.FONT_TEXT, COLOR_MUTED, 440);
    grid->addWidget(intro, 0, 0, 1, 2);

    QLabel* label = make_label(card, QStringLiteral("Locatie"), f.FONT_LABEL, COLOR_TEXT);
    choice_ = new QComboBox(card);
    choice_->setObjectName(texts.name + QStringLiteral("_location"));
    choice_->setFont(f.FONT_TEXT);
    choice_->setAccessibleName(QStringLiteral("Locatie"));
    choice_->setMinimumHeight(32);
    choice_->addItem(QStringLiteral("Alle locaties"));
    // The box shows storage_name's text, while the signal later carries the location as it stands
    // in locations_.
    for (const QString& location : locations_)
        choice_->addItem(storage_name(location));
    label->setBuddy(choice_);
    grid->addWidget(label, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(choice_, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    QPushButton* make_it = make_button(card, QStringLiteral("Maken"), f.FONT_BUTTON, COLOR_OK, COLOR_OK_HOVER);
    make_it->setObjectName(texts.name + QStringLiteral("_make"));
    QPushButton* cancel = make_button(card, QStringLiteral("Annuleren"), f.FONT_BUTTON, COLOR_MUTED, COLOR_NAVY_DARK);
    cancel->setObjectName(texts.name + QStringLiteral("_cancel"));
    for (QPushButton* b : {make_it, cancel}) {
        b->setFixedHeight(38);
        b->setMinimumWidth(120);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(make_it, &QPushButton::clicked, this, &LocationWindow::make);

    setTabOrder(choice_, make_it);
    setTabOrder(make_it, cancel);
    choice_->setFocus(Qt::OtherFocusReason);
}

// Position 0 means all locations and gives no value. With three locations, position 1 gives
// locations_[0] and position 3 gives locations_[2]; an empty selection, -1, also counts as all.
std::optional<QString> LocationWindow::chosen_location() const
{
    const int index = choice_->currentIndex();
    if (index <= 0 || index > locations_.size())
        return std::nullopt;
    return locations_[index - 1];
}

// A plain QWidget, unlike QDialog, gives Escape and Enter no meaning of its own, so both are
// handled here.
void LocationWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        make();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LocationWindow::make()
{
    const std::optional<QString> location = chosen_location();
    // The window goes first, so that the progress and the messages of the
    // export stand over the main window.
    hide();
    Q_EMIT make_requested(location);
    // The window is already hidden, but it still has to be closed: that is what deletes it.
    close();
}

}  // namespace fvm
