/*
 * Reads the tables of a TrueType file held in memory and writes a smaller font file from chosen
 * glyphs. A font comes into being through parse, which lists the tables, refuses a file whose
 * required ones are absent or too short, and stores the offsets and counts that the other methods
 * rely on without testing them again. Characters are looked up in the one 'cmap' subtable picked
 * at that time; outlines are reached through 'loca' into 'glyf'. For subset these come together:
 * it collects glyphs and their parts, rewrites the outlines with new numbers, rebuilds the tables
 * and sets the checksum of the whole file last.
 */
#include "core/reports/truetype_font.h"

#include <algorithm>
#include <map>

#include <QFile>

namespace fvm::pdf {

namespace {

// Packs the first character into the highest byte, as a big-endian read gives it: "true" becomes
// 0x74727565. Numeric order is thereby alphabetical order, which subset uses to sort its tables.
// The text must have at least four characters.
constexpr quint32 tag_of(const char* tag)
{
    return (quint32(quint8(tag[0])) << 24) | (quint32(quint8(tag[1])) << 16) | (quint32(quint8(tag[2])) << 8) |
           quint32(quint8(tag[3]));
}

// Composite glyph flags.
constexpr quint16 ARGS_ARE_WORDS = 0x0001;
constexpr quint16 HAVE_SCALE = 0x0008;
constexpr quint16 MORE_COMPONENTS = 0x0020;
constexpr quint16 HAVE_X_AND_Y_SCALE = 0x0040;
constexpr quint16 HAVE_TWO_BY_TWO = 0x0080;
constexpr quint16 HAVE_INSTRUCTIONS = 0x0100;

// The size of one component record after its flags and glyph index.
int component_tail(quint16 flags)
{
    // The two arguments take a word or a byte each, and at most one kind of scale follows, hence
    // the else chain. Flags 0x0029 (words, scale, more components) give 4 + 2 = 6 bytes.
    int size = (flags & ARGS_ARE_WORDS) ? 4 : 2;
    if (flags & HAVE_SCALE)
        size += 2;
    else if (flags & HAVE_X_AND_Y_SCALE)
        size += 4;
    else if (flags & HAVE_TWO_BY_TWO)
        size += 8;
    return size;
}

void put16(QByteArray& out, quint32 v)
{
    out.append(static_cast<char>((v >> 8) & 0xFF));
    out.append(static_cast<char>(v & 0xFF));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// Overwrites a field in place: both bytes must already be inside out.
void set16(QByteArray& out, qsizetype at, quint32 v)
{
    out[at] = static_cast<char>((v >> 8) & 0xFF);
    out[at + 1] = static_cast<char>(v & 0xFF);
}

void set32(QByteArray& out, qsizetype at, quint32 v)
{
    set16(out, at, v >> 16);
    set16(out, at + 2, v & 0xFFFF);
}

// Bytes past the end read as zero, so a table has the same checksum before and after pad4 fills it
// up; subset sums the tables unpadded.
quint32 read32(const QByteArray& data, qsizetype at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(at + i < data.size() ? data[at + i] : 0);
    return v;
}

// The table checksum: the sum of its big-endian words, the last one padded.
quint32 checksum(const QByteArray& data)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < data.size(); at += 4)
        sum += read32(data, at);
    return sum;
}

void pad4(QByteArray& out)
{
    while (out.size() % 4 != 0)
        out.append('\0');
}

}  // namespace

std::optional<TrueTypeFont> TrueTypeFont::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.readAll());
}

