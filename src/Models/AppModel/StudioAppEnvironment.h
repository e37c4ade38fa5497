#pragma once

#include "Audio/AudioCaptureDevice.h"
#include "Audio/TakePlayer.h"
#include "Audio/ToneOutput.h"
#include "Domain/Sync/SyncRecords.h"
#include "Foundation/FileManagerService.h"
#include "Models/AppModel/StudioAppModel.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudServices.h"

#include <functional>
#include <memory>
#include <optional>

namespace zoduze {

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
    // Sees each step of every project package write, and what it codes.
    StagingObserver projectStagingObserver{};
    // The cloud services the model and every workspace it makes use; the system's when none is given.
    std::shared_ptr<StudioCloudServiceFactory> cloudServices{};

    // For tests only: the application model never has a cloud configuration and always starts with the
    // local session.
    std::optional<StudioCloudConfiguration> cloudConfiguration{};
    std::optional<StudioSession> session{};
    std::shared_ptr<StudioSessionReplacement> sessionReplacement{};
};

}  // namespace zoduze
