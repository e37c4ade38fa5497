/*
 * Brackets a stretch of writing and works out what came of it. Starting a session copies the
 * song's sections as text and notes which decision notes, takes and versions already exist. The
 * summary sets that stored start against the song and lists passed in later, so anything not in
 * the start counts as new. Closing a session runs the same summary and stores it in a copy,
 * leaving the session it was given as it was.
 */
#include "Domain/Writing/ProfessionalSessionLogic.h"

#include "Domain/Coding/Text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zoduze::ProfessionalSessionLogic {

namespace {

// Ascending by the upper-case text form, which is the order of the sixteen bytes.
void sortIdentifiers(QList<QUuid>& ids)
{
    std::sort(ids.begin(), ids.end(), [](const QUuid& a, const QUuid& b) { return a.toRfc4122() < b.toRfc4122(); });
}

template <typename Record>
QList<QUuid> identifiers(const QList<Record>& records)
{
    QList<QUuid> ids;
    ids.reserve(records.size());
    for (const Record& record : records) ids.append(record.id);
    return ids;
}

// A section's text with its index among the sections, so that a move can be told from an edit-free
// stay.
struct Placed {
    SongwritingSessionSectionBaseline snapshot;
    qsizetype position = 0;
};

// First occurrence wins, so a repeated identifier neither doubles up nor moves.
QHash<QUuid, Placed> placedByID(const QList<SongwritingSessionSectionBaseline>& snapshots)
{
    QHash<QUuid, Placed> placed;
    for (qsizetype i = 0; i < snapshots.size(); ++i) {
        // A skipped repeat still uses up its index: for A, A, B the result is A at 0 and B at 2.
        if (!placed.contains(snapshots[i].id)) placed.insert(snapshots[i].id, {snapshots[i], i});
    }
    return placed;
}

QList<SongwritingSessionSectionBaseline> snapshots(const ZoduzeSongDocumentV1& document)
{
    QList<SongwritingSessionSectionBaseline> result;
    for (const SongBlock& block : document.blocks) {
        // Blocks without a section are passed over, so positions count sections alone and moving
        // such a block changes none of them.
        if (const SongSection* section = block.section()) result.append(snapshot(*section));
    }
    return result;
}

}  // namespace

SongwritingSessionSectionBaseline snapshot(const SongSection& section)
{
    SongwritingSessionSectionBaseline baseline{section.id, section.label, {}};
    for (const SongLine& line : section.lines) baseline.lines.append(line.inlineChordText());
    return baseline;
}

std::optional<SongwritingSession> begin(const SongRecord& song, const QList<SongTake>& takes,
                                        const QList<SongVersion>& versions, const QDateTime& at)
{
    if (song.activeSongwritingSession()) return std::nullopt;
    SongwritingSession session;
    session.id = Text::newUuid();
    session.startedAt = at;
    session.startingRevision = song.revision;
    session.baselineSections = snapshots(song.document);
    // A song without notes leaves the list empty, and every note found later then counts as new.
    if (song.decisionNotes) session.startingDecisionNoteIDs = identifiers(*song.decisionNotes);
    session.startingTakeIDs = identifiers(takes);
    session.startingVersionIDs = identifiers(versions);
    return session;
}

SongwritingSessionSummary summary(const SongwritingSession& session, const SongRecord& song,
                                  const QList<SongTake>& takes, const QList<SongVersion>& versions,
                                  const QList<Contributor>& contributors, const QList<QUuid>& selectedTakeIDs,
                                  SessionHandoffIntent intendedHandoff)
{
    SongwritingSessionSummary result;
    const QHash<QUuid, Placed> baseline = placedByID(session.baselineSections);
    const QHash<QUuid, Placed> current = placedByID(snapshots(song.document));
    // With a baseline of A, B, C and a document of B, C, D, section D is added, B (1 to 0) and C
    // (2 to 1) are changed, and the second loop finds A removed.
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        const auto before = baseline.constFind(it.key());
        if (before == baseline.cend()) {
            result.addedSectionIDs.append(it.key());
        } else if (before->position != it->position || !(before->snapshot == it->snapshot)) {
            // A section that only moved, or was shifted by another one, also reads differently now.
            result.changedSectionIDs.append(it.key());
        }
    }
    for (auto it = baseline.cbegin(); it != baseline.cend(); ++it) {
        if (!current.contains(it.key())) result.removedSectionIDs.append(it.key());
    }
    // Hash iteration has no dependable order, and summaries compare their lists in order, so
    // unsorted ids could make equal results look different.
    sortIdentifiers(result.changedSectionIDs);
    sortIdentifiers(result.addedSectionIDs);
    sortIdentifiers(result.removedSectionIDs);

    const QSet<QUuid> startingNotes(session.startingDecisionNoteIDs.cbegin(), session.startingDecisionNoteIDs.cend());
    for (const SongDecisionNote& note : song.decisionNotes.value_or(QList<SongDecisionNote>())) {
        if (!startingNotes.contains(note.id)) result.decisionNoteIDs.append(note.id);
    }

    const QSet<QUuid> startingTakes(session.startingTakeIDs.cbegin(), session.startingTakeIDs.cend());
    QSet<QUuid> givenTakes;
    for (const SongTake& take : takes) {
        givenTakes.insert(take.id);
        // Takes from any other source are left out, even when they are new since the start.
        if (take.source == TakeSource::recording && !startingTakes.contains(take.id))
            result.recordedTakeIDs.append(take.id);
    }

    // The set drops repeated choices, and the check below drops ids that are not among the given
    // takes.
    const QSet<QUuid> selected(selectedTakeIDs.cbegin(), selectedTakeIDs.cend());
    for (const QUuid& id : selected) {
        if (givenTakes.contains(id)) result.selectedTakeIDs.append(id);
    }
    sortIdentifiers(result.selectedTakeIDs);

    const SongVersion* newest = nullptr;
    for (const SongVersion& version : versions) {
        // The strict comparison keeps the earlier entry in the list when two versions share a
        // time. Versions older than the session count too.
        if (!newest || version.createdAt > newest->createdAt) newest = &version;
    }
    if (newest) result.currentVersionID = newest->id;

    result.contributorIDs = identifiers(contributors);
    sortIdentifiers(result.contributorIDs);
    result.intendedHandoff = intendedHandoff;
    return result;
}

SongwritingSession finish(const SongwritingSession& session, const SongRecord& song, const QList<SongTake>& takes,
                          const QList<SongVersion>& versions, const QList<Contributor>& contributors,
                          const QList<QUuid>& selectedTakeIDs, SessionHandoffIntent intendedHandoff,
                          const QDateTime& at)
{
    SongwritingSession closed = session;
    closed.endedAt = at;
    // A song at revision 7 gives 8 here, which holds only if the save that stores this session is
    // the next one.
    closed.endingRevision = song.revision + 1;
    closed.summary = summary(session, song, takes, versions, contributors, selectedTakeIDs, intendedHandoff);
    return closed;
}

}  // namespace zoduze::ProfessionalSessionLogic
