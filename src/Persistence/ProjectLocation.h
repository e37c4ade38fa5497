#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace zoduze {

// Where the package of one song was last seen. Its identity is `songID`.
struct LocalProjectLocation {
    QUuid songID;
    // The package folder, as registered with dot components removed.
    QString packagePath;
    bool isPinned = false;
    // When the location was last registered.
    QDateTime lastSeenAt;

    friend bool operator==(const LocalProjectLocation&, const LocalProjectLocation&) = default;
};

}  // namespace zoduze
