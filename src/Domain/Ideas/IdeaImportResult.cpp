/*
 * Builds the outcomes of an import by moving the idea in; the source id is set only for a distinct
 * copy, and the other two leave it absent.
 */
#include "Domain/Ideas/IdeaImportResult.h"

#include <utility>

namespace zoduze {

ZoduzeIdeaImportResult ZoduzeIdeaImportResult::imported(IdeaRecordV1 idea)
{
    return {Kind::imported, std::move(idea), std::nullopt};
}

ZoduzeIdeaImportResult ZoduzeIdeaImportResult::alreadyPresent(IdeaRecordV1 idea)
{
    return {Kind::alreadyPresent, std::move(idea), std::nullopt};
}

ZoduzeIdeaImportResult ZoduzeIdeaImportResult::importedAsDistinctCopy(IdeaRecordV1 idea, QUuid sourceIdeaID)
{
    return {Kind::importedAsDistinctCopy, std::move(idea), sourceIdeaID};
}

}  // namespace zoduze
