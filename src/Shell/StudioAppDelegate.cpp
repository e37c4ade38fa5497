#include "Shell/StudioAppDelegate.h"

#include "Foundation/AppInfo.h"
#include "Shell/StudioUpdateController.h"

namespace zoduze {

StudioAppDelegate::StudioAppDelegate(QVariantMap bundleValues, QObject* parent)
    : QObject(parent)
    , m_bundleValues(std::move(bundleValues))
{
}

StudioAppDelegate::~StudioAppDelegate() = default;

void StudioAppDelegate::applicationDidFinishLaunching()
{
    if (!m_bundleValues.contains(QString::fromLatin1(AppInfo::updateSigningKeyKey))) return;
    m_updaterController = std::make_unique<StudioUpdateController>();
}

}  // namespace zoduze
