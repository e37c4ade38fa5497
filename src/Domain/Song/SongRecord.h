#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Song/SongProvenance.h"
#include "Domain/Song/ZoduzeSongDocument.h"
#include "Domain/Writing/SongwritingSession.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace zoduze {

enum class SongStatus { idea, writing, review, complete, archived };

template <>
struct EnumTexts<SongStatus> {
    static constexpr std::array names{"idea", "writing", "review", "complete", "archived"};
};

// The raw value with its first character upper-cased ("Writing").
QString displayName(SongStatus status);

enum class SongRole { owner, editor, viewer };

template <>
struct EnumTexts<SongRole> {
    static constexpr std::array names{"owner", "editor", "viewer"};
};

// A decision taken about the song, optionally about one section or line of its document.
struct SongDecisionNote {
    QUuid id;
    QString body;
    QDateTime createdAt;
    std::optional<QUuid> createdBy;
    std::optional<QUuid> sectionID;
    std::optional<QUuid> lineID;

    friend bool operator==(const SongDecisionNote&, const SongDecisionNote&);
};

// One song of the library.
struct SongRecord {
    QUuid id;
    QUuid ownerID;
    QString title;
    SongStatus status = SongStatus::idea;
    QStringList tags;
    SongRole currentRole = SongRole::owner;
    QDateTime createdAt;
    QDateTime updatedAt;
    QDateTime lastOpenedAt;
    ZoduzeSongDocumentV1 document;
    long long revision = 0;
    std::optional<SongProvenance> provenance;
    std::optional<QList<SongDecisionNote>> decisionNotes;
    std::optional<QList<SongIdeaReference>> attachedIdeas;
    std::optional<QList<SongwritingSession>> songwritingSessions;

    // The normalising initialiser: an empty list of notes, ideas or sessions is stored as absent.
    // Decoding bypasses it, so a record read from JSON may still hold empty lists.
    static SongRecord make(QUuid id, QUuid ownerID, QString title, SongStatus status, QStringList tags,
                           SongRole currentRole, QDateTime createdAt, QDateTime updatedAt, QDateTime lastOpenedAt,
                           ZoduzeSongDocumentV1 document, long long revision,
                           std::optional<SongProvenance> provenance = std::nullopt,
                           std::optional<QList<SongDecisionNote>> decisionNotes = std::nullopt,
                           std::optional<QList<SongIdeaReference>> attachedIdeas = std::nullopt,
                           std::optional<QList<SongwritingSession>> songwritingSessions = std::nullopt);

    // The note with the latest `createdAt`; on a tie the earliest in the list.
    std::optional<SongDecisionNote> latestDecisionNote() const;
    // The last session in the list that has not ended.
    std::optional<SongwritingSession> activeSongwritingSession() const;

    friend bool operator==(const SongRecord&, const SongRecord&);
};

Json::Value toJson(const SongDecisionNote&, const Json::DateCoding& = {});
Json::Value toJson(const SongRecord&, const Json::DateCoding& = {});

void fromJson(const Json::Value&, SongDecisionNote&, const Json::DateCoding&);
void fromJson(const Json::Value&, SongRecord&, const Json::DateCoding&);

}  // namespace zoduze
