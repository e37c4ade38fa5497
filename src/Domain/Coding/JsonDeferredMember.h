#pragma once

#include "Domain/Coding/Json.h"

namespace zoduze::Json {

// As parse with a deferred member, except that the member's value is not checked at all: its extent is found
// from its brackets and strings alone, in one pass over its bytes, and what it holds is for its own decoding to
// refuse when it is read. All the rest of the text is checked as parse checks it. A text this cannot take apart
// that way (no object, the member missing or given twice, a key written with escapes, anything left open) is
// read by parse instead, with its checks and errors.
Value parseLeavingUnchecked(const QByteArray& utf8, QLatin1StringView key, Span& deferred);

}  // namespace zoduze::Json
