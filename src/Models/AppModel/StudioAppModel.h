#pragma once

#include "Audio/AudioCaptureDevice.h"
#include "Audio/StudioAudioRecorder.h"
#include "Audio/TakePlaybackController.h"
#include "Audio/TakePlayer.h"
#include "Audio/ToneOutput.h"
#include "Domain/Sync/SyncRecords.h"
#include "Foundation/FileManagerService.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace zoduze {

// Hands a running model a new session, as a completed cloud sign-in would, so that tests can watch what
// reacts to a session that turns into a cloud session. Only tests make one.
class StudioSessionReplacement final : public QObject {
    Q_OBJECT
public:
    void replace(const StudioSession& session) { emit replaced(session); }

signals:
    void replaced(const zoduze::StudioSession& session);
};

// What the application model is built from. The application passes nothing and gets the system's devices,
// file manager and stores as they are; tests pass fakes, checkpoints and a cloud state to start from, naming
// the members they set (every member has its default, so a designated initialiser may leave any out).
struct StudioAppEnvironment {
    std::function<std::unique_ptr<AudioCaptureDevice>()> makeCaptureDevice = makeSystemAudioCaptureDevice;
    TakePlayerFactory makeTakePlayer = openDeviceTakePlayer;
    // Each song workspace makes its own tone output for its sketch player.
    std::function<std::unique_ptr<ToneOutput>()> makeToneOutput = makeDeviceToneOutput;
    std::shared_ptr<FileManagerService> fileManager = makeSystemFileManagerService();
    // Called at the checkpoints of every package write; may throw to fail it.
    ZoduzeProjectPackageStore::WriteCheckpoint projectWriteCheckpoint{};
    ZoduzeIdeaPackageStore::WriteCheckpoint ideaWriteCheckpoint{};

    // For tests only: the application model never has a cloud configuration and always starts with the
    // local session.
    std::optional<StudioCloudConfiguration> cloudConfiguration{};
    std::optional<StudioSession> session{};
    std::shared_ptr<StudioSessionReplacement> sessionReplacement{};
};

// The one application-wide model. Lives on the main thread; each published value has its change signal.
class StudioAppModel final : public QObject {
    Q_OBJECT
public:
    using Environment = StudioAppEnvironment;

    explicit StudioAppModel(Environment environment = {});
    ~StudioAppModel() override;

    const Environment& environment() const { return m_environment; }

    // The only recorder and the only take player of the process.
    StudioAudioRecorder& recorder() { return m_recorder; }
    TakePlaybackController& playback() { return m_playback; }

    const std::optional<StudioSession>& session() const { return m_session; }
    bool isCloudConfigured() const { return m_environment.cloudConfiguration.has_value(); }

signals:
    void sessionChanged();

private:
    void setSession(const std::optional<StudioSession>& session);

    Environment m_environment;
    StudioAudioRecorder m_recorder;
    TakePlaybackController m_playback;
    std::optional<StudioSession> m_session;
};

}  // namespace zoduze
