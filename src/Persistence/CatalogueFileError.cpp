/*
 * Carries the paths of a failed catalogue file step and words it for the user, showing only the
 * last part of each path.
 */
#include "Persistence/CatalogueFileError.h"

#include <QFileInfo>

namespace zoduze {

CatalogueFileError::CatalogueFileError(Kind kind, QString path, QString destination)
    : KindedError(kind)
    , m_path(std::move(path))
    , m_destination(std::move(destination))
{
}

QString CatalogueFileError::message() const
{
    const QString name = QFileInfo(m_path).fileName();
    switch (kind()) {
    case Kind::applicationSupportMissing: return QStringLiteral("The application support folder couldn’t be found.");
    case Kind::folderNotCreated: return QStringLiteral("The folder “%1” couldn’t be created.").arg(name);
    case Kind::fileNotMoved:
        // Both names go in with one arg call, so a “%2” inside the first name is not taken for a
        // placeholder.
        return QStringLiteral("“%1” couldn’t be moved to “%2”.").arg(name, QFileInfo(m_destination).fileName());
    }
    return {};
}

}  // namespace zoduze
