#include "Exports/internal/DocumentsModule.h"

#include "Foundation/LateLibrary.h"

#include <QByteArray>

#include <variant>

namespace zoduze::internal {
namespace {

std::variant<const DocumentsModule*, QString> opened(const char* fileName)
{
    const std::variant<void*, QString> entry = LateLibrary::moduleEntry(QString::fromLatin1(fileName),
                                                                        documentsEntryName);
    if (const auto* failure = std::get_if<QString>(&entry)) return *failure;
    return reinterpret_cast<DocumentsEntry>(std::get<void*>(entry))();
}

const DocumentsModule& orThrow(const std::variant<const DocumentsModule*, QString>& module)
{
    if (const auto* failure = std::get_if<QString>(&module))
        throw LateLibraryError(QStringLiteral("The document library"), *failure);
    return *std::get<const DocumentsModule*>(module);
}

void appendToBytes(void* closure, const char* data, std::size_t size)
{
    static_cast<QByteArray*>(closure)->append(data, qsizetype(size));
}

}  // namespace

ByteSink sinkInto(QByteArray& bytes)
{
    return {&bytes, appendToBytes};
}

const DocumentsModule& documents()
{
    static const std::variant<const DocumentsModule*, QString> module = opened(documentsModule);
    return orThrow(module);
}

const DocumentsModule& loadDocuments(const char* fileName)
{
    return orThrow(opened(fileName));
}

}  // namespace zoduze::internal
