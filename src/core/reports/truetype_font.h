#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace fvm::pdf {

// A TrueType font file (glyph outlines in a 'glyf' table), read for the
// reports' fallback font: which glyph shows a character, how wide it is, and
// a subset of the file with only the glyphs a document uses. Every read is
// checked against the file's size, so a damaged file is refused, never read
// beyond its end.
class TrueTypeFont {
public:
    // Nothing when the data is no TrueType font this reader can use (a font
    // collection, CFF outlines, a damaged file). A font without a Unicode
    // character map is read, but has a glyph for no character.
    static std::optional<TrueTypeFont> parse(QByteArray data);
    static std::optional<TrueTypeFont> load(const QString& path);

    int glyph_count() const { return glyph_count_; }
    // The glyph of a character; 0 (the font's "missing" glyph) when it has none.
    int glyph(char32_t c) const;
    // The advance width of a glyph in 1/1000 of the font size.
    double advance(int glyph) const;

    // In 1/1000 of the font size.
    struct Metrics {
        double ascent = 0;
        double descent = 0;
        double cap_height = 0;
        std::array<double, 4> bbox{};  // x min, y min, x max, y max
    };
    Metrics metrics() const;

    // A font file holding glyph 0, the given glyphs and the glyphs that the
    // composite ones among them are built from, renumbered in that order
    // (glyph 0 stays 0, the first given one becomes 1, ...). Hinting
    // instructions are left out; the outlines are the font's own.
    struct Subset {
        QByteArray file;
        std::vector<int> source_glyphs;  // the original glyph of each new one
    };
    Subset subset(const std::vector<int>& glyphs) const;

private:
    struct Table {
        quint32 offset = 0;
        quint32 length = 0;
    };
    TrueTypeFont() = default;
    quint16 u16(qsizetype at) const;
    qint16 i16(qsizetype at) const { return static_cast<qint16>(u16(at)); }
    quint32 u32(qsizetype at) const;
    std::optional<Table> table(const char* tag) const;
    void find_character_map();
    int glyph_in_format4(char32_t c) const;
    int glyph_in_format12(char32_t c) const;
    // The glyph's bytes in 'glyf' (empty for a glyph without outline).
    QByteArray glyph_data(int glyph) const;
    // The glyphs a composite glyph is built from (none for a simple one).
    std::vector<int> components(const QByteArray& data) const;
    // The glyph's bytes without instructions, composite parts renumbered.
    QByteArray subset_glyph(const QByteArray& data, const std::vector<int>& new_ids) const;

    QByteArray data_;
    std::vector<std::pair<quint32, Table>> tables_;
    Table glyf_;
    Table loca_;
    Table hmtx_;
    int glyph_count_ = 0;
    int units_per_em_ = 1000;
    int long_metrics_ = 0;  // glyphs with an advance of their own in 'hmtx'
    bool long_offsets_ = false;
    quint32 cmap_subtable_ = 0;  // offset in the file, 0 when none
    int cmap_format_ = 0;
};

}  // namespace fvm::pdf
