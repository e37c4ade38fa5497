/*
 * Turns the remembered window state into JSON bytes and back. Reading goes from restore() through
 * Json::decode to the fromJson functions, where a decoding error anywhere discards the whole
 * value. Writing makes two texts, one of the song modes and one of everything else with an empty
 * mode map, and splices the first into the second, so a caller can reuse the modes' text between
 * writes.
 */
#include "Navigation/AppNavigationSnapshot.h"

#include <vector>

namespace zoduze {

namespace {

// Both texts that encoded() joins are written with these options, so the result is in one style.
// The splice also depends on the compact form: indentation could put spaces inside the text it
// searches for.
const Json::WriteOptions writeOptions{.sortedKeys = true, .escapeSlashes = true, .indented = false};

Json::Value toJson(const QMap<QString, ProjectRoute>& routes)
{
    // The keys of a map are distinct, so the members go in without the per-key search of Object::set,
    // which would make a library of thousands of songs cost a quadratic scan on every keystroke.
    std::vector<Json::Object::Member> members;
    members.reserve(size_t(routes.size()));
    for (auto it = routes.cbegin(); it != routes.cend(); ++it) members.emplace_back(it.key(), rawValue(it.value()));
    return Json::Object(std::move(members));
}

void fromJson(const Json::Value& json, QMap<QString, ProjectRoute>& out, const Json::DateCoding& dates)
{
    if (!json.isObject()) throw Json::DecodingError(QStringLiteral("expected an object"));
    // Filled aside and moved to `out` at the end, so a bad entry leaves `out` as it was.
    QMap<QString, ProjectRoute> routes;
    for (const auto& [key, value] : json.asObject()) {
        ProjectRoute route{};
        try {
            // The qualified name passes over the map overload in this unnamed namespace and
            // reaches the one for a single route.
            zoduze::fromJson(value, route, dates);
        } catch (const Json::DecodingError& error) {
            // Both arguments go into one arg() call, which substitutes them in a single pass: a
            // key that itself contains "%2" is kept as it is.
            throw Json::DecodingError(QStringLiteral("\"%1\": %2").arg(key, error.detail()));
        }
        routes.insert(key, route);
    }
    out = std::move(routes);
}

}  // namespace

AppNavigationSnapshot AppNavigationSnapshot::restore(const std::optional<QByteArray>& stored)
{
    if (!stored) return {};
    try {
        auto snapshot = Json::decode<AppNavigationSnapshot>(*stored);
        // Compared only after the whole value has been decoded: a readable snapshot with version 2
        // is dropped here, while one whose fields no longer decode ends in the handler below.
        if (snapshot.version != currentVersion) return {};
        return snapshot;
    } catch (const Json::DecodingError&) {
        return {};
    }
}

QByteArray AppNavigationSnapshot::encoded() const
{
    return encoded(encodedProjectRoutes(projectRoutes));
}

QByteArray AppNavigationSnapshot::encodedProjectRoutes(const QMap<QString, ProjectRoute>& routes)
{
    return Json::write(toJson(routes), writeOptions);
}

QByteArray AppNavigationSnapshot::encoded(const QByteArray& encodedRoutes) const
{
    // QMap shares its data implicitly, so this copy does not duplicate the modes, and clearing it
    // leaves this snapshot's own map alone.
    AppNavigationSnapshot rest = *this;
    rest.projectRoutes.clear();
    QByteArray text = Json::write(toJson(rest), writeOptions);
    // Every quote inside a string is written escaped, so this text stands only where the key is.
    static const QByteArray emptyRoutes = QByteArrayLiteral("\"projectRoutes\":{}");
    const qsizetype at = text.indexOf(emptyRoutes);
    Q_ASSERT(at >= 0);
    // The searched text is 18 bytes long, so at + 16 is the opening brace: the two bytes "{}" give
    // way to `encodedRoutes`, while the key and colon stay. `encodedRoutes` must be a complete
    // JSON object, as nothing here checks it.
    return text.replace(at + emptyRoutes.size() - 2, 2, encodedRoutes);
}

bool operator==(const AppNavigationSnapshot& a, const AppNavigationSnapshot& b)
{
    return a.version == b.version && a.lastLibraryRoute == b.lastLibraryRoute && a.selectedSongID == b.selectedSongID
        && Same::value(a.search, b.search) && a.sort == b.sort && a.libraryScrollAnchor == b.libraryScrollAnchor
        && a.projectRoutes == b.projectRoutes && a.librarySidebarVisible == b.librarySidebarVisible
        && a.projectSidebarVisible == b.projectSidebarVisible && a.projectInspectorVisible == b.projectInspectorVisible;
}

Json::Value toJson(const AppNavigationSnapshot& snapshot, const Json::DateCoding& dates)
{
    // "projectRoutes" has to be written even for an empty map, since encoded() looks for that
    // empty object. The order of the calls does not show in the stored text, whose keys are
    // sorted.
    return ObjectWriter(dates)
        .field("version", snapshot.version)
        .field("lastLibraryRoute", snapshot.lastLibraryRoute)
        .field("selectedSongID", snapshot.selectedSongID)
        .field("search", snapshot.search)
        .field("sort", snapshot.sort)
        .field("libraryScrollAnchor", snapshot.libraryScrollAnchor)
        .raw("projectRoutes", toJson(snapshot.projectRoutes))
        .field("librarySidebarVisible", snapshot.librarySidebarVisible)
        .field("projectSidebarVisible", snapshot.projectSidebarVisible)
        .field("projectInspectorVisible", snapshot.projectInspectorVisible)
        .done();
}

void fromJson(const Json::Value& json, AppNavigationSnapshot& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    AppNavigationSnapshot snapshot;
    snapshot.version = reader.required<long long>("version");
    snapshot.lastLibraryRoute = reader.required<LibraryRoute>("lastLibraryRoute");
    snapshot.selectedSongID = reader.optional<QUuid>("selectedSongID");
    snapshot.search = reader.required<QString>("search");
    snapshot.sort = reader.required<SongLibrarySort>("sort");
    snapshot.libraryScrollAnchor = reader.optional<QUuid>("libraryScrollAnchor");
    const Json::Value* routes = reader.find("projectRoutes");
    // A null counts as a missing key, whereas an empty object is accepted and gives an empty map.
    if (!routes || routes->isNull()) throw Json::DecodingError(QStringLiteral("missing key \"projectRoutes\""));
    fromJson(*routes, snapshot.projectRoutes, dates);
    snapshot.librarySidebarVisible = reader.required<bool>("librarySidebarVisible");
    snapshot.projectSidebarVisible = reader.required<bool>("projectSidebarVisible");
    snapshot.projectInspectorVisible = reader.required<bool>("projectInspectorVisible");
    out = std::move(snapshot);
}

}  // namespace zoduze
