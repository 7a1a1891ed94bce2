/*
 * Checks the hand-made widgets and the flow layout by building them in a bare window or holder,
 * sending them keys, clicks and sizes, and reading back what they report. Tests with a _data slot
 * run once per row, and the others are a single scenario. No state is kept between tests: widgets
 * are children of a window on the stack and go with it. Text widths are compared through the
 * label's own font metrics, while the layout tests use whole pixel sums that can be worked out by
 * hand.
 */
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "ui/flow_layout.h"
#include "ui/text_labels.h"
#include "ui/theme.h"
#include "ui/widgets.h"

using namespace fvm;

class WidgetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tests' screen comes from a file the platform finds on every
    // system: the platform's arguments are split at every colon, so a path
    // with a drive letter ("D:/build/...") would leave it unread on Windows.
    void offscreen_screen_config_is_named_relative_to_the_working_folder()
    {
        // Exactly two parts are expected, the platform name and one argument, so a further colon
        // in the variable already fails the count.
        const QStringList arguments = qEnvironmentVariable("QT_QPA_PLATFORM").split(QLatin1Char(':'));
        QCOMPARE(arguments.size(), 2);
        QCOMPARE(arguments[0], QStringLiteral("offscreen"));
        QVERIFY2(arguments[1].startsWith(QLatin1String("configfile=")), qPrintable(arguments[1]));
        // A relative name is looked up from the working folder, so this passes only when the tests
        // are started from the folder that the name counts from.
        const QFileInfo config(arguments[1].mid(int(qstrlen("configfile="))));
        QVERIFY2(config.isRelative() && config.isFile(), qPrintable(config.filePath()));
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    }

    // Qt Test pairs slots by name: the one ending in _data fills the table, then its namesake runs
    // for each row and reads the columns with QFETCH. Renaming one of the two breaks the pair.
    void clickables_answer_mouse_and_keyboard_data();
    void clickables_answer_mouse_and_keyboard();
    void sign_label_keeps_its_sign();
    void elided_label_shortens_only_what_doesnt_fit_data();
    void elided_label_shortens_only_what_doesnt_fit();
    void wrapping_label_breaks_inside_a_word_only_when_it_must_data();
    void wrapping_label_breaks_inside_a_word_only_when_it_must();
    void wrapping_label_copies_what_is_selected();
    void uniform_flow_shares_the_rows_evenly_data();
    void uniform_flow_shares_the_rows_evenly();
    void natural_flow_wraps_and_aligns_its_rows();
    void fitted_image_gives_way_on_a_low_window();
};

namespace {

// Minimum and maximum height are the same, so a layout can't squeeze or stretch the box
// vertically; the width has only a lower bound. This makes it the part that does not give way when
// a window gets low.
QWidget* sized_box(QWidget* parent, int min_width, int height)
{
    auto* box = new QWidget(parent);
    box->setMinimumSize(min_width, height);
    box->setMaximumHeight(height);
    return box;
}

}  // namespace

// The clicks column is the count right after the key press, before the mouse is used. Keys travel
// as int and are cast back to Qt::Key in the test.
void WidgetsTest::clickables_answer_mouse_and_keyboard_data()
{
    QTest::addColumn<bool>("frame");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicks");
    QTest::newRow("frame, Return") << true << int(Qt::Key_Return) << 1;
    QTest::newRow("frame, Enter") << true << int(Qt::Key_Enter) << 1;
    QTest::newRow("frame, Space") << true << int(Qt::Key_Space) << 1;
    QTest::newRow("frame, other key") << true << int(Qt::Key_A) << 0;
    QTest::newRow("label, Return") << false << int(Qt::Key_Return) << 1;
    QTest::newRow("label, Space") << false << int(Qt::Key_Space) << 1;
    QTest::newRow("label, other key") << false << int(Qt::Key_Tab) << 0;
}

