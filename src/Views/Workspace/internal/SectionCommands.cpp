#include "Views/Workspace/internal/SectionCommands.h"

#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Workspace/SongWorkspaceView.h"

#include <QWidget>

namespace zoduze::SectionCommands {
namespace {

// The song workspace `from` stands in, when it is this model's.
SongWorkspaceView* workspaceOf(QWidget& from, SongWorkspaceModel& model)
{
    for (QWidget* up = from.parentWidget(); up; up = up->parentWidget()) {
        auto* workspace = qobject_cast<SongWorkspaceView*>(up);
        if (workspace && &workspace->model() == &model) return workspace;
    }
    return nullptr;
}

// Runs the window's command `id` on the section; false when the window has none that can.
bool runWindowSectionCommand(QWidget& from, SongWorkspaceModel& model, const QUuid& sectionID, const QString& id)
{
    // Only a window that has its commands: looking them up makes none.
    auto* commands = from.window()->findChild<CommandRegistry*>(QString(), Qt::FindDirectChildrenOnly);
    if (!commands || !commands->isHandled(id)) return false;
    // The window's section commands act on the section selected, or on the one named here.
    if (model.activeSectionID() != sectionID) model.setActiveSectionID(sectionID);
    if (SongWorkspaceView* workspace = workspaceOf(from, model)) return workspace->runSectionCommand(id, sectionID);
    return commands->run(id);
}

}  // namespace

void move(QWidget& from, SongWorkspaceModel& model, const QUuid& sectionID, long long offset)
{
    if (offset == 0) return;
    // The window's commands move by one place.
    const bool byOne = offset == -1 || offset == 1;
    const QString& id = offset < 0 ? CommandID::moveSectionEarlier : CommandID::moveSectionLater;
    if (byOne && runWindowSectionCommand(from, model, sectionID, id)) return;
    model.moveSection(sectionID, offset);
}

void duplicate(QWidget& from, SongWorkspaceModel& model, const QUuid& sectionID)
{
    if (runWindowSectionCommand(from, model, sectionID, CommandID::duplicateSection)) return;
    model.duplicateSection(sectionID);
}

void remove(QWidget& from, SongWorkspaceModel& model, const QUuid& sectionID)
{
    if (SongWorkspaceView* workspace = workspaceOf(from, model)) {
        workspace->deleteSection(sectionID);
        return;
    }
    model.deleteSection(sectionID);
}

}  // namespace zoduze::SectionCommands
