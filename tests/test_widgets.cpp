#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include "ui/theme.h"
#include "ui/widgets.h"

using namespace fvm;

class WidgetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clickables_answer_mouse_and_keyboard_data();
    void clickables_answer_mouse_and_keyboard();
    void sign_label_keeps_its_sign();
};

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
    std::unique_ptr<QSignalSpy> spy;
    QLabel* inner = nullptr;
    if (frame) {
        auto* f = new ClickableFrame(&window);
        f->setGeometry(0, 0, 200, 100);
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
    QVERIFY(target->focusPolicy() & Qt::TabFocus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(spy->count(), clicks);

    // A left click, also on a text inside the frame, counts once; a right click not.
    QTest::mouseClick(inner ? static_cast<QWidget*>(inner) : target, Qt::LeftButton);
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
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = qAlpha(image.pixel(x, y)) > 0 && image.pixel(x, y) != window.palette().window().color().rgba();
    QVERIFY(inked);
}

QTEST_MAIN(WidgetsTest)
#include "test_widgets.moc"
