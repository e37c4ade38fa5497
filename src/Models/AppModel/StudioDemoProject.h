#pragma once

#include "Domain/Projects/ZoduzeProject.h"

#include <QString>
#include <QUuid>

// The demo song a new writer can start from: a complete short song with a named version and its writer
// credited, so that every room of the workspace has something to show.
namespace zoduze::StudioDemoProject {

// A new project on every call: the content is always the same, every identifier is new. The song is owned
// by `ownerID`, and `ownerName` is credited as its writer.
ZoduzeProjectV1 make(QUuid ownerID, const QString& ownerName);

}  // namespace zoduze::StudioDemoProject
