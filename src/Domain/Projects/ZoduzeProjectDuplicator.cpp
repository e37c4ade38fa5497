/*
 * Makes an independent copy of a project: a new song with new ids throughout, owned by the given
 * user, whose inner references point at the copied parts. One Duplication holds the id maps for a
 * run, and each copying step both fills and reads them, so order matters: document, notes, takes,
 * versions, contributors, split proposals and last the sessions. IdMap makes up an id for anything
 * it meets, whereas RecordMap knows only records already copied and drops the rest. A split
 * proposal that no longer adds up may end the whole run with an exception.
 */
#include "Domain/Projects/ZoduzeProjectDuplicator.h"

#include "Domain/Coding/Text.h"
#include "Domain/Review/SplitProposalLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Domain/StudioDomainError.h"

#include <QHash>

namespace zoduze::ZoduzeProjectDuplicator {

namespace {

// Old id to new id, made on first sight: one old id yields one new id for the whole duplication, so a
// section of the current text and the same section in a saved version come out alike.
class IdMap {
public:
    QUuid operator()(const QUuid& old)
    {
        // A single lookup serves both cases; `found` is not used after the insert below, which may
        // move the entries.
        auto found = m_ids.constFind(old);
        if (found != m_ids.constEnd()) return *found;
        const QUuid fresh = Text::newUuid();
        m_ids.insert(old, fresh);
        return fresh;
    }

    std::optional<QUuid> operator()(const std::optional<QUuid>& old)
    {
        // Absent stays absent; no id is made for a reference that was never there.
        if (!old) return std::nullopt;
        return (*this)(*old);
    }

    QList<QUuid> operator()(const QList<QUuid>& olds)
    {
        QList<QUuid> result;
        result.reserve(olds.size());
        // The result has the same length and order as the input. Ids not met before get new ones
        // too, so a section that now exists only in a session's history is still carried over.
        for (const QUuid& old : olds) result.append((*this)(old));
        return result;
    }

private:
    QHash<QUuid, QUuid> m_ids;
};

// Ids of copied records: a reference to a record that was not copied is dropped, never invented.
class RecordMap {
public:
    // Returns the new id; a later record with the same old id takes over the entry.
    QUuid assign(const QUuid& old)
    {
        const QUuid fresh = Text::newUuid();
        m_ids.insert(old, fresh);
        return fresh;
    }

    std::optional<QUuid> find(const QUuid& old) const
    {
        auto found = m_ids.constFind(old);
        if (found == m_ids.constEnd()) return std::nullopt;
        return *found;
    }

    QList<QUuid> operator()(const QList<QUuid>& olds) const
    {
        QList<QUuid> result;
        result.reserve(olds.size());
        for (const QUuid& old : olds) {
            // Unknown ids are left out, so the result can be shorter: with only A copied, [A, B]
            // becomes [A'].
            if (auto fresh = find(old)) result.append(*fresh);
        }
        return result;
    }

private:
    QHash<QUuid, QUuid> m_ids;
};

class IdentifierRemapper {
public:
    // One map for each kind of element, kept across all document() calls. A new remapper for every
    // version would give the same section different ids in the song and in its versions.
    IdMap rawBlocks;
    IdMap sections;
    IdMap lines;
    IdMap segments;

    ZoduzeSongDocumentV1 document(const ZoduzeSongDocumentV1& source)
    {
        ZoduzeSongDocumentV1 result;
        result.schemaVersion = source.schemaVersion;
        result.properties = source.properties;
        result.blocks.reserve(source.blocks.size());
        for (const SongBlock& block : source.blocks) {
            // Only the ids change; the raw content and the document's properties are carried over
            // as they are.
            if (const RawChordProBlock* raw = block.raw()) {
                result.blocks.append(RawChordProBlock{rawBlocks(raw->id), raw->content});
            } else if (const SongSection* section = block.section()) {
                result.blocks.append(this->section(*section));
            }
        }
        return result;
    }

private:
    SongSection section(const SongSection& source)
    {
        QList<SongLine> newLines;
        newLines.reserve(source.lines.size());
        for (const SongLine& line : source.lines) newLines.append(this->line(line));
        return SongSection::make(sections(source.id), source.sectionType, source.label, std::move(newLines));
    }