void WidgetsTest::clickables_answer_mouse_and_keyboard()
{
    QFETCH(bool, frame);
    QFETCH(int, key);
    QFETCH(int, clicks);

    QWidget window;
    window.resize(200, 100);
    QWidget* target = nullptr;
    // The two classes each have their own clicked signal, so the spy is made inside the branch
    // where the type is known; after that the test needs just a QWidget pointer.
    std::unique_ptr<QSignalSpy> spy;
    QLabel* inner = nullptr;
    if (frame) {
        auto* f = new ClickableFrame(&window);
        f->setGeometry(0, 0, 200, 100);
        // A plain QLabel does not take mouse presses, so a click on it passes to the frame
        // beneath. The mouse step below aims at this label to prove that path.
        inner = new QLabel(QStringLiteral("Titel"), f);
        inner->setGeometry(10, 10, 80, 20);
        spy = std::make_unique<QSignalSpy>(f, &ClickableFrame::clicked);
        target = f;
    } else {
        auto* l = new ClickableLabel(&window);
        l->setText(QStringLiteral("foto.jpg"));
        l->setGeometry(0, 0, 200, 100);
        spy = std::make_unique<QSignalSpy>(l, &ClickableLabel::clicked);
        target = l;
    }
    window.show();
    // Without tab focus the widget could not be reached from the keyboard, and its key handling
    // would be of no use there.
    QVERIFY(target->focusPolicy() & Qt::TabFocus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(spy->count(), clicks);

    // A left click, also on a text inside the frame, counts once; a right click not.
    QTest::mouseClick(inner ? static_cast<QWidget*>(inner) : target, Qt::LeftButton);
    // The spy keeps counting from the key press: a Return row goes from 1 to 2 here, an other-key
    // row from 0 to 1.
    QCOMPARE(spy->count(), clicks + 1);
    QTest::mouseClick(target, Qt::RightButton);
    QCOMPARE(spy->count(), clicks + 1);
}

void WidgetsTest::sign_label_keeps_its_sign()
{
    QWidget window;
    auto* sign = new SignLabel(QStringLiteral("📷"), make_font(24, false), QSize(50, 44), &window);
    window.show();
    QCOMPARE(sign->text(), QStringLiteral("📷"));
    QCOMPARE(sign->size(), QSize(50, 44));
    // Drawn: the middle of the box is not left empty.
    const QImage image = sign->grab().toImage();
    // One pixel that is not transparent and differs from the window's background is enough, and it
    // ends both loops. An exact picture is not compared, since the glyph depends on the installed
    // fonts.
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = qAlpha(image.pixel(x, y)) > 0 && image.pixel(x, y) != window.palette().window().color().rgba();
    QVERIFY(inked);
}

void WidgetsTest::elided_label_shortens_only_what_doesnt_fit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("shown_ends_with");
    QTest::newRow("a name that fits shows whole") << "Molen" << int(Qt::ElideRight) << 300 << "Molen";
    QTest::newRow("a long name ends in an ellipsis")
        << "Verlicht kerkje met klokkentoren en schaatsbaan" << int(Qt::ElideRight) << 120 << "…";
    // Eliding in the middle keeps the date's last digits and the extension in view, which eliding
    // at the right would cut off first.
    QTest::newRow("a long file name keeps its end")
        << "Schermafbeelding van de molen na de val 2024-12-31.png" << int(Qt::ElideMiddle) << 160 << "31.png";
}

void WidgetsTest::elided_label_shortens_only_what_doesnt_fit()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(int, width);
    QFETCH(QString, shown_ends_with);
    QWidget window;
    auto* label = new ElidedLabel(text, &window, Qt::TextElideMode(mode));
    label->resize(width, label->sizeHint().height());
    window.show();
    // The text given stays whole in text(), and the shortened form is found only in shown_text();
    // callers that read the label back are not handed an ellipsis.
    QCOMPARE(label->text(), text);
    QVERIFY2(label->shown_text().endsWith(shown_ends_with), qPrintable(label->shown_text()));
    QCOMPARE(label->is_elided(), label->shown_text() != text);
    QVERIFY(label->fontMetrics().horizontalAdvance(label->shown_text()) <= width);
    // It asks for its whole text, and makes do with a few letters.
    QCOMPARE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(text));
    // The lower bound is three letters and an ellipsis, "Mol…" for "Molen". A minimum as wide as
    // the whole text would keep a layout from ever narrowing the label.
    QVERIFY(label->minimumSizeHint().width() <= label->fontMetrics().horizontalAdvance(text.left(3) + "…"));
}

// The widest_line column is not just an expectation: the test measures it to set the label's
// width, so the breaks fall in the same place whatever font is present.
void WidgetsTest::wrapping_label_breaks_inside_a_word_only_when_it_must_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widest_line");
    QTest::addColumn<bool>("inside_a_word");
    QTest::newRow("words that fit break at the blanks") << "Lamp kapot en deur klemt" << "Lamp kapot en" << false;
    QTest::newRow("a name without spaces breaks inside")
        << "Kerstdorpmolenmetdraaiendewiekenenverlichting" << "Kerstdorpmolen" << true;
}

