#pragma once

#include "Foundation/StudioError.h"

#include <QString>

#include <exception>

namespace zoduze::internal {

// The sentence a person sees for a failure a model caught: a StudioError's own message, else whatever the
// exception says about itself.
inline QString errorText(const std::exception& error)
{
    if (const auto* studioError = dynamic_cast<const StudioError*>(&error)) return studioError->message();
    return QString::fromUtf8(error.what());
}

}  // namespace zoduze::internal
