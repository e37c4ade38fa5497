#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// Where the package of one song was last seen. Its identity is `songID`.
struct LocalProjectLocation {
    QUuid songID;
    // The package folder, as registered with dot components removed.
    QString packagePath;
    bool isPinned = false;
    // When the location was last registered.
    QDateTime lastSeenAt;
    // The package's stamp when its content was last taken into the catalogue; absent when it never was
    // at this path.
    std::optional<QString> packageStamp = std::nullopt;
    // Set only by a listing that looks for the packages: nothing is at `packagePath`.
    bool packageIsMissing = false;

    friend bool operator==(const LocalProjectLocation&, const LocalProjectLocation&) = default;
};

// A package just written at `packagePath`, and the stamp to remember for it there (none forgets the one remembered).
struct PackageStampAt {
    QString packagePath;
    std::optional<QString> packageStamp;
};

// What a library listing shows of the locations: which songs have a package, and which of those are pinned.
struct ProjectFileMarks {
    QSet<QUuid> withPackages;
    QSet<QUuid> pinned;
};

}  // namespace zoduze
