#include "core/exchange/csv_reader.h"

#include <array>
#include <optional>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include "core/exchange/csv_export.h"
#include "core/outside_file.h"

namespace fvm {

namespace {

constexpr qint64 CHUNK_BYTES = qint64{1} << 20;

// Bytes that turn out not to be UTF-8: the file is read again as Windows-1252.
struct NotUtf8 {};

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; the five bytes it
// leaves undefined are kept as the control characters Latin-1 gives them.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decode_cp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = b >= 0x80 && b < 0xA0 ? QChar(CP1252_HIGH[b - 0x80]) : QChar(b);
    }
    return text;
}

// Checks UTF-8 strictly (no overlong forms, no surrogates, nothing above
// U+10FFFF) across chunks; remembers a sequence that a chunk cuts in two.
class Utf8Validator {
public:
    // The length of the part of bytes that ends on a whole character; throws
    // NotUtf8 at the first wrong byte.
    qsizetype check(QByteArrayView bytes)
    {
        qsizetype complete = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (needed_ == 0) {
                if (b < 0x80) {
                    complete = i + 1;
                    continue;
                }
                if (b >= 0xC2 && b <= 0xDF) {
                    needed_ = 1;
                } else if (b >= 0xE0 && b <= 0xEF) {
                    needed_ = 2;
                    low_ = b == 0xE0 ? 0xA0 : 0x80;
                    high_ = b == 0xED ? 0x9F : 0xBF;
                } else if (b >= 0xF0 && b <= 0xF4) {
                    needed_ = 3;
                    low_ = b == 0xF0 ? 0x90 : 0x80;
                    high_ = b == 0xF4 ? 0x8F : 0xBF;
                } else {
                    throw NotUtf8{};
                }
                if (needed_ == 1)
                    low_ = 0x80, high_ = 0xBF;
                continue;
            }
            if (b < low_ || b > high_)
                throw NotUtf8{};
            low_ = 0x80;
            high_ = 0xBF;
            if (--needed_ == 0)
                complete = i + 1;
        }
        return complete;
    }
    void finish() const
    {
        if (needed_ != 0)
            throw NotUtf8{};
    }

private:
    int needed_ = 0;
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
};

// Turns the file's bytes into text, chunk by chunk.
class Decoder {
public:
    explicit Decoder(CsvEncoding encoding)
        : encoding_(encoding),
          utf8_(QStringConverter::Utf8),
          utf16_(encoding == CsvEncoding::Utf16BigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                 QStringConverter::Flag::ConvertInitialBom)
    {
    }

    QString decode(QByteArrayView bytes)
    {
        switch (encoding_) {
        case CsvEncoding::Windows1252:
            return decode_cp1252(bytes);
        case CsvEncoding::Utf16LittleEndian:
        case CsvEncoding::Utf16BigEndian:
            return utf16_.decode(bytes);
        case CsvEncoding::Utf8:
            break;
        }
        carry_.append(bytes.data(), bytes.size());
        const qsizetype complete = validator_.check(QByteArrayView(carry_).sliced(carry_.size() - bytes.size()));
        // complete counts within the new bytes; what the carry held before is
        // the start of the sequence that they finish.
        const qsizetype end = complete == 0 ? 0 : carry_.size() - bytes.size() + complete;
        // One decoder for the whole file: a U+FEFF at the start of a chunk is
        // text like any other, only one at the very start is a byte-order mark.
        QString text = utf8_.decode(QByteArrayView(carry_).first(end));
        carry_.remove(0, end);
        return text;
    }

    void finish() const
    {
        if (encoding_ == CsvEncoding::Utf8)
            validator_.finish();
    }

private:
    CsvEncoding encoding_;
    QStringDecoder utf8_;
    QStringDecoder utf16_;
    Utf8Validator validator_;
    QByteArray carry_;
};

