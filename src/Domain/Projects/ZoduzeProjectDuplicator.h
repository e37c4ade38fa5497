#pragma once

#include "Domain/Projects/ZoduzeProject.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze::ZoduzeProjectDuplicator {

// An independent copy of a project: every identifier new, every reference between its parts rewritten
// to the same thing, owned by `ownerID` and started afresh at `now`. Review feedback, attachments, sync
// state, upload state, approvals and linked accounts stay behind; audio files are the caller's to copy.
// A blank or absent title gives the source title followed by " Copy".
// Throws the StudioDomainError of a current split proposal whose shares no longer add up once entries
// of contributors missing from the project are dropped; the source is never changed.
ZoduzeProjectV1 duplicate(const ZoduzeProjectV1& project, QUuid ownerID, const std::optional<QString>& title,
                          const QDateTime& now);

}  // namespace zoduze::ZoduzeProjectDuplicator
