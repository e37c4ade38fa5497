#pragma once

#include <QObject>
#include <QVariantMap>

namespace zoduze {

// What the application does once it has finished launching. The program has no software updater of its
// own (updates come through the system's packages), so a bundle's update signing key starts nothing.
class StudioAppDelegate final : public QObject {
    Q_OBJECT
public:
    // `bundleValues` are the bundle's information entries (AppInfo's in the program).
    explicit StudioAppDelegate(QVariantMap bundleValues, QObject* parent = nullptr);
    ~StudioAppDelegate() override;

    // Run once, after the event loop has started.
    void applicationDidFinishLaunching();

    const QVariantMap& bundleValues() const { return m_bundleValues; }

private:
    const QVariantMap m_bundleValues;
};

}  // namespace zoduze
