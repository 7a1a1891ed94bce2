#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "core/reports/truetype_font.h"

namespace fvm::pdf {

class PdfUpdate;

// The Unicode TrueType font of one document, for the characters that the
// standard Helvetica can't show. Each character gets a code of its own as it
// is first used, so the font's ToUnicode map gives every code back as its
// character and readers extract the text, also where two characters share a
// glyph. The file embeds a subset: the glyphs used and the parts that the
// composite ones among them (Ё, ї, Ά, ...) are drawn from.
class FallbackFont {
public:
    // name: the font's name for the file, from its file name ("Sans-Bold").
    FallbackFont(TrueTypeFont font, const QString& name);

    struct Code {
        quint16 code = 0;
        double width = 0;  // in 1/1000 of the font size
    };
    // Nothing when the font has no glyph for the character.
    std::optional<Code> code(char32_t c);
    // The codes of the text's characters as a PDF hex string, "<00010002>";
    // each character must have had its code.
    QByteArray hex(const QString& text) const;
    bool used() const { return !characters_.empty(); }

    // Writes the font's objects into the update: a Type0 font with
    // Identity-H encoding over a CIDFontType2 font, its descriptor, the
    // subset file, the code-to-glyph map and the ToUnicode map. Returns the
    // Type0 font's object number, for the pages' font resources.
    int write(PdfUpdate& update, bool compress) const;

private:
    QByteArray to_unicode() const;
    QByteArray widths() const;

    TrueTypeFont font_;
    QByteArray name_;
    QHash<char32_t, Code> codes_;
    std::vector<char32_t> characters_;  // by code, from code 1
    std::vector<int> glyphs_;           // by code, from code 1
};

}  // namespace fvm::pdf
