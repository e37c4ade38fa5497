#pragma once

#include "Domain/StudioError.h"

#include <QString>

namespace zoduze {

// A file-system operation on a package failed; carries the operation, the path and the system's reason.
class PackageFileError : public StudioError {
public:
    enum class Operation { read, write, create, copy, link, remove, move, list, sync };

    PackageFileError(Operation operation, QString path, int systemError);

    // From the current `errno`.
    static PackageFileError fromErrno(Operation operation, const QString& path);

    QString message() const override;
    Operation operation() const { return m_operation; }
    const QString& path() const { return m_path; }
    int systemError() const { return m_systemError; }

private:
    Operation m_operation;
    QString m_path;
    int m_systemError;
};

}  // namespace zoduze
