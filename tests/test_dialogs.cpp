/*
 * Checks that message boxes show their text as plain characters and put icon, title, buttons and
 * defaults where the caller asked. One test runs once per row of its data function and builds a
 * box with make_message_box; the other builds a single box with make_choice_box. Both read the
 * properties back from the box without running it, so no one has to press a button.
 */
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "ui/dialogs.h"

using namespace fvm;

// The real message boxes: what the program passes in is shown as it stands.
class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The enums travel through the table as int and are cast back in the test.
    void message_box_shows_text_literally_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("default_no");
        QTest::addColumn<int>("default_button");
        QTest::addRow("information") << int(MessageKind::Information) << int(QMessageBox::Information) << false
                                     << int(QMessageBox::Ok);
        QTest::addRow("warning") << int(MessageKind::Warning) << int(QMessageBox::Warning) << false
                                 << int(QMessageBox::Ok);
        QTest::addRow("error") << int(MessageKind::Error) << int(QMessageBox::Critical) << false
                               << int(QMessageBox::Ok);
        QTest::addRow("question") << int(MessageKind::Question) << int(QMessageBox::Question) << false
                                  << int(QMessageBox::Yes);
        // Same kind and icon as the row above; the default answer alone moves Enter from Yes to
        // No.
        QTest::addRow("question that deletes: Enter answers Nee")
            << int(MessageKind::Question) << int(QMessageBox::Question) << true << int(QMessageBox::No);
    }

    void message_box_shows_text_literally()
    {
        QFETCH(int, kind);
        QFETCH(int, icon);
        QFETCH(bool, default_no);
        QFETCH(int, default_button);
        // A piece's name that looks like markup, as in the delete question.
        const QString text = QStringLiteral("Weet je zeker dat je '<b>Kerk</b> <img src=\"x.png\">' wilt verwijderen?");
        // The box has no parent to delete it, so the unique_ptr owns it.
        const std::unique_ptr<QMessageBox> box(
            make_message_box(nullptr, static_cast<MessageKind>(kind), QStringLiteral("Verwijderen"), text,
                             default_no ? Dialogs::Answer::No : Dialogs::Answer::Yes));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->windowTitle(), QStringLiteral("Verwijderen"));
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(box->defaultButton(), box->button(static_cast<QMessageBox::StandardButton>(default_button)));
        // A No button belongs to questions alone: the other three kinds must return null here.
        QCOMPARE(box->button(QMessageBox::No) != nullptr, kind == int(MessageKind::Question));
    }

    // A choice of three: buttons in the given order, Enter and Escape on the
    // answers asked for, the text plain.
    void choice_box_has_its_answers_in_order()
    {
        const QStringList answers{QStringLiteral("Ja"), QStringLiteral("Nee"), QStringLiteral("Naar instellingen")};
        const QString text = QStringLiteral("Gegevens van <b>eigenaar</b> ontbreken.");
        // The 2 and 1 are positions in answers: Enter gives "Naar instellingen", Escape gives
        // "Nee".
        const std::unique_ptr<QMessageBox> box(
            make_choice_box(nullptr, QStringLiteral("Verzekeringsrapport"), text, answers, 2, 1));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), text);
        QStringList shown;
        for (QAbstractButton* button : box->buttons())
            shown << button->text();
        QCOMPARE(shown, answers);
        // Positions in buttons() can stand for answers because the comparison above has already
        // matched their order.
        QCOMPARE(box->defaultButton(), box->buttons().value(2));
        QCOMPARE(box->escapeButton(), box->buttons().value(1));
        // The order on screen is the order given, whatever the platform's habits.
        box->show();
        // Read after show(), which lays the buttons out; mapTo gives each left edge in the box's
        // own coordinates.
        QList<int> lefts;
        for (QAbstractButton* button : box->buttons())
            lefts << button->mapTo(box.get(), QPoint()).x();
        QVERIFY2(std::is_sorted(lefts.begin(), lefts.end()), qPrintable(QString::number(lefts.size())));
    }
};

// QMessageBox is a widget and needs the QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
