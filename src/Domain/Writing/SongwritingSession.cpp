/*
 * Gives the session records their equality, their JSON form and the wording shown for a handoff
 * choice. A session holds a list of section baselines and, once closed, a summary, so comparing or
 * coding a session also takes in those two types. Each writer and its reader must use the same
 * keys, and a new member has to be added to the struct, its equality, its writer and its reader
 * together.
 */
#include "Domain/Writing/SongwritingSession.h"

namespace zoduze {

// This wording is separate from the `EnumTexts` names, so a label can be reworded without altering
// those.
QString displayName(SessionHandoffIntent intent)
{
    switch (intent) {
    case SessionHandoffIntent::undecided: return QStringLiteral("Decide later");
    case SessionHandoffIntent::sessionLyricSheet: return QStringLiteral("Session lyric sheet");
    case SessionHandoffIntent::localReviewPack: return QStringLiteral("Local review pack");
    case SessionHandoffIntent::producerPack: return QStringLiteral("Producer pack");
    case SessionHandoffIntent::archiveRecord: return QStringLiteral("Archive record");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

// Decides whether a section that kept its position counts as changed in a session summary: a
// different label, or a line edited, added, removed or reordered, is enough.
bool operator==(const SongwritingSessionSectionBaseline& a, const SongwritingSessionSectionBaseline& b)
{
    return a.id == b.id && Same::value(a.label, b.label) && Same::value(a.lines, b.lines);
}

// Lists compare element by element, so the same ids in another order are unequal. Decision notes
// and recorded takes follow the order of the song and takes they came from, while the other lists
// arrive sorted from the summary.
bool operator==(const SongwritingSessionSummary& a, const SongwritingSessionSummary& b)
{
    return a.changedSectionIDs == b.changedSectionIDs && a.addedSectionIDs == b.addedSectionIDs
        && a.removedSectionIDs == b.removedSectionIDs && a.decisionNoteIDs == b.decisionNoteIDs
        && a.recordedTakeIDs == b.recordedTakeIDs && a.selectedTakeIDs == b.selectedTakeIDs
        && a.currentVersionID == b.currentVersionID && a.contributorIDs == b.contributorIDs
        && a.intendedHandoff == b.intendedHandoff;
}

// Times are equal when they name the same instant, even if given in different time zones. An
// absent end equals only another absent end, so a running session never equals its closed copy.
bool operator==(const SongwritingSession& a, const SongwritingSession& b)
{
    return a.id == b.id && a.startedAt == b.startedAt && a.endedAt == b.endedAt
        && a.startingRevision == b.startingRevision && a.endingRevision == b.endingRevision
        && a.baselineSections == b.baselineSections && a.startingDecisionNoteIDs == b.startingDecisionNoteIDs
        && a.startingTakeIDs == b.startingTakeIDs && a.startingVersionIDs == b.startingVersionIDs
        && a.summary == b.summary;
}

Json::Value toJson(const SongwritingSessionSectionBaseline& s, const Json::DateCoding& dates)
{
    return ObjectWriter(dates).field("id", s.id).field("label", s.label).field("lines", s.lines).done();
}

// Members are assigned straight into `s` one by one, so a read that stops midway leaves the
// earlier ones already replaced.
void fromJson(const Json::Value& json, SongwritingSessionSectionBaseline& s, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    s.id = r.required<QUuid>("id");
    s.label = r.required<QString>("label");
    s.lines = r.required<QList<QString>>("lines");
}

Json::Value toJson(const SongwritingSessionSummary& s, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("changedSectionIDs", s.changedSectionIDs)
        .field("addedSectionIDs", s.addedSectionIDs)
        .field("removedSectionIDs", s.removedSectionIDs)
        .field("decisionNoteIDs", s.decisionNoteIDs)
        .field("recordedTakeIDs", s.recordedTakeIDs)
        .field("selectedTakeIDs", s.selectedTakeIDs)
        .field("currentVersionID", s.currentVersionID)
        .field("contributorIDs", s.contributorIDs)
        .field("intendedHandoff", s.intendedHandoff)
        .done();
}

void fromJson(const Json::Value& json, SongwritingSessionSummary& s, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    s.changedSectionIDs = r.required<QList<QUuid>>("changedSectionIDs");
    s.addedSectionIDs = r.required<QList<QUuid>>("addedSectionIDs");
    s.removedSectionIDs = r.required<QList<QUuid>>("removedSectionIDs");
    s.decisionNoteIDs = r.required<QList<QUuid>>("decisionNoteIDs");
    s.recordedTakeIDs = r.required<QList<QUuid>>("recordedTakeIDs");
    s.selectedTakeIDs = r.required<QList<QUuid>>("selectedTakeIDs");
    // Absent when the song had no versions at the time of the summary, hence the only optional
    // read here.
    s.currentVersionID = r.optional<QUuid>("currentVersionID");
    s.contributorIDs = r.required<QList<QUuid>>("contributorIDs");
    s.intendedHandoff = r.required<SessionHandoffIntent>("intendedHandoff");
}

Json::Value toJson(const SongwritingSession& s, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", s.id)
        .field("startedAt", s.startedAt)
        .field("endedAt", s.endedAt)
        .field("startingRevision", s.startingRevision)
        .field("endingRevision", s.endingRevision)
        .field("baselineSections", s.baselineSections)
        .field("startingDecisionNoteIDs", s.startingDecisionNoteIDs)
        .field("startingTakeIDs", s.startingTakeIDs)
        .field("startingVersionIDs", s.startingVersionIDs)
        .field("summary", s.summary)
        .done();
}

void fromJson(const Json::Value& json, SongwritingSession& s, const Json::DateCoding& dates)
{
    ObjectReader r(json, dates);
    s.id = r.required<QUuid>("id");
    s.startedAt = r.required<QDateTime>("startedAt");
    // The end time, ending revision and summary are all unset when a session begins and all set
    // when it is finished; each is read by itself, with no check that they agree.
    s.endedAt = r.optional<QDateTime>("endedAt");
    s.startingRevision = r.required<long long>("startingRevision");
    s.endingRevision = r.optional<long long>("endingRevision");
    // The order must survive the round trip, because the summary takes each index as the section's
    // former position.
    s.baselineSections = r.required<QList<SongwritingSessionSectionBaseline>>("baselineSections");
    // The starting lists may be empty but are still read as required, as are the baselines above.
    s.startingDecisionNoteIDs = r.required<QList<QUuid>>("startingDecisionNoteIDs");
    s.startingTakeIDs = r.required<QList<QUuid>>("startingTakeIDs");
    s.startingVersionIDs = r.required<QList<QUuid>>("startingVersionIDs");
    s.summary = r.optional<SongwritingSessionSummary>("summary");
}

}  // namespace zoduze
