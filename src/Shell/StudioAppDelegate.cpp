#include "Shell/StudioAppDelegate.h"

namespace zoduze {

StudioAppDelegate::StudioAppDelegate(QVariantMap bundleValues, QObject* parent)
    : QObject(parent)
    , m_bundleValues(std::move(bundleValues))
{
}

StudioAppDelegate::~StudioAppDelegate() = default;

void StudioAppDelegate::applicationDidFinishLaunching()
{
    // Nothing waits for the end of launching yet: no updater is made, with or without a signing key.
}

}  // namespace zoduze
