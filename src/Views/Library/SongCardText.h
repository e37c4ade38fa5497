#pragma once

#include "Domain/Song/SongListingRow.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace zoduze {

// The texts a song's card in the library shows, worked out from the song's listing row alone.
namespace SongCardText {

// The next step: the latest decision note's text, trimmed, when it has any; otherwise a hint for the status
// (whether the song has writing tells a draft from an empty one).
QString nextAction(const SongListingRow& song);

// The facts after the title, in order: the status, "KEY <key>" with a key, "<n> BPM" with a tempo that has a
// whole-number form, and the role in upper case unless the writer owns the song.
struct Facts {
    QString status;
    std::optional<QString> key;
    std::optional<QString> tempo;
    std::optional<QString> role;
};
Facts facts(const SongListingRow& song);

// At most the first three tags, in their stored order.
QStringList chips(const QStringList& tags);

// How far `when` is from `now`, in named units: "now" within a minute either way; before it "1 minute ago",
// "3 hours ago", "yesterday", "4 days ago", "2 weeks ago", "5 months ago", "2 years ago"; after it
// "in 5 minutes", "in 3 hours", "tomorrow", "in 7 days", "in 3 weeks", "in 1 month", "in 2 years".
QString relativeDate(const QDateTime& when, const QDateTime& now);

}  // namespace SongCardText

}  // namespace zoduze
