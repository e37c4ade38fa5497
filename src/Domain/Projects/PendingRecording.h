#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// What a recording is for: a take of a song or a voice sketch of an idea.
struct RecordingContext {
    enum class Kind { song, idea };

    Kind kind = Kind::song;
    QUuid id;

    static RecordingContext song(const QUuid& songID) { return {Kind::song, songID}; }
    static RecordingContext idea(const QUuid& ideaID) { return {Kind::idea, ideaID}; }

    friend bool operator==(const RecordingContext&, const RecordingContext&) = default;
};

// How a recording ended.
struct RecordingTermination {
    enum class Kind { failed, saved, cancelled, interrupted, deviceLost };

    Kind kind = Kind::saved;
    // The user-facing message of `failed`; empty for every other case.
    QString message;

    static RecordingTermination failed(const QString& message) { return {Kind::failed, message}; }
    static RecordingTermination saved() { return {Kind::saved, {}}; }
    static RecordingTermination cancelled() { return {Kind::cancelled, {}}; }
    static RecordingTermination interrupted() { return {Kind::interrupted, {}}; }
    static RecordingTermination deviceLost() { return {Kind::deviceLost, {}}; }

    friend bool operator==(const RecordingTermination&, const RecordingTermination&) = default;
};

// The journal beside a recording's audio file: what the recording is for and when it began, so that a
// recording left behind by a crash can be offered back to its song or idea.
struct PendingRecording {
    QUuid id;
    std::optional<RecordingContext> context;
    QDateTime createdAt;
    QString audioFileName;

    // The journal of an audio file: its whole name followed by ".recording.json".
    static QString sidecarPath(const QString& audioFilePath);
    QString audioPath(const QString& folderPath) const;
    QString sidecarPathIn(const QString& folderPath) const;

    // Pretty-printed, sorted keys, dates as seconds since 1970.
    QByteArray encoded() const;
    // Throws Json::DecodingError when the journal breaks any reading rule.
    static PendingRecording decode(const QByteArray& utf8);
    // Writes the journal of the audio file atomically: a reader sees no journal or a complete one.
    // Throws FileError.
    static void write(const PendingRecording& record, const QString& audioFilePath);

    friend bool operator==(const PendingRecording& a, const PendingRecording& b)
    {
        return a.id == b.id && a.context == b.context && a.createdAt == b.createdAt
            && a.audioFileName == b.audioFileName;
    }
};

Json::Value toJson(const RecordingContext& value, const Json::DateCoding& = {});
void fromJson(const Json::Value& json, RecordingContext& out, const Json::DateCoding&);
Json::Value toJson(const PendingRecording& value, const Json::DateCoding& = {});
void fromJson(const Json::Value& json, PendingRecording& out, const Json::DateCoding&);

}  // namespace zoduze
