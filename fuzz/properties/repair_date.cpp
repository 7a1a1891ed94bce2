#include <chrono>
#include <optional>

#include <QDate>
#include <QString>

#include "core/store/database.h"
#include "properties/properties.h"

namespace fvm::fuzz {

namespace {

// An independent reading of the two forms: day-month-year and
// year-month-day, ASCII digits only, one separator of "-", "/" or "." used
// twice, the date existing in the calendar.
std::optional<std::chrono::year_month_day> reference_date(const QString& typed)
{
    const QString text = typed.trimmed();
    QChar separator;
    QList<QString> parts;
    QString part;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            part += c;
            continue;
        }
        if (c != QLatin1Char('-') && c != QLatin1Char('/') && c != QLatin1Char('.'))
            return std::nullopt;
        if (!separator.isNull() && c != separator)
            return std::nullopt;
        separator = c;
        parts << part;
        part.clear();
    }
    parts << part;
    if (parts.size() != 3)
        return std::nullopt;
    const auto lengths_are = [&](int first_min, int first_max, int last_min, int last_max) {
        return parts[0].size() >= first_min && parts[0].size() <= first_max && parts[1].size() >= 1 &&
               parts[1].size() <= 2 && parts[2].size() >= last_min && parts[2].size() <= last_max;
    };
    int year = 0;
    int month = parts[1].toInt();
    int day = 0;
    if (lengths_are(1, 2, 4, 4)) {
        day = parts[0].toInt();
        year = parts[2].toInt();
    } else if (lengths_are(4, 4, 1, 2)) {
        year = parts[0].toInt();
        day = parts[2].toInt();
    } else {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Year 0 is no year of the calendar the program shows.
    if (!date.ok() || year == 0)
        return std::nullopt;
    return date;
}

}  // namespace

// Any typed repair date is either a calendar date, the same one the
// reference reading finds, or no date; never a date the user didn't type.
void check_repair_date(const std::uint8_t* data, std::size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QDate> read = read_repair_date(typed);
    const std::optional<std::chrono::year_month_day> expected = reference_date(typed);
    expect(read.has_value() == expected.has_value(),
           read ? "a text that holds no date was read as one: " + typed.toStdString()
                : "a date was not recognised: " + typed.toStdString());
    if (!read)
        return;
    expect(read->isValid(), "an invalid date was returned");
    expect(read->year() == int(expected->year()) && read->month() == int(unsigned(expected->month())) &&
               read->day() == int(unsigned(expected->day())),
           "the date was read as another day: " + typed.toStdString());
    // The form's own spelling of that date reads back as the same date.
    expect(read_repair_date(read->toString(QStringLiteral("dd-MM-yyyy"))) == read,
           "the form's spelling of a date does not read back");
}

}  // namespace fvm::fuzz
