#include "Domain/Song/SongDocumentLogic.h"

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

// Characters that start emphasis, code, links, raw HTML, entities or escapes anywhere in a line, plus the
// strikethrough and table marks that common Markdown dialects add.
bool isInlineMark(QChar c)
{
    return QStringView(u"\\`*_[]<>&~|").contains(c);
}

// Text that a CommonMark renderer shows as written inside a paragraph or heading: every inline mark is
// backslash-escaped, and so is the mark that would turn the start of the line into a heading, quote, list,
// rule or setext underline. Leading white space becomes character references, since four spaces would
// start a code block and fewer are dropped. In a heading every "#" is escaped, since a trailing run of them
// would be read as the heading's closing sequence.
enum class MarkdownPlace { line, heading };

QString markdownText(const QString& text, MarkdownPlace place = MarkdownPlace::line)
{
    qsizetype at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
    if (at == text.size()) return text;  // a blank line stays blank
    QString result;
    result.reserve(text.size() + text.size() / 4 + 8);
    for (qsizetype i = 0; i < at; ++i) result += text[i] == u' ' ? QStringLiteral("&#32;") : QStringLiteral("&#9;");

    qsizetype digits = 0;
    while (at + digits < text.size() && text[at + digits].isDigit() && text[at + digits].unicode() < 128) ++digits;
    qsizetype listMark = -1;  // the "." or ")" of an ordered-list marker
    if (digits > 0 && at + digits < text.size() && (text[at + digits] == u'.' || text[at + digits] == u')'))
        listMark = at + digits;
    else if (at < text.size() && QStringView(u"#>-+=").contains(text[at])) listMark = at;

    for (qsizetype i = at; i < text.size(); ++i) {
        if (i == listMark || isInlineMark(text[i]) || (place == MarkdownPlace::heading && text[i] == u'#'))
            result += u'\\';
        result += text[i];
    }
    return result;
}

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
    if (title) lines << style.titlePrefix + *title;
    if (properties.key) lines << style.propertyPrefix + QStringLiteral("Key: ") + shown(*properties.key);
    if (properties.capo) lines << style.propertyPrefix + QStringLiteral("Capo: ") + QString::number(*properties.capo);
    if (properties.tempoBPM) {
        if (auto tempo = roundedTempo(*properties.tempoBPM))
            lines << style.propertyPrefix + QStringLiteral("Tempo: ") + *tempo + QStringLiteral(" BPM");
    }
    if (properties.timeSignature)
        lines << style.propertyPrefix + QStringLiteral("Time: ") + shown(*properties.timeSignature);
    if (!lines.isEmpty()) lines << QString();

    for (const SongBlock& block : document.blocks) {
        const SongSection* section = block.section();
        if (!section) continue;
        lines << (style.markdown ? QStringLiteral("## ") + markdownText(section->label, MarkdownPlace::heading)
                                 : section->label.toUpper());
        for (const SongLine& line : section->lines)
            lines << (style.markdown ? markdownText(line.inlineChordText()) + QStringLiteral("  ") : line.plainText());
        lines << QString();
    }

    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.join(u'\n') + u'\n';
}

}  // namespace

QString plainText(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title)
{
    return sheet(document, title, SheetStyle{QString(), QString(), false});
}

// The title stays as written: it is how a reader (and the export check) finds the song in the file.
QString markdown(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title)
{
    return sheet(document, title, SheetStyle{QStringLiteral("# "), QStringLiteral("- "), true});
}

}  // namespace zoduze::SongDocumentLogic
