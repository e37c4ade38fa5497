#include "Exports/StudioExportValidator.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/StudioExportService.h"
#include "Exports/internal/DocxLyricSheet.h"
#include "Exports/internal/ExportFormatParts.h"
#include "Exports/internal/ExportPackFolder.h"
#include "Exports/internal/LyricSheetText.h"
#include "Exports/internal/PdfReadBack.h"
#include "Exports/internal/ZipArchive.h"
#include "Foundation/LateLibrary.h"

#include <QHash>
#include <QXmlStreamReader>

#include <memory>
#include <variant>

namespace zoduze {

QString ExportValidationError::message() const
{
    switch (kind()) {
    case Kind::invalidContent: return QStringLiteral("The export could not be validated: ") + m_reason;
    case Kind::invalidDOCX: return QStringLiteral("The generated DOCX is invalid: ") + m_reason;
    case Kind::invalidUTF8: return QStringLiteral("The export is not valid UTF-8.");
    case Kind::invalidPDF: return QStringLiteral("The generated PDF could not be parsed.");
    case Kind::requiresFileURL: return QStringLiteral("This export validator requires a file URL.");
    }
    return {};
}

QString XmlPartError::message() const
{
    return QStringLiteral("The document part “%1” is not well-formed XML (line %2): %3")
        .arg(m_part)
        .arg(m_line)
        .arg(m_reason);
}

namespace StudioExportValidator {
namespace {

QString utf8Text(const QByteArray& bytes)
{
    std::optional<QString> text = Text::strictUtf8(bytes);
    if (!text) throw ExportValidationError::invalidUTF8();
    return *text;
}

// What a reader of the page can find of a text again: its letters, marks and digits in compatibility form,
// without what the sheet's layout adds or takes away without changing a word. A long title wraps between
// words or, for a word wider than the line, inside the word (where a hyphen may be drawn); a colour emoji
// is a picture without text, and the joiners and selectors around it have no glyph; the reader may add
// direction marks around right-to-left words, and sets a mark drawn beside its letter apart from it, where
// the reading order of the page puts it. The same is taken out of
// the title the sheet was given, so the comparison holds for every title the sheet can show.
QString findableLetters(const QString& text)
{
    const QString compatible = text.normalized(QString::NormalizationForm_KC);
    QString letters;
    letters.reserve(compatible.size());
    for (const char32_t c : compatible.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_NotAssigned:
        case QChar::Other_PrivateUse:
        case QChar::Other_Surrogate:
        case QChar::Symbol_Other:  // pictographs, drawn as pictures
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing: continue;
        default: break;
        }
        const bool hyphen = c == u'-' || c == 0x2010 || c == 0x2011;
        const bool variationSelector = (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
        const bool emojiModifier = c >= 0x1F3FB && c <= 0x1F3FF;
        // A filler letter draws nothing, so nothing of it reaches a page's text.
        const bool filler = !QChar::isMark(c) && !Text::beginsVisibly(c);
        if (hyphen || variationSelector || emojiModifier || filler) continue;
        letters += QString::fromUcs4(&c, 1);
    }
    return letters;
}

// Reading the writer's text back loses some of what a valid song holds: blanks around the title are
// trimmed, a title holding a line break falls apart, and the reader keeps the last title directive it
// meets, so a lyric or raw line that reads as one ("{title: Other}") takes the title's place. The check
// therefore reads the header the writer puts first, and compares it with the expected title after the
// same losses: the writer's header for that title, read back.
bool headerCarriesTitle(const QString& text, const QString& expectedTitle)
{
    if (expectedTitle.isEmpty()) return false;  // the writer leaves an empty title out
    const QString expectedHeader = ChordPro::serialize(ZoduzeSongDocumentV1{}, expectedTitle);
    const qsizetype headerLines = expectedHeader.count(u'\n');
    const std::optional<QString> expected = ChordPro::parse(expectedHeader).title;
    const std::optional<QString> found = ChordPro::parse(text.split(u'\n').mid(0, headerLines).join(u'\n')).title;
    if (!expected || !found) return expected.has_value() == found.has_value();
    return Text::canonicallyEqual(*expected, *found);
}

// Whether the pages' findable letters include every letter of `letters`, as often as it occurs there.
bool pagesHoldLetters(const internal::PdfReadBack& document, const QString& letters)
{
    QHash<char32_t, qsizetype> wanted;
    for (const char32_t c : letters.toUcs4()) ++wanted[c];
    qsizetype outstanding = wanted.size();
    for (int index = 0; index < document.pages() && outstanding > 0; ++index) {
        const std::string utf8 = document.pageText(index);
        for (const char32_t c : findableLetters(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))).toUcs4()) {
            const auto found = wanted.find(c);
            if (found != wanted.end() && --found.value() == 0) --outstanding;
        }
    }
    return outstanding == 0;
}

// The reader's entry, loaded on the first call from any thread; throws LateLibraryError, then and on
// every later call, when it could not be.
internal::ReadPdfEntry readPdf()
{
    static const std::variant<void*, QString> entry = LateLibrary::moduleEntry(
        QString::fromLatin1(internal::pdfReaderModule), internal::readPdfEntryName);
    if (const auto* failure = std::get_if<QString>(&entry))
        throw LateLibraryError(QStringLiteral("The PDF reader"), *failure);
    return reinterpret_cast<internal::ReadPdfEntry>(std::get<void*>(entry));
}

void validatePDF(const QByteArray& data, const QString& expectedTitle)
{
    if (data.isEmpty()) throw ExportValidationError::invalidPDF();
    const std::unique_ptr<internal::PdfReadBack> document(readPdf()(data.constData(), int(data.size())));
    if (!document || document->pages() < 1) throw ExportValidationError::invalidPDF();
    const QString missing = QStringLiteral("PDF text does not contain the project title.");
    if (Text::trimmedWhiteSpace(expectedTitle).isEmpty()) throw ExportValidationError::invalidContent(missing);
    // The document's own title entry holds the title in its reading order, whichever way its words run.
    // The entry is a C string to the writer, so a title ends there at its first U+0000.
    QString expected = Text::wellFormed(expectedTitle);
    if (const qsizetype end = expected.indexOf(QChar(0)); end >= 0) expected.truncate(end);
    const std::string stated = document->title();
    if (!Text::canonicallyEqual(QString::fromUtf8(stated.data(), qsizetype(stated.size())), expected))
        throw ExportValidationError::invalidContent(missing);
    // The page must show it too. Its text comes out in the order the reader sees the glyphs: right-to-left
    // words, the digits and Latin words among them, the brackets around them and whatever an override
    // reverses may stand in any order there, so every letter of the title is looked for, not their sequence.
    if (!pagesHoldLetters(*document, findableLetters(expectedTitle)))
        throw ExportValidationError::invalidContent(missing);
}

void checkWellFormed(const QString& part, const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) reader.readNext();
    if (reader.hasError()) throw XmlPartError(part, reader.errorString(), reader.lineNumber());
}

