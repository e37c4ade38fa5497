#pragma once

#include "Foundation/StudioError.h"

#include <QString>

#include <exception>

namespace zoduze {

// The sentence a person sees for a failure: a StudioError's own, else what the library said.
inline QString failureText(const std::exception& error)
{
    if (const auto* studioError = dynamic_cast<const StudioError*>(&error)) return studioError->message();
    return QString::fromUtf8(error.what());
}

}  // namespace zoduze
