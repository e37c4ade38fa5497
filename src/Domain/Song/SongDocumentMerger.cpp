#include "Domain/Song/SongDocumentMerger.h"

#include "Domain/Coding/Text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace zoduze::SongDocumentMerger {

namespace {

// The three-way choice: the side that changed wins; when both changed differently the local value is
// kept and `conflict` says so.
template <typename T>
struct Choice {
    const T& value;
    bool conflict;
};

template <typename T>
Choice<T> choose(const T& base, const T& local, const T& remote)
{
    if (Same::value(local, base)) return {remote, false};
    if (Same::value(remote, base) || Same::value(local, remote)) return {local, false};
    return {local, true};
}

MergeConflict conflict(MergeConflictKind kind, std::optional<QUuid> sectionID = std::nullopt,
                       std::optional<QUuid> lineID = std::nullopt, std::optional<QString> localText = std::nullopt,
                       std::optional<QString> remoteText = std::nullopt)
{
    return MergeConflict{Text::newUuid(), kind, sectionID, lineID, std::move(localText), std::move(remoteText)};
}

// Where one identifier stands on each side: its index in that side's order, or -1 where the side lacks it.
struct Places {
    qsizetype base = -1;
    qsizetype local = -1;
    qsizetype remote = -1;
};

// One side's sections or lines in order.
template <typename Item>
struct Side {
    QList<QUuid> order;
    QList<const Item*> items;  // parallel to `order`

    const Item* at(qsizetype index) const { return index < 0 ? nullptr : items[index]; }
};

// The sections of the three documents, or the lines of the three versions of a section, with one index
// by identifier for all three sides, built once, so that matching an item is one lookup and the merge
// stays linear in the number of items. A repeated identifier breaks the document's invariant; only its
// first occurrence takes part, so nothing is merged or emitted twice.
template <typename Item>
struct Matched {
    Side<Item> base, local, remote;
    QHash<QUuid, Places> places;

    Matched(const QList<Item>& baseItems, const QList<Item>& localItems, const QList<Item>& remoteItems)
    {
        places.reserve(std::max({baseItems.size(), localItems.size(), remoteItems.size()}));
        add(baseItems, base, &Places::base);
        add(localItems, local, &Places::local);
        add(remoteItems, remote, &Places::remote);
    }

    Places find(const QUuid& id) const { return places.value(id); }

private:
    void add(const QList<Item>& items, Side<Item>& side, qsizetype Places::*place)
    {
        side.order.reserve(items.size());
        side.items.reserve(items.size());
        for (const Item& item : items) {
            qsizetype& index = places[item.id].*place;
            if (index >= 0) continue;
            index = side.order.size();
            side.order.append(item.id);
            side.items.append(&item);
        }
    }
};

// `chosen` is the side that changed the order; `other` kept the base order. An item that `chosen` dropped
// but `other` edited goes back where `other` has it, so the edit is not lost silently: right after the
// nearest item before it in `other` that `chosen` still has, or at the front when there is none. The
// placement step then keeps it and records the removal against the edit. Each restored item is filed
// under that anchor and the list is built once.
template <typename Item>
QList<QUuid> restoringEditedRemovals(const Matched<Item>& matched, const Side<Item>& chosen,
                                     qsizetype Places::*chosenPlace, const Side<Item>& other)
{
    // restored[0] goes before the first chosen item, restored[i + 1] right after chosen item i.
    QList<QList<QUuid>> restored(chosen.order.size() + 1);
    qsizetype anchor = 0, restoredCount = 0;
    for (qsizetype i = 0; i < other.order.size(); ++i) {
        const Places places = matched.find(other.order[i]);
        if (places.*chosenPlace >= 0) {
            anchor = places.*chosenPlace + 1;
            continue;
        }
        const Item* original = matched.base.at(places.base);
        if (original && !Same::value(*other.items[i], *original)) {
            restored[anchor].append(other.order[i]);
            ++restoredCount;
        }
    }
    if (restoredCount == 0) return chosen.order;
    QList<QUuid> ids;
    ids.reserve(chosen.order.size() + restoredCount);
    ids.append(restored[0]);
    for (qsizetype i = 0; i < chosen.order.size(); ++i) {
        ids.append(chosen.order[i]);
        ids.append(restored[i + 1]);
    }
    return ids;
}

struct MergedOrder {
    QList<QUuid> ids;
    bool conflict = false;
};

// Which items a merge as the local side would have it leaves out where the local side removed them and the remote
// side edited them. A line the local side still holds in another section was moved, not removed: both merges keep
// it once, where it was moved.
struct LocalRemovals {
    bool kept = false;
    QSet<QUuid> linesHeld;

