/*
 * Checks what a duplicated project must renew, keep, rewrite or drop. The tests start from the
 * shared sample project, change the parts under study, pass it to duplicate with an owner, an
 * optional title and a fixed time, and compare the result with the source. New identifiers cannot
 * be known beforehand, so the checks are about relations: a copied id must differ from the
 * source's and agree with the other places in the copy that name the same thing. The later tests
 * cover dangling and repeated ids, title rules, absent against empty lists, and split proposals
 * whose contributor is gone.
 */
#include "Domain/Projects/ZoduzeProjectDuplicator.h"

#include "Domain/Review/SplitProposalLogic.h"
#include "Domain/StudioDomainError.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

using namespace zoduze;
using fixtures::at;

namespace {

// Fixed instead of read from the clock, so that the times stamped on the copy can be compared for
// equality.
const QDateTime duplicatedAt = at("2024-06-01T08:00:00Z");

// The result points into the document, which has to stay alive while it is used. The first block
// must exist and be a section, since neither is checked here.
const SongSection& sectionOf(const ZoduzeSongDocumentV1& document)
{
    return *document.blocks.first().section();
}

}  // namespace

TEST(ZoduzeProjectDuplicator, CopiesEveryPartUnderNewIdentifiers)
{
    const fixtures::ProjectIDs ids;
    ZoduzeProjectV1 source = fixtures::sampleProject(ids);
    const QUuid missingTake = Text::newUuid();
    // The unknown id stands first, so [missing, take] has to come out as [new take]: an id without
    // a take in the project is dropped, not renewed and not left as a gap.
    source.versions[0].selectedTakeIDs = {missingTake, ids.take};
    // Taken after the edit above, because duplicate must leave its argument exactly as it was
    // passed in.
    const ZoduzeProjectV1 before = source;
    const QUuid owner = Text::newUuid();

    const ZoduzeProjectV1 copy = ZoduzeProjectDuplicator::duplicate(source, owner, std::nullopt, duplicatedAt);
    EXPECT_EQ(source, before);

    // The song.
    const SongRecord& song = copy.song;
    // Project and song share one new id, so the two cannot be renewed independently.
    EXPECT_EQ(copy.projectID, song.id);
    EXPECT_NE(song.id, source.song.id);
    EXPECT_EQ(song.title, QStringLiteral("Night Drive Copy"));
    EXPECT_EQ(song.ownerID, owner);
    EXPECT_EQ(song.currentRole, SongRole::owner);
    // The three times are set to the moment of copying and the revision is 1, while status, tags
    // and provenance come over from the source.
    EXPECT_TRUE(song.createdAt == duplicatedAt && song.updatedAt == duplicatedAt && song.lastOpenedAt == duplicatedAt);
    EXPECT_EQ(song.revision, 1);
    EXPECT_EQ(song.status, source.song.status);
    EXPECT_EQ(song.tags, source.song.tags);
    EXPECT_EQ(song.provenance, source.song.provenance);

    // The song and its version share one section: the same new ids in both documents, except for
    // alternative wordings, which are never shared.
    const SongSection& section = sectionOf(song.document);
    const SongSection& versioned = sectionOf(copy.versions[0].document);
    EXPECT_NE(section.id, ids.section);
    EXPECT_EQ(versioned.id, section.id);
    EXPECT_EQ(section.label, QStringLiteral("Hook"));
    EXPECT_EQ(song.document.properties, source.song.document.properties);
    // An ASSERT, because the loop indexes two lines and a shorter list would be read past its end.
    ASSERT_EQ(section.lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(versioned.lines[i].id, section.lines[i].id);
        EXPECT_EQ(versioned.lines[i].segments[0].id, section.lines[i].segments[0].id);
        // Lines cannot be compared whole, as their ids differ by design. The text with its inline
        // chords shows that the content survived.
        EXPECT_EQ(section.lines[i].inlineChordText(), sectionOf(source.song.document).lines[i].inlineChordText());
    }
    EXPECT_NE(section.lines[0].id, ids.firstLine);
    EXPECT_NE(section.lines[0].segments[0].id, ids.segment);
    EXPECT_EQ(section.lines[0].writingAidOverrides, sectionOf(source.song.document).lines[0].writingAidOverrides);
    const QUuid songAlternative = section.lines[0].alternatives->first().id;
    const QUuid versionAlternative = versioned.lines[0].alternatives->first().id;
    // Two comparisons are needed: the first fails if one id mapping serves both documents, the
    // second if the song simply keeps the source id.
    EXPECT_NE(songAlternative, versionAlternative);
    EXPECT_NE(songAlternative, ids.alternative);
    EXPECT_EQ(section.lines[0].alternatives->first().inlineChordText, QStringLiteral("[G]Goodbye"));
    const RawChordProBlock* raw = song.document.blocks[1].raw();
    // raw() gives null when the block is of another kind, so the test stops here before the
    // pointer is used.
    ASSERT_NE(raw, nullptr);
    EXPECT_NE(raw->id, ids.raw);
    EXPECT_EQ(raw->id, copy.versions[0].document->blocks[1].raw()->id);

    // Decision notes, takes and markers point into the new document.
    const SongDecisionNote& note = song.decisionNotes->first();
    EXPECT_NE(note.id, ids.note);
    // The note must use the same old-to-new mapping as the document. A fresh id made for the note
    // alone would also differ from the source, but would point at no section.
    EXPECT_EQ(note.sectionID, section.id);
    EXPECT_EQ(note.lineID, section.lines[0].id);
    const SongTake& take = copy.takes[0];
    EXPECT_NE(take.id, ids.take);
    EXPECT_EQ(take.songID, song.id);
    EXPECT_EQ(take.createdBy, owner);
    // The copied take counts as not uploaded: no remote path and the state local, whatever the
    // source had. Its relative local path is unchanged, so source and copy name the same
    // recording.
    EXPECT_FALSE(take.remotePath);
    EXPECT_EQ(take.uploadState, TakeUploadState::local);
    EXPECT_EQ(take.relativeLocalPath, source.takes[0].relativeLocalPath);
    EXPECT_EQ(take.intent, TakeIntent::keeper);
    EXPECT_EQ(take.markers[0].sectionID, section.id);
    EXPECT_EQ(take.markers[0].lineID, section.lines[0].id);
    EXPECT_NE(take.markers[0].id, source.takes[0].markers[0].id);
    EXPECT_NE(take.loopRegions[0].id, source.takes[0].loopRegions[0].id);

    // The version keeps the known take only.
    const SongVersion& version = copy.versions[0];
    EXPECT_NE(version.id, ids.version);
    EXPECT_EQ(version.songID, song.id);
    EXPECT_EQ(version.createdBy, owner);
    EXPECT_EQ(version.selectedTakeIDs, QList<QUuid>{take.id});
    EXPECT_EQ(version.name, QStringLiteral("First"));

    // Credits: unlinked contributors, proposals re-hashed over the new song id without approvals.
    ASSERT_EQ(copy.contributors.size(), 2);
    EXPECT_FALSE(copy.contributors[0].linkedUserID);
    EXPECT_EQ(copy.contributors[0].displayName, QStringLiteral("Ada"));
    const SplitProposal& proposal = copy.splitProposals[0];
    // Entries 0 and 2 belong to different people. Checking both shows that each entry follows its
    // own contributor and not just the first one.
    EXPECT_EQ(proposal.entries[0].contributorID, copy.contributors[0].id);
    EXPECT_EQ(proposal.entries[2].contributorID, copy.contributors[1].id);
    EXPECT_NE(proposal.entries[0].id, source.splitProposals[0].entries[0].id);
    EXPECT_EQ(proposal.entries[1].notes, QStringLiteral("vocals"));
    // The expected hash is computed from the copy's own song id and entries, so one carried over
    // from the source, with its old song id, would not match.
    EXPECT_EQ(proposal.proposalHash, SplitProposalLogic::hash(song.id, proposal.entries));
    EXPECT_TRUE(proposal.approvals.isEmpty());
    EXPECT_EQ(proposal.createdBy, owner);
    EXPECT_EQ(proposal.songID, song.id);

    // Sessions: references follow the copies, and the open one is closed at the time of copying.
    const SongwritingSession& finished = song.songwritingSessions->at(0);
    EXPECT_EQ(finished.baselineSections[0].id, section.id);
    EXPECT_EQ(finished.startingDecisionNoteIDs, QList<QUuid>{note.id});
    EXPECT_EQ(finished.startingTakeIDs, QList<QUuid>{take.id});
    EXPECT_EQ(finished.startingVersionIDs, QList<QUuid>{version.id});
    // A session that had already ended keeps its own end time; the time of copying is only for the
    // open one below.
    EXPECT_EQ(finished.endedAt, source.song.songwritingSessions->at(0).endedAt);
    EXPECT_EQ(finished.summary->changedSectionIDs, QList<QUuid>{section.id});
    EXPECT_EQ(finished.summary->recordedTakeIDs, QList<QUuid>{take.id});
    EXPECT_EQ(finished.summary->currentVersionID, version.id);
    EXPECT_EQ(finished.summary->contributorIDs, QList<QUuid>{copy.contributors[0].id});
    const SongwritingSession& reopened = song.songwritingSessions->at(1);
    EXPECT_NE(reopened.id, source.song.songwritingSessions->at(1).id);
    EXPECT_EQ(reopened.endedAt, duplicatedAt);
    // Closing sets the end time and nothing else. No ending revision or summary is made up, so
    // readers of sessions must accept an end time without them.
    EXPECT_FALSE(reopened.endingRevision || reopened.summary);

    // What belongs to the source's life outside the desk stays behind.
    EXPECT_TRUE(copy.feedback.isEmpty());
    EXPECT_TRUE(copy.attachments.isEmpty());
    EXPECT_FALSE(copy.syncMetadata);
    EXPECT_EQ(copy.schemaVersion, 1);
}

