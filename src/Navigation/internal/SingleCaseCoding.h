#pragma once

#include "Domain/Coding/Json.h"

#include <span>

// The keyed form shared by the routes whose cases carry values: an object with one key, the case name.
namespace zoduze::SingleCaseCoding {

// The index in `caseNames` of the one case name among the object's keys. Other keys are ignored, so that a
// later version may add beside the case; none or several case names fail with a type mismatch.
qsizetype caseIndex(const Json::Value& json, std::span<const char* const> caseNames);

// The value under a case without payload must still be an object; what it holds is ignored.
void requireEmptyPayload(const Json::Value& payload);

}  // namespace zoduze::SingleCaseCoding
