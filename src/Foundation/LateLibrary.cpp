#include "Foundation/LateLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace zoduze {

std::variant<LateLibrary, QString> LateLibrary::open(const QString& file)
{
    void* handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return QString::fromLocal8Bit(::dlerror());
    return LateLibrary(handle);
}

std::variant<LateLibrary, QString> LateLibrary::openModule(const QString& fileName)
{
    return open(modulePath(fileName));
}

std::variant<void*, QString> LateLibrary::moduleEntry(const QString& fileName, const char* entry)
{
    const std::variant<LateLibrary, QString> module = openModule(fileName);
    if (const auto* failure = std::get_if<QString>(&module)) return *failure;
    if (void* address = std::get<LateLibrary>(module).symbol(entry)) return address;
    return QStringLiteral("%1 lacks %2.").arg(modulePath(fileName), QString::fromLatin1(entry));
}

QString LateLibrary::modulePath(const QString& fileName)
{
    static const QString folder = moduleFolderFor(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    return folder + u'/' + fileName;
}

QString LateLibrary::moduleFolderFor(const QString& program)
{
    // The installed program finds its modules from where it lies, wherever the package put it; a program run
    // from its build folder (the program, the tests, the benchmarks) has no such folder beside it. The build
    // folder is trusted only by a program that lies in it: an installed program missing its modules says so
    // rather than loading code from wherever its build once stood.
    const QString built = QStringLiteral(ZV_BUILT_MODULE_FOLDER);
    if (program.isEmpty()) return built;
    const QString installed = QDir::cleanPath(QFileInfo(program).absolutePath()
                                              + QStringLiteral("/" ZV_INSTALLED_MODULE_FOLDER));
    if (QFileInfo(installed).isDir()) return installed;
    const QString buildRoot = QFileInfo(QFileInfo(built).absolutePath()).canonicalFilePath();
    return !buildRoot.isEmpty() && program.startsWith(buildRoot + u'/') ? built : installed;
}

LateLibraryError::LateLibraryError(QString name, QString reason)
    : m_name(std::move(name))
    , m_reason(std::move(reason))
{
}

QString LateLibraryError::message() const
{
    return m_name + QStringLiteral(" could not be loaded: ") + m_reason;
}

void* LateLibrary::symbol(const char* name) const
{
    return ::dlsym(m_handle, name);
}

}  // namespace zoduze
