#pragma once

#include <QObject>
#include <QVariantMap>

#include <memory>

namespace zoduze {

class StudioUpdateController;

// What the application does once it has finished launching: it starts the updater when the bundle is set
// up for signed updates.
class StudioAppDelegate final : public QObject {
    Q_OBJECT
public:
    // `bundleValues` are the bundle's information entries (AppInfo's in the program).
    explicit StudioAppDelegate(QVariantMap bundleValues, QObject* parent = nullptr);
    ~StudioAppDelegate() override;

    // Makes the updater when the bundle carries an update signing key; only its presence counts, an empty key
    // too. Run once, after the event loop has started.
    void applicationDidFinishLaunching();

    StudioUpdateController* updaterController() const { return m_updaterController.get(); }

private:
    const QVariantMap m_bundleValues;
    std::unique_ptr<StudioUpdateController> m_updaterController;
};

}  // namespace zoduze
