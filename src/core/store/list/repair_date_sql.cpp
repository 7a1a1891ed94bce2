// The shape of a repair's date as an SQL expression, for the index that keeps the
// repairs in the order of get_repairs, so that the dashboard finds the latest
// repair without reading every one.

#include <array>
#include <utility>

#include <QStringList>

#include "core/store/list/list_sql.h"

namespace fvm {

namespace {

const char* const kWhiteSpace = FVM_WHITE_SPACE_SQL;

}  // namespace

QString repair_date_key_sql(const QString& column)
{
    return trimmed_date_key_sql(QStringLiteral("trim(") + column + QStringLiteral(", ") + QLatin1String(kWhiteSpace) +
                                QLatin1Char(')'));
}

QString trimmed_date_key_sql(const QString& text)
{
    // Built by concatenation: the printf formats hold "%0", which QString::arg
    // would take for a place marker.
    const auto digits = [](int n) { return QStringLiteral("[0-9]").repeated(n); };
    const auto part = [&text](int from, int length) {
        return QStringLiteral("substr(") + text + QStringLiteral(", ") + QString::number(from) +
               QStringLiteral(", ") + QString::number(length) + QLatin1Char(')');
    };
    const auto branch = [&text](const QString& shape, const QString& year, const QString& month, const QString& day) {
        return QStringLiteral("WHEN ") + text + QStringLiteral(" GLOB '") + shape +
               QStringLiteral("' THEN printf('%04d-%02d-%02d', ") + year + QStringLiteral(", ") + month +
               QStringLiteral(", ") + day + QLatin1Char(')');
    };
    QStringList branches;
    for (const char* separator : {"-", "/", "."}) {
        const QString s = QString::fromLatin1(separator);
        for (const auto& [first, second] : std::array<std::pair<int, int>, 4>{{{1, 1}, {1, 2}, {2, 1}, {2, 2}}}) {
            // Day, month, year: d-m-yyyy.
            branches << branch(digits(first) + s + digits(second) + s + digits(4), part(first + second + 3, 4),
                               part(first + 2, second), part(1, first));
            // Year, month, day: yyyy-m-d.
            branches << branch(digits(4) + s + digits(first) + s + digits(second), part(1, 4), part(6, first),
                               part(7 + first, second));
        }
    }
    // Whether the day exists is left to the reader of the index: checked in
    // SQL too, the expression would be three times as long, and every
    // statement that names it pays for its length.
    return QStringLiteral("(CASE ") + branches.join(QLatin1Char(' ')) + QStringLiteral(" END)");
}

}  // namespace fvm
