/*
 * Opens the document module, hands out its function table or throws when it could not be loaded,
 * and lets the module's plain functions append their results to a QByteArray.
 */
#include "Exports/internal/DocumentsModule.h"

#include "Foundation/LateLibrary.h"

#include <QByteArray>

#include <variant>

namespace zoduze::internal {
namespace {

std::variant<const DocumentsModule*, QString> opened(const char* fileName)
{
    return LateLibrary::moduleTable<DocumentsModule>(fileName, documentsEntryName);
}

const DocumentsModule& orThrow(const std::variant<const DocumentsModule*, QString>& module)
{
    return tableOrThrow(module, QStringLiteral("The document library"));
}

void appendToBytes(void* closure, const char* data, std::size_t size)
{
    static_cast<QByteArray*>(closure)->append(data, qsizetype(size));
}

}  // namespace

// The sink keeps only a pointer, so the byte array must outlive each call that writes through it.
ByteSink sinkInto(QByteArray& bytes)
{
    return {&bytes, appendToBytes};
}

const DocumentsModule& documents()
{
    // The outcome is stored, not thrown, inside the initialiser: an exception there would leave
    // the static unset and the next call would load again.
    static const std::variant<const DocumentsModule*, QString> module = opened(documentsModule);
    return orThrow(module);
}

const DocumentsModule& loadDocuments(const char* fileName)
{
    return orThrow(opened(fileName));
}

}  // namespace zoduze::internal
