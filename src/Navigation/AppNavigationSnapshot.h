#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Projects/LibraryQuery.h"
#include "Navigation/LibraryRoute.h"
#include "Navigation/ProjectRoute.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// What the primary window remembers from one launch to the next. Default-made, it is the state of a first
// launch: the Recent route, nothing selected, no search, the newest songs first and every rail shown.
struct AppNavigationSnapshot {
    static constexpr long long currentVersion = 1;

    long long version = currentVersion;
    LibraryRoute lastLibraryRoute;
    std::optional<QUuid> selectedSongID;
    QString search;
    SongLibrarySort sort = SongLibrarySort::recentlyModified;
    std::optional<QUuid> libraryScrollAnchor;
    // The mode last chosen in each song, under the song's upper-case UUID text. Entries are never removed.
    QMap<QString, ProjectRoute> projectRoutes;
    bool librarySidebarVisible = true;
    bool projectSidebarVisible = true;
    bool projectInspectorVisible = true;

    // The snapshot stored under `stored`, or the whole default one when nothing is stored, the value does not
    // read as a snapshot or it has another version: a value this build cannot read in full is not half used.
    static AppNavigationSnapshot restore(const std::optional<QByteArray>& stored);

    // The stored form: compact JSON, keys sorted at every level, "/" written as "\/", absent optionals left
    // out. Throws Json::EncodingError (which no field can cause today).
    QByteArray encoded() const;
    // The same, with `projectRoutes` already in the form encodedProjectRoutes() gives. With thousands of
    // songs that map is nearly the whole snapshot and rarely changes, while the search writes the snapshot at
    // every keystroke: a writer keeps its form and encodes only the rest.
    QByteArray encoded(const QByteArray& encodedRoutes) const;
    static QByteArray encodedProjectRoutes(const QMap<QString, ProjectRoute>& routes);

    friend bool operator==(const AppNavigationSnapshot&, const AppNavigationSnapshot&);
};

Json::Value toJson(const AppNavigationSnapshot& snapshot, const Json::DateCoding& = {});
void fromJson(const Json::Value& json, AppNavigationSnapshot& out, const Json::DateCoding&);

}  // namespace zoduze
