#pragma once

#include "Domain/SongDocument.h"

namespace zoduze::SongDocumentLogic {

// Decides whether a document may be stored or handed on. Throws StudioDomainError for the first violation
// found (unsupportedSchema, or invalidDocument with the reason); never repairs or changes the document.
void validate(const ZoduzeSongDocumentV1& document);

} // namespace zoduze::SongDocumentLogic
