/*
 * Parses the tail of a finished PDF and appends new or changed objects behind it. The constructor
 * collects the object offsets, the object count and the trailer references that finish() needs
 * later. In between, a caller reads old contents with original_object(), takes numbers from add()
 * and hands bodies to set(). These only gather data; finish() builds the whole file in one go, so
 * objects may be set in any order.
 */
#include "core/reports/pdf_update.h"

#include <QRegularExpression>

#include "core/reports/pdf_layout.h"

namespace fvm::pdf {

namespace {

[[noreturn]] void unreadable()
{
    throw PdfError(QStringLiteral("Het PDF-document kon niet worden afgemaakt: de kruisverwijzingen zijn onleesbaar."));
}

}  // namespace

QByteArray pdf_number(double value, int decimals)
{
    // With two decimals 12.5 goes from "12.50" to "12.5", and 600 from "600.00" by way of "600."
    // to "600". The test for a point keeps the zeros of a number written without decimals.
    QByteArray text = QByteArray::number(value, 'f', decimals);
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    // A small negative value such as -0.001 rounds to "-0.00" and is stripped to "-0".
    return text == "-0" ? QByteArray("0") : text;
}

PdfUpdate::PdfUpdate(QByteArray original) : original_(std::move(original))
{
    // The last "startxref" names where the cross-reference table begins; the
    // trailer after that table names the catalogue and the object count.
    const qsizetype start = original_.lastIndexOf("startxref");
    if (start < 0)
        unreadable();
    static const QRegularExpression number(QStringLiteral("^startxref\\s+(\\d+)"));
    const auto at = number.match(QString::fromLatin1(original_.mid(start, 40)));
    if (!at.hasMatch())
        unreadable();
    xref_at_ = at.captured(1).toLongLong();
    const QString table = QString::fromLatin1(original_.mid(xref_at_, start - xref_at_));
    static const QRegularExpression section(QStringLiteral("^xref\\s+(\\d+)\\s+(\\d+)\\s+"));
    const auto head = section.match(table);
    if (!head.hasMatch())
        unreadable();
    const int first = head.captured(1).toInt();
    const int count = head.captured(2).toInt();
    // The pattern takes the white space after the count too, so this is the first digit of the
    // first entry. Latin-1 gives one character per byte, so the 20-byte steps can count
    // characters.
    const qsizetype entries = head.capturedEnd(0);
    for (int i = 0; i < count; ++i) {
        // Entries are 20 bytes: 10 digits of offset, generation, type, end of line.
        const QString entry = table.mid(entries + qsizetype(i) * 20, 18);
        if (entry.size() < 18)
            unreadable();
        // Index 17 follows 10 digits, a space, 5 digits and a space. Free entries stay out of
        // offsets_, so original_object() finds nothing for them.
        if (entry.at(17) == QLatin1Char('n'))
            offsets_[first + i] = entry.left(10).toLongLong();
    }
    const qsizetype trailer = table.indexOf(QStringLiteral("trailer"));
    if (trailer < 0)
        unreadable();
    const QString dictionary = table.mid(trailer);
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression info(QStringLiteral("/Info\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression id(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])"));
    const auto size_match = size.match(dictionary);
    const auto root_match = root.match(dictionary);
    if (!size_match.hasMatch() || !root_match.hasMatch())
        unreadable();
    size_ = size_match.captured(1).toInt();
    root_ = root_match.captured(1).toLatin1();
    if (const auto m = info.match(dictionary); m.hasMatch())
        info_ = m.captured(1).toLatin1();
    if (const auto m = id.match(dictionary); m.hasMatch())
        id_ = m.captured(1).toLatin1();
}

int PdfUpdate::add()
{
    // /Size is one more than the highest number in use, so it is itself the first free number:
    // with /Size 12 the first call gives 12, and finish() writes 13.
    return size_++;
}

void PdfUpdate::set(int number, const QByteArray& body)
{
    // A second call for a number replaces the first body. The body has to end in a line break, as
    // stream() makes it, because finish() puts "endobj" straight after it.
    objects_[number] = body;
}

QByteArray PdfUpdate::original_object(int number) const
{
    const auto it = offsets_.find(number);
    if (it == offsets_.end())
        return {};
    const QByteArray opening = QByteArray::number(number) + " 0 obj";
    if (!original_.mid(it->second, opening.size()).startsWith(opening))
        return {};
    const qsizetype end = original_.indexOf("endobj", it->second);
    return end < 0 ? QByteArray() : original_.mid(it->second + opening.size(), end - it->second - opening.size());
}

QByteArray PdfUpdate::stream(const QByteArray& entries, const QByteArray& data, bool compress)
{
    // qCompress puts the length in four bytes before the zlib stream.
    const QByteArray bytes = compress ? qCompress(data, 9).mid(4) : data;
    QByteArray out = "<<\n" + entries;
    if (compress)
        out += "/Filter /FlateDecode\n";
    out += "/Length " + QByteArray::number(bytes.size()) + "\n>>\nstream\n" + bytes + "\nendstream\n";
    return out;
}

QByteArray PdfUpdate::finish() const
{
    if (objects_.empty())
        return original_;
    QByteArray out = original_;
    if (!out.endsWith('\n'))
        out += '\n';
    std::map<int, qsizetype> written;
    for (const auto& [number, body] : objects_) {
        written[number] = out.size();
        out += QByteArray::number(number) + " 0 obj\n" + body + "endobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n";
    // One subsection per run of consecutive numbers.
    for (auto it = written.begin(); it != written.end();) {
        // Objects 4, 5 and 9 give the subsections "4 2" and "9 1": end stops at the first gap,
        // when next is 6.
        auto end = it;
        int next = it->first;
        while (end != written.end() && end->first == next) {
            ++end;
            ++next;
        }
        out += QByteArray::number(it->first) + ' ' + QByteArray::number(next - it->first) + '\n';
        // Ten padded digits and the ten bytes after them make up the fixed 20 bytes of an entry.
        for (; it != end; ++it)
            out += QByteArray::number(it->second).rightJustified(10, '0') + " 00000 n\r\n";
    }
    out += "trailer\n<<\n/Size " + QByteArray::number(size_) + "\n/Root " + root_ + '\n';
    if (!info_.isEmpty())
        out += "/Info " + info_ + '\n';
    if (!id_.isEmpty())
        out += "/ID " + id_ + '\n';
    // /Prev leads a reader on to the original table for the objects that are not replaced here.
    out += "/Prev " + QByteArray::number(xref_at_) + "\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace fvm::pdf