std::optional<TrueTypeFont> TrueTypeFont::parse(QByteArray data)
{
    TrueTypeFont font;
    font.data_ = std::move(data);
    const quint32 version = font.u32(0);
    // Past the end u32 gives 0, so the version can be read before the size is tested.
    if (font.data_.size() < 12 || (version != 0x00010000 && version != tag_of("true")))
        return std::nullopt;
    const int count = font.u16(4);
    // The header takes 12 bytes and each table record 16: ten tables need 172 bytes.
    if (12 + qsizetype(count) * 16 > font.data_.size())
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 12 + qsizetype(i) * 16;
        const Table t{font.u32(at + 8), font.u32(at + 12)};
        // Widened before adding, so that on a 64-bit build two large 32-bit values can't wrap
        // round to a small sum. One table outside the file refuses the whole font, even a table
        // that is not used here.
        if (qsizetype(t.offset) + qsizetype(t.length) > font.data_.size())
            return std::nullopt;
        font.tables_.push_back({font.u32(at), t});
    }
    const auto head = font.table("head");
    const auto hhea = font.table("hhea");
    const auto maxp = font.table("maxp");
    const auto hmtx = font.table("hmtx");
    const auto loca = font.table("loca");
    const auto glyf = font.table("glyf");
    // These lengths cover the fixed fields read below and in metrics, and the ones subset
    // overwrites in its copies. The tables 'cmap', 'OS/2' and 'post' may be absent.
    if (!head || !hhea || !maxp || !hmtx || !loca || !glyf || head->length < 54 || hhea->length < 36 ||
        maxp->length < 6)
        return std::nullopt;
    font.units_per_em_ = font.u16(head->offset + 18);
    font.long_offsets_ = font.i16(head->offset + 50) != 0;
    font.glyph_count_ = font.u16(maxp->offset + 4);
    font.long_metrics_ = font.u16(hhea->offset + 34);
    font.glyf_ = *glyf;
    font.loca_ = *loca;
    font.hmtx_ = *hmtx;
    // One entry more than there are glyphs, because a glyph ends where the next begins: 100 glyphs
    // need 202 bytes with short offsets, 404 with long ones.
    const qsizetype loca_needed = qsizetype(font.glyph_count_ + 1) * (font.long_offsets_ ? 4 : 2);
    // A long record holds advance and bearing, the remaining glyphs only a bearing: 100 glyphs
    // with 98 long records need 392 + 4 = 396 bytes.
    const qsizetype hmtx_needed =
        qsizetype(font.long_metrics_) * 4 + qsizetype(font.glyph_count_ - font.long_metrics_) * 2;
    // The lower bounds also keep advance from dividing by zero and from looking for a last long
    // record where there is none.
    if (font.units_per_em_ < 16 || font.glyph_count_ < 1 || font.long_metrics_ < 1 ||
        font.long_metrics_ > font.glyph_count_ || font.loca_.length < loca_needed || font.hmtx_.length < hmtx_needed)
        return std::nullopt;
    // Without a Unicode character map (as in a subset) no character has a glyph.
    font.find_character_map();
    return font;
}

quint16 TrueTypeFont::u16(qsizetype at) const
{
    if (at < 0 || at + 2 > data_.size())
        return 0;
    return static_cast<quint16>((quint8(data_[at]) << 8) | quint8(data_[at + 1]));
}

quint32 TrueTypeFont::u32(qsizetype at) const
{
    return (quint32(u16(at)) << 16) | u16(at + 2);
}

// When a tag occurs twice the first record wins. The offset returned counts from the start of the
// file.
std::optional<TrueTypeFont::Table> TrueTypeFont::table(const char* tag) const
{
    const quint32 wanted = tag_of(tag);
    for (const auto& [t, table] : tables_)
        if (t == wanted)
            return table;
    return std::nullopt;
}

void TrueTypeFont::find_character_map()
{
    const auto cmap = table("cmap");
    if (!cmap || cmap->length < 4)
        return;
    // The full Unicode map first, then the basic plane.
    int best = 0;
    const int count = u16(cmap->offset + 2);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = cmap->offset + 4 + qsizetype(i) * 8;
        if (at + 8 > qsizetype(cmap->offset) + cmap->length)
            break;
        const int platform = u16(at);
        const int encoding = u16(at + 2);
        const quint32 offset = cmap->offset + u32(at + 4);
        const int format = u16(offset);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        // Rank 0 is never picked, since best starts at 0, and among equal ranks the first subtable
        // stays. A format 12 map replaces a format 4 one found earlier, not the other way round.
        const int rank = !unicode ? 0 : format == 12 ? 2 : format == 4 ? 1 : 0;
        if (rank > best && offset < quint32(data_.size())) {
            best = rank;
            cmap_subtable_ = offset;
            cmap_format_ = format;
        }
    }
}

