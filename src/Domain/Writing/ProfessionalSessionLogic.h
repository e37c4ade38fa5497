#pragma once

#include "Domain/Review/Credits.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"
#include "Domain/Writing/SongwritingSession.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <optional>

// Beginning, summarising and closing a songwriting session. Stores nothing: the caller puts the session
// into the song and saves. Nothing here throws.
namespace zoduze::ProfessionalSessionLogic {

// Absent while the song already has a running session.
std::optional<SongwritingSession> begin(const SongRecord& song, const QList<SongTake>& takes,
                                        const QList<SongVersion>& versions, const QDateTime& at);

// What the session produced so far. A section identifier that repeats (in the baseline or the document)
// counts by its first occurrence.
SongwritingSessionSummary summary(const SongwritingSession& session, const SongRecord& song,
                                  const QList<SongTake>& takes, const QList<SongVersion>& versions,
                                  const QList<Contributor>& contributors, const QList<QUuid>& selectedTakeIDs,
                                  SessionHandoffIntent intendedHandoff);

// The session closed at `at` with its summary; its ending revision is the one the save that stores it
// will give the song.
SongwritingSession finish(const SongwritingSession& session, const SongRecord& song, const QList<SongTake>& takes,
                          const QList<SongVersion>& versions, const QList<Contributor>& contributors,
                          const QList<QUuid>& selectedTakeIDs, SessionHandoffIntent intendedHandoff,
                          const QDateTime& at);

// The section as a baseline: id, label and each line's inline-chord text.
SongwritingSessionSectionBaseline snapshot(const SongSection& section);

}  // namespace zoduze::ProfessionalSessionLogic
