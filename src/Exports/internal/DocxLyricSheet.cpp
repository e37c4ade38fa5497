/*
 * Builds a lyric sheet as a DOCX archive of five XML parts. Three of the smaller parts are fixed
 * text that tells a reader where the document and its styles are, and the styles part defines the
 * looks the paragraphs refer to by id. The document part is made by walking the song's blocks in
 * order and appending paragraphs to one string, each line's direction worked out from its own
 * words and its section's. Paths and style ids are repeated between the parts as plain text, so a
 * change to one has to be made in the others too.
 */
#include "Exports/internal/DocxLyricSheet.h"

#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/StudioExportService.h"
#include "Exports/internal/LyricSheetText.h"
#include "Exports/internal/ZipArchive.h"
#include "Foundation/Files.h"

namespace zoduze {
namespace DocxLyricSheet {
namespace {

const QString declaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");

// The XML declaration has to be the very first thing in a part, so it is put in front here and the
// parts are passed without it.
QString lines(std::initializer_list<QString> parts)
{
    QStringList all{declaration};
    all.append(QStringList(parts));
    return all.join(u'\n');
}

// The two overrides name their parts by the paths in entryPaths with a slash in front. The
// relationship parts get their type from the rels extension, and a part without an entry of its
// own here falls back to plain XML.
QString contentTypesXML()
{
    return lines({
        QStringLiteral(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"),
        QStringLiteral(
            R"(  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"),
        QStringLiteral(R"(  <Default Extension="xml" ContentType="application/xml"/>)"),
        QStringLiteral(
            R"(  <Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"),
        QStringLiteral(
            R"(  <Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"),
        QStringLiteral("</Types>"),
    });
}

// This is where a reader starts: the target is relative to the archive's root and has to match the
// document's path in entryPaths.
QString packageRelationshipsXML()
{
    return lines({
        QStringLiteral(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"),
        QStringLiteral(
            R"(  <Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"),
        QStringLiteral("</Relationships>"),
    });
}

// The target here is relative to the folder of the document part, so styles.xml means
// word/styles.xml.
QString documentRelationshipsXML()
{
    return lines({
        QStringLiteral(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"),
        QStringLiteral(
            R"(  <Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"),
        QStringLiteral("</Relationships>"),
    });
}

// The style ids are what documentXML and lyricParagraph write into their paragraphs, so an id
// renamed here alone loses its formatting there. Font sizes are in half points and spacing in
// twentieths of a point: a size of 22 is 11 points, and 160 after the title is 8 points. The
// keepNext on section headings holds a heading on the same page as the paragraph after it.
QString stylesXML()
{
    return lines({
        QStringLiteral(R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"),
        QStringLiteral(R"(  <w:style w:type="paragraph" w:default="1" w:styleId="Normal">)"),
        QStringLiteral(
            R"(    <w:name w:val="Normal"/><w:rPr><w:rFonts w:ascii="Aptos" w:hAnsi="Aptos"/><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr>)"),
        QStringLiteral("  </w:style>"),
        QStringLiteral(R"(  <w:style w:type="paragraph" w:styleId="Title">)"),
        QStringLiteral(R"(    <w:name w:val="Title"/><w:basedOn w:val="Normal"/><w:next w:val="Metadata"/>)"),
        QStringLiteral(R"(    <w:pPr><w:spacing w:after="160"/></w:pPr>)"),
        QStringLiteral(
            R"(    <w:rPr><w:rFonts w:ascii="Iowan Old Style" w:hAnsi="Iowan Old Style"/><w:b/><w:bCs/><w:sz w:val="40"/><w:szCs w:val="40"/></w:rPr>)"),
        QStringLiteral("  </w:style>"),
        QStringLiteral(R"(  <w:style w:type="paragraph" w:styleId="Metadata">)"),
        QStringLiteral(R"(    <w:name w:val="Metadata"/><w:basedOn w:val="Normal"/>)"),
        QStringLiteral(R"(    <w:pPr><w:spacing w:after="240"/></w:pPr>)"),
        QStringLiteral(
            R"(    <w:rPr><w:rFonts w:ascii="SF Mono" w:hAnsi="SF Mono"/><w:color w:val="666666"/><w:sz w:val="18"/><w:szCs w:val="18"/></w:rPr>)"),
        QStringLiteral("  </w:style>"),
        QStringLiteral(R"(  <w:style w:type="paragraph" w:styleId="SectionHeading">)"),
        QStringLiteral(
            R"(    <w:name w:val="Section Heading"/><w:basedOn w:val="Normal"/><w:next w:val="LyricLine"/>)"),
        QStringLiteral(R"(    <w:pPr><w:keepNext/><w:spacing w:before="220" w:after="80"/></w:pPr>)"),
        QStringLiteral(
            R"(    <w:rPr><w:rFonts w:ascii="SF Mono" w:hAnsi="SF Mono"/><w:b/><w:bCs/><w:color w:val="8A632A"/><w:sz w:val="18"/><w:szCs w:val="18"/></w:rPr>)"),
        QStringLiteral("  </w:style>"),
        QStringLiteral(R"(  <w:style w:type="paragraph" w:styleId="LyricLine">)"),
        QStringLiteral(R"(    <w:name w:val="Lyric Line"/><w:basedOn w:val="Normal"/>)"),
        QStringLiteral(R"(    <w:pPr><w:spacing w:after="40"/></w:pPr>)"),
        QStringLiteral(
            R"(    <w:rPr><w:rFonts w:ascii="Iowan Old Style" w:hAnsi="Iowan Old Style"/><w:sz w:val="26"/><w:szCs w:val="26"/></w:rPr>)"),
        QStringLiteral("  </w:style>"),
        QStringLiteral(R"(  <w:style w:type="paragraph" w:styleId="TabLine">)"),
        QStringLiteral(R"(    <w:name w:val="Tab Line"/><w:basedOn w:val="Normal"/>)"),
        QStringLiteral(R"(    <w:pPr><w:spacing w:after="0"/></w:pPr>)"),
        QStringLiteral(
            R"(    <w:rPr><w:rFonts w:ascii="Courier New" w:hAnsi="Courier New" w:cs="Courier New"/><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr>)"),
        QStringLiteral("  </w:style>"),
        QStringLiteral(R"(  <w:style w:type="paragraph" w:styleId="Credits">)"),
        QStringLiteral(
            R"(    <w:name w:val="Credits"/><w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="18"/><w:szCs w:val="18"/></w:rPr>)"),
        QStringLiteral("  </w:style>"),
        QStringLiteral("</w:styles>"),
    });
}

// Facts the song lacks are left out together with their label, so a song with only a key and a
// capo gives "Key: G • Capo: 2". With none of them the line is empty, and documentXML then writes
// no paragraph for it.
QString docxPropertiesLine(const SongProperties& properties)
{
    QStringList facts;
    if (const auto key = LyricSheetText::shownProperty(properties.key)) facts.append(QStringLiteral("Key: ") + *key);
    if (properties.capo) facts.append(QStringLiteral("Capo: ") + QString::number(*properties.capo));
    // The tempo is dropped both when the song has none and when roundedTempo gives nothing back
    // for it.
    if (const auto tempo = properties.tempoBPM ? SongDocumentLogic::roundedTempo(*properties.tempoBPM) : std::nullopt)
        facts.append(QStringLiteral("Tempo: ") + *tempo + QStringLiteral(" BPM"));
    if (const auto time = LyricSheetText::shownProperty(properties.timeSignature))
        facts.append(QStringLiteral("Time: ") + *time);
    return facts.join(QStringLiteral(" • "));
}

}  // namespace

const QStringList& entryPaths()
{
    static const QStringList paths{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
                                   QStringLiteral("word/document.xml"), QStringLiteral("word/styles.xml"),
                                   QStringLiteral("word/_rels/document.xml.rels")};
    return paths;
}

namespace {

// A left-to-right paragraph of a right-to-left section is aligned right, with the section's other lines.
QString paragraphStart(const std::optional<QString>& style, bool rightToLeft, bool alignedRight = false)
{
    QString p = QStringLiteral("<w:p>");
    alignedRight = alignedRight && !rightToLeft;  // a right-to-left paragraph starts at the right already
    // The properties element is written only when it has something to hold. Its children follow
    // the order the WordprocessingML schema sets: style, then bidi, then alignment.
    if (style || rightToLeft || alignedRight) {
        p += QStringLiteral("<w:pPr>");
        if (style) p += QStringLiteral("<w:pStyle w:val=\"") + *style + QStringLiteral("\"/>");
        if (rightToLeft) p += QStringLiteral("<w:bidi/>");
        if (alignedRight) p += QStringLiteral("<w:jc w:val=\"right\"/>");
        p += QStringLiteral("</w:pPr>");
    }
    return p;
}

// One run; a right-to-left run says so, so that its words, digits and punctuation are laid out that way.
QString run(const QString& text, bool bold, bool rightToLeft)
{
    QString r = QStringLiteral("<w:r><w:rPr>");
    // The second element is the bold switch for complex scripts; without it Hebrew or Arabic text
    // would stay in regular weight.
    if (bold) r += QStringLiteral("<w:b/><w:bCs/>");
    if (rightToLeft) r += QStringLiteral("<w:rtl/>");
    // The space attribute keeps leading, trailing and repeated spaces, which lyrics and the
    // columns of a tab depend on.
    return r + QStringLiteral("</w:rPr><w:t xml:space=\"preserve\">") + LyricSheetText::xmlEscaped(text)
        + QStringLiteral("</w:t></w:r>");
}

// Neutral text counts as not right to left here. lyricParagraph asks for the direction itself
// where it has to tell neutral from left to right.
bool isRightToLeft(const QString& text)
{
    return LyricSheetText::firstStrongDirection(text) == LyricSheetText::Direction::rightToLeft;
}

// A lyric line with each chord before its syllable. A line that runs right to left, by its own words or
// else by its section's, is a right-to-left paragraph. Where anything runs right to left, every chord is a
// run of its own, set apart in an isolate so that its letters keep their order, and every lyric a run in
// its own words' direction; a chord over words that run against the paragraph goes in one isolate with
// them, so it stays before its word and not beside whatever the words' run ends with.
QString lyricParagraph(const SongLine& line, bool sectionRightToLeft)
{
    const QString words = line.plainText();
    const LyricSheetText::Direction own = LyricSheetText::firstStrongDirection(words);
    // A line without a strong letter, such as one with chords but no words, follows its section. A
    // line with words of its own direction ignores the section's.
    const bool rightToLeft = own == LyricSheetText::Direction::rightToLeft
        || (own == LyricSheetText::Direction::neutral && sectionRightToLeft);
    const QString inlineText = line.inlineChordText();
    // One right-to-left segment is enough to need separate runs, even in a left-to-right
    // paragraph. Otherwise the whole line goes out as a single run with its chords inline.
    bool needsRuns = rightToLeft;
    for (const SongSegment& segment : line.segments) needsRuns = needsRuns || isRightToLeft(segment.lyric);
    if (!needsRuns)
        return paragraphStart(QStringLiteral("LyricLine"), false, sectionRightToLeft) + run(inlineText, false, false)
            + QStringLiteral("</w:p>");
    QString p = paragraphStart(QStringLiteral("LyricLine"), rightToLeft, sectionRightToLeft);
    for (const SongSegment& segment : line.segments) {
        const LyricSheetText::Direction lyric = LyricSheetText::firstStrongDirection(segment.lyric);
        // In a left-to-right paragraph a chord G over a Hebrew word runs against it: the lyric is
        // right to left and the paragraph is not. Segments without a chord or with neutral words
        // are not wrapped, as there is no pair to hold together.
        const bool against = segment.chord && lyric != LyricSheetText::Direction::neutral
            && (lyric == LyricSheetText::Direction::rightToLeft) != rightToLeft;
        QString chord;
        // U+2067 opens a right-to-left isolate and U+2066 a left-to-right one, here in the
        // direction of the words. It stays open past the chord's run and is closed after the
        // words.
        if (against) chord += QChar(lyric == LyricSheetText::Direction::rightToLeft ? 0x2067 : 0x2066);
        // U+2068 opens an isolate that takes its direction from the chord's own first strong
        // letter, and U+2069 closes it.
        if (segment.chord) chord += QChar(0x2068) + u'[' + *segment.chord + u']' + QChar(0x2069);
        if (!chord.isEmpty()) p += run(chord, false, false);
        QString words = segment.lyric;
        // This closes the isolate opened before the chord. Both depend on the same flag within one
        // segment, so the marks stay balanced.
        if (against) words += QChar(0x2069);
        if (!words.isEmpty()) p += run(words, false, lyric == LyricSheetText::Direction::rightToLeft);
    }
    return p + QStringLiteral("</w:p>");
}

}  // namespace

QString paragraph(const QString& text, const std::optional<QString>& style, bool bold)
{
    const bool rightToLeft = isRightToLeft(text);
    return paragraphStart(style, rightToLeft) + run(text, bold, rightToLeft) + QStringLiteral("</w:p>");
}

// Every printed block ends with an empty paragraph, and the walk recognises that ending to join a
// section that was split in two. The variable previous says whether such a join is still possible.
QString documentXML(const SongRecord& song)
{
    QString body = paragraph(SongTitle::shown(song.title), QStringLiteral("Title"), false);
    const QString properties = docxPropertiesLine(song.document.properties);
    if (!properties.isEmpty()) body += paragraph(properties, QStringLiteral("Metadata"), false);
    const SongSection* previous = nullptr;  // the last section set, with only unprinted blocks after it
    // Kept as a string because the join below looks for exactly this ending and cuts it off by its
    // length.
    const QString sectionEnd = paragraph(QString(), std::nullopt, false);
    for (const SongBlock& block : song.document.blocks) {
        if (const RawChordProBlock* raw = block.raw()) {
            // A tab or grid is set as written in the monospaced face, so its columns line up.
            const auto literal = ChordPro::literalBlock(*raw);
            // A raw block that is neither tab nor grid prints nothing and leaves previous alone,
            // so the section before it can still be continued after it.
            if (!literal) continue;
            // A tab or grid does print, so a section after it starts afresh with its own heading.
            previous = nullptr;
            body += paragraph(literal->label.toUpper(), QStringLiteral("SectionHeading"), true);
            for (const QString& line : literal->lines)
                body += paragraphStart(QStringLiteral("TabLine"), false) + run(line, false, false)
                    + QStringLiteral("</w:p>");
            body += paragraph(QString(), std::nullopt, false);
            continue;
        }
        const SongSection& section = *block.section();
        // The section's direction is that of the first strong letter in all its lines together. If
        // the first line holds only punctuation, the second one decides.
        QString words;
        for (const SongLine& line : section.lines) words += line.plainText() + u'\n';
        const bool sectionRightToLeft = isRightToLeft(words);
        // The rest of a section past a comment inside it goes on under the section's heading.
        if (previous && ChordPro::continues(*previous, section) && body.endsWith(sectionEnd)) {
            // Dropping the closing empty paragraph lets the next lines follow directly on the
            // earlier ones.
            body.chop(sectionEnd.size());
            // If the earlier piece was only an empty line, that line would leave a gap under the
            // heading. Its paragraph is built again the way it was first written, with the
            // section's direction taken from the same text plus line break, and is cut only if the
            // body really ends with it.
            if (ChordPro::holdsOnlyAnEmptyLine(*previous)) {
                const SongLine& empty = previous->lines.front();
                const QString printed = lyricParagraph(empty, isRightToLeft(empty.plainText() + u'\n'));
                if (body.endsWith(printed)) body.chop(printed.size());
            }
        } else {
            const QString heading = section.label.toUpper();
            // The heading runs in the direction of its own words and takes only its alignment from
            // the section: VERSE 1 above Hebrew lines stays left to right but sits at the right
            // margin.
            body += paragraphStart(QStringLiteral("SectionHeading"), isRightToLeft(heading), sectionRightToLeft)
                + run(heading, true, isRightToLeft(heading)) + QStringLiteral("</w:p>");
        }
        // This points into the song's own block list, which stays unchanged during the walk.
        previous = &section;
        for (const SongLine& line : section.lines) body += lyricParagraph(line, sectionRightToLeft);
        body += sectionEnd;
    }
    // The page settings have to be the last child of the body. They are in twentieths of a point:
    // 12240 by 15840 is 612 by 792 points, or 8.5 by 11 inches, and a margin of 1080 is three
    // quarters of an inch.
    return lines({
        QStringLiteral(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"),
        QStringLiteral("  <w:body>") + body
            + QStringLiteral(
                R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1080" w:right="1080" w:bottom="1080" w:left="1080"/></w:sectPr></w:body>)"),
        QStringLiteral("</w:document>"),
    });
}

}  // namespace DocxLyricSheet

namespace StudioExportService {

// The archive is assembled in memory and then written like every other export: to a temporary file beside
// the destination that replaces it in one step, so a failure leaves whatever was there before.
void writeDOCX(const SongRecord& song, const QString& destinationPath)
{
    using namespace DocxLyricSheet;
    const QStringList& paths = entryPaths();
    // Paths and contents are paired by index, so a change to the order in entryPaths needs the
    // same change here.
    const QByteArray archive = ZipArchive::stored({
        {paths[0], contentTypesXML().toUtf8()},
        {paths[1], packageRelationshipsXML().toUtf8()},
        {paths[2], documentXML(song).toUtf8()},
        {paths[3], stylesXML().toUtf8()},
        {paths[4], documentRelationshipsXML().toUtf8()},
    });
    writeAtomically(destinationPath, archive);
}

}  // namespace StudioExportService
}  // namespace zoduze
