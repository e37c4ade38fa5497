#include "Sync/StudioCloudError.h"

namespace zoduze {

QString StudioCloudError::message() const
{
    switch (kind()) {
    case Kind::notConfigured:
        return QStringLiteral("Zazadu Vodoro cloud services have not been configured for this build.");
    }
    return {};
}

}  // namespace zoduze
