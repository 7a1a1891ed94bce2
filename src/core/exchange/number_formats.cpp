/*
 * Turns spreadsheet number formats and serial day numbers into date and time text. A format code,
 * or the id of a built-in format, is first reduced to a NumberFormatKind. That kind then tells
 * serial_date_text which parts of the number to write. The functions share no state.
 */
#include "core/exchange/number_formats.h"

#include <cmath>

#include <QDate>
#include <QTime>

namespace fvm {

// One pass collects flags and the decision comes at the end, because an "m" may precede the
// letters that explain it. In "h:mm" the first m follows h and sets minute_follows_hour, and the
// second sets month_or_minute; with time set and date not, the result is Time. "mmm" alone ends as
// Date.
NumberFormatKind number_format_kind(const QString& code)
{
    bool date = false;
    bool time = false;
    bool month_or_minute = false;
    QChar previous;  // last format letter seen
    bool minute_follows_hour = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u';')
            break;  // the first section decides
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            // Without a closing quote the rest of the code counts as quoted and the loop ends.
            i = close < 0 ? code.size() : close;
            continue;
        }
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;  // the next character is shown as it is (or fills)
            continue;
        }
        if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const QString inside = code.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            // [h], [mm], [ss]: elapsed time; [Red], [$-413], [>100]: no date sign.
            if (!inside.isEmpty() && (inside[0] == u'h' || inside[0] == u'm' || inside[0] == u's')) {
                time = true;
                // Lets the "mm" in "[h]:mm" read as minutes, just as after a plain h.
                previous = inside[0];
            }
            i = close < 0 ? code.size() : close;
            continue;
        }
        const QChar l = c.toLower();
        if (l == u'y' || l == u'd') {
            date = true;
        } else if (l == u'h' || l == u's') {
            time = true;
            if (l == u's' && previous == u'm')
                minute_follows_hour = true;
        } else if (l == u'm') {
            if (previous == u'h')
                minute_follows_hour = true;
            else
                month_or_minute = true;
        } else if (code.mid(i, 4).compare(QLatin1String("am/p"), Qt::CaseInsensitive) == 0) {
            time = true;
            // With the loop's own ++i this skips all five characters of "AM/PM", so its m's aren't
            // taken for months.
            i += 4;
            continue;
        } else if (l == u'g' && code.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
            i += 6;
            continue;
        } else {
            continue;
        }
        // Separators never get here, so in "h:mm" the m still sees the h before the colon.
        previous = l;
    }
    // An "m" that is not a minute is a month.
    if (month_or_minute && !(time && !date && minute_follows_hour))
        date = true;
    if (date && time)
        return NumberFormatKind::DateTime;
    if (date)
        return NumberFormatKind::Date;
    if (time)
        return NumberFormatKind::Time;
    return NumberFormatKind::Number;
}

NumberFormatKind builtin_number_format_kind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return NumberFormatKind::Date;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47))
        return NumberFormatKind::Time;
    if (id == 22)
        return NumberFormatKind::DateTime;
    return NumberFormatKind::Number;
}

QString serial_date_text(double serial, NumberFormatKind kind, bool date1904)
{
    // In the 1900 count 2958465 is 31-12-9999, the last day accepted.
    if (kind == NumberFormatKind::Number || !std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    qint64 days = static_cast<qint64>(std::floor(serial));
    qint64 seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    // Rounding can reach a full day: a fraction of .999999 gives 86400 seconds, which QTime would
    // wrap to 00:00 without moving the date on.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    const QString time_text = time.toString(seconds % 60 == 0 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    // Whole days are dropped: 1.5 gives "12:00".
    if (kind == NumberFormatKind::Time)
        return time_text;
    QString date_text;
    // In the 1904 system day 0 is 1 January 1904. In the 1900 system day 59 is 28-02-1900 and day
    // 61 is 01-03-1900; the base date shifts by one after day 60 to make up for the day that
    // doesn't exist.
    if (date1904)
        date_text = QDate(1904, 1, 1).addDays(days).toString(QStringLiteral("dd-MM-yyyy"));
    else if (days == 60)
        date_text = QStringLiteral("29-02-1900");  // the day the 1900 system counts but the calendar lacks
    else if (days < 60)
        date_text = QDate(1899, 12, 31).addDays(days).toString(QStringLiteral("dd-MM-yyyy"));
    else
        date_text = QDate(1899, 12, 30).addDays(days).toString(QStringLiteral("dd-MM-yyyy"));
    // A date-time at exactly midnight is written as a date alone.
    if (kind == NumberFormatKind::DateTime && seconds != 0)
        return date_text + QLatin1Char(' ') + time_text;
    return date_text;
}

}  // namespace fvm