// Reads the header record as it comes, piece by piece, up to its end (a line
// break outside quotes), counting the delimiters outside quotes. Each piece
// is looked at once, so a header that never ends costs time in its length,
// not in its square.
class HeaderScanner {
public:
    // Takes the next piece of text; true once the header record has ended.
    bool feed(QStringView text)
    {
        for (const QChar c : text) {
            if (c == u'"') {
                quoted_ = !quoted_;
            } else if (!quoted_) {
                if (c == u'\n' || c == u'\r')
                    return true;
                semicolons_ += c == u';';
                commas_ += c == u',';
                tabs_ += c == u'\t';
            }
        }
        return false;
    }
    // The delimiter the header record uses most: ";" before "," before tab
    // on a tie, ";" when it uses none.
    QChar delimiter() const
    {
        if (commas_ > semicolons_ && commas_ >= tabs_)
            return u',';
        if (tabs_ > semicolons_ && tabs_ > commas_)
            return u'\t';
        return u';';
    }

private:
    bool quoted_ = false;
    qint64 semicolons_ = 0;
    qint64 commas_ = 0;
    qint64 tabs_ = 0;
};

// The text before the end of the header record is known is held, to be
// parsed once its delimiter is; a header longer than this is read again
// from the start instead of being held.
constexpr qsizetype HELD_HEADER_CHARS = qsizetype{4} << 20;

// zero_bytes: the text holds zero bytes, as text in UTF-16 of a script
// without the zero bytes' pattern of Latin letters would.
[[noreturn]] void refuse_binary(bool zero_bytes = false)
{
    QString text = QStringLiteral("Het bestand is geen CSV-bestand: het bevat binaire gegevens in plaats van tekst. "
                                  "Kies een CSV-bestand of een werkmap (.xlsx).");
    if (zero_bytes)
        text += QStringLiteral(" Is het een tekstbestand in UTF-16, sla het dan in uw spreadsheetprogramma op als "
                               "'CSV UTF-8' en probeer het opnieuw.");
    throw ImportError(Reason::BinaryCsv, text);
}

// Text in UTF-16 without a byte-order mark, told by its zero bytes: in text
// of Latin letters every other byte is zero, the high one of each pair.
std::optional<CsvEncoding> utf16_without_mark(QByteArrayView head)
{
    const qsizetype pairs = std::min<qsizetype>(head.size(), 65536) / 2;
    if (pairs < 2)
        return std::nullopt;
    qsizetype zero_first = 0;
    qsizetype zero_second = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        zero_first += head[2 * i] == '\0';
        zero_second += head[2 * i + 1] == '\0';
    }
    const auto most = [pairs](qsizetype n) { return n * 5 >= pairs * 4; };
    const auto few = [pairs](qsizetype n) { return n * 20 <= pairs; };
    if (most(zero_second) && few(zero_first))
        return CsvEncoding::Utf16LittleEndian;
    if (most(zero_first) && few(zero_second))
        return CsvEncoding::Utf16BigEndian;
    return std::nullopt;
}

// Splits text into records and fields and hands them to the table.
class CsvParser {
public:
    CsvParser(QChar delimiter, SheetTable& table) : delimiter_(delimiter), table_(table) { table_.begin_row(1); }

    void feed(QStringView text)
    {
        for (const QChar c : text) {
            if (c.unicode() == 0)
                refuse_binary(true);
            if (skip_lf_) {
                skip_lf_ = false;
                if (c == u'\n')
                    continue;
            }
            switch (state_) {
            case State::FieldStart:
                if (c == u'"') {
                    state_ = State::Quoted;
                    quote_line_ = line_;
                    in_record_ = true;
                    break;
                }
                state_ = State::Unquoted;
                [[fallthrough]];
            case State::Unquoted:
            case State::AfterQuote:
                plain(c);
                break;
            case State::Quoted:
                if (c == u'"')
                    state_ = State::QuoteInQuoted;
                else
                    add(c);
                count_line(c);
                break;
            case State::QuoteInQuoted:
                if (c == u'"') {
                    add(c);
                    state_ = State::Quoted;
                } else {
                    state_ = State::AfterQuote;
                    plain(c);
                }
                break;
            }
        }
    }

