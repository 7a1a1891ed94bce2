// The TrueType reader behind the reports' fallback font: what it reads from a
// real font file, the subset it writes (read back by Qt's own font engine),
// and damaged files, which it refuses or reads without reaching past their end.
#include <random>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>

#include "core/reports/pdf_layout.h"
#include "core/reports/truetype_font.h"

using namespace fvm::pdf;

namespace {

QByteArray font_file()
{
    QFile file(system_fallback_font(false));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The dark pixels of a glyph drawn from the font data at 100 pixels.
int ink(const QByteArray& data, quint32 glyph)
{
    const QRawFont font(data, 100, QFont::PreferNoHinting);
    QImage image(300, 300, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(80, 200);
    painter.fillPath(font.pathForGlyph(glyph), Qt::black);
    painter.end();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += image.constScanLine(y)[x] < 128 ? 1 : 0;
    return dark;
}

}  // namespace

class TestTrueTypeFont : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        data_ = font_file();
        if (data_.isEmpty())
            QSKIP("no fallback font on this system");
    }

    void subset_keeps_the_glyphs_and_their_parts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("composite Cyrillic and Greek letters") << QStringLiteral("ЁїўΆΐ");
        QTest::newRow("plain letters") << QStringLiteral("Жλ");
    }

    void subset_keeps_the_glyphs_and_their_parts()
    {
        QFETCH(QString, text);
        const std::optional<TrueTypeFont> font = TrueTypeFont::parse(data_);
        QVERIFY(font);
        std::vector<int> glyphs;
        for (const char32_t c : text.toUcs4()) {
            glyphs.push_back(font->glyph(c));
            QVERIFY(glyphs.back() > 0);
        }
        const TrueTypeFont::Subset subset = font->subset(glyphs);
        QVERIFY2(subset.file.size() < 20000, qPrintable(QString::number(subset.file.size())));
        QCOMPARE(subset.source_glyphs.front(), 0);

        // Our reader and Qt's font engine both read the subset back.
        const std::optional<TrueTypeFont> back = TrueTypeFont::parse(subset.file);
        QVERIFY(back);
        QCOMPARE(back->glyph_count(), int(subset.source_glyphs.size()));
        QVERIFY(QRawFont(subset.file, 100).isValid());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            // Glyph i + 1 of the subset is the i-th one asked for.
            QCOMPARE(subset.source_glyphs[i + 1], glyphs[i]);
            QCOMPARE(back->advance(int(i + 1)), font->advance(glyphs[i]));
            const int whole = ink(data_, quint32(glyphs[i]));
            QVERIFY(whole > 300);
            QVERIFY2(qAbs(ink(subset.file, quint32(i + 1)) - whole) <= whole / 50,
                     qPrintable(QStringLiteral("glyph %1").arg(glyphs[i])));
        }
    }

    void damaged_files_are_refused_or_read_within_bounds_data()
    {
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 8; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("damage %1").arg(seed))) << seed;
    }

    void damaged_files_are_refused_or_read_within_bounds()
    {
        QFETCH(int, seed);
        std::mt19937 rng(static_cast<unsigned>(seed));
        // Cut short somewhere, and bytes changed in the tables that say
        // where everything is (the directory, head, hhea, maxp, cmap, loca).
        QByteArray damaged = data_.left(std::uniform_int_distribution<qsizetype>(0, data_.size())(rng) +
                                        (seed % 2 ? data_.size() : 0));
        const qsizetype front = std::min<qsizetype>(damaged.size(), 4096);
        std::uniform_int_distribution<qsizetype> at(0, std::max<qsizetype>(0, front - 1));
        for (int i = 0; i < 40 && !damaged.isEmpty(); ++i)
            damaged[at(rng)] = static_cast<char>(rng());
        const std::optional<TrueTypeFont> font = TrueTypeFont::parse(damaged);
        if (!font)
            return;  // refused
        std::vector<int> glyphs;
        for (const char32_t c : QStringLiteral("ЁїўΆΐ Жλ€").toUcs4()) {
            glyphs.push_back(font->glyph(c));
            QVERIFY(glyphs.back() >= 0 && glyphs.back() < font->glyph_count());
            (void)font->advance(glyphs.back());
        }
        (void)font->subset(glyphs);
    }

    void what_is_no_truetype_font_is_refused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("Dit is geen lettertype.");
        QTest::newRow("CFF outlines") << QByteArray("OTTO\0\0\0\0\0\0\0\0", 12);
        QTest::newRow("a directory of tables beyond the end") << QByteArray("\0\1\0\0\0\x7F\0\0\0\0\0\0", 12);
    }

    void what_is_no_truetype_font_is_refused()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!TrueTypeFont::parse(data));
    }

private:
    QByteArray data_;
};

QTEST_MAIN(TestTrueTypeFont)
#include "test_truetype_font.moc"
