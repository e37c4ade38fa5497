#include "Views/Common/ProjectDestination.h"

#include "Domain/Song/SongTitle.h"
#include "Models/StudioContentTypes.h"
#include "Views/Common/FilePanel.h"

#include <QFileInfo>

namespace zoduze {

namespace {

// A function, not a constant, so that it never reads the store's extension before that is initialised.
QString packageSuffix()
{
    return u'.' + StudioContentTypes::projectPackageExtensions().constFirst();
}

}  // namespace

QString safeProjectName(const QString& title)
{
    return SongTitle::fileName(title, QStringLiteral("Untitled Song"));
}

std::optional<QString> chooseProjectDestination(QWidget* parent, const QString& suggestedTitle)
{
    FilePanel& panel = FilePanel::shared();
    const QString action = QStringLiteral("Save Zoduze Project");
    const SavePanelRequest request{
        .title = QStringLiteral("Save Zoduze Project"),
        .acceptLabel = QStringLiteral("Create Project"),
        .nameFilters = {QStringLiteral("Zoduze Project (*.vtr)")},
        .defaultSuffix = StudioContentTypes::projectPackageExtensions().constFirst(),
        .proposedName = safeProjectName(suggestedTitle) + packageSuffix(),
        .allowsCreatingFolders = true,
        .folder = panelFolder(action),
    };
    const std::optional<QString> path = panel.save(parent, request);
    if (!path || path->isEmpty()) return std::nullopt;
    // A package is a folder, which the panel's own overwrite question does not cover.
    const QFileInfo chosen(*path);
    if (chosen.isDir() && !panel.confirm(parent, QStringLiteral("Replace \u201C%1\u201D?").arg(chosen.fileName()))) {
        return std::nullopt;
    }
    rememberPanelChoice(action, *path);
    return path;
}

}  // namespace zoduze
