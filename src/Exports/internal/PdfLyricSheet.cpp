// The printable lyric sheet's text: the song's paragraphs in the sheet's styles, each with the direction it
// runs in, handed to the document module, which lays them out onto the pages of a PDF.
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/StudioExportService.h"
#include "Exports/internal/DocumentsModule.h"
#include "Exports/internal/LyricSheetText.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace zoduze::StudioExportService {
namespace {

using internal::SheetDirection;
using internal::SheetRole;
using internal::SheetStyle;

// Which way a paragraph runs. A lyric line takes its base direction from its own words, never from a chord
// in front of them, and aligns with its section, so that one section never mixes alignments.
struct Direction {
    SheetDirection base = SheetDirection::neutral;  // neutral: found from the text, as for the title
    bool alignedRight = false;
};

// One line of the sheet text between line feeds, in the style of the run it belongs to.
struct Paragraph {
    QString text;
    SheetStyle style;
    SheetRole role;
    Direction direction = {};
    bool literal = false;  // a line of a tab or grid: set as written, without the hanging indent
    // A lyric line, whose text is made only when it is laid out (see chordedText), so that a long song
    // never holds the text of all its lines twice.
    const SongLine* line = nullptr;
};

// The first strong character's direction, or neutral when the text has none.
SheetDirection baseDirection(const QString& text)
{
    switch (LyricSheetText::firstStrongDirection(text)) {
    case LyricSheetText::Direction::leftToRight: return SheetDirection::leftToRight;
    case LyricSheetText::Direction::rightToLeft: return SheetDirection::rightToLeft;
    case LyricSheetText::Direction::neutral: break;
    }
    return SheetDirection::neutral;
}

// Whether any character of `text` can run right to left, or change the embedding of what follows it.
bool mayRunRightToLeft(const QString& text)
{
    for (qsizetype index = 0; index < text.size();) {
        switch (QChar::direction(LyricSheetText::nextCodePoint(text, index))) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI: return true;
        default: break;
        }
    }
    return false;
}

// The line with each chord before its syllable. Where the line may run right to left, each chord is set
// apart in an isolate: its letters keep their own order and it stays just before its syllable in the
// line's reading order, whichever way the words around it run. A line laid out left to right with
// nothing in it that runs the other way reads the same without them, and Pango shapes it in one piece
// instead of three more for every chord.
QString chordedText(const SongLine& line, SheetDirection base)
{
    const auto joined = [&](bool isolated) {
        QString text;
        for (const SongSegment& segment : line.segments) {
            // Words that run against the line keep their chord with them: chord and words go in one
            // isolate of the words' direction, so the chord stays before its word and not beside whatever
            // the words' run ends with («[G]مرحبا 2026» in a left-to-right line).
            const SheetDirection own = isolated && segment.chord ? baseDirection(segment.lyric) : base;
            const bool against = own != SheetDirection::neutral && own != base;
            if (against)
                text += QChar(own == SheetDirection::rightToLeft ? 0x2067
                                                                 : 0x2066);  // right-to-left or left-to-right isolate
            if (segment.chord) {
                if (isolated) text += QChar(0x2068);  // first strong isolate
                text += u'[' + *segment.chord + u']';
                if (isolated) text += QChar(0x2069);  // pop directional isolate
            }
            text += segment.lyric;
            if (against) text += QChar(0x2069);
        }
        return text;
    };
    QString plain = joined(false);
    return base == SheetDirection::leftToRight && !mayRunRightToLeft(plain) ? plain : joined(true);
}

// The paragraph's text as it is set.
QString paragraphText(const Paragraph& paragraph)
{
    return paragraph.line ? chordedText(*paragraph.line, paragraph.direction.base) : paragraph.text;
}

QString pdfPropertiesLine(const SongProperties& properties)
{
    QStringList facts;
    if (const auto key = LyricSheetText::shownProperty(properties.key)) facts.append(QStringLiteral("Key ") + *key);
    if (properties.capo) facts.append(QStringLiteral("Capo ") + QString::number(*properties.capo));
    if (const auto tempo = properties.tempoBPM ? SongDocumentLogic::roundedTempo(*properties.tempoBPM) : std::nullopt)
        facts.append(*tempo + QStringLiteral(" BPM"));
    if (const auto time = LyricSheetText::shownProperty(properties.timeSignature)) facts.append(*time);
    return facts.join(QStringLiteral("   •   "));
}

