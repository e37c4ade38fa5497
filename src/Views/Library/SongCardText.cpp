/*
 * Turns a song's listing row into the short texts its card shows, keeping no state between calls.
 * The next step, the facts and the chips follow from the song alone, so a card can work them out
 * once when it is given a song. The relative date also depends on the moment passed as `now`, so
 * its words go stale and have to be asked for again.
 */
#include "Views/Library/SongCardText.h"

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Views/Common/StudioLabels.h"

namespace zoduze::SongCardText {

QString nextAction(const SongListingRow& song)
{
    // A note wins over every status, so even an archived song shows its note.
    if (song.nextStepNote) return *song.nextStepNote;
    switch (song.status) {
    case SongStatus::idea: return QStringLiteral("Develop the idea into a draft");
    case SongStatus::writing:
        return song.hasWriting ? QStringLiteral("Continue the current draft") : QStringLiteral("Write the first line");
    case SongStatus::review: return QStringLiteral("Prepare a handoff or return to writing");
    case SongStatus::complete: return QStringLiteral("Create the handoff you need");
    case SongStatus::archived: return QStringLiteral("Archived");
    }
    // Reached only by a value outside the enumerators above; with no default label, a compiler can
    // warn about a status not handled here.
    return {};
}

Facts facts(const SongListingRow& song)
{
    Facts facts;
    facts.status = displayName(song.status);
    if (song.musicalKey) facts.key = QStringLiteral("KEY ") + *song.musicalKey;
    if (song.tempoBPM) {
        if (const std::optional<QString> tempo = SongDocumentLogic::roundedTempo(*song.tempoBPM))
            facts.tempo = *tempo + QStringLiteral(" BPM");
    }
    if (song.currentRole != SongRole::owner) facts.role = rawValue(song.currentRole).toUpper();
    return facts;
}

QStringList chips(const QStringList& tags)
{
    return tags.mid(0, 3);
}

namespace {

// A time `seconds` ahead, at least a minute. Hours and days are rounded to the nearest, so that a week set a
// moment ago still reads "in 7 days"; days run on to 13 for the same reason.
QString relativeDateAhead(qint64 seconds)
{
    const auto in = [](qint64 count, const char* unit) {
        const QString once = QLatin1String(unit);
        return QStringLiteral("in ") + countOf(count, once, once + u's');
    };
    if (seconds < 3600) return in(seconds / 60, "minute");
    // The hours stop half an hour short of a day because rounding would give 24 from there: 84599
    // seconds reads "in 23 hours", 84600 goes on to the days and reads "tomorrow".
    if (seconds < 86400 - 1800) return in((seconds + 1800) / 3600, "hour");
    const qint64 days = (seconds + 43200) / 86400;
    if (days == 1) return QStringLiteral("tomorrow");
    if (days < 14) return in(days, "day");
    if (days < 30) return in(days / 7, "week");
    if (days < 365) return in(days / 30, "month");
    return in(days / 365, "year");
}

}  // namespace

QString relativeDate(const QDateTime& when, const QDateTime& now)
{
    // Positive when `when` is in the past, negative when it is ahead.
    const qint64 seconds = when.secsTo(now);
    if (seconds > -60 && seconds < 60) return QStringLiteral("now");
    if (seconds < 0) return relativeDateAhead(-seconds);
    const auto ago = [](qint64 count, const char* unit) {
        const QString once = QLatin1String(unit);
        return countOf(count, once, once + u's') + QStringLiteral(" ago");
    };
    if (seconds < 3600) return ago(seconds / 60, "minute");
    if (seconds < 86400) return ago(seconds / 3600, "hour");
    // Past times are cut down, not rounded: 47 hours ago is 1 day, "yesterday", while 47 hours
    // ahead is "in 2 days".
    const qint64 days = seconds / 86400;
    if (days == 1) return QStringLiteral("yesterday");
    if (days < 7) return ago(days, "day");
    if (days < 30) return ago(days / 7, "week");
    if (days < 365) return ago(days / 30, "month");
    return ago(days / 365, "year");
}

}  // namespace zoduze::SongCardText
