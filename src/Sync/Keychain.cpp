/*
 * Gives each kind of keychain failure a fixed sentence; the keychain's own text is left out and
 * stays available through detail().
 */
#include "Sync/Keychain.h"

namespace zoduze {

QString KeychainError::message() const
{
    switch (kind()) {
    case Kind::unavailable: return QStringLiteral("The system keychain is not available.");
    case Kind::accessDenied: return QStringLiteral("Access to the system keychain was denied.");
    case Kind::failed: return QStringLiteral("The system keychain could not complete the request.");
    }
    return {};
}

}  // namespace zoduze