TEST(ZoduzeProjectDuplicator, ReferencesToMissingOrRepeatedIdentifiers)
{
    const fixtures::ProjectIDs ids;
    ZoduzeProjectV1 source = fixtures::sampleProject(ids);
    // An id that no section carries, planted in a decision note, a baseline section and a removed
    // list. The three must come out as one and the same new id, so that records about a deleted
    // section still match one another.
    const QUuid nowhere = Text::newUuid();
    (*source.song.decisionNotes)[0].sectionID = nowhere;
    // A reference into source, so the edits below reach the project that gets duplicated. It stays
    // valid because the session list is not changed in length afterwards.
    SongwritingSession& session = (*source.song.songwritingSessions)[0];
    session.baselineSections[0].id = nowhere;
    // Unlike an unknown section id, an unknown version id has to come out empty.
    session.summary->currentVersionID = Text::newUuid();
    session.summary->removedSectionIDs = {Text::newUuid(), nowhere};
    // A second take under the same id, and a second section block under the shared section's id.
    SongTake later = source.takes[0];
    later.label = QStringLiteral("Later");
    source.takes.append(later);
    source.song.document.blocks.append(source.song.document.blocks[0]);

    const ZoduzeProjectV1 copy = ZoduzeProjectDuplicator::duplicate(source, Text::newUuid(), std::nullopt,
                                                                    duplicatedAt);

    const QUuid newNowhere = *copy.song.decisionNotes->first().sectionID;
    EXPECT_NE(newNowhere, nowhere);
    const SongwritingSession& copied = copy.song.songwritingSessions->at(0);
    EXPECT_EQ(copied.baselineSections[0].id, newNowhere);
    EXPECT_FALSE(copied.summary->currentVersionID);
    // Both unknown ids stay in the list, in their order. Only the second is used elsewhere too, so
    // only its new value can be checked.
    ASSERT_EQ(copied.summary->removedSectionIDs.size(), 2);
    EXPECT_EQ(copied.summary->removedSectionIDs[1], newNowhere);

    ASSERT_EQ(copy.takes.size(), 2);
    EXPECT_NE(copy.takes[0].id, copy.takes[1].id);
    // Two takes share one old id but get separate new ones, so a reference to the old id is
    // ambiguous. The last take wins: versions and sessions must both point at takes[1].
    EXPECT_EQ(copy.versions[0].selectedTakeIDs, QList<QUuid>{copy.takes[1].id});
    EXPECT_EQ(copied.startingTakeIDs, QList<QUuid>{copy.takes[1].id});
    // Repeated section ids behave differently from repeated takes: the appended block, now the
    // third, maps to the same new id as the first.
    EXPECT_EQ(copy.song.document.blocks[0].id(), copy.song.document.blocks[2].id());
}

