#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace zoduze {

// A song title as the base of a project package's file name: "/" and ":" each become "-", white space and
// line breaks go from both ends, and so do the dots, invisible formatting characters and characters that
// show nothing (a stray combining mark) before the first that shows; nothing left gives "Untitled Song", and
// the name keeps at most 120 user-perceived characters, fewer when the name with ".vtr" would pass the file
// system's 255 bytes.
QString safeProjectName(const QString& title);

// Asks where a new project package goes, proposing the safe name of `suggestedTitle` with ".vtr". A package
// that is already there is replaced only when the user says so. Nothing unless the user confirms a path.
std::optional<QString> chooseProjectDestination(QWidget* parent, const QString& suggestedTitle);

}  // namespace zoduze
