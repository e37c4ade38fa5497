#include "Foundation/AppInfo.h"

namespace zoduze::AppInfo {

QString version()
{
    return QStringLiteral(ZV_VERSION);
}

QString build()
{
    return QStringLiteral(ZV_BUILD_NAME);
}

}  // namespace zoduze::AppInfo
