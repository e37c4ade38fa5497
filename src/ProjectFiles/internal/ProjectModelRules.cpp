/*
 * Checks a whole project against the rules a package must keep, stopping with an exception at the
 * first one broken. validate goes from the schema and the song's identity through the documents to
 * notes, sessions, repeated ids and the song id on child records. The helpers before it only
 * answer yes or no about a list, a text or a session; validate turns a no into an exception by way
 * of invalid. No state is kept between calls.
 */
#include "ProjectFiles/internal/ProjectModelRules.h"

#include "Domain/Song/SongDocumentLogic.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"

#include <QSet>

namespace zoduze::ProjectModelRules {

namespace {

// Control never comes back from here, so each check in validate can count on the ones before it
// having held.
[[noreturn]] void invalid(const char* sentence)
{
    throw ZoduzeProjectPackageError::invalidPackage(QString::fromUtf8(sentence));
}

// A set drops repeats, so it ends up smaller than the list when an id came twice: three ids, two
// of them equal, give a set of two. An empty list has no repeats.
bool hasRepeats(const QList<QUuid>& identifiers)
{
    const QSet<QUuid> distinct(identifiers.begin(), identifiers.end());
    return distinct.size() != identifiers.size();
}

template <typename R>
bool hasRepeatedIDs(const QList<R>& records)
{
    return hasRepeats(ids(records));
}

// The limit is inclusive and counts clusters: 100 emoji of two UTF-16 units each are 200 units but
// 100 clusters, and so pass a limit of 180.
bool withinLength(const QString& text, qsizetype limit)
{
    // Counting clusters is the costly part; a text that short in UTF-16 units cannot be longer.
    return text.size() <= limit || Text::graphemeCount(text) <= limit;
}

bool isValidSession(const SongwritingSession& session)
{
    // A session without an end is still open and passes; one that ends at the very moment it
    // started passes too.
    if (session.endedAt && *session.endedAt < session.startedAt) return false;
    if (session.baselineSections.size() > 500 || hasRepeatedIDs(session.baselineSections)) return false;
    for (const auto& section : session.baselineSections) {
        // A label must hold something, while a line may be empty: only its length is limited.
        if (Text::isBlank(section.label) || !withinLength(section.label, 180) || section.lines.size() > 2000)
            return false;
        for (const QString& line : section.lines) {
            if (!withinLength(line, 10000)) return false;
        }
    }
    if (hasRepeats(session.startingDecisionNoteIDs) || hasRepeats(session.startingTakeIDs)
        || hasRepeats(session.startingVersionIDs))
        return false;
    // Repeats are looked for within each list alone, so an id that is in both the added and the
    // removed sections passes. A session without a summary has nothing to check here.
    if (const auto& summary = session.summary) {
        for (const auto* list : {&summary->changedSectionIDs, &summary->addedSectionIDs, &summary->removedSectionIDs,
                                 &summary->decisionNoteIDs, &summary->recordedTakeIDs, &summary->selectedTakeIDs,
                                 &summary->contributorIDs}) {
            if (hasRepeats(*list)) return false;
        }
    }
    return true;
}

// An empty list passes, so a song without takes or feedback is valid.
template <typename R>
bool allBelongTo(const QList<R>& records, const QUuid& songID)
{
    return std::all_of(records.begin(), records.end(), [&](const R& record) { return record.songID == songID; });
}

}  // namespace

void validate(const ZoduzeProjectV1& project, const std::function<bool(const SongVersion&)>& checkedBefore,
              bool songCheckedBefore, SongDocumentLogic::CheckedDocument* songChecks)
{
    // Comes first, so that a project of another schema is reported as such and not for some rule
    // it breaks further down.
    if (project.schemaVersion != 1) throw ZoduzeProjectPackageError::unsupportedSchemaVersion(project.schemaVersion);
    const SongRecord& song = project.song;
    if (project.projectID != song.id) invalid("Project and song identifiers differ.");
    if (Text::isBlank(song.title)) invalid("The song title is empty.");
    // songChecks wins over songCheckedBefore: with both given, the document is still checked.
    if (songChecks) songChecks->validate(song.document);
    else if (!songCheckedBefore) SongDocumentLogic::validate(song.document);
    for (const SongVersion& version : project.versions) {
        // Calling an empty std::function throws, so a missing callback is tested for first;
        // without one, each version's document is checked.
        if (!checkedBefore || !checkedBefore(version))
            SongDocumentLogic::validate(version.document, SongDocumentLogic::DocumentIdentifiers::asStored);
    }

    if (const auto& notes = song.decisionNotes) {
        if (hasRepeatedIDs(*notes)) invalid("Duplicate decision note identifiers.");
        const bool notesValid = notes->size() <= 500 && std::all_of(notes->begin(), notes->end(), [](const auto& note) {
                                    return !Text::isBlank(note.body) && withinLength(note.body, 2000);
                                });
        if (!notesValid) invalid("A decision note is invalid.");
    }

    if (const auto& sessions = song.songwritingSessions) {
        if (hasRepeatedIDs(*sessions)) invalid("Duplicate songwriting session identifiers.");
        // isValidSession sees one session at a time, so the limit of one open session is counted
        // here, across the list.
        const auto open = std::count_if(sessions->begin(), sessions->end(), [](const auto& s) { return !s.endedAt; });
        if (sessions->size() > 500 || open > 1 || !std::all_of(sessions->begin(), sessions->end(), isValidSession))
            invalid("A songwriting session is invalid.");
    }

    const QList<SongIdeaReference> ideas = song.attachedIdeas.value_or(QList<SongIdeaReference>{});
    if (hasRepeatedIDs(project.versions)) invalid("Duplicate version identifiers.");
    if (hasRepeatedIDs(project.takes)) invalid("Duplicate take identifiers.");
    if (hasRepeatedIDs(project.contributors)) invalid("Duplicate contributor identifiers.");
    if (hasRepeatedIDs(project.splitProposals)) invalid("Duplicate split proposal identifiers.");
    if (hasRepeatedIDs(project.feedback)) invalid("Duplicate feedback identifiers.");
    if (hasRepeatedIDs(project.attachments)) invalid("Duplicate attachment identifiers.");
    if (hasRepeatedIDs(ideas)) invalid("Duplicate attached Idea reference identifiers.");

    // Two references with different ids can still name the same idea, which the check of the
    // references' own ids lets through.
    QList<QUuid> ideaIDs;
    for (const auto& reference : ideas) ideaIDs.append(reference.ideaID);
    if (hasRepeats(ideaIDs)) invalid("The project contains the same attached Idea more than once.");

    if (!allBelongTo(project.versions, song.id) || !allBelongTo(project.takes, song.id)
        || !allBelongTo(project.contributors, song.id) || !allBelongTo(project.splitProposals, song.id)
        || !allBelongTo(project.feedback, song.id))
        invalid("A child record belongs to another project.");
}

}  // namespace zoduze::ProjectModelRules