void WidgetsTest::wrapping_label_breaks_inside_a_word_only_when_it_must()
{
    QFETCH(QString, text);
    QFETCH(QString, widest_line);
    QFETCH(bool, inside_a_word);
    QWidget window;
    auto* label = new WrappingLabel(text, &window);
    label->setFont(make_font(12, false));
    // Two pixels of slack keep the measured line itself from being wrapped by a rounding
    // difference.
    const int width = label->fontMetrics().horizontalAdvance(widest_line) + 2;
    label->resize(width, label->heightForWidth(width));
    window.show();
    const QStringList lines = label->shown_lines();
    // The lines joined without a separator must give the text again, so the blank at a break stays
    // at the end of its line and no character is lost or added.
    QCOMPARE(lines.join(QString()), text);
    QVERIFY(lines.size() >= 2);
    bool broke_inside = false;
    for (const QString& line : lines) {
        // The blank kept at a line's end may hang past the edge, so it is trimmed before
        // measuring.
        QVERIFY2(label->fontMetrics().horizontalAdvance(line.trimmed()) <= width, qPrintable(line));
        // A line ending in a letter was cut inside a word: "Lamp kapot en " ends in a blank and
        // does not count. The last line is left out, because it ends in a letter wherever the
        // breaks fall.
        broke_inside = broke_inside || (line != lines.last() && line.back().isLetter());
    }
    QCOMPARE(broke_inside, inside_a_word);
    if (!inside_a_word)
        QCOMPARE(lines.first(), widest_line + QLatin1Char(' '));
    // Never more width than a few letters, and the height follows the width.
    QVERIFY(label->minimumSizeHint().width() < width);
    QCOMPARE(label->heightForWidth(width), label->fontMetrics().height() * static_cast<int>(lines.size()));
    // At 2000 pixels the text needs no break, so the height falls back to a single line.
    QCOMPARE(label->heightForWidth(2000), label->fontMetrics().height());
}

void WidgetsTest::wrapping_label_copies_what_is_selected()
{
    QWidget window;
    auto* label = new WrappingLabel(QStringLiteral("Zie https://voorbeeld.example.nl/molen voor meer"), &window);
    label->resize(400, 60);
    window.show();
    // Not selectable: a click passes on to what lies under it.
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(60, 8));
    QVERIFY(label->selected_text().isEmpty());

    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // This x lies in the middle of "voorbeeld". The double click must take the address from blank
    // to blank, not stop at its colon, slashes or dots.
    const int x = label->fontMetrics().horizontalAdvance(QStringLiteral("Zie https://voor"));
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(x, 8));
    QCOMPARE(label->selected_text(), QStringLiteral("https://voorbeeld.example.nl/molen"));
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://voorbeeld.example.nl/molen"));

    // Dragging from the start selects up to the mouse.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, 8));
    // A move has no button of its own, so the first button is NoButton and the held left button
    // goes in the second. The global position is merely the label's corner; the local one, just
    // after "Zie", marks where the selection ends.
    QMouseEvent move(QEvent::MouseMove, QPointF(label->fontMetrics().horizontalAdvance("Zie"), 8),
                     label->mapToGlobal(QPointF(0, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &move);
    QCOMPARE(label->selected_text(), QStringLiteral("Zie"));
}

void WidgetsTest::uniform_flow_shares_the_rows_evenly_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("per_row");
    // Six cards that need 100 pixels each, 10 apart.
    QTest::newRow("room for all six: one row") << 650 << QList<int>{6};
    // Four cards take 4 * 100 + 3 * 10 = 430 pixels and five would take 540. Filling up would give
    // 4 and 2, so the layout must settle for three per row to make the rows equal.
    QTest::newRow("room for four: two rows of three") << 500 << QList<int>{3, 3};
    // Two cards take 210 pixels, three would take 320.
    QTest::newRow("room for two: three rows of two") << 250 << QList<int>{2, 2, 2};
    QTest::newRow("less than one: one per row") << 80 << QList<int>{1, 1, 1, 1, 1, 1};
}

