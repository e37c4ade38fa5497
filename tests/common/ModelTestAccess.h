/*
 * Forwards each call to the accessor of the same name on the model passed in, so a test works on
 * the very objects that model uses and not on copies. The argument's type picks the overload: a
 * StudioAppModel mostly yields shared pointers, a SongWorkspaceModel mostly plain references. It
 * holds no state of its own.
 */
#pragma once

#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"

#include <memory>

namespace zoduze {

// The stores and devices the two models keep to themselves, for the tests and benchmarks that set up or check
// through them what no view may reach.
struct TestAccess {
    // The reference is to a const pointer, but the repository behind it stays mutable even through
    // a const model. Copy the pointer to share ownership; a kept reference does not.
    static const std::shared_ptr<LocalStudioRepository>& repository(const StudioAppModel& model)
    {
        return model.repository();
    }
    static const std::shared_ptr<AudioFileStore>& audioStore(const StudioAppModel& model) { return model.audioStore(); }
    // Takes a non-const model, unlike the workspace overload, so a test holding a const
    // StudioAppModel cannot call it.
    static StudioAudioRecorder& recorder(StudioAppModel& model) { return model.recorder(); }
    static TakePlaybackController& playback(StudioAppModel& model) { return model.playback(); }
    static const std::shared_ptr<ZoduzeProjectPackageStore>& projectStore(const StudioAppModel& model)
    {
        return model.projectStore();
    }
    static const std::shared_ptr<ZoduzeIdeaPackageStore>& ideaStore(const StudioAppModel& model)
    {
        return model.ideaStore();
    }
    static const std::shared_ptr<ArchiveIntakeStore>& archiveIntakeStore(const StudioAppModel& model)
    {
        return model.archiveIntakeStore();
    }
    static const std::shared_ptr<LocalWriterProfileStore>& profileStore(const StudioAppModel& model)
    {
        return model.profileStore();
    }
    static const std::shared_ptr<StudioAuthService>& authService(const StudioAppModel& model)
    {
        return model.authService();
    }
    static const std::shared_ptr<StudioSyncEngine>& syncEngine(const StudioAppModel& model)
    {
        return model.syncEngine();
    }

    // A plain reference gives the caller no share in ownership, so it must not be used after the
    // repository is destroyed.
    static LocalStudioRepository& repository(const SongWorkspaceModel& model) { return model.repository(); }
    static AudioFileStore& audioStore(const SongWorkspaceModel& model) { return model.audioStore(); }
    static StudioAudioRecorder& recorder(const SongWorkspaceModel& model) { return model.recorder(); }
    static TakePlaybackController& playback(const SongWorkspaceModel& model) { return model.playback(); }
    static MusicalSketchPlayer& musicalSketch(SongWorkspaceModel& model) { return model.musicalSketch(); }
    static ZoduzeProjectPackageStore& projectStore(const SongWorkspaceModel& model) { return model.projectStore(); }
    // Handed on as a pointer without a null check, so an empty one reaches the caller as it is.
    static const std::shared_ptr<StudioSyncEngine>& syncEngine(const SongWorkspaceModel& model)
    {
        return model.syncEngine();
    }
};

}  // namespace zoduze
