/*
 * Builds a linked set of song records for export tests and checks that an action throws one exact
 * error. The records hang together through ids: the version, take, contributor, split proposal and
 * feedback carry the song's id, and the feedback also carries the version's. Ids are made anew on
 * each call while the times are fixed, so two bundles differ in their ids but not in their dates.
 */
#pragma once

#include "Domain/Coding/Text.h"
#include "Domain/Song/ZoduzeSongDocument.h"
#include "Exports/StudioExportService.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>

namespace zoduze::test {

// Takes a double so that a test can give fractions of a second, as the song's first date does with
// its half second.
inline QDateTime at(double seconds)
{
    return Json::dateFromSecondsSince1970(seconds);
}

// A bundle with one of every record, the song titled `title`.
inline StudioHandoff sampleHandoff(const QString& title = QStringLiteral("Northbound (Demo)"))
{
    StudioHandoff h;
    h.song = SongRecord::make(Text::newUuid(), Text::newUuid(), title, SongStatus::writing, {QStringLiteral("folk")},
                              SongRole::owner, at(1700000000.5), at(1700000100), at(1700000200),
                              ZoduzeSongDocumentV1::blank(), 7);
    // The version copies the song's document, so the two start out equal. The take made below is
    // not added to the version's selected takes.
    SongVersion version;
    version.id = Text::newUuid();
    version.songID = h.song.id;
    version.name = QStringLiteral("First pass");
    version.document = h.song.document;
    version.createdBy = h.song.ownerID;
    version.createdAt = at(1700000300);
    h.versions = {version};
    SongTake take;
    take.id = Text::newUuid();
    take.songID = h.song.id;
    take.fileName = QStringLiteral("Take 1.m4a");
    take.relativeLocalPath = QStringLiteral("takes/take1.m4a");
    take.mimeType = QStringLiteral("audio/mp4");
    take.createdAt = at(1700000400);
    h.takes = {take};
    Contributor contributor;
    contributor.id = Text::newUuid();
    contributor.songID = h.song.id;
    contributor.displayName = QStringLiteral("Ada Writer");
    h.contributors = {contributor};
    SplitProposal proposal;
    proposal.id = Text::newUuid();
    proposal.songID = h.song.id;
    proposal.proposalHash = QStringLiteral("abc");
    proposal.createdBy = h.song.ownerID;
    proposal.createdAt = at(1700000500);
    h.splitProposals = {proposal};
    ReviewFeedback comment;
    comment.id = Text::newUuid();
    comment.songID = h.song.id;
    comment.versionID = version.id;
    comment.authorName = QStringLiteral("Reviewer");
    comment.anchor = FeedbackAnchor::general(QStringLiteral("Song"));
    comment.body = QStringLiteral("Lovely chorus.");
    comment.createdAt = at(1700000600);
    h.feedback = {comment};
    return h;
}

// Error needs operator== and message(). An exception of another type is not caught here and passes
// on to the caller.
template <typename Error>
void expectThrowsEqual(const std::function<void()>& action, const Error& expected)
{
    try {
        action();
        // Reached only when the action returned normally.
        ADD_FAILURE() << "nothing was thrown";
    } catch (const Error& error) {
        EXPECT_EQ(error, expected) << error.message().toStdString();
    }
}

}  // namespace zoduze::test
