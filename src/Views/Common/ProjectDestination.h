#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace zoduze {

// A song title as the base of a project package's file name, by the one rule a title names any file or folder
// (SongTitle::fileName): the same title is named alike here, in the audio store and in both packs. Nothing
// left gives "Untitled Song".
QString safeProjectName(const QString& title);

// Asks where a new project package goes, proposing the safe name of `suggestedTitle` with ".vtr". A package
// that is already there is replaced only when the user says so. Nothing unless the user confirms a path.
std::optional<QString> chooseProjectDestination(QWidget* parent, const QString& suggestedTitle);

}  // namespace zoduze
