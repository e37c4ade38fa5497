/*
 * Gives each library section its title, symbol and song filter, and compares, hashes and codes the
 * sections. The lookups are switches over the kind, and the text matters only for a tag. Equality
 * and hashing must agree on what makes two tags the same, or a hash table would miss an equal
 * route. The coded form is one case name over a payload object, checked through the shared
 * case-key helpers when read.
 */
#include "Navigation/LibraryRoute.h"

#include "Navigation/internal/SingleCaseCoding.h"

#include <QHash>

namespace zoduze {

QString LibraryRoute::title() const
{
    switch (kind) {
    case Kind::recent: return QStringLiteral("Recent");
    case Kind::ideas: return QStringLiteral("Ideas");
    case Kind::pinned: return QStringLiteral("Pinned");
    case Kind::allSongs: return QStringLiteral("All Songs");
    case Kind::shared: return QStringLiteral("Shared With Me");
    case Kind::reviews: return QStringLiteral("Reviews");
    case Kind::archive: return QStringLiteral("Archive");
    case Kind::tag: return tagText;
    }
    // Reached only if the kind holds a value outside the enum; leaving out `default` lets the
    // compiler warn of a case without its title.
    return {};
}

QString LibraryRoute::systemImage() const
{
    switch (kind) {
    case Kind::recent: return QStringLiteral("clock");
    case Kind::ideas: return QStringLiteral("lightbulb");
    case Kind::pinned: return QStringLiteral("pin");
    case Kind::allSongs: return QStringLiteral("music.note.list");
    case Kind::shared: return QStringLiteral("person.2");
    case Kind::reviews: return QStringLiteral("text.bubble");
    case Kind::archive: return QStringLiteral("archivebox");
    case Kind::tag: return QStringLiteral("tag");
    }
    return {};
}

SongLibraryFilter LibraryRoute::queryFilter() const
{
    switch (kind) {
    case Kind::recent: return SongLibraryFilter::recent();
    case Kind::ideas:
    case Kind::allSongs: return SongLibraryFilter::all();
    case Kind::pinned: return SongLibraryFilter::pinned();
    case Kind::shared: return SongLibraryFilter::shared();
    case Kind::reviews: return SongLibraryFilter::reviews();
    case Kind::archive: return SongLibraryFilter::archived();
    case Kind::tag: return SongLibraryFilter::tag(tagText);
    }
    return SongLibraryFilter::all();
}

bool operator==(const LibraryRoute& a, const LibraryRoute& b)
{
    if (a.kind != b.kind) return false;
    // Outside `tag` the text is not looked at: two pinned routes are equal whatever they hold in
    // it.
    return a.kind != LibraryRoute::Kind::tag || Text::canonicallyEqual(a.tagText, b.tagText);
}

size_t qHash(const LibraryRoute& route, size_t seed) noexcept
{
    seed = ::qHash(int(route.kind), seed);
    if (route.kind != LibraryRoute::Kind::tag) return seed;
    // An é stored as U+00E9 decomposes to e plus U+0301, so it hashes like the two-character
    // spelling that operator== calls equal.
    return ::qHash(route.tagText.normalized(QString::NormalizationForm_D), seed);
}

Json::Value toJson(const LibraryRoute& route, const Json::DateCoding&)
{
    Json::Object payload;
    if (route.kind == LibraryRoute::Kind::tag) payload.set(QStringLiteral("_0"), route.tagText);
    Json::Object object;
    // Set even when the payload stays empty, since reading demands an object under the case name.
    object.set(rawValue(route.kind), std::move(payload));
    return object;
}

void fromJson(const Json::Value& json, LibraryRoute& out, const Json::DateCoding& dates)
{
    const auto kind = LibraryRoute::Kind(SingleCaseCoding::caseIndex(json, EnumTexts<LibraryRoute::Kind>::names));
    const Json::Value& payload = *json.find(rawValue(kind));
    if (kind != LibraryRoute::Kind::tag) {
        SingleCaseCoding::requireEmptyPayload(payload);
        out = LibraryRoute{kind, {}};
        return;
    }
    out = LibraryRoute::tag(ObjectReader(payload, dates).required<QString>("_0"));
}

}  // namespace zoduze