    SongLine line(const SongLine& source)
    {
        QList<SongSegment> newSegments;
        newSegments.reserve(source.segments.size());
        for (const SongSegment& segment : source.segments)
            newSegments.append(SongSegment{segments(segment.id), segment.chord, segment.lyric});
        // Keeps "no alternatives" apart from an empty list: the list is created only if the source
        // line has one.
        std::optional<QList<SongLineAlternative>> alternatives;
        if (source.alternatives) {
            // An alternative wording is owned by its line in one document only: never shared.
            alternatives.emplace();
            alternatives->reserve(source.alternatives->size());
            for (const SongLineAlternative& alternative : *source.alternatives)
                alternatives->append({Text::newUuid(), alternative.inlineChordText, alternative.createdAt});
        }
        return SongLine::make(lines(source.id), std::move(newSegments), source.writingAidOverrides,
                              std::move(alternatives));
    }
};

QString copyTitle(const SongRecord& song, const std::optional<QString>& title)
{
    if (title) {
        // A given title that comes out empty after trimming and fitting is treated as if none was
        // given.
        QString fitted = SongTitle::fitted(Text::trimmedWhiteSpace(*title));
        if (!fitted.isEmpty()) return fitted;
    }
    // The suffix is added before fitting, so the whole text, suffix included, goes through the
    // title rules.
    return SongTitle::fitted(song.title + QStringLiteral(" Copy"));
}

// The state of one duplication. The steps rely on maps filled by earlier steps, so an instance
// must serve exactly one project.
struct Duplication {
    // Drawn once per run and used as song id, as project id and as songID of the copied takes,
    // versions, contributors and proposals.
    QUuid newID = Text::newUuid();
    QUuid ownerID;
    QDateTime now;
    IdentifierRemapper remapper;
    RecordMap notes;
    RecordMap takes;
    RecordMap versions;
    RecordMap contributors;

    QList<SongDecisionNote> decisionNotes(const QList<SongDecisionNote>& source)
    {
        QList<SongDecisionNote> result;
        result.reserve(source.size());
        for (const SongDecisionNote& note : source) {
            // assign() also records the note's new id, which the sessions look up later. The
            // section and line ids come from the same maps as the document's.
            result.append({notes.assign(note.id), note.body, note.createdAt, note.createdBy,
                           remapper.sections(note.sectionID), remapper.lines(note.lineID)});
        }
        return result;
    }

    static QList<SongIdeaReference> attachedIdeas(QList<SongIdeaReference> references)
    {
        // Only the reference's own id is renewed; whatever else it holds stays the same. The new
        // id is not recorded, as no later step looks it up.
        for (SongIdeaReference& reference : references) reference.id = Text::newUuid();
        return references;
    }

    SongTake take(const SongTake& source)
    {
        // Starts from a full copy, so a field added to SongTake is carried over unless it is reset
        // here.
        SongTake copy = source;
        copy.id = takes.assign(source.id);
        copy.songID = newID;
        copy.createdBy = ownerID;
        // The original's upload does not belong to the copy: without a remote path and marked
        // local, the new take counts as not uploaded.
        copy.remotePath.reset();
        copy.uploadState = TakeUploadState::local;
        for (TakeMarker& marker : copy.markers) {
            marker.id = Text::newUuid();
            // Markers follow the document's ids, so a marker on a line of the old song sits on the
            // same line of the new one.
            marker.sectionID = remapper.sections(marker.sectionID);
            marker.lineID = remapper.lines(marker.lineID);
        }
        for (TakeLoopRegion& region : copy.loopRegions) region.id = Text::newUuid();
        return copy;
    }

    SongVersion version(const SongVersion& source)
    {
        // The values are given by position, and neighbouring ones share a type, so their order
        // must follow SongVersion. The selected takes are looked up, not made, which is why the
        // takes must have been copied before.
        return SongVersion{versions.assign(source.id),
                           newID,
                           source.name,
                           source.decisionNote,
                           source.sourceRevision,
                           remapper.document(source.document),
                           takes(source.selectedTakeIDs),
                           ownerID,
                           source.createdAt};
    }

    Contributor contributor(const Contributor& source)
    {
        Contributor copy = source;
        copy.id = contributors.assign(source.id);
        copy.songID = newID;
        copy.linkedUserID.reset();  // the copy is tied to no account
        return copy;
    }

    // Absent when a superseded proposal lost entries to contributors missing from the project and its
    // shares no longer add up: an old, replaced split sheet must not block copying the song. The
    // current proposal is never dropped; its failure is the duplication's.
    std::optional<SplitProposal> splitProposal(const SplitProposal& source) const
    {
        QList<SplitEntry> entries;
        entries.reserve(source.entries.size());
        // Entries whose contributor was not copied are left out. The contributors must be copied
        // first, or every entry would be lost.
        for (const SplitEntry& entry : source.entries) {
            if (auto contributorID = contributors.find(entry.contributorID))
                entries.append({Text::newUuid(), *contributorID, entry.rightsType, entry.percentage, entry.notes});
        }
        QString hash;
        try {
            // The old hash cannot be kept, since the hash covers the song id and the entries, and
            // both are new.
            hash = SplitProposalLogic::hash(newID, entries);
        } catch (const StudioDomainError&) {
            // Take shares of 50, 30 and 20 where the last contributor is missing: 80 remain and
            // hashing throws. If the proposal is superseded it is skipped; if it is current the
            // error goes on to the caller. A proposal that fails with all its entries present is
            // rethrown even when superseded.
            const bool lostEntries = entries.size() != source.entries.size();
            if (source.supersededAt && lostEntries) return std::nullopt;
            throw;
        }
        // The final {} leaves the last member empty instead of taking it from the source.
        return SplitProposal{Text::newUuid(),     newID, std::move(entries), std::move(hash), ownerID, source.createdAt,
                             source.supersededAt, {}};
    }

