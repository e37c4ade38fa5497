#pragma once

// What a benchmark's song workspace runs on: a folder of its own and the device fakes of the tests.

#include "Audio/StudioAudioRecorder.h"
#include "Audio/TakePlaybackController.h"

#include "common/FakeCaptureDevice.h"
#include "common/FakeTakePlayer.h"

#include <QTemporaryDir>

#include <memory>

namespace zoduze::bench {

struct WorkspaceDevices {
    QTemporaryDir folder;
    testing::FakeCaptureDevice::Controls microphone;
    testing::FakeTakePlayers players;
    StudioAudioRecorder recorder{std::make_unique<testing::FakeCaptureDevice>(microphone)};
    TakePlaybackController playback{players.factory()};
};

}  // namespace zoduze::bench
