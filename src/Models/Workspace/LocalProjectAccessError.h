#pragma once

#include "Foundation/KindedError.h"

#include <QString>

namespace zoduze {

// A registered project package that is no longer where the library says it is.
class LocalProjectAccessError : public KindedError<LocalProjectAccessError> {
public:
    enum class Kind { projectFileUnavailable };

    static LocalProjectAccessError projectFileUnavailable(QString path)
    {
        return LocalProjectAccessError(Kind::projectFileUnavailable, std::move(path));
    }

    // The package's path.
    const QString& path() const { return m_path; }

    QString message() const override;

private:
    LocalProjectAccessError(Kind kind, QString path)
        : KindedError(kind)
        , m_path(std::move(path))
    {
    }

    QString m_path;
};

}  // namespace zoduze
