// The rules of a saved piece on the item record itself: the choices as
// offered, the defaults of the two statuses, the legacy twins and the profit.
// The form, the import and the bulk edit all save through these rules.

#include <QtTest>

#include "core/store/items/item.h"
#include "core/store/items/item_fields.h"
#include "core/store/row.h"

using namespace fvm;

namespace {

using Texts = QMap<QString, QString>;

// A piece with the texts given by key; the rest empty.
Item item_with(const Texts& texts)
{
    Item item;
    item.naam = QStringLiteral("Molen");
    // QMap hands out its keys in sorted order, so the texts are set alphabetically by key and not
    // in the order a test row lists them.
    for (auto it = texts.begin(); it != texts.end(); ++it)
        set_item_text(item, field_of(it.key()), it.value());
    return item;
}

QString text_of(const Item& item, const char* key)
{
    return item_text(item, field_of(QString::fromLatin1(key)));
}

}  // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table for
// the slot of the same name. Renaming one of a pair means renaming the other, or the test loses
// its rows.
class TestItemRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void complete_item_data()
    {
        // The column names and types must match the QFETCH calls in complete_item, since they are
        // looked up at run time.
        QTest::addColumn<Texts>("entered");
        QTest::addColumn<Texts>("saved");

        // The saved map holds just the fields a row wants checked; a field left out of it is not
        // compared.
        QTest::newRow("empty statuses take their defaults, an empty condition stays empty")
            << Texts{} << Texts{{"status", "In collectie"}, {"verkoopstatus", "Niet verkocht"}, {"conditie", ""}};
        QTest::newRow("a status typed in lower case becomes the offered Verkocht")
            << Texts{{"status", "verkocht"}} << Texts{{"status", "Verkocht"}, {"verkoopstatus", "Niet verkocht"}};
        QTest::newRow("a sale status in capitals becomes the offered one")
            << Texts{{"verkoopstatus", "TE KOOP"}} << Texts{{"status", "In collectie"}, {"verkoopstatus", "Te koop"}};
        QTest::newRow("a condition in other letter case becomes the offered one")
            << Texts{{"conditie", "zeer GOED"}} << Texts{{"conditie", "Zeer goed"}};
        QTest::newRow("a choice that is not offered stays as typed")
            << Texts{{"status", "uitgeleend"}, {"conditie", "met doos"}}
            << Texts{{"status", "uitgeleend"}, {"conditie", "met doos"}};
        QTest::newRow("a choice with blanks around is no offered choice")
            << Texts{{"status", " Verkocht"}} << Texts{{"status", " Verkocht"}};
        // Both twins are entered with a different value, so the row shows which side wins: 2019
        // replaces 1998 and Zolder replaces Kelder.
        QTest::newRow("the legacy twins copy the year of issue and the storage location")
            << Texts{{"uitgiftejaar", "2019"}, {"jaartal", "1998"}, {"opslaglocatie", "Zolder"}, {"locatie", "Kelder"}}
            << Texts{{"jaartal", "2019"}, {"locatie", "Zolder"}};
        // No uitgiftejaar or opslaglocatie is entered, so both are empty, and that emptiness is
        // copied over 1998 and Kelder.
        QTest::newRow("an emptied year and location empty their twins too")
            << Texts{{"jaartal", "1998"}, {"locatie", "Kelder"}} << Texts{{"jaartal", ""}, {"locatie", ""}};
        QTest::newRow("texts that are no choice keep their letter case")
            << Texts{{"merk", "verkocht"}, {"categorie", "nieuw"}} << Texts{{"merk", "verkocht"}, {"categorie", "nieuw"}};
    }

    void complete_item()
    {
        // The Texts alias matters here: the comma in QMap<QString, QString> would split the
        // macro's arguments.
        QFETCH(Texts, entered);
        QFETCH(Texts, saved);
        Item item = item_with(entered);
        // The fvm:: prefix is needed because the plain name would find this slot, which takes no
        // argument, and hide the free function.
        fvm::complete_item(item);
        for (auto it = saved.begin(); it != saved.end(); ++it)
            QCOMPARE(item_text(item, field_of(it.key())), it.value());
    }

    void profit_data()
    {
        QTest::addColumn<QString>("verkoopstatus");
        QTest::addColumn<double>("aankoopprijs");
        QTest::addColumn<double>("verkoopprijs");
        QTest::addColumn<double>("winst");
        // The profit is the sale price less the purchase price: 20.0 - 12.5 = 7.5.
        QTest::newRow("a sold piece") << "Verkocht" << 12.5 << 20.0 << 7.5;
        QTest::newRow("a loss") << "Verkocht" << 30.0 << 20.0 << -10.0;
        // With no sale price yet the whole purchase price counts as loss: 0.0 - 12.5 = -12.5. The
        // sale status plays no part.
        QTest::newRow("an unsold piece all the same") << "Niet verkocht" << 12.5 << 0.0 << -12.5;
        QTest::newRow("an asking price counts before the sale") << "Te koop" << 10.0 << 15.0 << 5.0;
    }

    void profit()
    {
        QFETCH(QString, verkoopstatus);
        QFETCH(double, aankoopprijs);
        QFETCH(double, verkoopprijs);
        QFETCH(double, winst);
        Item item = item_with({{"verkoopstatus", verkoopstatus}});
        item.aankoopprijs = aankoopprijs;
        item.verkoopprijs = verkoopprijs;
        // No row expects 999, so a stored profit that was kept instead of worked out again fails
        // the comparison.
        item.winst = 999.0;  // as an older save or another program may have left it
        fvm::complete_item(item);
        QCOMPARE(item.winst, winst);
        // derive_item_columns alone works it out the same way.
        item.winst = 999.0;
        // The profit was set back to 999 first; otherwise the right result of complete_item would
        // still be there and this check would prove nothing.
        derive_item_columns(item);
        QCOMPARE(item.winst, winst);
    }

    void derive_item_columns_leaves_the_choices_as_stored()
    {
        // complete_item would turn the empty status into "In collectie"; here it must stay empty
        // while the year is still copied to its twin.
        Item item = item_with({{"status", ""}, {"verkoopstatus", "verkocht"}, {"uitgiftejaar", "2001"}});
        derive_item_columns(item);
        QCOMPARE(text_of(item, "status"), QString());
        QCOMPARE(text_of(item, "verkoopstatus"), QStringLiteral("verkocht"));
        QCOMPARE(text_of(item, "jaartal"), QStringLiteral("2001"));
    }

    void a_row_of_an_older_installation_reads_with_its_twins()
    {
        // No sale status column, and the purchase price NULL.
        const Row row(Row::make_columns({"id", "naam", "jaartal", "locatie", "aankoopprijs"}),
                      {7, QStringLiteral("Oude smidse"), QStringLiteral("1998"), QStringLiteral("Kelder"),
                       QVariant(QMetaType::fromType<double>())});
        // The values pair with the columns by position, so 7 is the id and the typed null QVariant
        // is the purchase price.
        const Item item = item_from_row(row);
        QCOMPARE(item.id, qint64(7));
        QCOMPARE(item.naam, QStringLiteral("Oude smidse"));
        // Reading does not fill the newer field from jaartal; year() still gives 1998 while
        // uitgiftejaar stays empty.
        QCOMPARE(item.uitgiftejaar, QString());
        QCOMPARE(item.year(), QStringLiteral("1998"));
        QCOMPARE(item.location(), QStringLiteral("Kelder"));
        QCOMPARE(item.aankoopprijs, 0.0);
        // A missing column reads as an empty text, not as the default "Niet verkocht", which
        // complete_item fills in.
        QCOMPARE(item.verkoopstatus, QString());
    }
};

// The guiless main starts a QCoreApplication, so the test needs no display. The moc file is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestItemRecord)
#include "test_item_record.moc"
