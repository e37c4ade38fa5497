#pragma once

#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/ModelTestAccess.h"

#include <qcoro/qcorotask.h>

#include <exception>

namespace zoduze {

// Runs the application model's private steps to their end, for the tests of what they do on their own.
class StudioAppModelTestAccess {
public:
    static ZoduzeProjectV1 projectSnapshot(StudioAppModel& model, const SongRecord& song)
    {
        return QCoro::waitFor(model.projectSnapshot(song));
    }
    static void writeProjectSnapshot(StudioAppModel& model, const SongRecord& song)
    {
        QCoro::waitFor(model.writeProjectSnapshot(song));
    }
    // Takes the package in as a copy of the song that the catalogue's copy holds as it is (no save history).
    static std::optional<SongAdoption> adoptPackage(StudioAppModel& model, const ZoduzeProjectV1& project,
                                                    std::optional<QList<SongTake>> restoredTakes)
    {
        return QCoro::waitFor(model.takeIn(PackageArrival{project, std::move(restoredTakes)},
                                           ZoduzeProjectPackageMark{project.song.revision, QString(), {}}));
    }
    // The deferred library refresh: what it waits for and whether it waits now.
    static std::chrono::milliseconds libraryRefreshInterval(const StudioAppModel& model)
    {
        return model.d->m_loadTask.intervalAsDuration();
    }
    static bool isLibraryRefreshScheduled(const StudioAppModel& model) { return model.d->m_loadTask.isActive(); }
    // Brings the songs from `shown` to the list whose parts `parts` gives, as the end of a listing does, and
    // throws what it throws. (A task that throws never ends a plain waitFor: the failure stays in the task
    // that waits for it, and the waiting loop is never told to stop.)
    static bool publishEverySong(StudioAppModel& model, QList<SongListingRow> shown, QFuture<SongListingPart> parts)
    {
        model.d->m_songs = std::move(shown);
        std::exception_ptr failure;
        const bool published = QCoro::waitFor([&]() -> QCoro::Task<bool> {
            try {
                co_return co_await model.publishEverySong(std::move(parts), [] { return true; });
            } catch (...) {
                failure = std::current_exception();
            }
            co_return false;
        }());
        if (failure) std::rethrow_exception(failure);
        return published;
    }
    static void reconcileProjectIndex(StudioAppModel& model) { QCoro::waitFor(model.reconcileProjectIndex()); }
    static void reconcileIdeaIndex(StudioAppModel& model) { QCoro::waitFor(model.reconcileIdeaIndex()); }
    // What saving a profile does to the model's own state, without the store.
    static void setLocalProfile(StudioAppModel& model, const LocalWriterProfileV1& profile)
    {
        model.assign(model.d->m_localProfile, profile, &StudioAppModel::localProfileChanged);
        model.assign(model.d->m_session, model.localSession(profile.displayName), &StudioAppModel::sessionChanged);
    }
};

}  // namespace zoduze