    void finish()
    {
        if (state_ == State::Quoted)
            throw ImportError(Reason::UnclosedQuote,
                              QStringLiteral("Het CSV-bestand is niet goed gevormd: het aanhalingsteken dat in regel "
                                             "%1 een veld opent, wordt nergens gesloten.")
                                  .arg(quote_line_));
        if (in_record_ || !field_.isEmpty() || column_ > 0)
            end_record();
    }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterQuote };

    // Line breaks inside a quoted field, for the line number of an unclosed quote.
    void count_line(QChar c)
    {
        if (c == u'\r' || (c == u'\n' && !previous_cr_))
            ++line_;
        previous_cr_ = c == u'\r';
    }

    // A character outside quotes: a delimiter, a line break or part of the field.
    void plain(QChar c)
    {
        if (c == delimiter_) {
            end_field();
            in_record_ = true;
            return;
        }
        if (c == u'\r' || c == u'\n') {
            skip_lf_ = c == u'\r';
            ++line_;
            end_record();
            return;
        }
        add(c);
        in_record_ = true;
    }

    // A field is cut off one character past what a cell may hold: the check
    // tells it is too long, and a field that never ends costs no memory.
    void add(QChar c)
    {
        if (field_.size() <= import_limits::MAX_CELL_CHARS)
            field_ += c;
    }

    void end_field()
    {
        if (column_ >= import_limits::MAX_COLUMNS)
            throw ImportError(Reason::TooManyFields,
                              QStringLiteral("Regel %1 van het CSV-bestand heeft meer dan %2 velden.")
                                  .arg(line_)
                                  .arg(QLocale(QLocale::Dutch).toString(import_limits::MAX_COLUMNS)));
        table_.add_text(column_, csv_text_from_cell(field_));
        field_ = QString();
        ++column_;
        state_ = State::FieldStart;
    }

    void end_record()
    {
        end_field();
        table_.end_row(column_);
        column_ = 0;
        in_record_ = false;
        table_.begin_row(++record_);
    }

    QChar delimiter_;
    SheetTable& table_;
    State state_ = State::FieldStart;
    QString field_;
    int column_ = 0;
    int record_ = 1;
    int line_ = 1;
    int quote_line_ = 1;
    bool in_record_ = false;
    bool skip_lf_ = false;
    bool previous_cr_ = false;
};

// The byte-order mark's encoding and length, or UTF-8 without one.
std::pair<CsvEncoding, int> encoding_from_bom(QByteArrayView head, bool* has_bom)
{
    *has_bom = true;
    if (head.startsWith("\xEF\xBB\xBF"))
        return {CsvEncoding::Utf8, 3};
    if (head.startsWith("\xFF\xFE"))
        return {CsvEncoding::Utf16LittleEndian, 2};
    if (head.startsWith("\xFE\xFF"))
        return {CsvEncoding::Utf16BigEndian, 2};
    *has_bom = false;
    return {CsvEncoding::Utf8, 0};
}

// A text file holds few control characters besides tab and line breaks.
void refuse_if_binary(QStringView sample)
{
    qsizetype controls = 0;
    bool zeros = false;
    for (const QChar c : sample) {
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
            ++controls;
        zeros = zeros || c.unicode() == 0;
    }
    if (controls > 0 && controls * 20 > sample.size())
        refuse_binary(zeros);
}

