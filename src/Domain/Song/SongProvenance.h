#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace zoduze {

// The idea a song was made from, kept as it stood at conversion.
struct SongProvenance {
    QUuid sourceIdeaID;
    QDateTime sourceIdeaCreatedAt;
    QDateTime convertedAt;
    QString originalText;  // the idea's text untrimmed, inline chords and line breaks included

    friend bool operator==(const SongProvenance&, const SongProvenance&);
};

// One idea attached to a song after it was made.
struct SongIdeaReference {
    QUuid id;
    QUuid ideaID;
    QDateTime ideaCreatedAt;
    QDateTime attachedAt;
    bool includedText = false;
    QList<QUuid> includedAudioAssetIDs;

    friend bool operator==(const SongIdeaReference&, const SongIdeaReference&);
};

Json::Value toJson(const SongProvenance&, const Json::DateCoding& = {});
Json::Value toJson(const SongIdeaReference&, const Json::DateCoding& = {});

void fromJson(const Json::Value&, SongProvenance&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongIdeaReference&, const Json::DateCoding&);

}  // namespace zoduze
