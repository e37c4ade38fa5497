// The start-up chain that runs once the stores are open: the writer profile, the interrupted recordings,
// the library and the onboarding decision, the text the last run kept in memory, then the search for missing
// project packages and the reconciliation of the idea and project packages, which the library does not wait for.
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Persistence/LocalWriterProfileStore.h"

namespace zoduze {

QCoro::Task<> StudioAppModel::restoreSession()
{
    // The model is idle only once the packages are reconciled too: what they bring can still change the list.
    const RunningOperation running(*this);
    // Each step reports its own failure and none throws, so start-up always reaches its end.
    co_await restoreLocalProfile();
    refreshRecoveryCandidates();
    // The library as the catalogue last saw it; the file system is asked only once it shows.
    const bool listed = co_await listLibrary();

    const bool onboardingSeen = UserDefaults().boolean(profileOnboardingSeenKey).value_or(false);
    assign(d->m_shouldPresentProfileOnboarding, !d->m_localProfile && !onboardingSeen,
           &StudioAppModel::shouldPresentProfileOnboardingChanged);
    assign(d->m_isLoading, false, &StudioAppModel::isLoadingChanged);

    // Text the last run could keep nowhere but in memory goes back to its songs before anything else reads
    // their packages.
    co_await giveBackUnwrittenEdits();
    // The catalogue already holds every idea and song as last seen; the packages only bring changes made
    // elsewhere, and the lists take them in as they arrive.
    if (listed) co_await lookForProjectPackages();
    co_await reconcileIdeaIndex();
    co_await reconcileProjectIndex();
    assign(d->m_isReconcilingProjects, false, &StudioAppModel::isReconcilingProjectsChanged);
}

QCoro::Task<> StudioAppModel::restoreLocalProfile()
{
    if (!d->m_profileStore) co_return;
    try {
        const auto snapshot = co_await internal::awaitWhileAlive(this, d->m_profileStore->load());
        if (!snapshot) co_return;
        assign(d->m_localProfile, snapshot->profile, &StudioAppModel::localProfileChanged);
        assign(d->m_localProfileAvatarData, snapshot->avatarPNGData, &StudioAppModel::localProfileAvatarDataChanged);
        // A cloud session keeps the name its account gave it.
        if (!d->m_session || d->m_session->isLocalDevelopment)
            assign(d->m_session, localSession(snapshot->profile.displayName), &StudioAppModel::sessionChanged);
    } catch (...) {
        setErrorMessage(QStringLiteral("Zoduze could not open the local writer profile: ")
                        + internal::currentErrorText());
    }
}

}  // namespace zoduze
