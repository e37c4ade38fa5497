#include "Domain/Song/SongDocumentLogic.h"

#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongTitle.h"

#include <algorithm>
#include <cmath>

namespace zoduze::SongDocumentLogic {

std::optional<QString> roundedTempo(double tempo)
{
    if (!std::isfinite(tempo)) return std::nullopt;
    const double rounded = std::round(tempo);
    if (rounded == 0) return QStringLiteral("0");  // never "-0"
    return QString::number(rounded, 'f', 0);
}

namespace {

// Characters that start emphasis, code, links, raw HTML, entities or escapes anywhere in a line, plus what
// the common dialects add: strikethrough, tables, subscript and superscript, TeX math, citations and example
// lists, and attribute blocks.
bool isInlineMark(QChar c)
{
    return QStringView(u"\\`*_[]<>&~|$^@{").contains(c);
}

bool isRomanNumeral(QStringView word)
{
    return std::all_of(word.begin(), word.end(), [](QChar c) { return QStringView(u"ivxlcdmIVXLCDM").contains(c); });
}

// Where a list marker at `at` ends in its delimiter ("." or ")"), its position: "1." or "2)" as every
// reader takes them, and what pandoc's reader also takes: a letter or a Roman numeral before the delimiter,
// and any of these in parentheses ("(b)", "(iv)", "(3)").
qsizetype listDelimiter(const QString& text, qsizetype at)
{
    qsizetype start = at;
    if (start < text.size() && text[start] == u'(') ++start;
    qsizetype end = start;
    while (end < text.size() && text[end].unicode() < 128 && text[end].isLetterOrNumber()) ++end;
    if (end == start || end >= text.size()) return -1;
    if (text[end] != u'.' && text[end] != u')') return -1;
    const QStringView word = QStringView(text).sliced(start, end - start);
    const bool digits = std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
    if (digits || word.size() == 1 || isRomanNumeral(word)) return end;
    return -1;
}

// Text that a Markdown reader shows as written inside a paragraph or heading: every inline mark is
// backslash-escaped (the one escape all of them read alike), and so is what would turn the start of the
// line into a heading, quote, list of any style, rule, setext underline, table or definition. Leading white
// space becomes character references, since four spaces would start a code block and fewer are dropped.
// In a heading every "#" is escaped, since a trailing run of them would be read as the heading's closing
// sequence.
enum class MarkdownPlace { line, heading };

QString markdownText(const QString& text, MarkdownPlace place = MarkdownPlace::line)
{
    qsizetype at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
    if (at == text.size()) return text;  // a blank line stays blank
    QString result;
    result.reserve(text.size() + text.size() / 4 + 8);
    for (qsizetype i = 0; i < at; ++i) result += text[i] == u' ' ? QStringLiteral("&#32;") : QStringLiteral("&#9;");

    qsizetype openingParenthesis = -1;
    qsizetype listMark = listDelimiter(text, at);  // the "." or ")" of an ordered-list marker
    if (listMark >= 0 && text[at] == u'(') openingParenthesis = at;
    else if (listMark < 0 && QStringView(u"#>-+=:%").contains(text[at])) listMark = at;

    for (qsizetype i = at; i < text.size(); ++i) {
        if (i == listMark || i == openingParenthesis || isInlineMark(text[i])
            || (place == MarkdownPlace::heading && text[i] == u'#'))
            result += u'\\';
        result += text[i];
    }
    return result;
}

}  // namespace

QString markdownTitle(const QString& title)
{
    return markdownText(title, MarkdownPlace::heading);
}

namespace {

struct SheetStyle {
    QString titlePrefix;
    QString propertyPrefix;
    bool markdown;
};

QString sheet(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title, const SheetStyle& style)
{
    QStringList lines;
    const auto shown = [&](const QString& text) { return style.markdown ? markdownText(text) : text; };
    const SongProperties& properties = document.properties;
    if (title) {
        const QString shownTitle = SongTitle::shown(*title);
        lines << style.titlePrefix + (style.markdown ? markdownTitle(shownTitle) : shownTitle);
    }
    if (properties.key) lines << style.propertyPrefix + QStringLiteral("Key: ") + shown(*properties.key);
    if (properties.capo) lines << style.propertyPrefix + QStringLiteral("Capo: ") + QString::number(*properties.capo);
    if (properties.tempoBPM) {
        if (auto tempo = roundedTempo(*properties.tempoBPM))
            lines << style.propertyPrefix + QStringLiteral("Tempo: ") + *tempo + QStringLiteral(" BPM");
    }
    if (properties.timeSignature)
        lines << style.propertyPrefix + QStringLiteral("Time: ") + shown(*properties.timeSignature);
    if (!lines.isEmpty()) lines << QString();

    const SongSection* previous = nullptr;  // the last section printed, with only raw blocks after it
    for (const SongBlock& block : document.blocks) {
        const SongSection* section = block.section();
        if (!section) {
            // A tab or grid is printed as written; in Markdown as a code block, so its columns line up.
            const auto literal = ChordPro::literalBlock(*block.raw());
            if (!literal) continue;
            previous = nullptr;
            if (!style.markdown) {
                lines << literal->label.toUpper() << literal->lines << QString();
                continue;
            }
            QString fence = QStringLiteral("```");
            while (literal->lines.join(u'\n').contains(fence)) fence += u'`';
            lines << QStringLiteral("## ") + markdownText(literal->label, MarkdownPlace::heading) << fence
                  << literal->lines << fence << QString();
            continue;
        }
        // The rest of a section past a comment inside it goes on under the section's heading.
        const bool continued = previous && ChordPro::continues(*previous, *section);
        if (continued && !lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        if (continued && ChordPro::holdsOnlyAnEmptyLine(*previous) && !lines.isEmpty()) lines.removeLast();
        if (!continued)
            lines << (style.markdown ? QStringLiteral("## ") + markdownText(section->label, MarkdownPlace::heading)
                                     : section->label.toUpper());
        for (const SongLine& line : section->lines)
            lines << (style.markdown ? markdownText(line.inlineChordText()) + QStringLiteral("  ") : line.plainText());
        lines << QString();
        previous = section;
    }

    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.join(u'\n') + u'\n';
}

}  // namespace

QString plainText(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title)
{
    return sheet(document, title, SheetStyle{QString(), QString(), false});
}

QString markdown(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title)
{
    return sheet(document, title, SheetStyle{QStringLiteral("# "), QStringLiteral("- "), true});
}

}  // namespace zoduze::SongDocumentLogic
