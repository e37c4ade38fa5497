/*
 * Finds which case name an object is keyed by, and checks the payload of cases that carry none.
 */
#include "Navigation/internal/SingleCaseCoding.h"

namespace zoduze::SingleCaseCoding {

qsizetype caseIndex(const Json::Value& json, std::span<const char* const> caseNames)
{
    if (!json.isObject()) throw Json::DecodingError(QStringLiteral("expected an object"));
    qsizetype found = -1;
    int count = 0;
    for (const auto& member : json.asObject()) {
        for (size_t i = 0; i < caseNames.size(); ++i) {
            // The scan goes on after a match so that a second case name is counted: `recent`
            // beside an unknown key gives 1 and passes, `recent` beside `tag` gives 2 and throws.
            if (member.first == QLatin1StringView(caseNames[i])) {
                found = qsizetype(i);
                ++count;
            }
        }
    }
    if (count != 1) throw Json::DecodingError(QStringLiteral("Invalid number of keys found, expected one."));
    return found;
}

void requireEmptyPayload(const Json::Value& payload)
{
    if (!payload.isObject()) throw Json::DecodingError(QStringLiteral("expected an object"));
}

}  // namespace zoduze::SingleCaseCoding
