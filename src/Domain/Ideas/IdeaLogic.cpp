#include "Domain/Ideas/IdeaLogic.h"

#include "Foundation/RelativePath.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace zoduze {

IdeaValidationError IdeaValidationError::unsupportedSchemaVersion(long long schemaVersion)
{
    IdeaValidationError error(Kind::unsupportedSchemaVersion);
    error.m_schemaVersion = schemaVersion;
    return error;
}

IdeaValidationError IdeaValidationError::invalidAudioPath(QString path)
{
    IdeaValidationError error(Kind::invalidAudioPath);
    error.m_path = std::move(path);
    return error;
}

IdeaValidationError IdeaValidationError::invalidChecksum(QUuid assetID)
{
    IdeaValidationError error(Kind::invalidChecksum);
    error.m_assetID = assetID;
    return error;
}

IdeaValidationError IdeaValidationError::empty()
{
    return IdeaValidationError(Kind::empty);
}
IdeaValidationError IdeaValidationError::duplicateAudioIdentifier()
{
    return IdeaValidationError(Kind::duplicateAudioIdentifier);
}
IdeaValidationError IdeaValidationError::duplicateChordIdentifier()
{
    return IdeaValidationError(Kind::duplicateChordIdentifier);
}
IdeaValidationError IdeaValidationError::duplicateSourceAssetIdentifier()
{
    return IdeaValidationError(Kind::duplicateSourceAssetIdentifier);
}

QString IdeaValidationError::message() const
{
    switch (kind()) {
    case Kind::unsupportedSchemaVersion:
        return QStringLiteral("This Idea uses unsupported schema version %1.").arg(m_schemaVersion);
    case Kind::invalidAudioPath: return QStringLiteral("The Idea contains an unsafe audio path: ") + m_path;
    case Kind::invalidChecksum:
        return QStringLiteral("The checksum for audio asset %1 is invalid.").arg(Text::uuidText(m_assetID));
    case Kind::empty: return QStringLiteral("Add text, audio, or chords before saving this Idea.");
    case Kind::duplicateAudioIdentifier: return QStringLiteral("The Idea contains duplicate audio identifiers.");
    case Kind::duplicateChordIdentifier: return QStringLiteral("The Idea contains duplicate chord identifiers.");
    case Kind::duplicateSourceAssetIdentifier:
        return QStringLiteral("The Idea contains duplicate source-file identifiers.");
    }
    return {};
}

bool operator==(const IdeaValidationError& a, const IdeaValidationError& b)
{
    return a.kind() == b.kind() && a.m_schemaVersion == b.m_schemaVersion && a.m_path == b.m_path
        && a.m_assetID == b.m_assetID;
}