int TrueTypeFont::glyph(char32_t c) const
{
    if (cmap_subtable_ == 0)
        return 0;
    const int g = cmap_format_ == 12 ? glyph_in_format12(c) : glyph_in_format4(c);
    // A map may name a glyph the font does not have; that becomes 0, so the result is always a
    // valid glyph number.
    return g < glyph_count_ ? g : 0;
}

int TrueTypeFont::glyph_in_format4(char32_t c) const
{
    if (c > 0xFFFF)
        return 0;
    const qsizetype base = cmap_subtable_;
    // The file stores twice the number of segments, and two unused bytes separate the ends from
    // the starts. With 40 segments the starts begin at base + 14 + 80 + 2 = base + 96.
    const int segments = u16(base + 6) / 2;
    const qsizetype ends = base + 14;
    const qsizetype starts = ends + qsizetype(segments) * 2 + 2;
    const qsizetype deltas = starts + qsizetype(segments) * 2;
    const qsizetype ranges = deltas + qsizetype(segments) * 2;
    // The first segment whose end is at or above the character.
    int low = 0;
    int high = segments;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (u16(ends + qsizetype(mid) * 2) < c)
            low = mid + 1;
        else
            high = mid;
    }
    if (low >= segments)
        return 0;
    const qsizetype s = qsizetype(low) * 2;
    const quint16 start = u16(starts + s);
    // The search looks at the ends only, so the character may still lie in the gap before this
    // segment.
    if (c < start)
        return 0;
    const quint16 delta = u16(deltas + s);
    const quint16 range = u16(ranges + s);
    // The sum wraps at 65536, which lets delta act as a negative number: 65 + 65506 gives glyph
    // 35.
    if (range == 0)
        return (c + delta) & 0xFFFF;
    // The range offset counts from its own place in the array, hence ranges + s. With a range of 8
    // and a character two above start, the glyph is read 12 bytes further on. A 0 there means no
    // glyph and must not get the delta added.
    const quint16 g = u16(ranges + s + range + qsizetype(c - start) * 2);
    return g == 0 ? 0 : (g + delta) & 0xFFFF;
}

int TrueTypeFont::glyph_in_format12(char32_t c) const
{
    const qsizetype base = cmap_subtable_;
    const quint32 groups = u32(base + 12);
    quint32 low = 0;
    // The group count comes from the file and may be far too large; it is limited to what the
    // remaining bytes could hold at 12 per group, which also keeps low + high from overflowing.
    quint32 high = std::min<quint32>(groups, quint32((data_.size() - base) / 12));
    while (low < high) {
        const quint32 mid = (low + high) / 2;
        const qsizetype at = base + 16 + qsizetype(mid) * 12;
        if (u32(at + 4) < c) {
            low = mid + 1;
        } else if (u32(at) > c) {
            high = mid;
        } else {
            // A group maps consecutive characters to consecutive glyphs: with first glyph 500, the
            // character three past the group's start gets 503.
            const quint32 g = u32(at + 8) + (c - u32(at));
            return g > 0xFFFF ? 0 : int(g);
        }
    }
    return 0;
}

double TrueTypeFont::advance(int glyph) const
{
    // Glyphs beyond the long records share the last one's advance: with 98 records, glyph 99 uses
    // record 97. An advance of 1024 at 2048 units per em gives 500.
    const int index = std::clamp(glyph, 0, long_metrics_ - 1);
    return u16(hmtx_.offset + qsizetype(index) * 4) * 1000.0 / units_per_em_;
}

TrueTypeFont::Metrics TrueTypeFont::metrics() const
{
    const double scale = 1000.0 / units_per_em_;
    // Dereferenced without a test because parse refuses a font that lacks either table.
    const quint32 head = table("head")->offset;
    const quint32 hhea = table("hhea")->offset;
    Metrics m;
    m.ascent = i16(hhea + 4) * scale;
    m.descent = i16(hhea + 6) * scale;
    m.bbox = {i16(head + 36) * scale, i16(head + 38) * scale, i16(head + 40) * scale, i16(head + 42) * scale};
    const auto os2 = table("OS/2");
    // The cap height is in 'OS/2' from version 2 on, at bytes 88 and 89; without it the ascent
    // takes its place.
    m.cap_height = os2 && u16(os2->offset) >= 2 && os2->length >= 90 ? i16(os2->offset + 88) * scale : m.ascent;
    return m;
}