SheetTable parse(QIODevice& device, CsvEncoding encoding, int skip, const ImportProgress& progress)
{
    if (!device.seek(skip))
        throw ImportError(Reason::FileUnreadable,
                          QStringLiteral("Het bestand kon niet worden gelezen: %1").arg(device.errorString()));
    const qint64 total = device.size();
    SheetTable table;
    auto decoder = std::make_unique<Decoder>(encoding);
    std::unique_ptr<CsvParser> parser;
    HeaderScanner header;
    QString head;        // text before the end of the header record is known
    bool held = true;    // head holds all of it (else it is read again)
    qint64 reread = 0;   // the bytes read twice: the header's, when it was read again
    qint64 done = skip;
    bool first = true;
    // One buffer for all reads: a device that gives fewer bytes than asked
    // (a slow share) then costs no new megabyte for each read.
    QByteArray buffer(CHUNK_BYTES, Qt::Uninitialized);
    for (;;) {
        const qint64 got = device.read(buffer.data(), CHUNK_BYTES);
        const QByteArrayView bytes(buffer.constData(), std::max<qint64>(got, 0));
        const bool at_end = bytes.isEmpty();
        if (at_end && done < total)
            throw ImportError(
                Reason::FileUnreadable,
                QStringLiteral("Het bestand kon niet helemaal worden gelezen: %1").arg(device.errorString()));
        done += bytes.size();
        QString text = decoder->decode(bytes);
        if (first && !text.isEmpty()) {
            refuse_if_binary(QStringView(text).first(std::min<qsizetype>(text.size(), 65536)));
            first = false;
        }
        if (!parser) {
            const bool ended = header.feed(text);
            if (held)
                head += text;
            if (head.size() > HELD_HEADER_CHARS) {
                head = QString();
                held = false;
            }
            if (!ended && !at_end) {
                // Past the part held, the header is read twice: the first
                // reading takes up to half the progress.
                if (!held && progress && !progress(done, total + done))
                    throw ImportCancelled{};
                continue;
            }
            parser = std::make_unique<CsvParser>(header.delimiter(), table);
            if (!held) {
                reread = done;
                if (!device.seek(skip))
                    throw ImportError(Reason::FileUnreadable, QStringLiteral("Het bestand kon niet worden gelezen: %1")
                                                                  .arg(device.errorString()));
                done = skip;
                decoder = std::make_unique<Decoder>(encoding);
                continue;
            }
            text = std::move(head);
        }
        parser->feed(text);
        if (at_end)
            break;
        if (progress && !progress(reread + done, reread + total))
            throw ImportCancelled{};
    }
    decoder->finish();
    parser->finish();
    table.finish();
    return table;
}

class CsvFile final : public TableSource {
public:
    explicit CsvFile(const QString& path) : path_(path) { sheets_ << SheetInfo{QFileInfo(path).completeBaseName()}; }

    const QList<SheetInfo>& sheets() const override { return sheets_; }

    SheetTable read_sheet(int, const ImportProgress& progress) override
    {
        QFile file;
        Refusal problem;
        if (!open_outside_file(file, path_, &problem))
            throw ImportError(problem.reason, problem.text);
        return read_csv(file, progress);
    }

private:
    QString path_;
    QList<SheetInfo> sheets_;
};

}  // namespace

CsvEncoding detect_csv_encoding(const QByteArray& bytes)
{
    bool has_bom = false;
    const auto [encoding, skip] = encoding_from_bom(bytes, &has_bom);
    if (encoding != CsvEncoding::Utf8)
        return encoding;
    if (!has_bom)
        if (const std::optional<CsvEncoding> utf16 = utf16_without_mark(bytes))
            return *utf16;
    try {
        Utf8Validator validator;
        validator.check(QByteArrayView(bytes).sliced(skip));
        validator.finish();
        return CsvEncoding::Utf8;
    } catch (const NotUtf8&) {
        return CsvEncoding::Windows1252;
    }
}

SheetTable read_csv(QIODevice& device, const ImportProgress& progress)
{
    if (device.size() > import_limits::MAX_FILE_BYTES)
        throw ImportError(Reason::TooLargeFile,
                          QStringLiteral("Het CSV-bestand is groter dan 1 GB; dat is meer dan Flonkerveld Manager in "
                                         "één keer kan inlezen."));
    if (device.size() == 0)
        throw ImportError(Reason::EmptyFile, QStringLiteral("Het bestand is leeg."));
    bool has_bom = false;
    const auto [encoding, skip] = encoding_from_bom(device.peek(4), &has_bom);
    if (encoding != CsvEncoding::Utf8)
        return parse(device, encoding, skip, progress);
    if (!has_bom)
        if (const std::optional<CsvEncoding> utf16 = utf16_without_mark(device.peek(65536)))
            return parse(device, *utf16, 0, progress);
    // Also behind the mark of UTF-8: some programs put it before text they
    // wrote in Windows-1252.
    try {
        return parse(device, CsvEncoding::Utf8, skip, progress);
    } catch (const NotUtf8&) {
        return parse(device, CsvEncoding::Windows1252, skip, progress);
    }
}

SheetTable read_csv_bytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read_csv(buffer);
}

std::unique_ptr<TableSource> open_csv_file(const QString& path)
{
    return std::make_unique<CsvFile>(path);
}

}  // namespace fvm
