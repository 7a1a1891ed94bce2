#include <QtTest>

#include "core/money.h"

using namespace fvm;

class MoneyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void displays_data();
    void displays();
    void as_float_data();
    void as_float();
    void shortest_double_data();
    void shortest_double();
};

void MoneyTest::displays_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("euro");
    QTest::addColumn<QString>("plain");

    QTest::newRow("worked example") << 8765432.987 << "€ 8.765.432,99" << "€ 8765432.99";
    QTest::newRow("zero") << 0.0 << "€ 0,00" << "€ 0.00";
    QTest::newRow("thousands") << 2468.5 << "€ 2.468,50" << "€ 2468.50";
    QTest::newRow("negative keeps its sign before the digits") << -2468.5 << "€ -2.468,50" << "€ -2468.50";
    QTest::newRow("rounds up across a thousand") << 999.995 << "€ 1.000,00" << "€ 1000.00";
    QTest::newRow("binary value just below half") << 2.675 << "€ 2,67" << "€ 2.67";
    QTest::newRow("exact half goes to even") << 0.125 << "€ 0,12" << "€ 0.12";
    QTest::newRow("millions exactly") << 1000000.0 << "€ 1.000.000,00" << "€ 1000000.00";
    QTest::newRow("below a thousand") << 999.0 << "€ 999,00" << "€ 999.00";
}

void MoneyTest::displays()
{
    QFETCH(double, amount);
    QFETCH(QString, euro);
    QFETCH(QString, plain);
    QCOMPARE(format_euro(amount), euro);
    QCOMPARE(plain_amount(amount), plain);
}

void MoneyTest::as_float_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("comma decimal") << QVariant("12,50") << 12.5;
    QTest::newRow("euro sign and comma") << QVariant("€ 12,50") << 12.5;
    QTest::newRow("point decimal") << QVariant("12.50") << 12.5;
    QTest::newRow("blank as thousands gap") << QVariant("€ 1 250,00") << 1250.0;
    QTest::newRow("negative") << QVariant("-5") << -5.0;
    QTest::newRow("word") << QVariant("abc") << 0.0;
    QTest::newRow("empty") << QVariant("") << 0.0;
    QTest::newRow("only a euro sign") << QVariant("€") << 0.0;
    QTest::newRow("two points") << QVariant("1.234.567") << 0.0;
    QTest::newRow("two commas") << QVariant("1,2,3") << 0.0;
    QTest::newRow("explicit plus") << QVariant("+7,25") << 7.25;
    QTest::newRow("leading decimal point") << QVariant(",5") << 0.5;
    QTest::newRow("trailing decimal point") << QVariant("5.") << 5.0;
    QTest::newRow("number value") << QVariant(19.99) << 19.99;
    // Both separators, read as they plainly mean.
    QTest::newRow("dutch thousands and decimals") << QVariant("3.750,25") << 3750.25;
    QTest::newRow("dutch with euro sign") << QVariant("€ 1.250,00") << 1250.0;
    QTest::newRow("english thousands and decimals") << QVariant("1,250.00") << 1250.0;
    QTest::newRow("dutch millions") << QVariant("1.234.567,89") << 1234567.89;
    QTest::newRow("negative dutch") << QVariant("-1.234,50") << -1234.5;
    QTest::newRow("misplaced group is no number") << QVariant("12.34,5") << 0.0;
    QTest::newRow("separators in the wrong order") << QVariant("1,234,5.6") << 0.0;
}

void MoneyTest::as_float()
{
    QFETCH(QVariant, value);
    QFETCH(double, expected);
    QCOMPARE(fvm::as_float(value), expected);
}

void MoneyTest::shortest_double_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("whole") << 10.0 << "10.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("cents") << 19.99 << "19.99";
    QTest::newRow("millions") << 2345678.89 << "2345678.89";
    QTest::newRow("float noise kept") << (19.99 - 10) << "9.989999999999998";
    QTest::newRow("negative") << -12.5 << "-12.5";
    QTest::newRow("1e16 takes exponent form") << 1e16 << "1e+16";
    QTest::newRow("just below 1e16 stays fixed") << 9999999999999998.0 << "9999999999999998.0";
    QTest::newRow("below 0.0001 takes exponent form") << 0.00005 << "5e-05";
    QTest::newRow("0.0001 stays fixed") << 0.0001 << "0.0001";
    QTest::newRow("large exponent with digits") << 1.25e20 << "1.25e+20";
    QTest::newRow("tiny") << 1.5e-300 << "1.5e-300";
}

void MoneyTest::shortest_double()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(fvm::shortest_double(value), expected);
}

QTEST_APPLESS_MAIN(MoneyTest)
#include "test_money.moc"