QByteArray TrueTypeFont::glyph_data(int glyph) const
{
    if (glyph < 0 || glyph >= glyph_count_)
        return {};
    // Short entries hold half the position: 50 stands for byte 100. Asking for glyph + 1 works for
    // the last glyph too, thanks to the closing entry parse has checked for.
    const auto offset = [this](int g) -> quint32 {
        return long_offsets_ ? u32(loca_.offset + qsizetype(g) * 4) : quint32(u16(loca_.offset + qsizetype(g) * 2)) * 2;
    };
    const quint32 begin = offset(glyph);
    const quint32 end = offset(glyph + 1);
    // Equal offsets mean a glyph without outline, such as a space; reversed ones or an end beyond
    // 'glyf' are treated the same.
    if (end <= begin || end > glyf_.length)
        return {};
    return data_.mid(glyf_.offset + begin, end - begin);
}

std::vector<int> TrueTypeFont::components(const QByteArray& data) const
{
    std::vector<int> parts;
    const auto at16 = [&data](qsizetype at) {
        return at + 2 <= data.size() ? quint16((quint8(data[at]) << 8) | quint8(data[at + 1])) : quint16(0);
    };
    // A negative contour count marks a composite glyph.
    if (data.size() < 10 || static_cast<qint16>(at16(0)) >= 0)
        return parts;
    qsizetype at = 10;
    // Set beforehand so that the first record is read; after that each record's own flags tell
    // whether another follows.
    quint16 flags = MORE_COMPONENTS;
    while ((flags & MORE_COMPONENTS) && at + 4 <= data.size()) {
        flags = at16(at);
        parts.push_back(at16(at + 2));
        at += 4 + component_tail(flags);
    }
    return parts;
}

QByteArray TrueTypeFont::subset_glyph(const QByteArray& data, const std::vector<int>& new_ids) const
{
    if (data.size() < 10)
        return {};
    const auto at16 = [&data](qsizetype at) {
        return at + 2 <= data.size() ? quint16((quint8(data[at]) << 8) | quint8(data[at + 1])) : quint16(0);
    };
    const qint16 contours = static_cast<qint16>(at16(0));
    QByteArray out = data.left(10);
    if (contours >= 0) {
        // Header, contour ends, then the instructions, which are dropped.
        const qsizetype ends = 10 + qsizetype(contours) * 2;
        // Two contours put ends at 14; with 20 bytes of instructions the point data starts at 14 +
        // 2 + 20 = 36. The copy keeps bytes 0 to 13, writes a length of 0 and goes on from byte
        // 36.
        const qsizetype instructions = ends + 2 + at16(ends);
        if (instructions > data.size())
            return {};
        out += data.mid(10, ends - 10);
        put16(out, 0);
        out += data.mid(instructions);
        return out;
    }
    qsizetype at = 10;
    quint16 flags = MORE_COMPONENTS;
    while ((flags & MORE_COMPONENTS) && at + 4 <= data.size()) {
        flags = at16(at);
        const int tail = component_tail(flags);
        const int part = at16(at + 2);
        // The flag has to go, because the instructions behind the last record are not copied.
        put16(out, flags & ~HAVE_INSTRUCTIONS);
        // A part without a new number points to glyph 0.
        put16(out, part < int(new_ids.size()) && new_ids[size_t(part)] >= 0 ? quint32(new_ids[size_t(part)]) : 0);
        out += data.mid(at + 4, tail);
        at += 4 + tail;
    }
    return out;
}

