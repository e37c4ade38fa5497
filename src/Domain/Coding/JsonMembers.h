#pragma once

#include "Domain/Coding/Json.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

namespace zoduze::Json {

// A member of the outermost object as it is written: its key's text between the quotes, and where its value lies.
struct MemberText {
    QByteArrayView key;
    Span value;
};

// The members of the outermost object in the order they are written, found from brackets and strings alone in one
// pass over the bytes, as parseLeavingUnchecked finds its member: nothing they hold is checked, nor what follows the
// last of them; only parse tells whether the text is JSON. Absent when the text does not take apart that way (no
// object, a key written with escapes, anything left open).
std::optional<std::vector<MemberText>> outerMembers(QByteArrayView utf8);

}  // namespace zoduze::Json