void validateDOCX(const QString& path, const QString& expectedTitle)
{
    const ZipArchive::Reader archive(path);
    const QStringList& required = DocxLyricSheet::entryPaths();
    for (const QString& entry : required) {
        if (!archive.contains(entry))
            throw ExportValidationError::invalidDOCX(QStringLiteral("Missing ") + entry + u'.');
    }
    for (const QString& entry : required) {
        if (entry.endsWith(QStringLiteral(".xml")) || entry.endsWith(QStringLiteral(".rels")))
            checkWellFormed(entry, archive.extract(entry));
    }
    const QString documentPath = QStringLiteral("word/document.xml");
    const QString stylesPath = QStringLiteral("word/styles.xml");
    if (!archive.contains(documentPath) || !archive.contains(stylesPath))
        throw ExportValidationError::invalidDOCX(QStringLiteral("Document parts are missing."));
    const QString document = QString::fromUtf8(archive.extract(documentPath));
    const QString styles = QString::fromUtf8(archive.extract(stylesPath));
    const QString title = LyricSheetText::xmlEscaped(expectedTitle);
    const bool passes = !title.isEmpty() && document.contains(title)
        && styles.contains(QStringLiteral(R"(w:styleId="Title")"))
        && styles.contains(QStringLiteral(R"(w:styleId="SectionHeading")"))
        && styles.contains(QStringLiteral(R"(w:styleId="LyricLine")"));
    if (!passes)
        throw ExportValidationError::invalidDOCX(QStringLiteral("Expected title or paragraph styles are missing."));
}