void WidgetsTest::uniform_flow_shares_the_rows_evenly()
{
    QFETCH(int, width);
    QFETCH(QList<int>, per_row);
    QWidget holder;
    auto* layout = new FlowLayout(&holder, FlowLayout::Mode::Uniform, 10, 10);
    QList<QWidget*> cards;
    for (int i = 0; i < 6; ++i) {
        auto* card = new QWidget(&holder);
        card->setMinimumSize(100, 40);
        layout->addWidget(card);
        cards << card;
    }
    // The geometry is set directly, so the holder need not be shown and no event has to be
    // processed first.
    layout->setGeometry(QRect(0, 0, width, layout->heightForWidth(width)));
    // Cards are grouped by their y, and the map's key order lists the rows from top to bottom.
    // Within a row they keep the order they were added in, so the last one is the rightmost.
    QMap<int, QList<QWidget*>> rows;
    for (QWidget* card : cards)
        rows[card->y()] << card;
    QList<int> counts;
    for (const auto& row : rows)
        counts << static_cast<int>(row.size());
    QCOMPARE(counts, per_row);
    for (const auto& row : rows) {
        // Equal widths that fill the row (when they fit at all).
        for (QWidget* card : row)
            QCOMPARE(card->width(), row.first()->width());
        // QRect's right() is the last pixel inside, hence the + 1. One pixel of play allows for a
        // width that does not divide evenly. At 80 pixels a card's minimum of 100 already exceeds
        // the row, so the check is skipped.
        if (width >= 100)
            QVERIFY(std::abs(row.last()->geometry().right() + 1 - width) <= 1);
    }
    // Row heights plus the gaps between them: two rows give 40 * 2 + 10 = 90.
    QCOMPARE(layout->heightForWidth(width), 40 * per_row.size() + 10 * (per_row.size() - 1));
}

void WidgetsTest::natural_flow_wraps_and_aligns_its_rows()
{
    QWidget holder;
    auto* layout = new FlowLayout(&holder, FlowLayout::Mode::Natural, 10, 8);
    layout->set_row_alignment(Qt::AlignRight);
    QList<QWidget*> buttons;
    // With gaps of 10 the three need 400 pixels and the first two 230, so a width of 500 holds
    // them all and 300 only two.
    for (int w : {120, 100, 160}) {
        auto* button = new QWidget(&holder);
        button->setFixedSize(w, 30);
        layout->addWidget(button);
        buttons << button;
    }
    // All three fit: one row, its right edge at the right.
    layout->setGeometry(QRect(0, 0, 500, 30));
    QCOMPARE(buttons[0]->y(), buttons[2]->y());
    QCOMPARE(buttons[2]->geometry().right(), 499);
    // Room for two: the third starts the next row, right-aligned too.
    layout->setGeometry(QRect(0, 0, 300, layout->heightForWidth(300)));
    QCOMPARE(buttons[0]->y(), buttons[1]->y());
    // The second row starts below one row of 30 and the vertical gap of 8; with its own 30 the
    // total height becomes 68.
    QCOMPARE(buttons[2]->y(), 38);
    QCOMPARE(buttons[1]->geometry().right(), 299);
    QCOMPARE(buttons[2]->geometry().right(), 299);
    QCOMPARE(layout->heightForWidth(300), 68);
}

void WidgetsTest::fitted_image_gives_way_on_a_low_window()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Margins and spacing are zero so that the logo's height is exactly the window's height less
    // the box's 300.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* logo = new FittedImageLabel(image, QSize(200, 200), &window);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addWidget(sized_box(&window, 10, 300));
    // Room for the box: the image at its own size in the whole box.
    window.resize(300, 500);
    window.show();
    // The layout does its work in response to events, so sizes read before this call could still
    // be the old ones.
    QCoreApplication::processEvents();
    QCOMPARE(logo->size(), QSize(200, 200));
    QCOMPARE(logo->shown_size(), QSize(200, 100));
    // 80 pixels left: the image fits them, proportions kept, nothing overlaps.
    window.resize(300, 380);
    QCoreApplication::processEvents();
    QCOMPARE(logo->height(), 80);
    // The image is twice as wide as it is high, so a height of 80 gives a width of 160.
    QCOMPARE(logo->shown_size(), QSize(160, 80));
    // The pixmap keeps its full size while the drawing shrinks, so the logo can grow back without
    // loss of detail.
    QCOMPARE(logo->pixmap().size(), QSize(200, 100));
}

QTEST_MAIN(WidgetsTest)
#include "test_widgets.moc"
