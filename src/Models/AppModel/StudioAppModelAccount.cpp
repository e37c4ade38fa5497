// The account entry points and the local writer profile. This build has no account service, so the
// cloud courses below never run: signing up or in answers with a sentence, and every session is local.
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"
#include "Persistence/LocalWriterProfileStore.h"
#include "Sync/StudioCloudServices.h"
#include "Sync/StudioSyncEngine.h"

#include <exception>
#include <utility>

namespace zoduze {

QCoro::Task<bool> StudioAppModel::signUp(QString email, QString password)
{
    if (!d->m_authService) {
        setErrorMessage(
            QStringLiteral("Cloud account creation is coming soon. Local projects do not require an account."));
        co_return false;
    }
    assign(d->m_isLoading, true, &StudioAppModel::isLoadingChanged);
    auto signingUp = guarded([&]() -> QCoro::Task<> {
        const std::shared_ptr<StudioAuthService> service = d->m_authService;
        co_await internal::awaitWhileAlive(this, service->signUp(std::move(email), std::move(password)));
        setErrorMessage(QStringLiteral("Check your email to finish creating the account."));
    });
    const bool signedUp = co_await signingUp;
    assign(d->m_isLoading, false, &StudioAppModel::isLoadingChanged);
    co_return signedUp;
}

QCoro::Task<bool> StudioAppModel::signIn(QString email, QString password)
{
    if (!d->m_authService) {
        setErrorMessage(QStringLiteral("This Zazadu Vodoro build has no approved cloud configuration."));
        co_return false;
    }
    const std::shared_ptr<StudioAuthService> service = d->m_authService;
    co_return co_await signInWithService([service, email, password] { return service->signIn(email, password); }, true);
}

QCoro::Task<bool> StudioAppModel::signInWithGoogle()
{
    if (!d->m_authService) {
        setErrorMessage(QStringLiteral("Cloud sign-in is coming soon. Local projects do not require an account."));
        co_return false;
    }
    const std::shared_ptr<StudioAuthService> service = d->m_authService;
    co_return co_await signInWithService([service] { return service->signInWithGoogle(); }, true);
}

QCoro::Task<bool> StudioAppModel::signInWithService(std::function<QFuture<StudioSession>()> request, bool showsLoading)
{
    // Nothing stops a second attempt while one runs; each sets and clears the flag.
    if (showsLoading) assign(d->m_isLoading, true, &StudioAppModel::isLoadingChanged);
    auto signingIn = guarded([&]() -> QCoro::Task<> {
        StudioSession session = co_await internal::awaitWhileAlive(this, request());
        assign(d->m_session, std::move(session), &StudioAppModel::sessionChanged);
    });
    const bool signedIn = co_await signingIn;
    if (signedIn) {
        co_await configureCloudSync();
        co_await synchronize();
        co_await refreshLibrary();
    }
    if (showsLoading) assign(d->m_isLoading, false, &StudioAppModel::isLoadingChanged);
    co_return signedIn;
}

QCoro::Task<bool> StudioAppModel::consumeAuthCallback(QUrl url)
{
    // Every URL the desktop opens that is not a file comes here; without a service none can mean anything.
    if (!d->m_authService) co_return false;
    const std::shared_ptr<StudioAuthService> service = d->m_authService;
    co_return co_await signInWithService([service, url] { return service->consumeCallback(url); }, false);
}

QCoro::Task<> StudioAppModel::configureCloudSync()
{
    // Only a signed-in cloud account has anything to sync with; the local session never does.
    if (!d->m_authService || !d->m_session || d->m_session->isLocalDevelopment || !d->m_repository || !d->m_audioStore)
        co_return;
    auto configuring = guarded([&]() -> QCoro::Task<> {
        d->m_syncEngine = std::make_shared<StudioSyncEngine>(
            d->m_repository, d->m_cloudServices->makeRemoteAPI(*d->m_authService), d->m_audioStore->rootPath());
        co_return;
    });
    co_await configuring;
}

QCoro::Task<> StudioAppModel::signOut()
{
    if (d->m_authService) {
        // The account is left on this computer whatever the service says: the writer asked to sign out.
        const std::shared_ptr<StudioAuthService> service = d->m_authService;
        try {
            co_await internal::awaitWhileAlive(this, service->signOut());
        } catch (...) {
        }
    }
    // Read before the swap, so that without a profile the new session keeps the name of the one it replaces.
    const QString name = localWriterDisplayName();
    assign(d->m_session, localSession(name), &StudioAppModel::sessionChanged);
    d->m_syncEngine.reset();
    co_await refreshLibrary();
}

QCoro::Task<> StudioAppModel::synchronize()
{
    // The flag is the only guard against overlapping passes.
    if (!d->m_syncEngine || d->m_isSyncing) co_return;
    const std::shared_ptr<StudioSyncEngine> engine = d->m_syncEngine;
    assign(d->m_isSyncing, true, &StudioAppModel::isSyncingChanged);
    try {
        // What went wrong is counted in the report, which nothing here reads.
        co_await internal::awaitWhileAlive(this, engine->synchronize());
    } catch (...) {
    }
    assign(d->m_isSyncing, false, &StudioAppModel::isSyncingChanged);
}

QCoro::Task<bool> StudioAppModel::saveLocalProfile(LocalWriterProfileV1 profile,
                                                   std::optional<QByteArray> avatarPNGData)
{
    if (!d->m_profileStore) co_return false;
    LocalWriterProfileSnapshot stored;
    auto storing = guarded([&]() -> QCoro::Task<> {
        const std::shared_ptr<LocalWriterProfileStore> store = d->m_profileStore;
        stored = co_await internal::awaitWhileAlive(this, store->save(profile, avatarPNGData));
    });
    // A refused profile changes nothing: onboarding is still offered if it was.
    if (!co_await storing) co_return false;
    assign(d->m_localProfile, stored.profile, &StudioAppModel::localProfileChanged);
    assign(d->m_localProfileAvatarData, stored.avatarPNGData, &StudioAppModel::localProfileAvatarDataChanged);
    UserDefaults().setBoolean(profileOnboardingSeenKey, true);
    assign(d->m_shouldPresentProfileOnboarding, false, &StudioAppModel::shouldPresentProfileOnboardingChanged);
    // A cloud session keeps the name its account gave it.
    if (!d->m_session || d->m_session->isLocalDevelopment)
        assign(d->m_session, localSession(stored.profile.displayName), &StudioAppModel::sessionChanged);
    // A song opened before the first profile existed (the file a first start was given) credits the placeholder
    // writer until now: the writer just named takes its place.
    for (const std::shared_ptr<SongWorkspaceModel>& workspace : d->m_workspaceModels.liveSessions())
        if (!workspace->localProfileID() && workspace->localCreditName() == localWriterName)
            workspace->takeFirstProfile(stored.profile.id, localWriterCreditName(), localWriterRole());
    co_return true;
}

}  // namespace zoduze