// A text sheet that must hold the title as it shows it.
void checkTextSheet(const QByteArray& data, const QString& expectedTitle, const QString& shownTitle)
{
    const QString text = utf8Text(data);
    if (expectedTitle.isEmpty() || !text.contains(shownTitle) || Text::trimmedWhiteSpace(text).isEmpty())
        throw ExportValidationError::invalidContent(QStringLiteral("The text export is empty or missing its title."));
}

}  // namespace

void validate(StudioExportFormat format, const QString& path, const QString& expectedTitle)
{
    const StudioExportFormatDescriptor& row = ExportFormat::descriptor(format);
    if (row.checkAt) {
        row.checkAt(path, expectedTitle);
        return;
    }
    validate(format, ExportPackFolder::readWhole(path), expectedTitle);
}

void validate(StudioExportFormat format, const QByteArray& data, const QString& expectedTitle)
{
    const StudioExportFormatDescriptor& row = ExportFormat::descriptor(format);
    if (!row.checkBytes) throw ExportValidationError::requiresFileURL();
    row.checkBytes(data, expectedTitle);
}

}  // namespace StudioExportValidator

namespace ExportChecks {

using StudioExportValidator::checkTextSheet;
using StudioExportValidator::utf8Text;

// Every sheet carries the title as the one title rule shows it (SongTitle::shown), whatever the song holds.

void chordPro(const QByteArray& data, const QString& expectedTitle)
{
    const QString text = utf8Text(data);
    if (!StudioExportValidator::headerCarriesTitle(text, SongTitle::shown(expectedTitle))
        || ChordPro::parse(text).document.blocks.isEmpty())
        throw ExportValidationError::invalidContent(
            QStringLiteral("ChordPro did not round-trip its title and content."));
    // Read as another ChordPro reader reads it, every escape of the file must stand: a bare backslash or brace
    // makes one refuse the whole file and another cut a value short.
    if (const std::optional<QString> line = ChordPro::lineWithBareMarkup(text))
        throw ExportValidationError::invalidContent(
            QStringLiteral("ChordPro readers would not read this line as written: ") + Text::graphemePrefix(*line, 80));
}

void pdf(const QByteArray& data, const QString& expectedTitle)
{
    StudioExportValidator::validatePDF(data, SongTitle::shown(expectedTitle));
}

void plainText(const QByteArray& data, const QString& expectedTitle)
{
    const QString shown = SongTitle::shown(expectedTitle);
    checkTextSheet(data, shown, shown);
}

void markdown(const QByteArray& data, const QString& expectedTitle)
{
    // The Markdown sheet escapes its title as it escapes every other text.
    const QString shown = SongTitle::shown(expectedTitle);
    checkTextSheet(data, shown, SongDocumentLogic::markdownTitle(shown));
}

void songJSON(const QByteArray& data, const QString&)
{
    SongDocumentLogic::validate(Json::decode<ZoduzeSongDocumentV1>(data));
}

void metadataJSON(const QByteArray& data, const QString&)
{
    if (!Json::parse(data).isObject())
        throw ExportValidationError::invalidContent(QStringLiteral("Metadata is not a JSON object."));
}

void creditsCSV(const QByteArray& data, const QString&)
{
    const std::optional<QString> text = Text::strictUtf8(data);
    if (!text || !text->contains(StudioExportService::rightsDisclaimer))
        throw ExportValidationError::invalidContent(
            QStringLiteral("Credits export is missing its workflow disclaimer."));
}

void songPackage(const QString& path, const QString& expectedTitle)
{
    const StudioHandoff handoff = StudioExportService::readZoduzeSongPackage(path);
    if (!Text::canonicallyEqual(handoff.song.title, expectedTitle))
        throw ExportValidationError::invalidContent(QStringLiteral("The handoff package title does not match."));
}

void docx(const QString& path, const QString& expectedTitle)
{
    StudioExportValidator::validateDOCX(path, SongTitle::shown(expectedTitle));
}

}  // namespace ExportChecks
}  // namespace zoduze
