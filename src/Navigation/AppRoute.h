#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Navigation/LibraryRoute.h"
#include "Navigation/ProjectRoute.h"

#include <QUuid>

namespace zoduze {

// Where the primary window is: the library on one of its routes, or one song in one of its modes.
struct AppRoute {
    enum class Kind { library, project };

    Kind kind = Kind::library;
    LibraryRoute libraryRoute;                        // only read for `library`
    QUuid songID;                                     // only read for `project`
    ProjectRoute projectRoute = ProjectRoute::write;  // only read for `project`

    static AppRoute library(LibraryRoute route) { return {Kind::library, std::move(route), {}, ProjectRoute::write}; }
    static AppRoute project(QUuid songID, ProjectRoute route) { return {Kind::project, {}, songID, route}; }

    bool isLibrary() const { return kind == Kind::library; }
    bool isProject() const { return kind == Kind::project; }

    friend bool operator==(const AppRoute&, const AppRoute&);
};

size_t qHash(const AppRoute& route, size_t seed = 0) noexcept;

template <>
struct EnumTexts<AppRoute::Kind> {
    static constexpr std::array names{"library", "project"};
};

// {"library":{"_0":<library route>}} or {"project":{"_0":"<song UUID>","_1":"<mode>"}}, read by the same
// one-case-key rule as a library route.
Json::Value toJson(const AppRoute& route, const Json::DateCoding& = {});
void fromJson(const Json::Value& json, AppRoute& out, const Json::DateCoding&);

// What the left rail shows.
enum class SidebarContext { library, songForm };

template <>
struct EnumTexts<SidebarContext> {
    static constexpr std::array names{"library", "songForm"};
};

// What the right rail shows.
enum class InspectorContext { none, project };

template <>
struct EnumTexts<InspectorContext> {
    static constexpr std::array names{"none", "project"};
};

struct AppToolbarCapabilities {
    bool canCreateProject = false;
    bool canOpenProject = false;
    bool canOpenInNewWindow = false;
    bool canNavigateBack = false;
    bool canToggleInspector = false;

    friend bool operator==(const AppToolbarCapabilities&, const AppToolbarCapabilities&) = default;
};

// Opens a song in a window of its own and keys that window: each request has a fresh `id`, so two requests
// for one song are two windows (which share the song's one workspace model).
struct ProjectWindowRequest {
    QUuid id;
    QUuid songID;

    friend bool operator==(const ProjectWindowRequest&, const ProjectWindowRequest&) = default;
};

size_t qHash(const ProjectWindowRequest& request, size_t seed = 0) noexcept;

// {"id":"<UUID>","songID":"<UUID>"}; both required, other keys ignored.
Json::Value toJson(const ProjectWindowRequest& request, const Json::DateCoding& = {});
void fromJson(const Json::Value& json, ProjectWindowRequest& out, const Json::DateCoding&);

}  // namespace zoduze
