#pragma once

#include <QUuid>

class QWidget;

namespace zoduze {

class SongWorkspaceModel;

// What a section's own menu and the Song Form's menus ask of one section. Each goes through the window's own
// command when the window has one for it, as its menu bar item would, so that Undo takes it back; a deletion,
// which has no menu bar item, goes through the song's workspace for the same reason. A page shown on its own
// hands it straight to the model.
namespace SectionCommands {

void move(QWidget& from, SongWorkspaceModel& model, const QUuid& sectionID, long long offset);
void duplicate(QWidget& from, SongWorkspaceModel& model, const QUuid& sectionID);
void remove(QWidget& from, SongWorkspaceModel& model, const QUuid& sectionID);

}  // namespace SectionCommands
}  // namespace zoduze
