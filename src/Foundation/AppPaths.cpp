/*
 * Builds the application's paths by joining strings: current() fills both fields from the system's
 * data folder, and the const methods append to applicationSupport.
 */
#include "Foundation/AppPaths.h"

#include "Foundation/AppInfo.h"

#include <QStandardPaths>

namespace zoduze {

QString AppPaths::folderName()
{
    return QString::fromLatin1(AppInfo::displayName);
}

std::optional<AppPaths> AppPaths::current()
{
    // The generic location carries no application name, so folderName() is appended below: "/data"
    // gives "/data/Zazadu Vodoro".
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return std::nullopt;
    return AppPaths{data, data + QLatin1Char('/') + folderName()};
}

QString AppPaths::catalogueDatabase() const
{
    return applicationSupport + QStringLiteral("/studio.sqlite");
}

QString AppPaths::writerProfile() const
{
    // The final "/" lets a file name be appended directly.
    return applicationSupport + QStringLiteral("/Profile/");
}

QString AppPaths::ideas() const
{
    return applicationSupport + QStringLiteral("/Ideas");
}

QString AppPaths::audio() const
{
    return applicationSupport + QStringLiteral("/Audio");
}

QString AppPaths::archiveIntake() const
{
    return applicationSupport + QStringLiteral("/Archive Intake");
}

}  // namespace zoduze
