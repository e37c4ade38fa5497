#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The idea record: a small capture (text, voice sketches, chords, tags, imported files) that waits in
// the inbox until it becomes or joins a song. One JSON form serves the idea package file and the
// catalogue payload; the caller picks the date form through Json::DateCoding.
namespace zoduze {

inline constexpr long long zoduzeIdeaSchemaVersion = 1;

enum class WorkspaceItemKind { idea, song };
enum class IdeaKind { lyricFragment, voiceSketch, chordIdea, mixedCapture };
enum class IdeaSource { quickCapture, imported, sketchSession };
enum class IdeaAudioSource { recording, imported };
enum class IdeaSourceAssetKind { text, markdown, chordPro, document };

template <>
struct EnumTexts<WorkspaceItemKind> {
    static constexpr std::array names{"idea", "song"};
};
template <>
struct EnumTexts<IdeaKind> {
    static constexpr std::array names{"lyricFragment", "voiceSketch", "chordIdea", "mixedCapture"};
};
template <>
struct EnumTexts<IdeaSource> {
    static constexpr std::array names{"quickCapture", "imported", "sketchSession"};
};
template <>
struct EnumTexts<IdeaAudioSource> {
    static constexpr std::array names{"recording", "imported"};
};
template <>
struct EnumTexts<IdeaSourceAssetKind> {
    static constexpr std::array names{"text", "markdown", "chordPro", "document"};
};

// An idea kind's identity is its raw value (rawValue); these are the label and icon of a library row.
QString displayName(IdeaKind kind);
QString systemImage(IdeaKind kind);

struct IdeaAudioAsset {
    QUuid id;
    QString fileName;
    QString relativePath;  // inside the idea's package, relative to its root
    QString mimeType;
    long long byteCount = 0;
    std::optional<double> durationSeconds;
    std::optional<double> sampleRate;
    std::optional<long long> channelCount;
    QString sha256;
    IdeaAudioSource source = IdeaAudioSource::recording;
    QList<float> waveform;
    QDateTime createdAt;

    friend bool operator==(const IdeaAudioAsset&, const IdeaAudioAsset&);
};

struct IdeaSourceAsset {
    QUuid id;
    QString fileName;
    QString relativePath;
    QString mediaType;
    long long byteCount = 0;
    QString sha256;
    IdeaSourceAssetKind kind = IdeaSourceAssetKind::text;
    QDateTime createdAt;

    friend bool operator==(const IdeaSourceAsset&, const IdeaSourceAsset&);
};

struct IdeaChordToken {
    QUuid id;
    QString symbol;
    std::optional<double> beats;

    friend bool operator==(const IdeaChordToken&, const IdeaChordToken&);
};

struct IdeaImportProvenance {
    std::optional<QUuid> sourceIdeaID;
    std::optional<QString> sourceApplication;
    QList<QString> originalFileNames;
    QDateTime importedAt;
    // Still waiting for the writer to confirm details guessed on import (title, date).
    bool metadataRequiresConfirmation = false;

    friend bool operator==(const IdeaImportProvenance&, const IdeaImportProvenance&);
};

struct IdeaRecordV1 {
    long long schemaVersion = zoduzeIdeaSchemaVersion;
    QUuid id;
    QDateTime createdAt;
    QDateTime modifiedAt;
    std::optional<QString> title;
    QString text;
    QList<IdeaAudioAsset> audioAssets;
    QList<IdeaChordToken> chordSequence;
    std::optional<double> bpm;
    QList<QString> tags;
    IdeaSource source = IdeaSource::quickCapture;
    std::optional<QUuid> convertedSongID;
    std::optional<QDateTime> convertedAt;
    std::optional<QDateTime> archivedAt;
    std::optional<QList<IdeaSourceAsset>> sourceAssets;
    std::optional<IdeaImportProvenance> importProvenance;
    std::optional<QList<QUuid>> attachedSongIDs;

    // The initialiser: every field as given, except that an empty source-asset list and an empty
    // attached-song list are stored as absent. Assigning the members directly stores them as they are.
    static IdeaRecordV1 make(long long schemaVersion, QUuid id, QDateTime createdAt, QDateTime modifiedAt,
                             std::optional<QString> title, QString text, QList<IdeaAudioAsset> audioAssets,
                             QList<IdeaChordToken> chordSequence, std::optional<double> bpm, QList<QString> tags,
                             IdeaSource source, std::optional<QUuid> convertedSongID = std::nullopt,
                             std::optional<QDateTime> convertedAt = std::nullopt,
                             std::optional<QDateTime> archivedAt = std::nullopt,
                             std::optional<QList<IdeaSourceAsset>> sourceAssets = std::nullopt,
                             std::optional<IdeaImportProvenance> importProvenance = std::nullopt,
                             std::optional<QList<QUuid>> attachedSongIDs = std::nullopt);

    // Derived on every call, never stored or written.
    QString displayTitle() const;
    IdeaKind kind() const;
    // No words, no audio, no chords: a title, tags, a tempo or source files alone leave an idea empty.
    bool isEmpty() const;
    // Sum of the known audio durations; absent (not zero) when none is known.
    std::optional<double> totalDurationSeconds() const;

    friend bool operator==(const IdeaRecordV1&, const IdeaRecordV1&);
};

Json::Value toJson(const IdeaAudioAsset&, const Json::DateCoding& = {});
Json::Value toJson(const IdeaSourceAsset&, const Json::DateCoding& = {});
Json::Value toJson(const IdeaChordToken&, const Json::DateCoding& = {});
Json::Value toJson(const IdeaImportProvenance&, const Json::DateCoding& = {});
Json::Value toJson(const IdeaRecordV1&, const Json::DateCoding& = {});

void fromJson(const Json::Value&, IdeaAudioAsset&, const Json::DateCoding&);
void fromJson(const Json::Value&, IdeaSourceAsset&, const Json::DateCoding&);
void fromJson(const Json::Value&, IdeaChordToken&, const Json::DateCoding&);
void fromJson(const Json::Value&, IdeaImportProvenance&, const Json::DateCoding&);
void fromJson(const Json::Value&, IdeaRecordV1&, const Json::DateCoding&);

}  // namespace zoduze
