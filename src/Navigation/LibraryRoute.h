#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Projects/LibraryQuery.h"

#include <QString>

namespace zoduze {

// A section of the library. Only `tag` carries a value, its tag text; two tag routes are the same route
// when their texts are canonically equivalent.
struct LibraryRoute {
    enum class Kind { recent, ideas, pinned, allSongs, shared, reviews, archive, tag };

    Kind kind = Kind::recent;
    QString tagText;  // only read for `tag`

    static LibraryRoute recent() { return {Kind::recent, {}}; }
    static LibraryRoute ideas() { return {Kind::ideas, {}}; }
    static LibraryRoute pinned() { return {Kind::pinned, {}}; }
    static LibraryRoute allSongs() { return {Kind::allSongs, {}}; }
    static LibraryRoute shared() { return {Kind::shared, {}}; }
    static LibraryRoute reviews() { return {Kind::reviews, {}}; }
    static LibraryRoute archive() { return {Kind::archive, {}}; }
    static LibraryRoute tag(QString text) { return {Kind::tag, std::move(text)}; }

    // The tag text itself for a tag route.
    QString title() const;
    // The name of the route's symbol in the design system's symbol set.
    QString systemImage() const;
    // What the library lists on this route; Ideas has no filter of its own and lists all songs.
    SongLibraryFilter queryFilter() const;

    friend bool operator==(const LibraryRoute&, const LibraryRoute&);
};

// Over the decomposed tag text, so canonically equivalent tags hash alike.
size_t qHash(const LibraryRoute& route, size_t seed = 0) noexcept;

// The case names, which are also the keys of the coded form.
template <>
struct EnumTexts<LibraryRoute::Kind> {
    static constexpr std::array names{"recent", "ideas", "pinned", "allSongs", "shared", "reviews", "archive", "tag"};
};

// {"recent":{}} or {"tag":{"_0":"text"}}. Reading takes the one case-name key and ignores any other key;
// none or two case names fail.
Json::Value toJson(const LibraryRoute& route, const Json::DateCoding& = {});
void fromJson(const Json::Value& json, LibraryRoute& out, const Json::DateCoding&);

}  // namespace zoduze
