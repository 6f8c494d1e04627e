#include "common/appstate.h"

namespace Quadrel {

AppState::AppState(const Configuration &configuration)
    : projectPassword(configuration.projectPassword),
      siteHost(configuration.defaultSiteHost),
      config(configuration)
{
}

QString AppState::messageTitle() const
{
    return appTitle.isEmpty() ? QStringLiteral("Quadrel") : appTitle;
}

} // namespace Quadrel
