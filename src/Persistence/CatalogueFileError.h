#pragma once

#include "Foundation/StudioError.h"

#include <QString>

namespace zoduze {

// A file-system step of opening the catalogue failed: a folder could not be made or a damaged file
// could not be set aside.
class CatalogueFileError : public StudioError {
public:
    enum class Kind { applicationSupportMissing, folderNotCreated, fileNotMoved };

    CatalogueFileError(Kind kind, QString path, QString destination = {});

    QString message() const override;
    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }

private:
    Kind m_kind;
    QString m_path;
    QString m_destination;
};

}  // namespace zoduze