namespace IdeaLogic {

// Tags sort by Unicode code point of their composed form. QString's own order compares UTF-16 code
// units, which puts characters beyond U+FFFF before U+E000..U+FFFF, so compare the decoded code points.
QList<QString> normalisedTags(const QList<QString>& tags)
{
    struct Tag {
        QString text;
        QList<uint> key;  // code points of the NFC form
    };
    QList<Tag> kept;
    QSet<QString> seen;  // composed forms: equal exactly when the texts are canonically equivalent
    for (const QString& tag : tags) {
        QString text = Text::trimmedWhiteSpace(tag);
        if (text.isEmpty()) continue;
        text = text.toLower();
        QString composed = text.normalized(QString::NormalizationForm_C);
        if (seen.contains(composed)) continue;
        seen.insert(composed);
        kept.append(Tag{std::move(text), composed.toUcs4()});
    }
    std::sort(kept.begin(), kept.end(), [](const Tag& a, const Tag& b) { return a.key < b.key; });
    QList<QString> result;
    result.reserve(kept.size());
    for (Tag& tag : kept) result.append(std::move(tag.text));
    return result;
}

namespace {

// By upper-case text, which is the order of the identifiers' bytes; QUuid's own operator< ranks the
// variant field first and so is not that order.
std::optional<QList<QUuid>> normalisedSongIDs(const QList<QUuid>& ids)
{
    QList<std::pair<QString, QUuid>> keyed;
    keyed.reserve(ids.size());
    for (const QUuid& id : ids) keyed.append({Text::uuidText(id), id});
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    keyed.erase(
        std::unique(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        keyed.end());
    if (keyed.isEmpty()) return std::nullopt;
    QList<QUuid> result;
    result.reserve(keyed.size());
    for (const auto& entry : keyed) result.append(entry.second);
    return result;
}

template <typename T>
bool hasDuplicateIDs(const QList<T>& items)
{
    QSet<QUuid> seen;
    for (const T& item : items) {
        if (seen.contains(item.id)) return true;
        seen.insert(item.id);
    }
    return false;
}

// The digest may later name or locate a file, so only the exact lower-case hex form is taken.
bool isValidChecksum(const QString& sha256)
{
    if (sha256.size() != 64) return false;
    return std::all_of(sha256.begin(), sha256.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// A path must stay inside the package (the relative-path rule). The empty
// path itself is taken: it marks an asset that has no place in a package yet (a fresh sketch, an idea
// before its first save); package readers refuse it on their own.
void validateRelativePath(const QString& path)
{
    if (!path.isEmpty() && !RelativePath::isSafe(path)) throw IdeaValidationError::invalidAudioPath(path);
}

template <typename Asset>
void validateAssets(const QList<Asset>& assets)
{
    for (const Asset& asset : assets) {
        if (!isValidChecksum(asset.sha256)) throw IdeaValidationError::invalidChecksum(asset.id);
        validateRelativePath(asset.relativePath);
    }
}

}  // namespace

IdeaRecordV1 normalised(const IdeaRecordV1& idea, const QDateTime& now)
{
    IdeaRecordV1 result = idea;
    if (result.title) {
        QString title = Text::trimmedWhiteSpace(*result.title);
        if (title.isEmpty()) {
            result.title.reset();
        } else {
            result.title = std::move(title);
        }
    }
    result.tags = normalisedTags(result.tags);
    if (result.sourceAssets && result.sourceAssets->isEmpty()) result.sourceAssets.reset();
    if (result.attachedSongIDs) result.attachedSongIDs = normalisedSongIDs(*result.attachedSongIDs);
    result.modifiedAt = now;
    validate(result);
    return result;
}

void validate(const IdeaRecordV1& idea)
{
    if (idea.schemaVersion != zoduzeIdeaSchemaVersion)
        throw IdeaValidationError::unsupportedSchemaVersion(idea.schemaVersion);
    if (idea.isEmpty()) throw IdeaValidationError::empty();
    if (hasDuplicateIDs(idea.audioAssets)) throw IdeaValidationError::duplicateAudioIdentifier();
    if (hasDuplicateIDs(idea.chordSequence)) throw IdeaValidationError::duplicateChordIdentifier();
    const QList<IdeaSourceAsset> sourceAssets = idea.sourceAssets.value_or(QList<IdeaSourceAsset>{});
    if (hasDuplicateIDs(sourceAssets)) throw IdeaValidationError::duplicateSourceAssetIdentifier();
    validateAssets(idea.audioAssets);
    validateAssets(sourceAssets);
}

bool holdSameWords(const IdeaRecordV1& one, const IdeaRecordV1& other)
{
    const auto chords = [](const IdeaRecordV1& idea) {
        QList<std::pair<QString, std::optional<double>>> symbols;
        for (const IdeaChordToken& token : idea.chordSequence) symbols.append({token.symbol, token.beats});
        return symbols;
    };
    return one.title == other.title && one.text == other.text && one.bpm == other.bpm && one.tags == other.tags
        && chords(one) == chords(other);
}

}  // namespace IdeaLogic

}  // namespace zoduze