QList<Paragraph> lyricSheetText(const SongRecord& song)
{
    QList<Paragraph> text = {{SongTitle::shown(song.title), SheetStyle::title, SheetRole::header},
                             {pdfPropertiesLine(song.document.properties), SheetStyle::properties, SheetRole::header},
                             {QString(), SheetStyle::properties, SheetRole::separator}};
    const SongSection* previous = nullptr;  // the last section printed, with only unprinted blocks after it
    for (const SongBlock& block : song.document.blocks) {
        if (const RawChordProBlock* raw = block.raw()) {
            // A tab or grid is printed as written, in the monospaced face, so its columns line up.
            const auto literal = ChordPro::literalBlock(*raw);
            if (!literal) continue;
            previous = nullptr;
            const Direction leftToRight{SheetDirection::leftToRight, false};
            text.append({literal->label.toUpper(), SheetStyle::heading, SheetRole::heading, leftToRight});
            for (const QString& line : literal->lines)
                text.append({line, SheetStyle::literal, SheetRole::lyric, leftToRight, true});
            text.append({QString(), SheetStyle::lyric, SheetRole::separator});
            continue;
        }
        const SongSection& section = *block.section();
        // The rest of a section past a comment inside it goes on under the section's heading.
        const bool continued = previous && ChordPro::continues(*previous, section);
        const bool printedNoLine = continued && ChordPro::holdsOnlyAnEmptyLine(*previous);
        previous = &section;
        // The section runs the way of the first strong character of its words.
        std::vector<SheetDirection> lineBases;
        lineBases.reserve(std::size_t(section.lines.size()));
        SheetDirection sectionBase = SheetDirection::neutral;
        for (const SongLine& line : section.lines) {
            lineBases.push_back(baseDirection(line.plainText()));
            if (sectionBase == SheetDirection::neutral) sectionBase = lineBases.back();
        }
        const bool rightToLeft = sectionBase == SheetDirection::rightToLeft;
        const auto direction = [&](SheetDirection base) {
            return Direction{base != SheetDirection::neutral ? base
                                 : rightToLeft               ? SheetDirection::rightToLeft
                                                             : SheetDirection::leftToRight,
                             rightToLeft};
        };
        const QString heading = section.label.toUpper();
        if (!continued) {
            text.append({heading, SheetStyle::heading, SheetRole::heading, direction(baseDirection(heading))});
        } else if (!text.isEmpty() && text.last().role == SheetRole::separator) {
            text.removeLast();
            if (printedNoLine && !text.isEmpty() && text.last().role == SheetRole::lyric) text.removeLast();
        }
        for (qsizetype index = 0; index < section.lines.size(); ++index) {
            text.append({QString(), SheetStyle::lyric, SheetRole::lyric, direction(lineBases[std::size_t(index)]),
                         false, &section.lines[index]});
        }
        // A section without lines still shows its one empty line.
        if (section.lines.isEmpty())
            text.append({QString(), SheetStyle::lyric, SheetRole::lyric, direction(SheetDirection::neutral)});
        text.append({QString(), SheetStyle::lyric, SheetRole::separator});
    }
    // Blank lines at the very end would only start a page of their own.
    while (!text.isEmpty() && paragraphText(text.last()).isEmpty()) text.removeLast();
    return text;
}

// What the document module asks for while it lays out the sheet: the text of one paragraph at a time.
struct SheetTexts {
    const QList<Paragraph>& paragraphs;
    QByteArray current;

    static const char* text(void* closure, std::size_t index, std::size_t* size)
    {
        auto& texts = *static_cast<SheetTexts*>(closure);
        texts.current = paragraphText(texts.paragraphs[qsizetype(index)]).toUtf8();
        *size = std::size_t(texts.current.size());
        return texts.current.constData();
    }
};

}  // namespace

QByteArray pdfData(const SongRecord& song)
{
    const internal::DocumentsModule& documents = internal::documents();
    const QList<Paragraph> text = lyricSheetText(song);
    std::vector<internal::SheetParagraph> forms;
    forms.reserve(std::size_t(text.size()));
    for (const Paragraph& paragraph : text) {
        forms.push_back({paragraph.role, paragraph.style, paragraph.direction.base, paragraph.direction.alignedRight,
                         paragraph.literal});
    }
    const QByteArray title = SongTitle::shown(song.title).toUtf8();
    SheetTexts texts{text, {}};
    const internal::SheetSource sheet{title.constData(), forms.data(), forms.size(), &texts, SheetTexts::text};
    QByteArray pdf;
    if (!documents.writePdf(&sheet, internal::sinkInto(pdf))) throw ExportError::pdfCreationFailed();
    return pdf;
}

}  // namespace zoduze::StudioExportService
