/*
 * Compares two song documents line by line, pairing lines by identifier and not by position. Each
 * document is first flattened into a table of its lines, then the two tables are joined into one
 * list of comparisons, and the totals are counted from that list. Blocks that are not sections
 * take no part.
 */
#include "Domain/Song/SongDocumentLogic.h"

#include <QHash>
#include <QSet>

namespace zoduze {

bool operator==(const SongLineComparison& a, const SongLineComparison& b)
{
    return a.lineID == b.lineID && Same::value(a.beforeSectionLabel, b.beforeSectionLabel)
        && Same::value(a.afterSectionLabel, b.afterSectionLabel) && Same::value(a.beforeText, b.beforeText)
        && Same::value(a.afterText, b.afterText) && a.kind == b.kind;
}

namespace SongDocumentLogic {

namespace {

struct LineLocation {
    QString sectionLabel;
    QString text;
};

// `locations` answers lookups by id and `order` keeps the document order, which a hash does not.
// Both hold the same ids, once each.
struct LineTable {
    QHash<QUuid, LineLocation> locations;
    QList<QUuid> order;
};

// A document should hold each line identifier once; when one repeats, its first occurrence stands for
// it, so the comparison still reports every other line.
LineTable lineTable(const ZoduzeSongDocumentV1& document)
{
    LineTable table;
    for (const SongBlock& block : document.blocks) {
        const SongSection* section = block.section();
        if (!section) continue;
        for (const SongLine& line : section->lines) {
            if (table.locations.contains(line.id)) continue;
            table.locations.insert(line.id, LineLocation{section->label, line.inlineChordText()});
            table.order.append(line.id);
        }
    }
    return table;
}

}  // namespace

QList<SongLineComparison> lineComparisons(const ZoduzeSongDocumentV1& before, const ZoduzeSongDocumentV1& after)
{
    const LineTable beforeTable = lineTable(before);
    const LineTable afterTable = lineTable(after);

    // Lines of the later document come first, in its order, then the removed ones in the order
    // they had: before A, B, C and after C, D gives C, D, A, B.
    QList<QUuid> order = afterTable.order;
    for (const QUuid& id : beforeTable.order) {
        if (!afterTable.locations.contains(id)) order.append(id);
    }

    QList<SongLineComparison> comparisons;
    comparisons.reserve(order.size());
    for (const QUuid& id : order) {
        SongLineComparison comparison;
        comparison.lineID = id;
        const auto beforeFound = beforeTable.locations.constFind(id);
        const auto afterFound = afterTable.locations.constFind(id);
        const bool inBefore = beforeFound != beforeTable.locations.constEnd();
        const bool inAfter = afterFound != afterTable.locations.constEnd();
        if (inBefore) {
            comparison.beforeSectionLabel = beforeFound->sectionLabel;
            comparison.beforeText = beforeFound->text;
        }
        if (inAfter) {
            comparison.afterSectionLabel = afterFound->sectionLabel;
            comparison.afterText = afterFound->text;
        }
        if (inBefore && inAfter) {
            // Only the text decides: a line moved to another section with its wording intact is
            // unchanged, though both labels are reported.
            comparison.kind = Same::value(beforeFound->text, afterFound->text) ? SongLineChangeKind::unchanged
                                                                               : SongLineChangeKind::changed;
        } else {
            // Every id in `order` came from one of the tables, so a line missing from the later
            // one must be in the earlier one.
            comparison.kind = inAfter ? SongLineChangeKind::added : SongLineChangeKind::removed;
        }
        comparisons.append(std::move(comparison));
    }
    return comparisons;
}

// Each distinct line id is counted once: before A, B, C and after C reworded, D gives one changed,
// one added, two removed.
SongComparison compare(const ZoduzeSongDocumentV1& before, const ZoduzeSongDocumentV1& after)
{
    SongComparison summary;
    for (const SongLineComparison& comparison : lineComparisons(before, after)) {
        switch (comparison.kind) {
        case SongLineChangeKind::unchanged: ++summary.unchanged; break;
        case SongLineChangeKind::added: ++summary.added; break;
        case SongLineChangeKind::removed: ++summary.removed; break;
        case SongLineChangeKind::changed: ++summary.changed; break;
        }
    }
    return summary;
}

}  // namespace SongDocumentLogic

}  // namespace zoduze
