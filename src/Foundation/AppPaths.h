#pragma once

#include <QString>

#include <optional>

namespace zoduze {

// Where the application keeps its own files: the application-support folder "Zazadu Vodoro" inside the
// system's data folder, and what lies in it. Only computed here: the stores create what they use, and
// each reports a missing data folder with its own error.
struct AppPaths {
    // The system's data folder, which a store creates when it is missing.
    QString dataLocation;
    // `dataLocation` + "/Zazadu Vodoro".
    QString applicationSupport;

    // How messages name the application's folder: this desktop calls it the data folder; "Application
    // Support" is another system's name for it.
    static constexpr auto folderDescription = "its data folder";
    // The application's folder's own name.
    static QString folderName();

    // The paths now; nothing when the system names no data folder.
    static std::optional<AppPaths> current();

    QString catalogueDatabase() const;  // "studio.sqlite"
    QString writerProfile() const;      // "Profile/", with its final "/"
    QString ideas() const;              // "Ideas"
    QString audio() const;              // "Audio"
    QString archiveIntake() const;      // "Archive Intake"
};

}  // namespace zoduze
