/*
 * Compares library queries by value and gives the English texts for the sort and resurfacing
 * choices. Comparing two song queries also compares their filters, where the tag text matters only
 * for tag filters.
 */
#include "Domain/Projects/LibraryQuery.h"

#include "Domain/Coding/Text.h"

namespace zoduze {

bool operator==(const SongLibraryFilter& a, const SongLibraryFilter& b)
{
    if (a.kind != b.kind) return false;
    // The kinds are equal by now, so testing one side is enough. Two `recent` filters are equal
    // even if their tagText differs.
    return a.kind != SongLibraryFilter::Kind::tag || Same::value(a.tagText, b.tagText);
}

QString displayName(SongLibrarySort sort)
{
    switch (sort) {
    case SongLibrarySort::recentlyModified: return QStringLiteral("Recently Modified");
    case SongLibrarySort::created: return QStringLiteral("Date Created");
    case SongLibrarySort::name: return QStringLiteral("Name");
    }
    return {};
}

QString displayName(SongLibraryResurfacing resurfacing)
{
    switch (resurfacing) {
    case SongLibraryResurfacing::all: return QStringLiteral("All in this view");
    case SongLibraryResurfacing::recentlyDeveloped: return QStringLiteral("Developed in the last 30 days");
    case SongLibraryResurfacing::notOpenedRecently: return QStringLiteral("Ready to revisit");
    }
    return {};
}

bool SongLibraryQuery::hasRefinements() const
{
    // A single list entry counts, whatever it holds, but a blank collaborator does not.
    return resurfacing != SongLibraryResurfacing::all || !statuses.isEmpty() || !musicalKeys.isEmpty()
        || !takeIntents.isEmpty() || !Text::isBlank(collaborator);
}

bool operator==(const SongLibraryQuery& a, const SongLibraryQuery& b)
{
    // The lists of statuses and intents compare in order, so the same statuses picked in another
    // order make a different query.
    return a.filter == b.filter && Same::value(a.search, b.search) && a.sort == b.sort && a.resurfacing == b.resurfacing
        && a.statuses == b.statuses && Same::value(a.musicalKeys, b.musicalKeys) && a.takeIntents == b.takeIntents
        && Same::value(a.collaborator, b.collaborator);
}

bool operator==(const IdeaLibraryQuery& a, const IdeaLibraryQuery& b)
{
    return Same::value(a.search, b.search) && a.includeArchived == b.includeArchived;
}

}  // namespace zoduze
