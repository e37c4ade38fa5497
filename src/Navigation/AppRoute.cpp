/*
 * Compares, hashes and codes the primary window's place and the request that opens a song's
 * window. The kind settles which fields count, and equality, hash and JSON all branch on it alike,
 * so a value left in a field of the other kind changes none of them. Reading finds the case key
 * first and then takes the payload under it.
 */
#include "Navigation/AppRoute.h"

#include "Navigation/internal/SingleCaseCoding.h"

#include <QHash>

namespace zoduze {

bool operator==(const AppRoute& a, const AppRoute& b)
{
    if (a.kind != b.kind) return false;
    if (a.isLibrary()) return a.libraryRoute == b.libraryRoute;
    return a.songID == b.songID && a.projectRoute == b.projectRoute;
}

size_t qHash(const AppRoute& route, size_t seed) noexcept
{
    // The :: is needed for an int: the qHash overloads of this namespace hide the global ones from
    // plain lookup.
    seed = ::qHash(int(route.kind), seed);
    if (route.isLibrary()) return qHash(route.libraryRoute, seed);
    return ::qHash(int(route.projectRoute), ::qHash(route.songID, seed));
}

Json::Value toJson(const AppRoute& route, const Json::DateCoding& dates)
{
    ObjectWriter payload(dates);
    if (route.isLibrary()) {
        payload.field("_0", route.libraryRoute);
    } else {
        payload.field("_0", route.songID).field("_1", route.projectRoute);
    }
    Json::Object object;
    object.set(rawValue(route.kind), payload.done());
    return object;
}

void fromJson(const Json::Value& json, AppRoute& out, const Json::DateCoding& dates)
{
    const auto kind = AppRoute::Kind(SingleCaseCoding::caseIndex(json, EnumTexts<AppRoute::Kind>::names));
    // The dereference relies on caseIndex, which throws unless exactly one case name is among the
    // keys.
    const ObjectReader payload(*json.find(rawValue(kind)), dates);
    if (kind == AppRoute::Kind::library) {
        out = AppRoute::library(payload.required<LibraryRoute>("_0"));
        return;
    }
    // Read before the call below because C++ leaves the order of arguments open; `out` is assigned
    // once both are read.
    const auto songID = payload.required<QUuid>("_0");
    out = AppRoute::project(songID, payload.required<ProjectRoute>("_1"));
}

size_t qHash(const ProjectWindowRequest& request, size_t seed) noexcept
{
    return ::qHash(request.songID, ::qHash(request.id, seed));
}

Json::Value toJson(const ProjectWindowRequest& request, const Json::DateCoding& dates)
{
    return ObjectWriter(dates).field("id", request.id).field("songID", request.songID).done();
}

void fromJson(const Json::Value& json, ProjectWindowRequest& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    const auto id = reader.required<QUuid>("id");
    out = ProjectWindowRequest{id, reader.required<QUuid>("songID")};
}

}  // namespace zoduze
