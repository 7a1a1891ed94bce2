/*
 * Checks how amounts turn into text and back, with tables of rows that feed one short test
 * function per table. Display text is rounded to cents, while shortest_double and plain_decimal
 * keep the digits needed to get the number back. Reading goes through read_amount, which tells
 * unreadable text from zero, and as_float, which gives 0 for both. The last test joins the two
 * directions by feeding plain_decimal's text to read_amount.
 */
#include <limits>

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
    void read_amount_tells_no_number_from_empty_data();
    void read_amount_tells_no_number_from_empty();
    void plain_decimal_reads_back_to_the_same_double_data();
    void plain_decimal_reads_back_to_the_same_double();
};

void MoneyTest::displays_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("euro");
    QTest::addColumn<QString>("plain");

    QTest::newRow("worked example") << 8765432.987 << "€ 8.765.432,99" << "€ 8765432.99";
    // Row values must have the column's exact type, because Qt Test doesn't convert them: zero is
    // written 0.0, as a plain 0 would be an int and fail at run time.
    QTest::newRow("zero") << 0.0 << "€ 0,00" << "€ 0.00";
    QTest::newRow("thousands") << 2468.5 << "€ 2.468,50" << "€ 2468.50";
    QTest::newRow("negative keeps its sign before the digits") << -2468.5 << "€ -2.468,50" << "€ -2468.50";
    // Rounding comes before grouping here: 999.995 becomes 1000.00 first and then gets its point.
    // Grouping the digits 999 first would miss it.
    QTest::newRow("rounds up across a thousand") << 999.995 << "€ 1.000,00" << "€ 1000.00";
    // 2.675 is stored as slightly less than that, about 2.67499999999999982, so it rounds down.
    // 0.125 in the next row is stored exactly, a true tie, and goes to the even digit 2.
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

    // The values are wrapped in QVariant because the column has that type; a bare string literal
    // would be stored as a QString and rejected as a mismatch.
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
    // With both separators present, the last one marks the decimals and the other must split off
    // groups of three digits, after a first group of at most three. Here 34 is a group of two, so
    // the whole text counts as no number, not as 1234.5.
    QTest::newRow("misplaced group is no number") << QVariant("12.34,5") << 0.0;
    QTest::newRow("separators in the wrong order") << QVariant("1,234,5.6") << 0.0;
    QTest::newRow("a first group of more than three digits is no dutch number") << QVariant("12345.678,00") << 0.0;
    QTest::newRow("a first group of more than three digits is no english number") << QVariant("12345,678.00") << 0.0;
}

void MoneyTest::as_float()
{
    QFETCH(QVariant, value);
    QFETCH(double, expected);
    // The fvm:: prefix is needed: inside this class the plain name finds the test slot, which
    // takes no arguments and hides the function under test.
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
    // Doubles of this size lie 2 apart, so this is the last one before 1e16 and pins the switch to
    // exponent form from below. At the small end, 0.0001 is still written out and 0.00005 is not.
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

void MoneyTest::read_amount_tells_no_number_from_empty_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("expected");

    QTest::newRow("empty is zero") << "" << true << 0.0;
    QTest::newRow("blanks and a euro sign are zero") << " € " << true << 0.0;
    QTest::newRow("comma decimal") << "12,50" << true << 12.5;
    QTest::newRow("both separators") << "€ 3.750,25" << true << 3750.25;
    QTest::newRow("words are no number") << "twaalf euro" << false << 0.0;
    QTest::newRow("two points are no number") << "3.750.25" << false << 0.0;
    // This is what shortest_double gives for 1e16, so its text can't be relied on to read back.
    // plain_decimal avoids the exponent for that reason.
    QTest::newRow("exponent form is no number") << "1e+16" << false << 0.0;
    QTest::newRow("a sign alone is no number") << "-" << false << 0.0;
}

void MoneyTest::read_amount_tells_no_number_from_empty()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(double, expected);
    const std::optional<double> amount = read_amount(text);
    QCOMPARE(amount.has_value(), readable);
    QCOMPARE(amount.value_or(0.0), expected);
    // Unreadable rows expect 0.0, so the one column serves both value_or(0.0) above and as_float,
    // where the difference between no number and zero is lost.
    QCOMPARE(fvm::as_float(text), expected);
}

void MoneyTest::plain_decimal_reads_back_to_the_same_double_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");  // empty: only the round trip is checked

    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("whole") << 10.0 << "10.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("1e16 without exponent") << 1e16 << "10000000000000000.0";
    QTest::newRow("digits above 1e16") << 1.25e20 << "125000000000000000000.0";
    QTest::newRow("below 0.0001 without exponent") << 0.00005 << "0.00005";
    QTest::newRow("negative and tiny") << -1.5e-7 << "-0.00000015";
    QTest::newRow("float noise kept") << (19.99 - 10) << "9.989999999999998";
    // At the limits of double the text without an exponent runs to hundreds of digits, so these
    // rows leave the expected text empty and rely on the round trip.
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << "";
    QTest::newRow("smallest normal") << std::numeric_limits<double>::min() << "";
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "";
    QTest::newRow("negative largest") << -std::numeric_limits<double>::max() << "";
    QTest::newRow("seventeen digits") << 0.1 + 0.2 << "0.30000000000000004";
}

void MoneyTest::plain_decimal_reads_back_to_the_same_double()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    const QString text = plain_decimal(value);
    if (!expected.isEmpty())
        QCOMPARE(text, expected);
    QVERIFY2(!text.contains(QLatin1Char('e')), qPrintable(text));
    const std::optional<double> back = read_amount(text);
    // Must come before *back, since dereferencing an empty optional is undefined. A failure here
    // prints the text that could not be read.
    QVERIFY2(back.has_value(), qPrintable(text));
    QCOMPARE(*back, value);
    // The comma the form's users type reads the same.
    QCOMPARE(*read_amount(QString(text).replace(QLatin1Char('.'), QLatin1Char(','))), value);
}

// No application object is created, as the functions tested here work on plain values and need no
// event loop or widgets.
QTEST_APPLESS_MAIN(MoneyTest)
#include "test_money.moc"
