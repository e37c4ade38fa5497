/*
 * Builds the model with the system's cloud services, then the application object over a reference
 * to that model.
 */
#include "App/AppComposition.h"

#include "Foundation/AppInfo.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Sync/StudioCloudServices.h"

namespace zoduze {

// The header declares m_appModel before m_app, so the model exists when it is dereferenced here.
AppComposition::AppComposition()
    : m_appModel(std::make_unique<StudioAppModel>(StudioAppModel::Environment{
        .cloudServices = makeSystemCloudServiceFactory(),
    }))
    , m_app(std::make_unique<ZazaduVodoroApp>(*m_appModel, AppInfo::bundleValues()))
{
}

// The windows go before the model they show.
AppComposition::~AppComposition()
{
    m_app.reset();
}

}  // namespace zoduze
