#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

enum class TakeSource { recording, imported };

template <>
struct EnumTexts<TakeSource> {
    static constexpr std::array names{"recording", "imported"};
};

// How far a take's audio has travelled to the cloud file storage.
enum class TakeUploadState { local, queued, uploading, synced, failed };

template <>
struct EnumTexts<TakeUploadState> {
    static constexpr std::array names{"local", "queued", "uploading", "synced", "failed"};
};

enum class TakeIntent { keeper, alternate, reference };

template <>
struct EnumTexts<TakeIntent> {
    static constexpr std::array names{"keeper", "alternate", "reference"};
};

QString displayName(TakeIntent intent);

// A named point in a take, optionally tied to the section or line that was active when it was placed.
struct TakeMarker {
    QUuid id;
    double seconds = 0;
    QString label;
    std::optional<QUuid> sectionID;
    std::optional<QUuid> lineID;

    friend bool operator==(const TakeMarker&, const TakeMarker&);
};

// A named range for looped playback; the record does not require start before end.
struct TakeLoopRegion {
    QUuid id;
    double startSeconds = 0;
    double endSeconds = 0;
    QString label;

    friend bool operator==(const TakeLoopRegion&, const TakeLoopRegion&);
};

// One recorded or imported audio file of a song.
struct SongTake {
    QUuid id;
    QUuid songID;
    QUuid createdBy;
    QString label;
    QString fileName;
    QString relativeLocalPath;
    std::optional<QString> remotePath;
    QString mimeType;
    long long byteCount = 0;
    std::optional<double> durationSeconds;
    std::optional<double> sampleRate;
    std::optional<long long> channelCount;
    QString sha256;
    TakeSource source = TakeSource::recording;
    TakeUploadState uploadState = TakeUploadState::local;
    std::optional<TakeIntent> intent;
    QList<TakeMarker> markers;
    QList<TakeLoopRegion> loopRegions;
    QList<float> waveform;
    QDateTime createdAt;

    friend bool operator==(const SongTake&, const SongTake&);
};

Json::Value toJson(const TakeMarker&, const Json::DateCoding& = {});
Json::Value toJson(const TakeLoopRegion&, const Json::DateCoding& = {});
Json::Value toJson(const SongTake&, const Json::DateCoding& = {});

void fromJson(const Json::Value&, TakeMarker&, const Json::DateCoding&);
void fromJson(const Json::Value&, TakeLoopRegion&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongTake&, const Json::DateCoding&);

}  // namespace zoduze
