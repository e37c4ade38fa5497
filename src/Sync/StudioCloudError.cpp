/*
 * Maps each kind of cloud error to one fixed sentence, with no detail of the failed call added.
 */
#include "Sync/StudioCloudError.h"

namespace zoduze {

QString StudioCloudError::message() const
{
    switch (kind()) {
    case Kind::notConfigured:
        return QStringLiteral("Zazadu Vodoro cloud services have not been configured for this build.");
    case Kind::malformedResponse: return QStringLiteral("The Studio service returned an unexpected response.");
    case Kind::unsupportedOutboxOperation:
        return QStringLiteral("This queued operation is not supported by the current sync client.");
    case Kind::missingLocalAudio: return QStringLiteral("The original local audio file could not be found.");
    }
    // Reached only by a value outside the enum, as every named kind returns above.
    return {};
}

}  // namespace zoduze
