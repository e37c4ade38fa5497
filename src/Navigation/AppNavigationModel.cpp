/*
 * Keeps one window's navigation state in memory, signals its changes and writes it to a store.
 * Construction fills the members from the snapshot that the store loads. From then on the setters
 * and the opening steps change members through assign(), and those that touch stored state end in
 * persist(), which encodes the members as they stand at that moment. The modes chosen per song
 * live in a map whose encoded text is cached beside it, so a change to the map must also drop that
 * text.
 */
#include "Navigation/AppNavigationModel.h"

#include "Domain/Coding/Text.h"

namespace zoduze {

// `store` is copied and not moved into the delegated call: the order in which arguments are
// evaluated is unspecified, so a move could empty the pointer before store->load() runs. The
// pointer must not be null.
AppNavigationModel::AppNavigationModel(std::shared_ptr<AppNavigationStateStoring> store, QObject* parent)
    : AppNavigationModel(store, AppNavigationSnapshot::restore(store->load()), parent)
{
}

AppNavigationModel::AppNavigationModel(std::shared_ptr<AppNavigationStateStoring> store,
                                       const AppNavigationSnapshot& restored, QObject* parent)
    : QObject(parent)
    , m_route(AppRoute::library(restored.lastLibraryRoute))
    , m_selectedSongID(restored.selectedSongID)
    , m_search(restored.search)
    , m_sort(restored.sort)
    , m_libraryScrollAnchor(restored.libraryScrollAnchor)
    , m_projectSidebarVisible(restored.projectSidebarVisible)
    , m_projectInspectorVisible(restored.projectInspectorVisible)
    , m_lastLibraryRoute(restored.lastLibraryRoute)
    , m_projectRoutes(restored.projectRoutes)
    , m_store(std::move(store))
{
}

void AppNavigationModel::setSelectedSongID(std::optional<QUuid> songID)
{
    // The signal goes out before the write. A directly connected slot that sets another value
    // therefore stores first, and the write below then stores the state including that change.
    assign(m_selectedSongID, songID, &AppNavigationModel::selectedSongIDChanged);
    persist();
}

void AppNavigationModel::setSearch(const QString& search)
{
    assign(m_search, search, &AppNavigationModel::searchChanged);
    persist();
}

void AppNavigationModel::setSort(SongLibrarySort sort)
{
    assign(m_sort, sort, &AppNavigationModel::sortChanged);
    persist();
}

void AppNavigationModel::setLibraryScrollAnchor(std::optional<QUuid> songID)
{
    assign(m_libraryScrollAnchor, songID, &AppNavigationModel::libraryScrollAnchorChanged);
    persist();
}

void AppNavigationModel::setProjectSidebarVisible(bool visible)
{
    assign(m_projectSidebarVisible, visible, &AppNavigationModel::projectSidebarVisibleChanged);
    persist();
}

void AppNavigationModel::setProjectInspectorVisible(bool visible)
{
    assign(m_projectInspectorVisible, visible, &AppNavigationModel::projectInspectorVisibleChanged);
    persist();
}

void AppNavigationModel::setLibrarySidebarVisible(bool visible)
{
    // The value still enters snapshot(), so the next write made for another reason carries it
    // along.
    assign(m_librarySidebarVisible, visible, &AppNavigationModel::librarySidebarVisibleChanged);
}

std::optional<ProjectRoute> AppNavigationModel::activeProjectRoute() const
{
    if (m_route.isProject()) return m_route.projectRoute;
    return std::nullopt;
}

SidebarContext AppNavigationModel::sidebarContext() const
{
    return m_route.isProject() ? SidebarContext::songForm : SidebarContext::library;
}

InspectorContext AppNavigationModel::inspectorContext() const
{
    return m_route.isProject() ? InspectorContext::project : InspectorContext::none;
}

AppToolbarCapabilities AppNavigationModel::toolbarCapabilities() const
{
    // The flags are positional, in the order AppToolbarCapabilities declares them. The third is on
    // for an open song, but in the library it follows the selection.
    if (m_route.isProject()) return {false, false, true, true, true};
    return {true, true, m_selectedSongID.has_value(), false, false};
}

AppNavigationSnapshot AppNavigationModel::snapshot() const
{
    return AppNavigationSnapshot{AppNavigationSnapshot::currentVersion,
                                 m_lastLibraryRoute,
                                 m_selectedSongID,
                                 m_search,
                                 m_sort,
                                 m_libraryScrollAnchor,
                                 m_projectRoutes,
                                 m_librarySidebarVisible,
                                 m_projectSidebarVisible,
                                 m_projectInspectorVisible};
}

void AppNavigationModel::selectLibrary(const LibraryRoute& route)
{
    // Set before the route is published, so that a routeChanged() observer reading
    // activeLibraryRoute() already gets the new one.
    m_lastLibraryRoute = route;
    if (m_route.isLibrary()) assign(m_route, AppRoute::library(route), &AppNavigationModel::routeChanged);
    persist();
}

void AppNavigationModel::beginOpeningProject()
{
    assign(m_isOpeningProject, true, &AppNavigationModel::isOpeningProjectChanged);
    assign(m_openError, std::nullopt, &AppNavigationModel::openErrorChanged);
}

void AppNavigationModel::completeOpeningProject(QUuid songID)
{
    const ProjectRoute route = lastProjectRoute(songID);
    // Selected before the route changes, so observers of routeChanged() find the selection on the
    // song being entered. This call already stores a snapshot; the persist() at the end stores the
    // state again after the remaining signals.
    setSelectedSongID(songID);
    assign(m_route, AppRoute::project(songID, route), &AppNavigationModel::routeChanged);
    assign(m_isOpeningProject, false, &AppNavigationModel::isOpeningProjectChanged);
    assign(m_openError, std::nullopt, &AppNavigationModel::openErrorChanged);
    persist();
}

void AppNavigationModel::failOpeningProject(const QString& message)
{
    assign(m_isOpeningProject, false, &AppNavigationModel::isOpeningProjectChanged);
    assign(m_openError, message, &AppNavigationModel::openErrorChanged);
}

void AppNavigationModel::clearOpenError()
{
    assign(m_openError, std::nullopt, &AppNavigationModel::openErrorChanged);
}

void AppNavigationModel::selectProjectRoute(ProjectRoute route)
{
    if (!m_route.isProject()) return;
    const QUuid songID = m_route.songID;
    m_projectRoutes.insert(Text::uuidText(songID), route);
    // Dropped before the route is published: an observer of routeChanged() may call a setter that
    // persists, and that write would otherwise store the old modes.
    m_encodedProjectRoutes.reset();
    assign(m_route, AppRoute::project(songID, route), &AppNavigationModel::routeChanged);
    persist();
}

void AppNavigationModel::returnToLibrary()
{
    assign(m_route, AppRoute::library(m_lastLibraryRoute), &AppNavigationModel::routeChanged);
    assign(m_isOpeningProject, false, &AppNavigationModel::isOpeningProjectChanged);
    persist();
}

ProjectRoute AppNavigationModel::lastProjectRoute(QUuid songID) const
{
    // The key must come from the same Text::uuidText() that selectProjectRoute() inserts under, or
    // the lookup misses and falls back to write.
    return m_projectRoutes.value(Text::uuidText(songID), ProjectRoute::write);
}

ProjectWindowRequest AppNavigationModel::makeAdditionalWindowRequest(QUuid songID) const
{
    return ProjectWindowRequest{Text::newUuid(), songID};
}

void AppNavigationModel::persist()
{
    try {
        // Three search changes in a row encode the map at most once. If encoding it throws, the
        // cache stays empty and the next write tries again.
        if (!m_encodedProjectRoutes)
            m_encodedProjectRoutes = AppNavigationSnapshot::encodedProjectRoutes(m_projectRoutes);
        m_store->save(snapshot().encoded(*m_encodedProjectRoutes));
    } catch (const Json::EncodingError&) {
    }
}

}  // namespace zoduze
