/*
 * Reads PDFs back by running poppler's command-line tools and picking their output apart. Most
 * functions go through run_tool, which turns a failure into an empty text, so their callers end up
 * with no words, a page count of -1 or a null image. pdf_warnings starts its own processes because
 * it wants the error stream, and pdf_raw reads the file directly. squeeze and text_lines even out
 * white space so that texts can be compared.
 */
#include "support/pdf_tools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtDebug>

namespace fvm::test {

QString missing_pdf_tools()
{
    QStringList missing;
    for (const QString& tool : {QStringLiteral("pdftotext"), QStringLiteral("pdffonts"), QStringLiteral("pdfimages"),
                                QStringLiteral("pdfinfo")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    }
    return missing.join(QLatin1Char(' '));
}

QString run_tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The wait also fails when the program could not start, so this covers that, a run of over 60
    // seconds, a crash and a non-zero exit code. Output printed before a failure is dropped.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed:"
                             << process.errorString() << QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdf_text(const QString& path, int page)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // Page 3 becomes "-f 3 -l 3"; without these options the tool takes the whole document.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The dash sends the text to standard output, where run_tool collects it.
    args << path << QStringLiteral("-");
    return run_tool(QStringLiteral("pdftotext"), args);
}

QStringList pdf_pages_text(const QString& path)
{
    QStringList pages = pdf_text(path).split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so two pages split into three parts, the last one
    // empty. Just one part is taken off, which keeps an entry for a blank last page. A failed run
    // gives an empty list.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString pdf_fonts(const QString& path)
{
    return run_tool(QStringLiteral("pdffonts"), {path});
}

QString pdf_images(const QString& path)
{
    return run_tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
}

int pdf_page_count(const QString& path)
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto m = pages.match(run_tool(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QList<WordBox> pdf_words(const QString& path)
{
    // One pattern finds both page starts and words, so the matches come in document order and the
    // page counter is right for the words that follow.
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<WordBox> words;
    int page = 0;
    const QString html = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        // The ampersand comes last: "&amp;lt;" stands for the text "&lt;", and replacing it first
        // would turn that into "<".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back({page, text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return words;
}

QString pdf_warnings(const QString& path)
{
    QString said;
    // Without an output name pdftoppm writes the picture to standard output, which is thrown away
    // below; 20 dpi keeps it small.
    const QList<QStringList> runs = {
        {QStringLiteral("pdftotext"), path, QStringLiteral("-")},
        {QStringLiteral("pdffonts"), path},
        {QStringLiteral("pdftoppm"), QStringLiteral("-r"), QStringLiteral("20"), path},
    };
    for (const QStringList& run : runs) {
        QProcess process;
        process.start(run.first(), run.mid(1));
        // The answer is not empty, so a tool that can't start or hangs isn't taken for a file
        // without warnings.
        if (!process.waitForFinished(60000))
            return QStringLiteral("%1 did not finish").arg(run.first());
        process.readAllStandardOutput();
        said += QString::fromUtf8(process.readAllStandardError());
    }
    return said;
}

QImage pdf_page_image(const QString& path, int page, int dpi)
{
    // Deleted with its contents on return; the QImage has loaded the picture by then.
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    const QString at = QString::number(page);
    // With -singlefile the name is exactly `base` plus ".png"; otherwise a page number would be
    // added.
    run_tool(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                          QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), at,
                                          QStringLiteral("-l"), at, path, base});
    return QImage(base + QStringLiteral(".png"));
}

QString pdf_raw(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 turns each byte into one character, so binary parts don't upset the decoding and
    // positions match byte offsets.
    return QString::fromLatin1(file.readAll());
}

QImage render_page(const QString& path, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // Unlike pdf_page_image this leaves out -gray, so the colours are kept.
    run_tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                          QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), QStringLiteral("-singlefile"), path, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

QString squeeze(const QString& text)
{
    // \s doesn't match the non-breaking space here, so it is named as well.
    static const QRegularExpression space(QStringLiteral("[\\s\\x{00A0}]+"));
    return QString(text).replace(space, QStringLiteral(" ")).trimmed();
}

QStringList text_lines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // A form feed counts as white space too, so the one in front of a new page's first line
        // disappears.
        const QString s = squeeze(line);
        if (!s.isEmpty())
            lines << s;
    }
    return lines;
}

}  // namespace fvm::test
