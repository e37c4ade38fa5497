#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Song/SongRecord.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <variant>

namespace zoduze {

// Where a review comment points. Coded as one flat object with a "kind" discriminator, the same form
// the review page of a review pack writes into the feedback file that comes back.
struct FeedbackAnchor {
    struct General {
        QString label;
    };
    struct Snapshot {
        QString label;
    };
    struct Section {
        QUuid id;
        QString label;
    };
    struct Line {
        QUuid sectionID;
        QUuid lineID;
        QString label;
    };
    struct Audio {
        QUuid takeID;
        double seconds = 0;
        QString label;
    };

    std::variant<General, Snapshot, Section, Line, Audio> value;

    static FeedbackAnchor general(QString label) { return {General{std::move(label)}}; }
    static FeedbackAnchor snapshot(QString label) { return {Snapshot{std::move(label)}}; }
    static FeedbackAnchor section(QUuid id, QString label) { return {Section{id, std::move(label)}}; }
    static FeedbackAnchor line(QUuid sectionID, QUuid lineID, QString label)
    {
        return {Line{sectionID, lineID, std::move(label)}};
    }
    static FeedbackAnchor audio(QUuid takeID, double seconds, QString label)
    {
        return {Audio{takeID, seconds, std::move(label)}};
    }

    // "general", "snapshot", "section", "line" or "audio".
    QString kind() const;
    const QString& label() const;

    friend bool operator==(const FeedbackAnchor&, const FeedbackAnchor&);
};

// A reviewer's comment on one version; open while `resolvedAt` is absent.
struct ReviewFeedback {
    QUuid id;
    QUuid songID;
    QUuid versionID;
    QString authorName;
    FeedbackAnchor anchor;
    QString body;
    std::optional<QDateTime> resolvedAt;
    QDateTime createdAt;

    friend bool operator==(const ReviewFeedback&, const ReviewFeedback&);
};

// Lets an outside reviewer see one version until it expires or is revoked.
struct ReviewLink {
    QUuid id;
    QUuid songID;
    QUuid versionID;
    std::optional<QUrl> url;
    QDateTime expiresAt;
    bool allowDownload = false;
    std::optional<QDateTime> revokedAt;
    QDateTime createdAt;

    // Not revoked and expiring strictly after the moment asked; the clock is read on every call.
    bool isActive() const;
    bool isActive(const QDateTime& now) const;

    friend bool operator==(const ReviewLink&, const ReviewLink&);
};

// A collaborator of one song. Its identity is the user, so the same person has the same id in every song.
struct StudioMember {
    QUuid songID;
    QUuid userID;
    QString displayName;
    QString email;
    SongRole role = SongRole::viewer;
    QDateTime joinedAt;

    QUuid id() const { return userID; }

    friend bool operator==(const StudioMember&, const StudioMember&);
};

Json::Value toJson(const FeedbackAnchor&, const Json::DateCoding& = {});
Json::Value toJson(const ReviewFeedback&, const Json::DateCoding& = {});
Json::Value toJson(const ReviewLink&, const Json::DateCoding& = {});
Json::Value toJson(const StudioMember&, const Json::DateCoding& = {});

void fromJson(const Json::Value&, FeedbackAnchor&, const Json::DateCoding&);
void fromJson(const Json::Value&, ReviewFeedback&, const Json::DateCoding&);
void fromJson(const Json::Value&, ReviewLink&, const Json::DateCoding&);
void fromJson(const Json::Value&, StudioMember&, const Json::DateCoding&);

}  // namespace zoduze