    bool keepsOut(const QUuid& id) const { return kept && !linesHeld.contains(id); }
};

template <typename Item>
MergedOrder mergeOrder(const Matched<Item>& matched)
{
    const Side<Item>& base = matched.base;
    const Side<Item>& local = matched.local;
    const Side<Item>& remote = matched.remote;
    if (local.order == base.order) return {restoringEditedRemovals(matched, remote, &Places::remote, local)};
    if (remote.order == base.order) return {restoringEditedRemovals(matched, local, &Places::local, remote)};
    if (local.order == remote.order) return {local.order};
    QList<QUuid> ids = local.order;
    for (const QUuid& id : remote.order) {
        if (matched.find(id).local < 0) ids.append(id);
    }
    return {ids, true};
}

// Places every identifier of the merged order: kept from whichever side still has it, dropped when a
// removal meets an unchanged item. `report(kind, local, remote)` records a conflict about one item;
// `inAllThree` decides an item that every document holds.
// An item the local side removed and the remote side edited stays removed where `removals` keeps it out (the
// conflict is still recorded): the merge as the removing side would have it.
template <typename Item, typename Report, typename InAllThree>
QList<Item> placeItems(const QList<QUuid>& order, const Matched<Item>& matched, MergeConflictKind addedOnBothKind,
                       Report report, InAllThree inAllThree, const LocalRemovals& removals)
{
    QList<Item> merged;
    merged.reserve(order.size());
    for (const QUuid& id : order) {
        const Places places = matched.find(id);
        const Item* b = matched.base.at(places.base);
        const Item* l = matched.local.at(places.local);
        const Item* r = matched.remote.at(places.remote);
        if (!b) {
            if (l && r && !Same::value(*l, *r)) report(addedOnBothKind, l, r);
            if (l) merged.append(*l);
            else if (r) merged.append(*r);
        } else if (l && r) {
            merged.append(inAllThree(*b, *l, *r));
        } else if (r) {
            if (Same::value(*r, *b)) continue;
            report(MergeConflictKind::deletedAndEdited, nullptr, r);
            if (!removals.keepsOut(id)) merged.append(*r);
        } else if (l) {
            if (Same::value(*l, *b)) continue;
            report(MergeConflictKind::deletedAndEdited, l, nullptr);
            merged.append(*l);
        }
    }
    return merged;
}

template <typename T, typename Text>
T chooseProperty(const T& base, const T& local, const T& remote, QList<MergeConflict>& conflicts, Text text)
{
    const Choice<T> choice = choose(base, local, remote);
    if (choice.conflict) conflicts.append(conflict(MergeConflictKind::metadata, {}, {}, text(local), text(remote)));
    return choice.value;
}

SongProperties mergeProperties(const ZoduzeSongDocumentV1& base, const ZoduzeSongDocumentV1& local,
                               const ZoduzeSongDocumentV1& remote, QList<MergeConflict>& conflicts)
{
    const SongProperties& b = base.properties;
    const SongProperties& l = local.properties;
    const SongProperties& r = remote.properties;
    const auto withText = [](const std::optional<QString>& value) { return value; };
    const auto withoutText = [](const auto&) { return std::optional<QString>(); };
    SongProperties merged;
    merged.key = chooseProperty(b.key, l.key, r.key, conflicts, withText);
    merged.capo = chooseProperty(b.capo, l.capo, r.capo, conflicts, withoutText);
    merged.tempoBPM = chooseProperty(b.tempoBPM, l.tempoBPM, r.tempoBPM, conflicts, withoutText);
    merged.timeSignature = chooseProperty(b.timeSignature, l.timeSignature, r.timeSignature, conflicts, withText);
    merged.copyright = chooseProperty(b.copyright, l.copyright, r.copyright, conflicts, withText);
    return merged;
}

SongSection mergeSection(const SongSection& base, const SongSection& local, const SongSection& remote,
                         QList<MergeConflict>& conflicts, const LocalRemovals& removals)
{
    const Choice<SongSection> whole = choose(base, local, remote);
    if (!whole.conflict) return whole.value;

    SongSection merged = base;
    const Choice<QString> label = choose(base.label, local.label, remote.label);
    if (label.conflict) conflicts.append(conflict(MergeConflictKind::metadata, base.id, {}, local.label, remote.label));
    merged.label = label.value;

    const Choice<SongSectionType> type = choose(base.sectionType, local.sectionType, remote.sectionType);
    if (type.conflict) conflicts.append(conflict(MergeConflictKind::metadata, base.id));
    merged.sectionType = type.value;

    const Matched<SongLine> lines(base.lines, local.lines, remote.lines);
    const MergedOrder order = mergeOrder(lines);
    if (order.conflict) conflicts.append(conflict(MergeConflictKind::sectionOrder, base.id));

    const auto text = [](const SongLine* line) {
        return line ? std::optional<QString>(line->inlineChordText()) : std::nullopt;
    };
    const auto report = [&](MergeConflictKind kind, const SongLine* localLine, const SongLine* remoteLine) {
        const QUuid lineID = localLine ? localLine->id : remoteLine->id;
        conflicts.append(conflict(kind, base.id, lineID, text(localLine), text(remoteLine)));
    };
    const auto inAllThree = [&](const SongLine& bl, const SongLine& ll, const SongLine& rl) {
        const Choice<SongLine> line = choose(bl, ll, rl);
        if (line.conflict) report(MergeConflictKind::sameLine, &ll, &rl);
        return line.value;
    };
    merged.lines = placeItems(order.ids, lines, MergeConflictKind::sameLine, report, inAllThree, removals);
    // A section never stays without lines.
    if (merged.lines.isEmpty()) merged.lines.append(SongLine::empty());
    return merged;
}

QList<RawChordProBlock> rawBlocks(const ZoduzeSongDocumentV1& document)
{
    QList<RawChordProBlock> blocks;
    for (const SongBlock& block : document.blocks) {
        if (const RawChordProBlock* raw = block.raw()) blocks.append(*raw);
    }
    return blocks;
}

// The merged raw blocks, and the side whose places they keep: the remote one when only it changed them.
struct MergedRawBlocks {
    QList<RawChordProBlock> blocks;
    bool placedAsRemote = false;
};

// Verbatim ChordPro text cannot be merged meaningfully and is never worth stopping the writer for, so
// raw blocks take the union, local content first, and record nothing.
MergedRawBlocks mergeRawBlocks(const ZoduzeSongDocumentV1& base, const ZoduzeSongDocumentV1& local,
                               const ZoduzeSongDocumentV1& remote)
{
    const QList<RawChordProBlock> b = rawBlocks(base), l = rawBlocks(local), r = rawBlocks(remote);
    const Choice<QList<RawChordProBlock>> choice = choose(b, l, r);
    if (!choice.conflict) return {choice.value, &choice.value == &r};
    QList<RawChordProBlock> merged = l;
    QSet<QUuid> inLocal;
    for (const RawChordProBlock& block : l) inLocal.insert(block.id);
    for (const RawChordProBlock& block : r) {
        if (!inLocal.contains(block.id)) merged.append(block);
    }
    return {std::move(merged), false};
}

// For each raw block of `document`, the first section after it that the merged document keeps; a block
// with none after it is left out and ends the song. A directive that starts or names the section below it,
// or a tab between two sections, thus stays where it stood, and moves with that section when it moves.
void noteRawBlockPlaces(const ZoduzeSongDocumentV1& document, const QSet<QUuid>& mergedSections,
                        QHash<QUuid, std::optional<QUuid>>& places)
{
    std::optional<QUuid> next;
    for (auto block = document.blocks.crbegin(); block != document.blocks.crend(); ++block) {
        if (const SongSection* section = block->section()) {
            if (mergedSections.contains(section->id)) next = section->id;
        } else if (const RawChordProBlock* raw = block->raw()) {
            places.insert(raw->id, next);
        }
    }
}

// The section holding each line of `sections`, by the line's identifier (its first place only).
QHash<QUuid, std::pair<QUuid, const SongLine*>> linePlaces(const QList<SongSection>& sections)
{
    QHash<QUuid, std::pair<QUuid, const SongLine*>> places;
    for (const SongSection& section : sections) {
        for (const SongLine& line : section.lines) {
            if (!places.contains(line.id)) places.insert(line.id, {section.id, &line});
        }
    }
    return places;
}

// A line one side moved into another section is matched section by section, so the section it left keeps it
// (the other side edited it there) and the section it went to has it too: one identifier twice. Each such line is
// kept once, in the section it was moved to, as the three-way choice of its three versions gives it; where the two
// sides moved it to different sections, or changed it differently, the local side's is kept and a conflict says
// so. What the section merges recorded of the line's removal from its old place goes.
void keepMovedLinesOnce(QList<SongSection>& merged, const QList<SongSection>& baseSections,
                        const QList<SongSection>& localSections, const QList<SongSection>& remoteSections,
                        QList<MergeConflict>& conflicts)
{
    QHash<QUuid, int> count;
    QSet<QUuid> repeated;
    for (const SongSection& section : merged) {
        for (const SongLine& line : section.lines) {
            if (++count[line.id] == 2) repeated.insert(line.id);
        }
    }
    if (repeated.isEmpty()) return;
    const auto base = linePlaces(baseSections), local = linePlaces(localSections), remote = linePlaces(remoteSections);
    QSet<QUuid> mergedSections;
    for (const SongSection& section : merged) mergedSections.insert(section.id);
    conflicts.removeIf([&](const MergeConflict& c) { return c.lineID && repeated.contains(*c.lineID); });
    for (const QUuid& id : std::as_const(repeated)) {
        const auto b = base.constFind(id), l = local.constFind(id), r = remote.constFind(id);
        const bool inBase = b != base.cend(), inLocal = l != local.cend(), inRemote = r != remote.cend();
        const bool localMoved = inLocal && (!inBase || l->first != b->first);
        const bool remoteMoved = inRemote && (!inBase || r->first != b->first);
        // Where the line ends: where a side moved it, the local side's place when both did.
        std::optional<QUuid> target;
        if (localMoved || !remoteMoved) target = inLocal ? l->first : r->first;
        else target = r->first;
        if (!mergedSections.contains(*target)) target.reset();
        // Its content: the three-way choice, or the side that has it.
        const SongLine* chosen = inLocal ? l->second : r->second;
        bool contentConflict = false;
        if (inLocal && inRemote) {
            if (inBase) {
                const Choice<SongLine> choice = choose(*b->second, *l->second, *r->second);
                chosen = &choice.value;
                contentConflict = choice.conflict;
            } else {
                contentConflict = !Same::value(*l->second, *r->second);
            }
        }
        const SongLine line = *chosen;
        bool kept = false;
        for (SongSection& section : merged) {
            const bool keepsHere = !kept && (!target || section.id == *target);
            for (qsizetype index = 0; index < section.lines.size();) {
                if (section.lines[index].id != id) {
                    ++index;
                } else if (keepsHere && !kept) {
                    section.lines[index] = line;
                    kept = true;
                    ++index;
                } else {
                    section.lines.removeAt(index);
                }
            }
            // A section never stays without lines.
            if (section.lines.isEmpty()) section.lines.append(SongLine::empty());
        }
        const QUuid place = target.value_or(inLocal ? l->first : r->first);
        const auto text = [](const auto& side, bool present) {
            return present ? std::optional(side->second->inlineChordText()) : std::nullopt;
        };
        if (inLocal && inRemote && localMoved && remoteMoved && l->first != r->first)
            conflicts.append(conflict(MergeConflictKind::sectionOrder, place, id, text(l, inLocal), text(r, inRemote)));
        if (contentConflict)
            conflicts.append(conflict(MergeConflictKind::sameLine, place, id, text(l, inLocal), text(r, inRemote)));
    }
}
}  // namespace

