/*
 * Builds message boxes with make_message_box, without showing them, and checks that a text full of
 * markup comes back unchanged as plain text. The data table pairs each message kind with its icon
 * and default button, and Qt Test runs the check once per row. The enum values travel through the
 * table as ints and are cast back for the calls.
 */
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "ui/dialogs.h"

using namespace fvm;

// The real message boxes: what the program passes in is shown as it stands.
class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        // The same kind as the row above, but with No as the wanted default, so an absent-minded
        // Enter deletes nothing.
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
        // The box gets no parent here, so the unique_ptr is what deletes it.
        const std::unique_ptr<QMessageBox> box(
            make_message_box(nullptr, static_cast<MessageKind>(kind), QStringLiteral("Verwijderen"), text,
                             default_no ? Dialogs::Answer::No : Dialogs::Answer::Yes));
        // A QMessageBox starts with Qt::AutoText, which would take this text for rich text and
        // draw the bold name and the image.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->windowTitle(), QStringLiteral("Verwijderen"));
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(box->defaultButton(), box->button(static_cast<QMessageBox::StandardButton>(default_button)));
        // A No button must be there for questions and absent for the other kinds.
        QCOMPARE(box->button(QMessageBox::No) != nullptr, kind == int(MessageKind::Question));
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
