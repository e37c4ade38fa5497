#pragma once

#include "Foundation/SerialExecutor.h"
#include "Sync/BackendClient.h"
#include "Sync/StudioCloudServices.h"

namespace zoduze {

// A song's collaborators on the cloud service: invites by e-mail address and removes. Its client shares
// the signed-in writer's session with every other client of the same configuration and keychain. An
// actor: the operations run on its own executor.
class SupabaseStudioCollaborationService final : public StudioCollaborationService {
public:
    SupabaseStudioCollaborationService(const StudioCloudConfiguration& configuration,
                                       const BackendEnvironment& environment);

    // The address is sent trimmed and lower-cased and otherwise unchecked; the member comes back as the
    // service reports it.
    QFuture<StudioMember> invite(QUuid songID, QString email, SongRole role) override;
    QFuture<void> remove(QUuid songID, QUuid userID) override;

private:
    BackendClient m_client;
    SerialExecutor m_executor{QStringLiteral("collaboration")};
};

}  // namespace zoduze
