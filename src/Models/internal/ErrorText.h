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

// The sentence of the failure being handled; only inside a catch handler. The one place that tells the kinds
// of failure apart, so that every operation can end in `catch (...)` and nothing it throws, of whatever type,
// leaves it for the event loop.
inline QString currentErrorText()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return errorText(error);
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

}  // namespace zoduze::internal
