#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace zoduze {

enum class SessionHandoffIntent { undecided, sessionLyricSheet, localReviewPack, producerPack, archiveRecord };

template <>
struct EnumTexts<SessionHandoffIntent> {
    static constexpr std::array names{"undecided", "sessionLyricSheet", "localReviewPack", "producerPack",
                                      "archiveRecord"};
};

QString displayName(SessionHandoffIntent intent);

// One section of the document as it stood when a session began.
struct SongwritingSessionSectionBaseline {
    QUuid id;  // the section's id
    QString label;
    QStringList lines;  // each line's inline-chord text, in order

    friend bool operator==(const SongwritingSessionSectionBaseline&, const SongwritingSessionSectionBaseline&);
};

// What a finished session changed and what the writer means to hand off.
struct SongwritingSessionSummary {
    QList<QUuid> changedSectionIDs;
    QList<QUuid> addedSectionIDs;
    QList<QUuid> removedSectionIDs;
    QList<QUuid> decisionNoteIDs;
    QList<QUuid> recordedTakeIDs;
    QList<QUuid> selectedTakeIDs;
    std::optional<QUuid> currentVersionID;
    QList<QUuid> contributorIDs;
    SessionHandoffIntent intendedHandoff = SessionHandoffIntent::undecided;

    friend bool operator==(const SongwritingSessionSummary&, const SongwritingSessionSummary&);
};

// A timed stretch of work on one song; running while `endedAt` is absent.
struct SongwritingSession {
    QUuid id;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    long long startingRevision = 0;
    std::optional<long long> endingRevision;
    QList<SongwritingSessionSectionBaseline> baselineSections;
    QList<QUuid> startingDecisionNoteIDs;
    QList<QUuid> startingTakeIDs;
    QList<QUuid> startingVersionIDs;
    std::optional<SongwritingSessionSummary> summary;

    friend bool operator==(const SongwritingSession&, const SongwritingSession&);
};

Json::Value toJson(const SongwritingSessionSectionBaseline&, const Json::DateCoding& = {});
Json::Value toJson(const SongwritingSessionSummary&, const Json::DateCoding& = {});
Json::Value toJson(const SongwritingSession&, const Json::DateCoding& = {});

void fromJson(const Json::Value&, SongwritingSessionSectionBaseline&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongwritingSessionSummary&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongwritingSession&, const Json::DateCoding&);

}  // namespace zoduze
