/*
 * Looks over one row whose values have already been read and adds a warning for each value that is
 * readable but unlikely. A Rules object is made for the row and its checks run in a fixed order,
 * which is also the order of the warnings. The field indexes the checks need are looked up once
 * and used for the record's given, texts and amounts alike. The record is only read, and Rules
 * holds references to the caller's objects, so it must not outlive them.
 */
#include "core/exchange/import_plausibility.h"


#include "core/store/database.h"

namespace fvm {

namespace {

constexpr int kFirstYear = 1900;
constexpr double kMillion = 1'000'000.0;

QString quoted(const QString& text)
{
    // The cut text is again 60 characters long: 57 and the three dots.
    const QString shown = text.size() > 60 ? text.left(57) + QStringLiteral("...") : text;
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

// The key must be in import_fields(): the -1 for an unknown key would become a huge index in the
// cast.
size_t index_of(const char* key)
{
    return static_cast<size_t>(import_field_index(QString::fromLatin1(key)));
}

// The fields the rules look at, found once.
struct Fields {
    size_t year = index_of("uitgiftejaar");
    size_t bought = index_of("aankoopdatum");
    size_t sold = index_of("verkoopdatum");
    size_t code = index_of("artikelnummer");
    std::vector<size_t> amounts;
    std::vector<size_t> choices;

    Fields()
    {
        // Gathered by kind, so another amount or choice field is checked without a change here;
        // the two wish fields are included.
        const auto& fields = import_fields();
        for (size_t f = 0; f < fields.size(); ++f) {
            if (fields[f].kind == FieldKind::Amount)
                amounts.push_back(f);
            else if (fields[f].kind == FieldKind::Choice)
                choices.push_back(f);
        }
    }
};

const Fields& fields()
{
    // Made at the first call rather than at program start, so it doesn't depend on the order in
    // which statics of other files are set up.
    static const Fields known;
    return known;
}

class Rules {
public:
    Rules(const SheetTable& table, int row, const ColumnMapping& mapping, const ImportRecord& record, QDate today,
          std::vector<RowFinding>& warnings)
        : table_(table), row_(row), mapping_(mapping), record_(record), today_(today), warnings_(warnings)
    {
    }

    void year_of_issue()
    {
        const size_t f = fields().year;
        if (!record_.given[f])
            return;
        const QString& text = record_.texts[f];
        // Text that is neither digits nor a readable date gets no warning from this rule, since
        // date passes over an empty value.
        if (!is_digits(text)) {
            // A whole date in the year's column is the date of issue.
            date(f, read_repair_date(text));
            return;
        }
        bool ok = false;
        // Ten digits or more are not converted; ok then stays false and the text is reported as
        // out of range.
        const qlonglong year = text.size() <= 9 ? text.toLongLong(&ok) : 0;
        // With today in 2025, the years 1900 to 2026 pass, while 1899 and 2027 are reported.
        const int next = today_.year() + 1;
        if (!ok || year < kFirstYear || year > next)
            warn(Reason::YearOutOfRange, f,
                 QStringLiteral("%1 ligt niet tussen %2 en %3").arg(text).arg(kFirstYear).arg(next));
    }

    void dates()
    {
        const std::optional<QDate> bought = given_date(fields().bought);
        const std::optional<QDate> sold = given_date(fields().sold);
        date(fields().bought, bought);
        date(fields().sold, sold);
        // Needs both dates to be readable; a sale on the day of purchase passes. It comes on top
        // of the separate date checks, so one sale date can get two warnings.
        if (bought && sold && *sold < *bought)
            warn(Reason::SaleBeforePurchase, fields().sold,
                 QStringLiteral("%1 ligt voor de aankoopdatum").arg(quoted(record_.texts[fields().sold])));
    }

    void amounts()
    {
        for (const size_t f : fields().amounts) {
            if (!record_.given[f])
                continue;
            const double amount = record_.amounts[f];
            // Zero passes, and so does 999999.99; exactly 1000000 is reported.
            if (amount < 0)
                warn(Reason::NegativeAmount, f, QStringLiteral("%1 is een negatief bedrag").arg(quoted(shown(f))));
            else if (amount >= kMillion)
                warn(Reason::HugeAmount, f, QStringLiteral("%1 is een miljoen euro of meer").arg(quoted(shown(f))));
        }
    }

    void code()
    {
        const size_t f = fields().code;
        if (!record_.given[f])
            return;
        // A copy, so the message can quote the code as typed. "1234.5678.9012" becomes 12 digits
        // and passes; "1234-5678-9012" keeps its hyphens and is reported.
        QString digits = record_.texts[f];
        digits.remove(QLatin1Char('.'));
        digits.removeIf([](QChar c) { return c.isSpace(); });
        if (digits.size() != 12 || !is_digits(digits))
            warn(Reason::CodeNotTwelveDigits, f,
                 QStringLiteral("%1 bestaat niet uit 12 cijfers").arg(quoted(record_.texts[f])));
    }

    void choices()
    {
        for (const size_t f : fields().choices) {
            const ImportField& field = import_fields()[f];
            // contains compares with case, so a text that differs from a choice only in its
            // capitals is reported as well.
            if (record_.given[f] && !field.choices.contains(record_.texts[f]))
                warn(Reason::NotAChoice, f,
                     QStringLiteral("%1 is geen van de keuzes voor %2").arg(quoted(record_.texts[f]), field.label));
        }
    }

private:
    // Accepts only 0 to 9, where QChar::isDigit would also take digits of other scripts. An empty
    // text is no number.
    static bool is_digits(const QString& text)
    {
        if (text.isEmpty())
            return false;
        for (const QChar c : text)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    }

    // No value and an unreadable one both come back empty, so the rules on dates skip them alike.
    std::optional<QDate> given_date(size_t f) const
    {
        return record_.given[f] ? read_repair_date(record_.texts[f]) : std::nullopt;
    }

    void date(size_t f, const std::optional<QDate>& date)
    {
        if (!date)
            return;
        // Today itself passes, as does 1 January 1900; a date gets one of the two warnings at
        // most.
        if (*date > today_)
            warn(Reason::DateInFuture, f, QStringLiteral("%1 ligt in de toekomst").arg(quoted(record_.texts[f])));
        else if (date->year() < kFirstYear)
            warn(Reason::DateBefore1900, f,
                 QStringLiteral("%1 ligt voor %2").arg(quoted(record_.texts[f])).arg(kFirstYear));
    }

    // The amount's cell as the sheet shows it.
    QString shown(size_t f) const
    {
        // Taken from the sheet, not from the number read, so the user recognises the amount as it
        // stands in the cell.
        return table_.cell(row_, mapping_.column_of(static_cast<int>(f))).display_text().trimmed();
    }

    void warn(Reason reason, size_t f, QString text)
    {
        // The rules work with field indexes, but a finding names the sheet's column, so the index
        // is translated back here.
        warnings_.push_back({reason, mapping_.column_of(static_cast<int>(f)), std::move(text)});
    }

    const SheetTable& table_;
    int row_;
    const ColumnMapping& mapping_;
    const ImportRecord& record_;
    QDate today_;
    std::vector<RowFinding>& warnings_;
};

}  // namespace

void add_plausibility_warnings(const SheetTable& table, int row, const ColumnMapping& mapping,
                               const ImportRecord& record, QDate today, std::vector<RowFinding>& warnings)
{
    Rules rules(table, row, mapping, record, today, warnings);
    rules.year_of_issue();
    rules.dates();
    rules.amounts();
    rules.code();
    rules.choices();
}

}  // namespace fvm
