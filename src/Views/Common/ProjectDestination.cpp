#include "Views/Common/ProjectDestination.h"

#include "Domain/Coding/Text.h"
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

constexpr qsizetype longestNameClusters = 120;
// Linux limits one file name to 255 bytes, whatever the characters.
constexpr qsizetype longestFileNameBytes = 255;

}  // namespace

QString safeProjectName(const QString& title)
{
    QString name = title;
    name.replace(u'/', u'-').replace(u':', u'-');
    name = Text::trimmedWhiteSpace(name);
    // A leading dot would hide the package, and a character that shows nothing would make its name look
    // empty: the name begins at the first character that shows.
    const QList<qsizetype> boundaries = Text::graphemeBoundaries(name);
    qsizetype start = 0;
    for (qsizetype i = 1; i < boundaries.size(); ++i) {
        const char32_t first = QStringView(name).mid(start, boundaries[i] - start).toUcs4().constFirst();
        if (first != U'.' && !Text::isWhiteSpace(first) && Text::beginsVisibly(first)
            && QChar::category(first) != QChar::Other_Format)
            break;
        start = boundaries[i];
    }
    name = name.mid(start);
    if (name.isEmpty()) return QStringLiteral("Untitled Song");
    // Cut after the trim, so a cut name may end in a space.
    name = Text::graphemePrefix(name, longestNameClusters);
    return Text::graphemePrefixWithinUtf8Bytes(name, longestFileNameBytes - packageSuffix().toUtf8().size());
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
