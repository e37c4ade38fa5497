/*
 * Builds one filled-in project in memory for tests. A caller makes a ProjectIDs and passes it on;
 * sharedDocument() puts those ids into a song document, and sampleProject() uses the same ids in
 * the takes, sessions, splits and comments that point into it, so the references resolve. The
 * caller keeps the ProjectIDs to find parts afterwards, since other ids, such as those of the song
 * and its owner, are drawn inside sampleProject().
 */
#pragma once

#include "Domain/Projects/ZoduzeProject.h"

// A small project whose parts refer to each other the way a real one does: the song and its one version
// share a section, a take marker and a decision note point into the document, a session names notes,
// takes and the version, and a split proposal names both contributors.
namespace zoduze::fixtures {

// The text has to be valid ISO 8601, since the parse result is dereferenced unchecked.
inline QDateTime at(const char* iso)
{
    return *Json::parseIso8601(QString::fromLatin1(iso));
}

// Each instance draws new ids when it is created, so pass the same instance wherever parts have to
// refer to each other.
struct ProjectIDs {
    QUuid section = Text::newUuid();
    QUuid firstLine = Text::newUuid();
    QUuid secondLine = Text::newUuid();
    QUuid segment = Text::newUuid();
    QUuid secondSegment = Text::newUuid();
    QUuid alternative = Text::newUuid();
    QUuid raw = Text::newUuid();
    QUuid take = Text::newUuid();
    QUuid version = Text::newUuid();
    QUuid note = Text::newUuid();
    QUuid writer = Text::newUuid();
    QUuid composer = Text::newUuid();
};

// Takes its ids from the caller and the rest from constants, so two calls with one ProjectIDs
// describe the same document. sampleProject() relies on this for the song and its version.
inline ZoduzeSongDocumentV1 sharedDocument(const ProjectIDs& ids)
{
    // This line has the optional extras, one override out of three and an alternative text. The
    // second line leaves them out and has a segment without a chord, so filled and absent forms
    // both occur.
    SongLine first = SongLine::make(
        ids.firstLine, {SongSegment{ids.segment, QStringLiteral("C"), QStringLiteral("Hello")}},
        SongLineWritingAidOverrides{3, std::nullopt, std::nullopt},
        QList<SongLineAlternative>{{ids.alternative, QStringLiteral("[G]Goodbye"), at("2024-05-01T10:00:00Z")}});
    SongLine second = SongLine::make(ids.secondLine,
                                     {SongSegment{ids.secondSegment, std::nullopt, QStringLiteral("there")}});
    ZoduzeSongDocumentV1 document;
    document.properties.key = QStringLiteral("C");
    document.blocks = {
        SongSection::make(ids.section, SongSectionType::chorus, QStringLiteral("Hook"), QList{first, second}),
        RawChordProBlock{ids.raw, QStringLiteral("{comment: keep}")}};
    return document;
}

// Two calls with the same ids still give different projects, because the song, owner, sessions,
// markers and split entries get new ids inside. Compare with a kept result, not with a second
// call.
inline ZoduzeProjectV1 sampleProject(const ProjectIDs& ids)
{
    const QUuid songID = Text::newUuid();
    const QUuid owner = Text::newUuid();

    SongwritingSession finished;
    finished.id = Text::newUuid();
    finished.startedAt = at("2024-05-01T09:00:00Z");
    finished.endedAt = at("2024-05-01T10:00:00Z");
    finished.startingRevision = 2;
    finished.endingRevision = 3;
    // The baseline has one line where the document's section has two, and the first list of the
    // summary names that section.
    finished.baselineSections = {{ids.section, QStringLiteral("Hook"), {QStringLiteral("[C]Hello")}}};
    finished.startingDecisionNoteIDs = {ids.note};
    finished.startingTakeIDs = {ids.take};
    finished.startingVersionIDs = {ids.version};
    finished.summary = SongwritingSessionSummary{{ids.section}, {},           {},
                                                 {ids.note},    {ids.take},   {},
                                                 ids.version,   {ids.writer}, SessionHandoffIntent::producerPack};
    // Without endedAt this session is still running, so the project holds one finished and one
    // open session. It starts at revision 3, where the finished one ended.
    SongwritingSession open;
    open.id = Text::newUuid();
    open.startedAt = at("2024-05-02T09:00:00Z");
    open.startingRevision = 3;

    // The decision note names both a section and a line, and the two exist in sharedDocument().
    SongRecord song = SongRecord::make(
        songID, owner, QStringLiteral("Night Drive"), SongStatus::review, {QStringLiteral("demo")}, SongRole::editor,
        at("2024-04-01T09:00:00Z"), at("2024-05-02T10:00:00Z"), at("2024-05-02T10:00:00Z"), sharedDocument(ids), 9,
        SongProvenance{Text::newUuid(), at("2024-03-01T09:00:00Z"), at("2024-03-02T09:00:00Z"), QStringLiteral("idea")},
        QList<SongDecisionNote>{
            {ids.note, QStringLiteral("Shorter hook"), at("2024-05-01T09:30:00Z"), owner, ids.section, ids.firstLine}},
        std::nullopt, QList<SongwritingSession>{finished, open});

    SongTake take;
    take.id = ids.take;
    take.songID = songID;
    take.createdBy = owner;
    take.label = QStringLiteral("Take 1");
    take.fileName = QStringLiteral("take.m4a");
    take.relativeLocalPath = QStringLiteral("Takes/take.m4a");
    take.remotePath = QStringLiteral("remote/take.m4a");
    take.mimeType = QStringLiteral("audio/mp4");
    take.uploadState = TakeUploadState::synced;
    take.intent = TakeIntent::keeper;
    // Points at the same section and line as the decision note, so removing either from the
    // document breaks both references.
    take.markers = {TakeMarker{Text::newUuid(), 1.5, QStringLiteral("In"), ids.section, ids.firstLine}};
    take.loopRegions = {TakeLoopRegion{Text::newUuid(), 1, 2, QStringLiteral("Loop")}};
    take.createdAt = at("2024-05-01T09:10:00Z");

    // A second call to sharedDocument() gives the version the same section and line ids as the
    // song, which the anchor of the comment below needs.
    SongVersion version{ids.version, songID, QStringLiteral("First"),   QStringLiteral("why"), 3, sharedDocument(ids),
                        {ids.take},  owner,  at("2024-05-01T09:50:00Z")};

    // This contributor has some optional fields filled, the next one none, so both forms are
    // present.
    const Contributor writer{ids.writer,
                             songID,
                             Text::newUuid(),
                             QStringLiteral("Ada"),
                             QStringLiteral("ada@x.org"),
                             QStringLiteral("Lyrics"),
                             std::nullopt,
                             std::nullopt,
                             std::nullopt};
    const Contributor composer{ids.composer, songID,       std::nullopt, QStringLiteral("Bo"), std::nullopt,
                               std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // Shares add up to 100 within each rights type: composition has a single entry of 100, master
    // has 40 + 60. The proposal and its approval carry the same 64-character text, so change the
    // two together.
    SplitProposal proposal{Text::newUuid(),
                           songID,
                           {SplitEntry{Text::newUuid(), ids.writer, RightsType::composition, 100, std::nullopt},
                            SplitEntry{Text::newUuid(), ids.writer, RightsType::master, 40, QStringLiteral("vocals")},
                            SplitEntry{Text::newUuid(), ids.composer, RightsType::master, 60, std::nullopt}},
                           QStringLiteral("0").repeated(64),
                           owner,
                           at("2024-05-01T09:40:00Z"),
                           std::nullopt,
                           {SplitApproval{Text::newUuid(),
                                          {},
                                          owner,
                                          ApprovalDecision::approved,
                                          std::nullopt,
                                          QStringLiteral("0").repeated(64),
                                          at("2024-05-01T09:45:00Z")}}};

    // The anchor has to name a section and line of the version given beside it.
    const ReviewFeedback comment{Text::newUuid(),
                                 songID,
                                 ids.version,
                                 QStringLiteral("Cy"),
                                 FeedbackAnchor::line(ids.section, ids.firstLine, QStringLiteral("Hook")),
                                 QStringLiteral("Nice"),
                                 std::nullopt,
                                 at("2024-05-01T12:00:00Z")};
    const ZoduzeProjectAttachment attachment{
        Text::newUuid(),      QStringLiteral("Lyrics"),  QStringLiteral("a/b.txt"), QStringLiteral("text/plain"), 12,
        QStringLiteral("ab"), at("2024-05-01T12:00:00Z")};
    // The 9 matches the revision given to the song above.
    const ZoduzeProjectSyncMetadata sync{Text::newUuid(), 9, 8, QStringLiteral("hash"), at("2024-05-01T13:00:00Z")};

    return ZoduzeProjectV1::make(1, std::nullopt, song, {version}, {take}, {writer, composer}, {proposal}, {comment},
                                 {attachment}, sync);
}

}  // namespace zoduze::fixtures