TEST(ZoduzeProjectDuplicator, TitlesAndEmptyLists)
{
    const fixtures::ProjectIDs ids;
    ZoduzeProjectV1 source = fixtures::sampleProject(ids);
    struct Row {
        std::optional<QString> title;
        const char* expected;
    };
    // No title, an empty one and one of only white space all lead to the source title plus "
    // Copy". Any other title is trimmed and gets no suffix.
    const Row rows[] = {{std::nullopt, "Night Drive Copy"},
                        {QString(), "Night Drive Copy"},
                        {QStringLiteral(" \n "), "Night Drive Copy"},
                        {QStringLiteral(" Demo "), "Demo"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(ZoduzeProjectDuplicator::duplicate(source, {}, row.title, duplicatedAt).song.title,
                  QString::fromLatin1(row.expected));
    }
    // Each repeat is an "e" followed by a combining accent, two UTF-16 units. The 100 repeats make
    // 200 units and the expected 90 make 180, so the cut falls between whole letters.
    const QString accents = QString::fromUtf8("e\u0301").repeated(100);
    EXPECT_EQ(ZoduzeProjectDuplicator::duplicate(source, {}, accents, duplicatedAt).song.title,
              QString::fromUtf8("e\u0301").repeated(90));
    ZoduzeProjectV1 longTitled = source;
    // With " Copy" this would be 185 units. The cut at 180 removes the whole suffix, so the copy
    // ends up with the same title as its source.
    longTitled.song.title = QString(180, u'x');
    EXPECT_EQ(ZoduzeProjectDuplicator::duplicate(longTitled, {}, std::nullopt, duplicatedAt).song.title,
              QString(180, u'x'));

    // An absent list and an empty list are different values, and the copy must not turn one into
    // the other.
    source.song.decisionNotes.reset();
    source.song.attachedIdeas = QList<SongIdeaReference>{};
    source.song.songwritingSessions = QList<SongwritingSession>{};
    const SongRecord empty = ZoduzeProjectDuplicator::duplicate(source, {}, std::nullopt, duplicatedAt).song;
    EXPECT_FALSE(empty.decisionNotes);
    EXPECT_TRUE(empty.attachedIdeas && empty.attachedIdeas->isEmpty());
    EXPECT_TRUE(empty.songwritingSessions && empty.songwritingSessions->isEmpty());

    const SongIdeaReference reference{
        Text::newUuid(),  Text::newUuid(), at("2024-01-01T00:00:00Z"), at("2024-01-02T00:00:00Z"), true,
        {Text::newUuid()}};
    source.song.attachedIdeas = QList{reference};
    const SongIdeaReference copied =
        ZoduzeProjectDuplicator::duplicate(source, {}, std::nullopt, duplicatedAt).song.attachedIdeas->first();
    // Only the reference itself gets a new id. The ids of the idea and its audio assets keep
    // naming the originals.
    EXPECT_NE(copied.id, reference.id);
    EXPECT_EQ(copied.ideaID, reference.ideaID);
    EXPECT_EQ(copied.includedAudioAssetIDs, reference.includedAudioAssetIDs);
}

TEST(ZoduzeProjectDuplicator, SplitProposalsOfMissingContributors)
{
    const fixtures::ProjectIDs ids;
    ZoduzeProjectV1 source = fixtures::sampleProject(ids);
    source.contributors.removeLast();  // the composer, who held 60% of the master

    // A replaced proposal that no longer adds up is left behind; the current one still counts.
    SplitProposal current = source.splitProposals[0];
    // The 100 makes up for the 60% that leaves with the composer's entry, the last one, so the
    // totals hold with two entries.
    current.entries[1].percentage = 100;
    current.entries.removeLast();
    source.splitProposals[0].supersededAt = at("2024-05-02T00:00:00Z");
    source.splitProposals.append(current);
    const ZoduzeProjectV1 copy = ZoduzeProjectDuplicator::duplicate(source, {}, std::nullopt, duplicatedAt);
    // The superseded proposal loses the composer's entry too and falls 60 short on the master
    // side. Being history, it is dropped without an error.
    ASSERT_EQ(copy.splitProposals.size(), 1);
    EXPECT_FALSE(copy.splitProposals[0].supersededAt);
    EXPECT_EQ(copy.splitProposals[0].entries.size(), 2);

    // The current proposal losing its master share fails the whole duplication.
    source.splitProposals = {fixtures::sampleProject(ids).splitProposals[0]};
    // Written out instead of EXPECT_THROW, because the kind and the message of the error are
    // checked as well. FAIL throws no StudioDomainError, so it cannot end up in the catch.
    try {
        ZoduzeProjectDuplicator::duplicate(source, {}, std::nullopt, duplicatedAt);
        FAIL() << "expected the broken current proposal to be refused";
    } catch (const StudioDomainError& error) {
        EXPECT_EQ(error.kind(), StudioDomainError::Kind::incompleteSplitTotals);
        EXPECT_EQ(error.message(), QStringLiteral("Composition and master splits must each total 100%."));
    }
}
