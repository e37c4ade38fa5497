/*
 * Gives idea records their equality, their derived views and their JSON form. The derived members
 * read the stored fields afresh on each call, and one rule ties them together: an idea has content
 * only through text that is not blank, audio or chords. Writing and reading mirror each other key
 * by key, so a key has to change on both sides at once. Reading fills the fields without judging
 * them; the checks on ids, checksums and paths belong to IdeaLogic::validate, which relies on
 * isEmpty() here.
 */
#include "Domain/Ideas/IdeaRecord.h"

#include "Domain/Ideas/IdeaConversion.h"

namespace zoduze {

QString displayName(IdeaKind kind)
{
    // The switch has no default, so a compiler can warn when a new kind lacks a label.
    switch (kind) {
    case IdeaKind::lyricFragment: return QStringLiteral("Lyric fragment");
    case IdeaKind::voiceSketch: return QStringLiteral("Voice sketch");
    case IdeaKind::chordIdea: return QStringLiteral("Chord idea");
    case IdeaKind::mixedCapture: return QStringLiteral("Mixed capture");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; it gets an
    // empty label.
    return {};
}

QString systemImage(IdeaKind kind)
{
    // A new kind needs its entry here as well as in displayName(), or it ends up with an empty
    // icon name.
    switch (kind) {
    case IdeaKind::lyricFragment: return QStringLiteral("text.quote");
    case IdeaKind::voiceSketch: return QStringLiteral("waveform");
    case IdeaKind::chordIdea: return QStringLiteral("music.note");
    case IdeaKind::mixedCapture: return QStringLiteral("square.stack.3d.up");
    }
    return {};
}

// ---- equality ----

bool operator==(const IdeaAudioAsset& a, const IdeaAudioAsset& b)
{
    // An absent duration, sample rate or channel count equals only another absent one, so unknown
    // is not the same as 0. The floating-point fields and the waveform compare exactly, without
    // tolerance, and a NaN in any of them makes an asset unequal even to its own copy.
    return a.id == b.id && Same::value(a.fileName, b.fileName) && Same::value(a.relativePath, b.relativePath)
        && Same::value(a.mimeType, b.mimeType) && a.byteCount == b.byteCount && a.durationSeconds == b.durationSeconds
        && a.sampleRate == b.sampleRate && a.channelCount == b.channelCount && Same::value(a.sha256, b.sha256)
        && a.source == b.source && a.waveform == b.waveform && a.createdAt == b.createdAt;
}

bool operator==(const IdeaSourceAsset& a, const IdeaSourceAsset& b)
{
    // The id and the creation time count too, so the same file taken in twice under two ids gives
    // two unequal assets, even with one checksum.
    return a.id == b.id && Same::value(a.fileName, b.fileName) && Same::value(a.relativePath, b.relativePath)
        && Same::value(a.mediaType, b.mediaType) && a.byteCount == b.byteCount && Same::value(a.sha256, b.sha256)
        && a.kind == b.kind && a.createdAt == b.createdAt;
}

bool operator==(const IdeaChordToken& a, const IdeaChordToken& b)
{
    // Tokens with the same symbol and beats but different ids are unequal;
    // IdeaLogic::holdSameWords leaves the id out when only the music matters.
    return a.id == b.id && Same::value(a.symbol, b.symbol) && a.beats == b.beats;
}

bool operator==(const IdeaImportProvenance& a, const IdeaImportProvenance& b)
{
    return a.sourceIdeaID == b.sourceIdeaID && Same::value(a.sourceApplication, b.sourceApplication)
        && Same::value(a.originalFileNames, b.originalFileNames) && a.importedAt == b.importedAt
        && a.metadataRequiresConfirmation == b.metadataRequiresConfirmation;
}

bool operator==(const IdeaRecordV1& a, const IdeaRecordV1& b)
{
    // Covers every stored field, including modifiedAt, so saving again without an edit already
    // makes the records differ. An absent list and an empty one are unequal, and attached songs
    // compare in order: [A, B] is not [B, A]. A field added to the record has to be added here
    // too, or changes to it go unnoticed.
    return a.schemaVersion == b.schemaVersion && a.id == b.id && a.createdAt == b.createdAt
        && a.modifiedAt == b.modifiedAt && Same::value(a.title, b.title) && Same::value(a.text, b.text)
        && Same::value(a.audioAssets, b.audioAssets) && Same::value(a.chordSequence, b.chordSequence) && a.bpm == b.bpm
        && Same::value(a.tags, b.tags) && a.source == b.source && a.convertedSongID == b.convertedSongID
        && a.convertedAt == b.convertedAt && a.archivedAt == b.archivedAt && Same::value(a.sourceAssets, b.sourceAssets)
        && Same::value(a.importProvenance, b.importProvenance) && a.attachedSongIDs == b.attachedSongIDs;
}

// ---- initialiser and derived members ----

IdeaRecordV1 IdeaRecordV1::make(long long schemaVersion, QUuid id, QDateTime createdAt, QDateTime modifiedAt,
                                std::optional<QString> title, QString text, QList<IdeaAudioAsset> audioAssets,
                                QList<IdeaChordToken> chordSequence, std::optional<double> bpm, QList<QString> tags,
                                IdeaSource source, std::optional<QUuid> convertedSongID,
                                std::optional<QDateTime> convertedAt, std::optional<QDateTime> archivedAt,
                                std::optional<QList<IdeaSourceAsset>> sourceAssets,
                                std::optional<IdeaImportProvenance> importProvenance,
                                std::optional<QList<QUuid>> attachedSongIDs)
{
    // Without these two resets, a record made with an empty list would be unequal to its own
    // normalised form, which holds the list as absent.
    if (sourceAssets && sourceAssets->isEmpty()) sourceAssets.reset();
    if (attachedSongIDs && attachedSongIDs->isEmpty()) attachedSongIDs.reset();
    // The values are matched to the members by position, so this order has to follow the
    // declaration in the struct. Neighbours of one type, such as createdAt and modifiedAt or
    // convertedAt and archivedAt, would swap without a compile error.
    return IdeaRecordV1{schemaVersion,
                        id,
                        std::move(createdAt),
                        std::move(modifiedAt),
                        std::move(title),
                        std::move(text),
                        std::move(audioAssets),
                        std::move(chordSequence),
                        bpm,
                        std::move(tags),
                        source,
                        convertedSongID,
                        std::move(convertedAt),
                        std::move(archivedAt),
                        std::move(sourceAssets),
                        std::move(importProvenance),
                        std::move(attachedSongIDs)};
}

namespace {

// Limits only a title taken from the text; a stored title, a file name and a row of chords are
// shown at full length.
constexpr qsizetype displayTitleLength = 72;

// The first line that is not empty.
QString firstLine(const QString& text)
{
    // Empty lines are skipped, so text that opens with line breaks still yields its first written
    // line.
    for (const QString& line : IdeaConversion::lines(text)) {
        if (!line.isEmpty()) return line;
    }
    // No line had any characters; displayTitle() takes the empty result as a sign to go on to the
    // audio.
    return {};
}

}  // namespace

QString IdeaRecordV1::displayTitle() const
{
    // The sources are tried in a fixed order: title, text, first audio file, chords, then a fixed
    // phrase. A stored title can still be blank, because only normalisation removes it, so it is
    // trimmed and tested again here.
    if (title) {
        QString trimmed = Text::trimmedWhiteSpace(*title);
        if (!trimmed.isEmpty()) return trimmed;
    }
    const QString line = Text::trimmedWhiteSpace(firstLine(text));
    // Trimming comes before the cut, so leading spaces do not use up any of the 72 places.
    if (!line.isEmpty()) return Text::graphemePrefix(line, displayTitleLength);
    if (!audioAssets.isEmpty()) {
        // Only the first sketch can name the idea, even when a later one has a file name and this
        // one has none.
        const QString& name = audioAssets.first().fileName;
        return name.isEmpty() ? QStringLiteral("Untitled voice sketch") : name;
    }
    if (!chordSequence.isEmpty()) {
        QStringList symbols;
        // Symbols are joined as stored with two spaces between them: Am, F and C give "Am  F  C".
        // The beats are not shown.
        for (const IdeaChordToken& token : chordSequence) symbols.append(token.symbol);
        return symbols.join(QStringLiteral("  "));
    }
    // Tags, tempo and source files never supply a title, so an idea holding only those ends here.
    return QStringLiteral("Untitled idea");
}

IdeaKind IdeaRecordV1::kind() const
{
    // Text made up only of white space does not count, so a voice sketch with a stray line break
    // stays a voice sketch.
    const bool hasText = !Text::isBlank(text);
    const bool hasAudio = !audioAssets.isEmpty();
    const bool hasChords = !chordSequence.isEmpty();
    // Each flag adds 0 or 1, so the sum is the number of content types present: text and chords
    // without audio give 1 + 0 + 1 = 2, a mixed capture. Past this line at most one flag is set,
    // which is why the order of the tests below does not matter.
    if (int(hasText) + int(hasAudio) + int(hasChords) > 1) return IdeaKind::mixedCapture;
    if (hasAudio) return IdeaKind::voiceSketch;
    if (hasChords) return IdeaKind::chordIdea;
    // Also the answer for an idea with no content at all, so this kind does not prove that there
    // is text; ask isEmpty() for that.
    return IdeaKind::lyricFragment;
}

bool IdeaRecordV1::isEmpty() const
{
    // Uses the same three tests as kind(). IdeaLogic::validate refuses an idea for which this is
    // true, so loosening or tightening it changes what can be saved.
    return Text::isBlank(text) && audioAssets.isEmpty() && chordSequence.isEmpty();
}

std::optional<double> IdeaRecordV1::totalDurationSeconds() const
{
    std::optional<double> total;
    for (const IdeaAudioAsset& asset : audioAssets) {
        // The total starts to exist with the first known duration: absent, 12.5 and 30 give
        // absent, 12.5 and 42.5. A known duration of 0 therefore gives 0, not absent.
        if (asset.durationSeconds) total = total.value_or(0.0) + *asset.durationSeconds;
    }
    return total;
}

// ---- JSON ----

Json::Value toJson(const IdeaAudioAsset& asset, const Json::DateCoding& dates)
{
    // These keys are the stored format. Renaming one breaks the reading of records already
    // written, even if the reader below is changed to match.
    return ObjectWriter(dates)
        .field("id", asset.id)
        .field("fileName", asset.fileName)
        .field("relativePath", asset.relativePath)
        .field("mimeType", asset.mimeType)
        .field("byteCount", asset.byteCount)
        .field("durationSeconds", asset.durationSeconds)
        .field("sampleRate", asset.sampleRate)
        .field("channelCount", asset.channelCount)
        .field("sha256", asset.sha256)
        .field("source", asset.source)
        .field("waveform", asset.waveform)
        .field("createdAt", asset.createdAt)
        .done();
}

Json::Value toJson(const IdeaSourceAsset& asset, const Json::DateCoding& dates)
{
    // Differs from an audio asset in its keys: the type is "mediaType" rather than "mimeType", and
    // "kind" stands where audio has "source".
    return ObjectWriter(dates)
        .field("id", asset.id)
        .field("fileName", asset.fileName)
        .field("relativePath", asset.relativePath)
        .field("mediaType", asset.mediaType)
        .field("byteCount", asset.byteCount)
        .field("sha256", asset.sha256)
        .field("kind", asset.kind)
        .field("createdAt", asset.createdAt)
        .done();
}

Json::Value toJson(const IdeaChordToken& token, const Json::DateCoding& dates)
{
    return ObjectWriter(dates).field("id", token.id).field("symbol", token.symbol).field("beats", token.beats).done();
}

Json::Value toJson(const IdeaImportProvenance& provenance, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("sourceIdeaID", provenance.sourceIdeaID)
        .field("sourceApplication", provenance.sourceApplication)
        .field("originalFileNames", provenance.originalFileNames)
        .field("importedAt", provenance.importedAt)
        .field("metadataRequiresConfirmation", provenance.metadataRequiresConfirmation)
        .done();
}

Json::Value toJson(const IdeaRecordV1& idea, const Json::DateCoding& dates)
{
    // Title, kind and emptiness as derived are left out, since they can be worked out again from
    // the fields written here.
    return ObjectWriter(dates)
        .field("schemaVersion", idea.schemaVersion)
        .field("id", idea.id)
        .field("createdAt", idea.createdAt)
        .field("modifiedAt", idea.modifiedAt)
        .field("title", idea.title)
        .field("text", idea.text)
        .field("audioAssets", idea.audioAssets)
        .field("chordSequence", idea.chordSequence)
        .field("bpm", idea.bpm)
        .field("tags", idea.tags)
        .field("source", idea.source)
        .field("convertedSongID", idea.convertedSongID)
        .field("convertedAt", idea.convertedAt)
        .field("archivedAt", idea.archivedAt)
        .field("sourceAssets", idea.sourceAssets)
        .field("importProvenance", idea.importProvenance)
        .field("attachedSongIDs", idea.attachedSongIDs)
        .done();
}

void fromJson(const Json::Value& json, IdeaAudioAsset& out, const Json::DateCoding& dates)
{
    // Required and optional reads follow the members: those declared std::optional may be missing,
    // the others may not. The whole asset is built before it is assigned, so a read that throws
    // leaves out as it was.
    ObjectReader reader(json, dates);
    out = IdeaAudioAsset{
        reader.required<QUuid>("id"),
        reader.required<QString>("fileName"),
        reader.required<QString>("relativePath"),
        reader.required<QString>("mimeType"),
        reader.required<long long>("byteCount"),
        reader.optional<double>("durationSeconds"),
        reader.optional<double>("sampleRate"),
        reader.optional<long long>("channelCount"),
        reader.required<QString>("sha256"),
        reader.required<IdeaAudioSource>("source"),
        reader.required<QList<float>>("waveform"),
        reader.required<QDateTime>("createdAt"),
    };
}

void fromJson(const Json::Value& json, IdeaSourceAsset& out, const Json::DateCoding& dates)
{
    ObjectReader reader(json, dates);
    // Filled by position; fileName, relativePath and mediaType are all strings, so a swapped pair
    // would still compile.
    out = IdeaSourceAsset{
        reader.required<QUuid>("id"),
        reader.required<QString>("fileName"),
        reader.required<QString>("relativePath"),
        reader.required<QString>("mediaType"),
        reader.required<long long>("byteCount"),
        reader.required<QString>("sha256"),
        reader.required<IdeaSourceAssetKind>("kind"),
        reader.required<QDateTime>("createdAt"),
    };
}

void fromJson(const Json::Value& json, IdeaChordToken& out, const Json::DateCoding& dates)
{
    ObjectReader reader(json, dates);
    out = IdeaChordToken{
        reader.required<QUuid>("id"),
        reader.required<QString>("symbol"),
        reader.optional<double>("beats"),
    };
}

void fromJson(const Json::Value& json, IdeaImportProvenance& out, const Json::DateCoding& dates)
{
    ObjectReader reader(json, dates);
    // The source id and application may be unknown, but the list of file names has to be there
    // even when it is empty.
    out = IdeaImportProvenance{
        reader.optional<QUuid>("sourceIdeaID"),
        reader.optional<QString>("sourceApplication"),
        reader.required<QList<QString>>("originalFileNames"),
        reader.required<QDateTime>("importedAt"),
        reader.required<bool>("metadataRequiresConfirmation"),
    };
}

// Read as stored: an empty list that is present stays present (only normalisation drops it).
void fromJson(const Json::Value& json, IdeaRecordV1& out, const Json::DateCoding& dates)
{
    ObjectReader reader(json, dates);
    // Filled directly and not through make(), which would turn empty lists into absent ones. The
    // schema version is taken as found, so a caller has to run IdeaLogic::validate to refuse one
    // it does not support.
    out = IdeaRecordV1{
        reader.required<long long>("schemaVersion"),
        reader.required<QUuid>("id"),
        reader.required<QDateTime>("createdAt"),
        reader.required<QDateTime>("modifiedAt"),
        reader.optional<QString>("title"),
        reader.required<QString>("text"),
        reader.required<QList<IdeaAudioAsset>>("audioAssets"),
        reader.required<QList<IdeaChordToken>>("chordSequence"),
        reader.optional<double>("bpm"),
        reader.required<QList<QString>>("tags"),
        reader.required<IdeaSource>("source"),
        reader.optional<QUuid>("convertedSongID"),
        reader.optional<QDateTime>("convertedAt"),
        reader.optional<QDateTime>("archivedAt"),
        reader.optional<QList<IdeaSourceAsset>>("sourceAssets"),
        reader.optional<IdeaImportProvenance>("importProvenance"),
        reader.optional<QList<QUuid>>("attachedSongIDs"),
    };
}

}  // namespace zoduze
