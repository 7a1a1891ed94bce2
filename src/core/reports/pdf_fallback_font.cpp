/*
 * Gives characters two-byte codes while text is laid out, and at the end writes the font those
 * codes refer to. code() appends a new character and its glyph to two parallel lists; the position
 * there, counted from 1, is the code. The width list, the ToUnicode map and the code-to-glyph map
 * all rest on that numbering, so the lists may grow but must not be reordered. write() has to come
 * last, since a character first used after it would be missing from the embedded subset.
 */
#include "core/reports/pdf_fallback_font.h"

#include "core/reports/pdf_update.h"

namespace fvm::pdf {

namespace {

// Pads but cuts nothing off: 26 gives "001A", while a value above FFFF would give five digits and
// upset the two-byte codes, so callers stay within 16 bits.
QByteArray hex4(quint32 v)
{
    return QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
}

// A number for a font dictionary: widths and metrics in 1/1000 of the size.
QByteArray real(double v)
{
    return pdf_number(v, 3);
}

// The character as UTF-16, in hex: "0416", or a surrogate pair "D83DDE00".
QByteArray utf16_hex(char32_t c)
{
    if (c < 0x10000)
        return hex4(c);
    // For U+1F600 v is F600: its upper bits, 3D, give D83D and its low ten bits, 200, give DE00.
    const char32_t v = c - 0x10000;
    return hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
}

}  // namespace

FallbackFont::FallbackFont(TrueTypeFont font, const QString& name) : font_(std::move(font))
{
    // Keeps ASCII letters, digits and "-", because a blank or a "/" would end the PDF name early:
    // "My Sans-Bold" becomes "MySans-Bold".
    for (const QChar c : name)
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            name_.append(static_cast<char>(c.unicode()));
        else if (c == QLatin1Char('-'))
            name_.append('-');
    if (name_.isEmpty())
        name_ = "Fallback";
}

std::optional<FallbackFont::Code> FallbackFont::code(char32_t c)
{
    const auto it = codes_.constFind(c);
    if (it != codes_.constEnd())
        return *it;
    const int glyph = font_.glyph(c);
    // Glyph 0 is TrueType's missing glyph. The limit keeps the code, which is the list's size
    // after the push, at FFFE or below.
    if (glyph == 0 || characters_.size() >= 0xFFFE)
        return std::nullopt;
    characters_.push_back(c);
    glyphs_.push_back(glyph);
    const Code code{static_cast<quint16>(characters_.size()), font_.advance(glyph)};
    codes_.insert(c, code);
    return code;
}

QByteArray FallbackFont::hex(const QString& text) const
{
    QByteArray out = "<";
    // value() yields code 0 for a character that is not in codes_, and code 0 draws the missing
    // glyph.
    for (const char32_t c : text.toUcs4())
        out += hex4(codes_.value(c).code);
    return out + '>';
}

QByteArray FallbackFont::widths() const
{
    // One run from code 1: [1 [w1 w2 ...]].
    QByteArray out = "[1 [";
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        if (i > 0)
            out += (i % 16 == 0) ? '\n' : ' ';
        out += real(font_.advance(glyphs_[i]));
    }
    return out + "]]";
}

QByteArray FallbackFont::to_unicode() const
{
    QByteArray out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // At most 100 entries a block.
    for (size_t from = 0; from < characters_.size(); from += 100) {
        // 250 characters make blocks of 100, 100 and 50.
        const size_t to = std::min(characters_.size(), from + 100);
        out += QByteArray::number(qulonglong(to - from)) + " beginbfchar\n";
        for (size_t i = from; i < to; ++i)
            out += '<' + hex4(quint32(i + 1)) + "> <" + utf16_hex(characters_[i]) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

int FallbackFont::write(PdfUpdate& update, bool compress) const
{
    const TrueTypeFont::Subset subset = font_.subset(glyphs_);
    // The subset numbers its glyphs anew: a glyph's place in source_glyphs is its number in the
    // embedded file.
    QHash<int, int> new_glyph;
    for (size_t i = 0; i < subset.source_glyphs.size(); ++i)
        new_glyph.insert(subset.source_glyphs[i], int(i));
    QByteArray code_to_glyph(2, '\0');  // code 0: glyph 0
    // Two bytes a code, high byte first, in the order of the codes: code 1 sits at offset 2, and
    // glyph 300 is stored there as 01 2C.
    for (const int glyph : glyphs_) {
        const int g = new_glyph.value(glyph);
        code_to_glyph.append(static_cast<char>(g >> 8));
        code_to_glyph.append(static_cast<char>(g & 0xFF));
    }

    // A subset's name starts with six capitals of its own; these follow
    // from the characters, so the same text gives the same file.
    quint32 hash = 2166136261u;
    for (const char32_t c : characters_)
        hash = (hash ^ c) * 16777619u;
    QByteArray tag;
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag.append(static_cast<char>('A' + hash % 26));
    const QByteArray base_font = "/" + tag + '+' + name_;

    // The numbers are taken before anything is written, because the dictionaries refer to objects
    // that are set after them.
    const int type0 = update.add();
    const int cid_font = update.add();
    const int descriptor = update.add();
    const int file = update.add();
    const int map = update.add();
    const int unicode = update.add();
    const auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };

    update.set(type0, "<<\n/Type /Font\n/Subtype /Type0\n/BaseFont " + base_font +
                          "\n/Encoding /Identity-H\n/DescendantFonts [" + ref(cid_font) + "]\n/ToUnicode " +
                          ref(unicode) + "\n>>\n");
    update.set(cid_font, "<<\n/Type /Font\n/Subtype /CIDFontType2\n/BaseFont " + base_font +
                             "\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\n"
                             "/FontDescriptor " + ref(descriptor) + "\n/DW 1000\n/W " + widths() +
                             "\n/CIDToGIDMap " + ref(map) + "\n>>\n");
    const TrueTypeFont::Metrics m = font_.metrics();
    update.set(descriptor, "<<\n/Type /FontDescriptor\n/FontName " + base_font + "\n/Flags 4\n/FontBBox [" +
                               real(m.bbox[0]) + ' ' + real(m.bbox[1]) + ' ' + real(m.bbox[2]) + ' ' +
                               real(m.bbox[3]) + "]\n/ItalicAngle 0\n/Ascent " + real(m.ascent) + "\n/Descent " +
                               real(m.descent) + "\n/CapHeight " + real(m.cap_height) + "\n/StemV 80\n/FontFile2 " +
                               ref(file) + "\n>>\n");
    update.set(file, PdfUpdate::stream("/Length1 " + QByteArray::number(subset.file.size()) + '\n', subset.file,
                                       compress));
    update.set(map, PdfUpdate::stream({}, code_to_glyph, compress));
    update.set(unicode, PdfUpdate::stream({}, to_unicode(), compress));
    return type0;
}

}  // namespace fvm::pdf
