#pragma once

#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Projects/LibraryQuery.h"
#include "Persistence/internal/Catalogue.h"

#include <QList>
#include <QUuid>

#include <optional>

// The ideas inbox index: one row and one search row per idea. The idea packages stay the truth.
namespace zoduze::CatalogueIdeas {

// The indexed ideas, most recently modified first; archived ones only when the query includes them. A
// row whose payload cannot be read is left out.
QList<IdeaRecordV1> listIdeas(Catalogue& catalogue, const IdeaLibraryQuery& query);
std::optional<IdeaRecordV1> idea(Catalogue& catalogue, QUuid id);
// Validates the idea, then stores its row and its one search row in one transaction.
void saveIdea(Catalogue& catalogue, const IdeaRecordV1& idea);
void deleteIdea(Catalogue& catalogue, QUuid id);

}  // namespace zoduze::CatalogueIdeas
