#pragma once

#include "Foundation/KindedError.h"

#include <QString>

namespace zoduze {

// A file-system step of opening the catalogue failed: a folder could not be made or a damaged file
// could not be set aside.
class CatalogueFileError : public KindedError<CatalogueFileError> {
public:
    enum class Kind { applicationSupportMissing, folderNotCreated, fileNotMoved };

    CatalogueFileError(Kind kind, QString path, QString destination = {});

    QString message() const override;
    const QString& path() const { return m_path; }

private:
    QString m_path;
    QString m_destination;
};

}  // namespace zoduze
