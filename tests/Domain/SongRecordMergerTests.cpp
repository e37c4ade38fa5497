/*
 * Checks the three-way merge of a song: rebase takes the common base, a local copy with edits and
 * a newer remote copy, and returns a song with a list of conflicts. Each side changes different
 * things. The local title and note changes must therefore land on the remote song without a
 * conflict, while its revision, status, tags and document stay.
 */
#include "Domain/Song/SongRecordMerger.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// All notes share one time, so they differ by identifier and body, not by date.
SongDecisionNote note(const char* body)
{
    return SongDecisionNote{QUuid::createUuid(),
                            QString::fromUtf8(body),
                            QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC),
                            std::nullopt,
                            std::nullopt,
                            std::nullopt};
}

TEST(SongRecordMerger, CarriesEachLocalChangeOntoTheNewerSongAndKeepsEverythingElseOfIt)
{
    const SongDecisionNote kept = note("kept"), dropped = note("dropped");
    SongRecord base = SongRecord::make(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Harbour"),
                                       SongStatus::writing, {}, SongRole::owner, QDateTime::currentDateTimeUtc(),
                                       QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc(),
                                       ZoduzeSongDocumentV1::blank(), 2);
    base.decisionNotes = QList<SongDecisionNote>{kept, dropped};

    SongRecord local = base;
    local.title = QStringLiteral("Harbour Lights");
    const SongDecisionNote typed = note("typed here");
    local.decisionNotes = QList<SongDecisionNote>{kept, typed};  // one removed, one added

    SongRecord remote = base;
    remote.revision = 5;
    remote.status = SongStatus::review;
    remote.tags = {QStringLiteral("studio")};
    const SongDecisionNote elsewhere = note("written elsewhere");
    remote.decisionNotes = QList<SongDecisionNote>{kept, dropped, elsewhere};
    // Changes only remote's copy of the document; base and local keep the old label.
    remote.document.blocks.first().section()->label = QStringLiteral("Verse, elsewhere");

    const SongRecordMergeOutcome outcome = SongRecordMerger::rebase(base, local, remote);

    EXPECT_TRUE(outcome.conflicts.isEmpty());
    EXPECT_EQ(outcome.song.revision, 5) << "never another revision than the newer song's";
    EXPECT_EQ(outcome.song.title, QStringLiteral("Harbour Lights"));
    EXPECT_EQ(outcome.song.status, SongStatus::review);
    EXPECT_EQ(outcome.song.tags, remote.tags);
    EXPECT_EQ(outcome.song.document, remote.document);
    // From [kept, dropped], local removes dropped and adds typed, and remote adds elsewhere. The
    // removal holds although remote still has dropped, and the local addition follows remote's.
    EXPECT_EQ(outcome.song.decisionNotes, (QList<SongDecisionNote>{kept, elsewhere, typed}));
}

}  // namespace
}  // namespace zoduze
