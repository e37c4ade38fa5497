/*
 * Invites and removes a song's collaborators through two remote procedures. Each operation packs
 * its arguments into a parameter record, turns that into JSON with the client's date coding and
 * waits for the answer on the serial executor, so calls run in the order they were made. A failed
 * call surfaces through the returned future.
 */
#include "Sync/SupabaseStudioCollaborationService.h"

#include "Sync/SupabaseStudioAuthService.h"
#include "Sync/internal/RemoteProcedurePayloads.h"

namespace zoduze {

using namespace internal;

SupabaseStudioCollaborationService::SupabaseStudioCollaborationService(const StudioCloudConfiguration& configuration,
                                                                       const BackendEnvironment& environment)
    : m_client(configuration, environment)
{
}

QFuture<StudioMember> SupabaseStudioCollaborationService::invite(QUuid songID, QString email, SongRole role)
{
    return m_executor.run([this, songID, email, role] {
        // Using the sign-in's own normaliser keeps an invited address comparable with the one an
        // account was opened under.
        const InviteParameters invitation{songID, SupabaseStudioAuthService::normalisedEmail(email), rawValue(role)};
        const auto member = m_client
                                .rpc<MemberResponse>(QStringLiteral("invite_studio_collaborator"),
                                                     toJson(invitation, BackendClient::dates))
                                .result();
        // Filled by position, so this list has to follow the order in which `StudioMember` takes
        // its values.
        return StudioMember{member.songID, member.userID, member.displayName,
                            member.email,  member.role,   member.joinedAt};
    });
}

QFuture<void> SupabaseStudioCollaborationService::remove(QUuid songID, QUuid userID)
{
    return m_executor.run([this, songID, userID] {
        const RemoveParameters removal{songID, userID};
        // Whatever the answer says, only a refusal matters.
        m_client.rpc(QStringLiteral("remove_studio_collaborator"), toJson(removal, BackendClient::dates))
            .waitForFinished();
    });
}

}  // namespace zoduze
