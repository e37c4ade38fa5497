#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Song/SongRecord.h"
#include "Domain/Song/SongTake.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zoduze {

// The library view. Only `tag` carries a value; the order of the kinds means nothing.
struct SongLibraryFilter {
    enum class Kind { tag, recent, pinned, all, shared, reviews, archived };

    Kind kind = Kind::recent;
    QString tagText;  // only read for `tag`

    static SongLibraryFilter tag(QString text) { return {Kind::tag, std::move(text)}; }
    static SongLibraryFilter recent() { return {Kind::recent, {}}; }
    static SongLibraryFilter pinned() { return {Kind::pinned, {}}; }
    static SongLibraryFilter all() { return {Kind::all, {}}; }
    static SongLibraryFilter shared() { return {Kind::shared, {}}; }
    static SongLibraryFilter reviews() { return {Kind::reviews, {}}; }
    static SongLibraryFilter archived() { return {Kind::archived, {}}; }

    friend bool operator==(const SongLibraryFilter&, const SongLibraryFilter&);
};

enum class SongLibrarySort { recentlyModified, created, name };

template <>
struct EnumTexts<SongLibrarySort> {
    static constexpr std::array names{"recentlyModified", "created", "name"};
};

QString displayName(SongLibrarySort sort);

enum class SongLibraryResurfacing { all, recentlyDeveloped, notOpenedRecently };

template <>
struct EnumTexts<SongLibraryResurfacing> {
    static constexpr std::array names{"all", "recentlyDeveloped", "notOpenedRecently"};
};

QString displayName(SongLibraryResurfacing resurfacing);

// Which songs the library lists and in which order. Default-made, it is the neutral query the library
// starts with. Fields are stored as given: nothing is trimmed or de-duplicated.
struct SongLibraryQuery {
    SongLibraryFilter filter = SongLibraryFilter::recent();
    QString search;
    SongLibrarySort sort = SongLibrarySort::recentlyModified;
    SongLibraryResurfacing resurfacing = SongLibraryResurfacing::all;
    QList<SongStatus> statuses;
    QStringList musicalKeys;
    QList<TakeIntent> takeIntents;
    QString collaborator;

    // Whether anything narrows the view beyond filter, search and sort.
    bool hasRefinements() const;

    friend bool operator==(const SongLibraryQuery&, const SongLibraryQuery&);
};

struct IdeaLibraryQuery {
    QString search;
    bool includeArchived = false;

    friend bool operator==(const IdeaLibraryQuery&, const IdeaLibraryQuery&);
};

}  // namespace zoduze
