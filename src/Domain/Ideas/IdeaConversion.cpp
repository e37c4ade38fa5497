/*
 * Builds a new song from an idea without altering the idea. `makeSong` first validates the idea
 * and the chosen sketches, so that bad input throws before anything is built, then cuts the text
 * into lines and parses each into the song's single verse. Title, tags and tempo come along, and
 * the untouched text is kept as provenance.
 */
#include "Domain/Ideas/IdeaConversion.h"

#include "Domain/Coding/Text.h"
#include "Domain/Ideas/IdeaLogic.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongTitle.h"

namespace zoduze {

namespace {

QList<SongLine> verseLines(const IdeaRecordV1& idea)
{
    const QStringList pieces = IdeaConversion::lines(idea.text);
    // Only a piece with no characters counts as empty, so a text of spaces still has words here,
    // while one made of line breaks alone does not.
    const bool hasWords = std::any_of(pieces.begin(), pieces.end(),
                                      [](const QString& piece) { return !piece.isEmpty(); });
    QList<SongLine> lines;
    // The progression leads the verse, also above the writing, so that no chord of the idea is lost.
    if (!idea.chordSequence.isEmpty()) {
        QString chords;
        // Chords Am and F become "[Am] [F] ", which the inline parser reads as one line of chords.
        for (const IdeaChordToken& token : idea.chordSequence) chords += u'[' + token.symbol + QStringLiteral("] ");
        lines.append(ChordPro::parseInlineLine(chords, Text::newUuid()));
    }
    if (hasWords) {
        lines.reserve(lines.size() + pieces.size());
        // Blank pieces between written lines are kept, so the verse has the same line layout as
        // the idea.
        for (const QString& piece : pieces) lines.append(ChordPro::parseInlineLine(piece, Text::newUuid()));
    } else if (lines.isEmpty()) {
        // Without words or chords the verse still gets one line to write in.
        lines.append(SongLine::empty());
    }
    return lines;
}

QString songTitle(const IdeaRecordV1& idea, const IdeaConversionOptions& options)
{
    // The order sets the priority. A chosen title of only spaces trims to nothing and falls
    // through to the idea's title, then to the fixed one.
    for (const std::optional<QString>& candidate : {options.title, idea.title}) {
        if (!candidate) continue;
        QString title = SongTitle::fitted(Text::trimmedWhiteSpace(*candidate));
        if (!title.isEmpty()) return title;
    }
    return QStringLiteral("Untitled Song");
}

}  // namespace

IdeaConversionOptions IdeaConversionOptions::make(const IdeaRecordV1& idea, std::optional<QString> title)
{
    IdeaConversionOptions options;
    // Only an absent title is replaced here; a blank one is kept and resolved later by
    // `songTitle`.
    options.title = title ? std::move(title) : idea.title;
    for (const IdeaAudioAsset& asset : idea.audioAssets) options.includedAudioAssetIDs.insert(asset.id);
    return options;
}

QString IdeaConversionError::message() const
{
    switch (kind()) {
    case Kind::unknownAudioAsset:
        return QStringLiteral("The Idea conversion selected an audio attachment that is no longer available.");
    }
    return {};
}

namespace IdeaConversion {

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

}  // namespace

QStringList lines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text.at(i))) continue;
        // For "a", CR, LF, "b" the CR at index 1 closes "a", the LF is skipped, and `start`
        // becomes 3, where "b" begins.
        lines.append(text.mid(start, i - start));
        // CR LF written by another system is one break, so its lines gain no empty line between them.
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    // The rest is appended even when empty, so the result has at least one entry, and a text
    // ending in a break ends with an empty line.
    lines.append(text.mid(start));
    return lines;
}

QList<IdeaAudioAsset> selectedAudioAssets(const IdeaRecordV1& idea, const IdeaConversionOptions& options)
{
    QSet<QUuid> known;
    for (const IdeaAudioAsset& asset : idea.audioAssets) known.insert(asset.id);
    // Every choice is checked before any is collected, so one stale id rejects the whole selection
    // instead of being silently left out.
    for (const QUuid& chosen : options.includedAudioAssetIDs) {
        if (!known.contains(chosen)) throw IdeaConversionError::unknownAudioAsset();
    }
    QList<IdeaAudioAsset> selected;
    // Walking the idea's list rather than the set keeps the order stable, since a `QSet` has none
    // to rely on.
    for (const IdeaAudioAsset& asset : idea.audioAssets) {
        if (options.includedAudioAssetIDs.contains(asset.id)) selected.append(asset);
    }
    return selected;
}

SongRecord makeSong(const IdeaRecordV1& idea, QUuid ownerID, const IdeaConversionOptions& options,
                    const QDateTime& convertedAt)
{
    IdeaLogic::validate(idea);
    // Called only for its exception; the returned sketches are not put into the song, so a caller
    // that wants them must ask for them itself.
    selectedAudioAssets(idea, options);

    ZoduzeSongDocumentV1 document;
    document.properties.tempoBPM = idea.bpm;
    document.properties.timeSignature = QStringLiteral("4/4");
    document.blocks = {
        SongSection::make(Text::newUuid(), SongSectionType::verse, QStringLiteral("Verse 1"), verseLines(idea))};

    SongProvenance provenance{idea.id, idea.createdAt, convertedAt, idea.text};
    // The one `convertedAt` fills all three dates, while the idea's own creation date survives in
    // the provenance.
    return SongRecord::make(Text::newUuid(), ownerID, songTitle(idea, options), SongStatus::writing, idea.tags,
                            SongRole::owner, convertedAt, convertedAt, convertedAt, std::move(document), 1,
                            std::move(provenance));
}

SongRecord makeSong(const IdeaRecordV1& idea, QUuid ownerID, const std::optional<QString>& title,
                    const QDateTime& convertedAt)
{
    // The options take their ids from this same idea, so the check for unknown sketches cannot
    // fail on this path.
    return makeSong(idea, ownerID, IdeaConversionOptions::make(idea, title), convertedAt);
}

}  // namespace IdeaConversion

}  // namespace zoduze