TrueTypeFont::Subset TrueTypeFont::subset(const std::vector<int>& glyphs) const
{
    // The glyphs in their new order: 0, the given ones, then the parts of
    // composites as they are met (parts may be composites themselves).
    Subset result;
    std::vector<int> new_ids(size_t(glyph_count_), -1);
    // The new number of a glyph is its place in source_glyphs, so both are set together. Repeated
    // and out-of-range glyphs are passed over.
    const auto take = [&](int g) {
        if (g >= 0 && g < glyph_count_ && new_ids[size_t(g)] < 0) {
            new_ids[size_t(g)] = int(result.source_glyphs.size());
            result.source_glyphs.push_back(g);
        }
    };
    take(0);
    for (int g : glyphs)
        take(g);
    // The list grows during this loop, which is how parts of parts are reached, and why it goes by
    // index and not by iterator. It ends even if composites refer to each other, as a glyph is
    // taken once. Asking for 40, built from 7 and 9, gives 0, 40, 7, 9.
    for (size_t i = 0; i < result.source_glyphs.size(); ++i)
        for (int part : components(glyph_data(result.source_glyphs[i])))
            take(part);

    QByteArray glyf;
    QByteArray loca;
    QByteArray hmtx;
    for (int g : result.source_glyphs) {
        put32(loca, quint32(glyf.size()));
        glyf += subset_glyph(glyph_data(g), new_ids);
        pad4(glyf);
        // Each glyph gets a full record, also where the source shares the last advance, so that
        // 'hhea' can give n as the number of long records.
        const int metric = std::min(g, long_metrics_ - 1);
        put16(hmtx, u16(hmtx_.offset + qsizetype(metric) * 4));
        // The left side bearing: in the long record, or in the list after them.
        put16(hmtx, g < long_metrics_ ? u16(hmtx_.offset + qsizetype(g) * 4 + 2)
                                      : u16(hmtx_.offset + qsizetype(long_metrics_) * 4 +
                                            qsizetype(g - long_metrics_) * 2));
    }
    // The closing entry: the end of the last glyph.
    put32(loca, quint32(glyf.size()));

    const quint32 n = quint32(result.source_glyphs.size());
    const auto copy = [this](const char* tag, qsizetype size) {
        const Table t = *table(tag);
        return data_.mid(t.offset, std::min<qsizetype>(t.length, size));
    };
    QByteArray head = copy("head", 54);
    set32(head, 8, 0);  // checkSumAdjustment, set below
    set16(head, 50, 1);  // long offsets in 'loca'
    QByteArray hhea = copy("hhea", 36);
    set16(hhea, 34, n);
    QByteArray maxp = copy("maxp", 32);
    set16(maxp, 4, n);
    // 'post' version 3: the italic angle and underline, no glyph names.
    QByteArray post(32, '\0');
    if (const auto source = table("post"); source && source->length >= 32)
        post = data_.mid(source->offset, 32);
    set32(post, 0, 0x00030000);

    // Sorted by tag, as the table directory must be.
    const std::map<quint32, QByteArray> tables = {
        {tag_of("glyf"), glyf}, {tag_of("head"), head}, {tag_of("hhea"), hhea}, {tag_of("hmtx"), hmtx},
        {tag_of("loca"), loca}, {tag_of("maxp"), maxp}, {tag_of("post"), post}};
    const quint32 count = quint32(tables.size());
    // The largest power of two within the count gives the directory's search fields: seven tables
    // give 4 and log2 2, so 64, 2 and 48 are written.
    quint32 power = 1;
    quint32 log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray& file = result.file;
    put32(file, 0x00010000);
    put16(file, count);
    put16(file, power * 16);
    put16(file, log2);
    put16(file, count * 16 - power * 16);
    // The first table follows the directory: 12 + 7 * 16 = 124. Rounding each size up to four must
    // match the pad4 calls below: a 'head' of 54 bytes takes 56.
    quint32 offset = 12 + count * 16;
    qsizetype head_at = 0;
    for (const auto& [tag, bytes] : tables) {
        put32(file, tag);
        put32(file, checksum(bytes));
        put32(file, offset);
        put32(file, quint32(bytes.size()));
        if (tag == tag_of("head"))
            head_at = offset;
        offset += (quint32(bytes.size()) + 3) & ~3u;
    }
    for (const auto& [tag, bytes] : tables) {
        file += bytes;
        pad4(file);
    }
    // The field is still zero here, as both the checksum of 'head' and this sum require. Once it
    // is set, the words of the file add up to 0xB1B0AFBA.
    set32(file, head_at + 8, 0xB1B0AFBA - checksum(file));
    return result;
}

}  // namespace fvm::pdf