    SongwritingSession session(const SongwritingSession& source)
    {
        // Built field by field from an empty session, unlike take(), so a field added to
        // SongwritingSession is lost in copies until it is set here.
        SongwritingSession copy;
        copy.id = Text::newUuid();
        copy.startedAt = source.startedAt;
        copy.endedAt = source.endedAt ? source.endedAt : std::optional<QDateTime>(now);  // no session stays open
        copy.startingRevision = source.startingRevision;
        copy.endingRevision = source.endingRevision;
        copy.baselineSections.reserve(source.baselineSections.size());
        // A baseline's id is a section id, so it goes through the section map and still matches
        // the copied document.
        for (const SongwritingSessionSectionBaseline& baseline : source.baselineSections)
            copy.baselineSections.append({remapper.sections(baseline.id), baseline.label, baseline.lines});
        // These lookups drop references to records that were not copied, so the lists may shrink,
        // while the section lists below keep their length.
        copy.startingDecisionNoteIDs = notes(source.startingDecisionNoteIDs);
        copy.startingTakeIDs = takes(source.startingTakeIDs);
        copy.startingVersionIDs = versions(source.startingVersionIDs);
        if (const auto& summary = source.summary) {
            // Filled by position: the two take lists have the same type and would swap unnoticed.
            // The current version becomes absent both when there was none and when it was not
            // copied.
            copy.summary = SongwritingSessionSummary{
                remapper.sections(summary->changedSectionIDs),
                remapper.sections(summary->addedSectionIDs),
                remapper.sections(summary->removedSectionIDs),
                notes(summary->decisionNoteIDs),
                takes(summary->recordedTakeIDs),
                takes(summary->selectedTakeIDs),
                summary->currentVersionID ? versions.find(*summary->currentVersionID) : std::nullopt,
                contributors(summary->contributorIDs),
                summary->intendedHandoff,
            };
        }
        return copy;
    }
};

template <typename T, typename F>
QList<T> mapped(const QList<T>& source, F&& copy)
{
    QList<T> result;
    result.reserve(source.size());
    // Calls `copy` once per element in list order; the callers rely on this, as each call also
    // records new ids in the run.
    for (const T& element : source) result.append(copy(element));
    return result;
}

}  // namespace

ZoduzeProjectV1 duplicate(const ZoduzeProjectV1& project, QUuid ownerID, const std::optional<QString>& title,
                          const QDateTime& now)
{
    // A fresh run for every call, so duplicating a project twice gives two copies that share no
    // new ids.
    Duplication run;
    run.ownerID = ownerID;
    run.now = now;

    // The song's document goes first so that every later reference finds the ids it was given.
    SongRecord song = project.song;
    song.id = run.newID;
    song.ownerID = ownerID;
    song.title = copyTitle(project.song, title);
    song.currentRole = SongRole::owner;
    song.createdAt = song.updatedAt = song.lastOpenedAt = now;
    song.document = run.remapper.document(project.song.document);
    // Needed before the sessions, which refer to these notes. An absent list stays absent.
    if (song.decisionNotes) song.decisionNotes = run.decisionNotes(*song.decisionNotes);
    if (song.attachedIdeas) song.attachedIdeas = Duplication::attachedIdeas(*song.attachedIdeas);
    // The copy starts its own count, though its versions keep the sourceRevision they were saved
    // with.
    song.revision = 1;

    // Takes come before versions: the other way round, every version would lose its selected
    // takes.
    QList<SongTake> takes = mapped(project.takes, [&](const SongTake& take) { return run.take(take); });
    QList<SongVersion> versions = mapped(project.versions,
                                         [&](const SongVersion& version) { return run.version(version); });
    QList<Contributor> contributors = mapped(
        project.contributors, [&](const Contributor& contributor) { return run.contributor(contributor); });
    QList<SplitProposal> proposals;
    proposals.reserve(project.splitProposals.size());
    for (const SplitProposal& proposal : project.splitProposals) {
        // An absent result is a superseded proposal that could not be carried over; it is left out
        // and the rest go on.
        if (auto copy = run.splitProposal(proposal)) proposals.append(std::move(*copy));
    }
    // Last of all, since a session refers to notes, takes, versions and contributors, yet still
    // before the song is moved into the result.
    if (song.songwritingSessions) {
        song.songwritingSessions = mapped(*song.songwritingSessions,
                                          [&](const SongwritingSession& session) { return run.session(session); });
    }

    // The copy gets the current schema version, not the source's. Feedback, attachments, sync
    // metadata and conflicts are left behind, so it starts with no review or sync history.
    return ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, run.newID, std::move(song), std::move(versions),
                                 std::move(takes), std::move(contributors), std::move(proposals), {}, {}, std::nullopt);
}

}  // namespace zoduze::ZoduzeProjectDuplicator
