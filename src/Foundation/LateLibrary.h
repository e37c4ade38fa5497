#pragma once

#include "Foundation/StudioError.h"

#include <QString>

#include <variant>

namespace zoduze {

// A shared library opened when the program first needs it instead of at every start, so that it and all it
// links cost nothing to a run that never uses them. Once open it stays open for the rest of the run: the
// functions and objects it hands out are used for good.
class LateLibrary {
public:
    // Opens `file`: an absolute path, or a library name the dynamic loader looks up. On failure, the
    // loader's reason.
    static std::variant<LateLibrary, QString> open(const QString& file);

    // Opens one of the program's own modules by its file name, from the folder the program keeps them in.
    static std::variant<LateLibrary, QString> openModule(const QString& fileName);

    // The address of `entry` in the program's module `fileName`, opening the module; on failure, why.
    static std::variant<void*, QString> moduleEntry(const QString& fileName, const char* entry);

    // The table of plain functions the program's module `fileName` hands out from `entry`, a function that takes
    // nothing and returns `const Table*`, opening the module; on failure, why.
    template <typename Table>
    static std::variant<const Table*, QString> moduleTable(const char* fileName, const char* entry)
    {
        const std::variant<void*, QString> found = moduleEntry(QString::fromLatin1(fileName), entry);
        if (const auto* failure = std::get_if<QString>(&found)) return *failure;
        return reinterpret_cast<const Table* (*)()>(std::get<void*>(found))();
    }

    // The absolute path of the program's module `fileName`: in the library folder of an installed program, else
    // in the build folder the program was built in.
    static QString modulePath(const QString& fileName);

    // The folder of the modules for the program at `program`: the one an installed program has beside it, or
    // the build folder for a program that lies in its build.
    static QString moduleFolderFor(const QString& program);

    // The address of `name`, or null when the library lacks it.
    void* symbol(const char* name) const;

private:
    explicit LateLibrary(void* handle)
        : m_handle(handle)
    {
    }

    void* m_handle;
};

// A library opened late could not be opened, or lacks what the program calls: `name` says which ("The PDF
// reader"), `reason` why.
class LateLibraryError final : public StudioError {
public:
    LateLibraryError(QString name, QString reason);
    QString message() const override;

private:
    QString m_name;
    QString m_reason;
};

// The table `moduleTable` gave, or a LateLibraryError with its reason, naming the library `name`.
template <typename Table>
const Table& tableOrThrow(const std::variant<const Table*, QString>& table, const QString& name)
{
    if (const auto* failure = std::get_if<QString>(&table)) throw LateLibraryError(name, *failure);
    return *std::get<const Table*>(table);
}

}  // namespace zoduze
