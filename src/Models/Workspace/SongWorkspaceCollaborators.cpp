// Collaborators live on the service and are mirrored into the catalogue; they never enter the package.
#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudError.h"
#include "Sync/StudioCloudServices.h"

#include <qcoro/qcorofuture.h>

namespace zoduze {

bool SongWorkspaceModel::isCloudAvailable() const
{
    // All three are needed: a configured service, a session, and that session not being the local
    // development one. isCloudConfigured asks for the first alone.
    return d->m_cloudConfiguration && d->m_session && !d->m_session->isLocalDevelopment;
}

bool SongWorkspaceModel::isCloudConfigured() const
{
    return d->m_cloudConfiguration.has_value();
}

QCoro::Task<bool> SongWorkspaceModel::inviteCollaborator(QString email, SongRole role)
{
    auto turn = guardedInTurn([this, email, role]() -> QCoro::Task<bool> {
        // The role is read when the turn runs, not when the invitation was asked for, so a song
        // reloaded in between is judged as it stands now.
        if (!d->m_song || d->m_song->currentRole != SongRole::owner) {
            setErrorMessage(QStringLiteral("Only the song owner can invite collaborators."));
            co_return false;
        }
        const QString address = Text::trimmedWhiteSpace(email).toLower();
        // Nobody is made an owner by invitation.
        if (!address.contains(QLatin1Char('@')) || role == SongRole::owner) co_return false;
        if (!d->m_session || d->m_session->isLocalDevelopment) {
            setErrorMessage(QStringLiteral(
                "Cloud collaboration is coming soon. Local writing and exports do not require an account."));
            emit cloudAccountRequested();
            co_return false;
        }
        if (!d->m_cloudConfiguration) {
            setErrorMessage(StudioCloudError::notConfigured().message());
            co_return false;
        }
        const std::shared_ptr<StudioCollaborationService> service = d->m_cloudServices->makeCollaborationService(
            *d->m_cloudConfiguration);
        // The service goes first, and the member it returns is the one stored. When it throws, the
        // catalogue and the published list stay as they were.
        const StudioMember member = co_await service->invite(d->m_songID, address, role);
        co_await d->m_repository->saveMember(member);
        publish(d->m_members, co_await d->m_repository->members(d->m_songID), &SongWorkspaceModel::membersChanged);
        co_return true;
    });
    co_return co_await turn;
}

QCoro::Task<bool> SongWorkspaceModel::removeCollaborator(StudioMember member)
{
    auto turn = guardedInTurn([this, member]() -> QCoro::Task<bool> {
        // Anyone but the owner is turned away without a message, unlike in inviteCollaborator.
        if (!d->m_song || d->m_song->currentRole != SongRole::owner) co_return false;
        // With the cloud available, the member leaves the service before the catalogue, so a
        // removal that throws there leaves the local entry in place. Without it, only the
        // catalogue's entry goes.
        if (isCloudAvailable()) {
            const std::shared_ptr<StudioCollaborationService> service = d->m_cloudServices->makeCollaborationService(
                *d->m_cloudConfiguration);
            co_await service->remove(d->m_songID, member.userID);
        }
        co_await d->m_repository->deleteMember(d->m_songID, member.userID);
        publish(d->m_members, co_await d->m_repository->members(d->m_songID), &SongWorkspaceModel::membersChanged);
        co_return true;
    });
    co_return co_await turn;
}

}  // namespace zoduze
