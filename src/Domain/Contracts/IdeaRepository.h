#pragma once

#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Projects/LibraryQuery.h"

#include <QFuture>
#include <QList>
#include <QUuid>

#include <optional>

namespace zoduze {

// The ideas inbox as the sync engine sees it. Every call may fail with the implementation's own error.
class IdeaRepository {
public:
    virtual ~IdeaRepository() = default;

    // The ideas matching the search, archived ones only when the query asks, most recently modified first.
    virtual QFuture<QList<IdeaRecordV1>> listIdeas(const IdeaLibraryQuery& query) = 0;
    virtual QFuture<std::optional<IdeaRecordV1>> idea(QUuid id) = 0;
    // Replaces the idea of the same id and refreshes its search entry.
    virtual QFuture<void> saveIdea(const IdeaRecordV1& idea) = 0;
    // Removes the idea and its search entry.
    virtual QFuture<void> deleteIdea(QUuid id) = 0;
};

}  // namespace zoduze
