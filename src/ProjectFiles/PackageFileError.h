#pragma once

#include "Foundation/FileError.h"
#include "Foundation/StudioError.h"

#include <QString>

#include <utility>

namespace zoduze {

// A file-system operation on a package failed; carries the operation, the path and the system's reason.
class PackageFileError : public StudioError {
public:
    enum class Operation { read, write, create, copy, link, remove, move, list, sync };

    PackageFileError(Operation operation, QString path, int systemError);

    // From the current `errno`.
    static PackageFileError fromErrno(Operation operation, const QString& path);
    // The same failure of the shared file layer, with its path and system reason.
    static PackageFileError from(const FileError& error);

    QString message() const override;
    Operation operation() const { return m_operation; }
    const QString& path() const { return m_path; }
    int systemError() const { return m_systemError; }

private:
    Operation m_operation;
    QString m_path;
    int m_systemError;
};

// Runs a call into the shared file layer, raising its failure as PackageFileError.
template <typename Call>
decltype(auto) convertingFileErrors(Call&& call)
{
    try {
        return std::forward<Call>(call)();
    } catch (const FileError& error) {
        throw PackageFileError::from(error);
    }
}

}  // namespace zoduze