namespace {

DocumentMergeOutcome mergeDocuments(const ZoduzeSongDocumentV1& base, const ZoduzeSongDocumentV1& local,
                                    const ZoduzeSongDocumentV1& remote, bool keepLocalRemovals)
{
    if (local == base) return {remote, {}};
    if (remote == base || local == remote) return {local, {}};

    DocumentMergeOutcome outcome;
    QList<MergeConflict>& conflicts = outcome.conflicts;
    outcome.document.schemaVersion = base.schemaVersion;
    outcome.document.properties = mergeProperties(base, local, remote, conflicts);

    const QList<SongSection> baseSections = base.sections(), localSections = local.sections(),
                             remoteSections = remote.sections();
    const Matched<SongSection> sections(baseSections, localSections, remoteSections);
    LocalRemovals removals{keepLocalRemovals, {}};
    if (keepLocalRemovals) {
        for (const SongSection& section : localSections) {
            for (const SongLine& line : section.lines) removals.linesHeld.insert(line.id);
        }
    }
    const MergedOrder order = mergeOrder(sections);
    if (order.conflict) conflicts.append(conflict(MergeConflictKind::sectionOrder));

    const auto report = [&](MergeConflictKind kind, const SongSection* localSection, const SongSection* remoteSection) {
        const QUuid sectionID = localSection ? localSection->id : remoteSection->id;
        conflicts.append(conflict(kind, sectionID, {}, localSection ? std::optional(localSection->label) : std::nullopt,
                                  remoteSection ? std::optional(remoteSection->label) : std::nullopt));
    };
    const auto inAllThree = [&](const SongSection& bs, const SongSection& ls, const SongSection& rs) {
        return mergeSection(bs, ls, rs, conflicts, removals);
    };
    QList<SongSection> merged = placeItems(order.ids, sections, MergeConflictKind::sectionOrder, report, inAllThree,
                                           removals);
    keepMovedLinesOnce(merged, baseSections, localSections, remoteSections, conflicts);

    // Each raw block stands before the section it stood before on the side whose blocks were taken (the local
    // one for a block both hold), in the merged raw order among the blocks that share a place.
    MergedRawBlocks raws = mergeRawBlocks(base, local, remote);
    QSet<QUuid> mergedSections;
    mergedSections.reserve(merged.size());
    for (const SongSection& section : merged) mergedSections.insert(section.id);
    QHash<QUuid, std::optional<QUuid>> places;
    noteRawBlockPlaces(raws.placedAsRemote ? local : remote, mergedSections, places);
    noteRawBlockPlaces(raws.placedAsRemote ? remote : local, mergedSections, places);
    QHash<QUuid, QList<RawChordProBlock>> before;
    QList<RawChordProBlock> atEnd;
    for (RawChordProBlock& raw : raws.blocks) {
        const std::optional<QUuid> place = places.value(raw.id);
        (place ? before[*place] : atEnd).append(std::move(raw));
    }
    outcome.document.blocks.reserve(merged.size() + raws.blocks.size());
    for (SongSection& section : merged) {
        for (RawChordProBlock& raw : before.take(section.id)) outcome.document.blocks.append(std::move(raw));
        outcome.document.blocks.append(std::move(section));
    }
    for (RawChordProBlock& raw : atEnd) outcome.document.blocks.append(std::move(raw));
    return outcome;
}

}  // namespace

DocumentMergeOutcome merge(const ZoduzeSongDocumentV1& base, const ZoduzeSongDocumentV1& local,
                           const ZoduzeSongDocumentV1& remote)
{
    return mergeDocuments(base, local, remote, false);
}

DocumentMergeOutcome mergeKeepingLocalRemovals(const ZoduzeSongDocumentV1& base, const ZoduzeSongDocumentV1& local,
                                               const ZoduzeSongDocumentV1& remote)
{
    return mergeDocuments(base, local, remote, true);
}

}  // namespace zoduze::SongDocumentMerger
