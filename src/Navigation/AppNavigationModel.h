#pragma once

#include "Domain/Projects/LibraryQuery.h"
#include "Foundation/PublishedValue.h"
#include "Navigation/AppNavigationSnapshot.h"
#include "Navigation/AppRoute.h"
#include "Navigation/NavigationStateStore.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace zoduze {

// The navigation of one primary window: the library route or the open song, the library's selection,
// search, sort and scroll position, the rail preferences, and the progress and error of opening a song.
// Lives on the main thread.
//
// A published value emits its signal only when it changes. The selection, search, sort, scroll anchor and
// the two song rail preferences write the whole snapshot to the store on every assignment, also one that
// leaves the value as it was; the route, the opening flag and the error are never stored, so each launch
// starts in the library.
class AppNavigationModel final : public QObject {
    Q_OBJECT
public:
    // Reads the store once; making the model writes nothing.
    explicit AppNavigationModel(std::shared_ptr<AppNavigationStateStoring> store, QObject* parent = nullptr);

    // Published.
    const AppRoute& route() const { return m_route; }
    const std::optional<QUuid>& selectedSongID() const { return m_selectedSongID; }
    const QString& search() const { return m_search; }
    SongLibrarySort sort() const { return m_sort; }
    const std::optional<QUuid>& libraryScrollAnchor() const { return m_libraryScrollAnchor; }
    // Always starts shown, whatever was stored.
    bool librarySidebarVisible() const { return m_librarySidebarVisible; }
    bool projectSidebarVisible() const { return m_projectSidebarVisible; }
    bool projectInspectorVisible() const { return m_projectInspectorVisible; }
    bool isOpeningProject() const { return m_isOpeningProject; }
    const std::optional<QString>& openError() const { return m_openError; }

    // Each of these stores the snapshot.
    void setSelectedSongID(std::optional<QUuid> songID);
    void setSearch(const QString& search);
    void setSort(SongLibrarySort sort);
    void setLibraryScrollAnchor(std::optional<QUuid> songID);
    void setProjectSidebarVisible(bool visible);
    void setProjectInspectorVisible(bool visible);
    // Stores nothing.
    void setLibrarySidebarVisible(bool visible);

    // Derived from the state above.
    // The library route last chosen, also while a song is shown.
    LibraryRoute activeLibraryRoute() const { return m_lastLibraryRoute; }
    std::optional<ProjectRoute> activeProjectRoute() const;
    SidebarContext sidebarContext() const;
    InspectorContext inspectorContext() const;
    AppToolbarCapabilities toolbarCapabilities() const;
    AppNavigationSnapshot snapshot() const;

    // While a song is shown the route stays; the library route takes effect at the return to the library.
    void selectLibrary(const LibraryRoute& route);
    void beginOpeningProject();
    // Enters the song in the mode it was last left in; no preceding beginOpeningProject() is needed.
    void completeOpeningProject(QUuid songID);
    // Ends the opening and shows `message`; a song on screen stays.
    void failOpeningProject(const QString& message);
    void clearOpenError();
    // Remembers the mode for the shown song; does nothing while the library is shown.
    void selectProjectRoute(ProjectRoute route);
    // Keeps a pending error on screen.
    void returnToLibrary();
    // The mode the song was last left in, Write for a song never entered.
    ProjectRoute lastProjectRoute(QUuid songID) const;
    // A request with a fresh identity, so each call opens another window.
    ProjectWindowRequest makeAdditionalWindowRequest(QUuid songID) const;

signals:
    void routeChanged();
    void selectedSongIDChanged();
    void searchChanged();
    void sortChanged();
    void libraryScrollAnchorChanged();
    void librarySidebarVisibleChanged();
    void projectSidebarVisibleChanged();
    void projectInspectorVisibleChanged();
    void isOpeningProjectChanged();
    void openErrorChanged();

private:
    explicit AppNavigationModel(std::shared_ptr<AppNavigationStateStoring> store, const AppNavigationSnapshot& restored,
                                QObject* parent);

    // Stores `value`; its observers hear of it only when it changed.
    template <typename T, typename U>
    void assign(T& member, U&& value, void (AppNavigationModel::*changed)())
    {
        publishValue(this, member, std::forward<U>(value), changed);
    }

    // Writes the whole snapshot; a snapshot that cannot be encoded is skipped and the next change writes
    // the state again.
    void persist();

    AppRoute m_route;
    std::optional<QUuid> m_selectedSongID;
    QString m_search;
    SongLibrarySort m_sort;
    std::optional<QUuid> m_libraryScrollAnchor;
    bool m_librarySidebarVisible = true;
    bool m_projectSidebarVisible;
    bool m_projectInspectorVisible;
    bool m_isOpeningProject = false;
    std::optional<QString> m_openError;
    LibraryRoute m_lastLibraryRoute;
    QMap<QString, ProjectRoute> m_projectRoutes;
    // The stored form of m_projectRoutes, made at the first write after it changed.
    std::optional<QByteArray> m_encodedProjectRoutes;
    const std::shared_ptr<AppNavigationStateStoring> m_store;
};

}  // namespace zoduze
