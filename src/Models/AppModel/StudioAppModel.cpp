#include "Models/AppModel/StudioAppModel.h"

namespace zoduze {

StudioAppModel::StudioAppModel(Environment environment)
    : m_environment(std::move(environment))
    , m_recorder(m_environment.makeCaptureDevice())
    , m_playback(m_environment.makeTakePlayer)
    , m_session(m_environment.session)
{
    if (m_environment.sessionReplacement)
        connect(m_environment.sessionReplacement.get(), &StudioSessionReplacement::replaced, this,
                [this](const StudioSession& session) { setSession(session); });
}

StudioAppModel::~StudioAppModel() = default;

void StudioAppModel::setSession(const std::optional<StudioSession>& session)
{
    m_session = session;
    emit sessionChanged();
}

}  // namespace zoduze
