#include "ProjectFiles/internal/SongFileCoder.h"

#include "ProjectFiles/internal/PackageFolder.h"

#include <QByteArrayView>

namespace zoduze {

namespace {

// Exact equality, code unit for code unit: the domain's own equality takes canonically equivalent texts as
// equal, and those are coded as different bytes. A list that shares its data with the other is the same list.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

bool sameSegments(const QList<SongSegment>& a, const QList<SongSegment>& b)
{
    if (a.size() != b.size()) return false;
    if (a.constData() == b.constData()) return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || !sameText(a[i].chord, b[i].chord) || a[i].lyric != b[i].lyric) return false;
    }
    return true;
}

bool sameOverrides(const std::optional<SongLineWritingAidOverrides>& a,
                   const std::optional<SongLineWritingAidOverrides>& b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a
        || (a->syllableCount == b->syllableCount && sameText(a->rhymeLabel, b->rhymeLabel)
            && sameText(a->rhymeEnding, b->rhymeEnding));
}

bool sameAlternatives(const std::optional<QList<SongLineAlternative>>& a,
                      const std::optional<QList<SongLineAlternative>>& b)
{
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    for (qsizetype i = 0; i < a->size(); ++i) {
        const SongLineAlternative& x = (*a)[i];
        const SongLineAlternative& y = (*b)[i];
        if (x.id != y.id || x.inlineChordText != y.inlineChordText || x.createdAt != y.createdAt) return false;
    }
    return true;
}

bool sameLine(const SongLine& a, const SongLine& b)
{
    return a.id == b.id && sameSegments(a.segments, b.segments)
        && sameOverrides(a.writingAidOverrides, b.writingAidOverrides)
        && sameAlternatives(a.alternatives, b.alternatives);
}

// Whether the two blocks are the same, their lines aside.
bool sameBlockHeading(const SongBlock& a, const SongBlock& b)
{
    if (const SongSection* x = a.section()) {
        const SongSection* y = b.section();
        return y && x->id == y->id && x->sectionType == y->sectionType && x->label == y->label;
    }
    const RawChordProBlock* y = b.raw();
    return y && a.raw()->id == y->id && a.raw()->content == y->content;
}

bool sameLines(const QList<SongLine>& a, const QList<SongLine>& b)
{
    if (a.size() != b.size()) return false;
    if (a.constData() == b.constData()) return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameLine(a[i], b[i])) return false;
    }
    return true;
}

// Indented text coded at the top level, as the writer codes it `depth` levels down: a line break in the
// writer's output is always one between tokens (a string holds its breaks escaped), and each such break is
// followed by two spaces a level.
QByteArray atDepth(const QByteArray& text, int depth)
{
    const QByteArray indent(qsizetype(depth) * 2, ' ');
    QByteArray out;
    out.reserve(text.size() + text.count('\n') * indent.size());
    qsizetype from = 0;
    for (qsizetype at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', from)) {
        out.append(QByteArrayView(text).sliced(from, at + 1 - from));
        out.append(indent);
        from = at + 1;
    }
    out.append(QByteArrayView(text).sliced(from));
    return out;
}

// `shell`, whose array after `marker` is empty ("[]"), with `items` in that array: each item's indented text
// starts `depth` levels down, the array's closing bracket one level up.
std::optional<SongFileCoder::Coded> withItems(const QByteArray& shell, QByteArrayView marker, int depth,
                                              const QList<QByteArray>& files, const QList<QByteArray>& compacts)
{
    const qsizetype found = shell.indexOf(marker);
    if (found < 0 || shell.indexOf(marker, found + 1) >= 0) return std::nullopt;
    const qsizetype open = found + marker.size() - 2;  // the marker ends in the empty array
    const QByteArrayView prefix = QByteArrayView(shell).first(open);
    const QByteArrayView suffix = QByteArrayView(shell).sliced(open + 2);
    SongFileCoder::Coded coded;
    qsizetype size = shell.size() + 2;
    for (const QByteArray& file : files) size += file.size() + 2 * depth + 2;
    coded.file.reserve(size);
    coded.file.append(prefix).append('[');
    const QByteArray itemBreak = '\n' + QByteArray(qsizetype(depth) * 2, ' ');
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (i > 0) coded.file.append(',');
        coded.file.append(itemBreak).append(files[i]);
    }
    if (!files.isEmpty()) coded.file.append(itemBreak.first(itemBreak.size() - 2));
    coded.file.append(']').append(suffix);

    const QByteArray compactPrefix = Json::compacted(prefix.toByteArray());
    const QByteArray compactSuffix = Json::compacted(suffix.toByteArray());
    qsizetype compactSize = compactPrefix.size() + compactSuffix.size() + 2;
    for (const QByteArray& compact : compacts) compactSize += compact.size() + 1;
    coded.compact.reserve(compactSize);
    coded.compact.append(compactPrefix).append('[');
    for (qsizetype i = 0; i < compacts.size(); ++i) {
        if (i > 0) coded.compact.append(',');
        coded.compact.append(compacts[i]);
    }
    coded.compact.append(']').append(compactSuffix);
    return coded;
}

// The depths at which the song file holds its blocks and their lines.
constexpr int blockDepth = 3;
constexpr int lineDepth = 5;

}  // namespace

SongFileCoder::SongFileCoder(StagingObserver observe)
    : m_observe(std::move(observe))
{
}

SongFileCoder::Coded SongFileCoder::code(const SongRecord& song)
{
    const auto whole = [&] {
        QByteArray file = PackageFolder::jsonFileBytes(toJson(song, Json::DateCoding{}));
        QByteArray compact = Json::compacted(file);
        return Coded{std::move(file), std::move(compact)};
    };
    // Only what this coding uses is kept for the next: the cache holds one song at most.
    QHash<QUuid, CodedBlock> blocks;
    QHash<QUuid, CodedLine> lines;
    QList<QByteArray> files;
    QList<QByteArray> compacts;
    files.reserve(song.document.blocks.size());
    compacts.reserve(song.document.blocks.size());
    for (const SongBlock& block : song.document.blocks) {
        const QUuid id = block.id();
        auto kept = m_blocks.find(id);
        if (kept == m_blocks.end() || !sameBlockHeading(kept->block, block)
            || (block.isSection() && !sameLines(kept->block.section()->lines, block.section()->lines))) {
            CodedBlock coded;
            static_cast<Part&>(coded) = codeBlock(block, lines);
            coded.block = block;
            kept = m_blocks.insert(id, std::move(coded));
        } else if (const SongSection* section = block.section()) {
            // Its lines stay known for the next coding.
            for (const SongLine& line : section->lines) {
                if (const auto known = m_lines.constFind(line.id); known != m_lines.constEnd())
                    lines.insert(line.id, *known);
            }
        }
        // A song names each block once; one named twice is compared and, where it differs, coded each time.
        files.append(kept->file);
        compacts.append(kept->compact);
        blocks.insert(id, *kept);
    }
    m_blocks = std::move(blocks);
    m_lines = std::move(lines);

    SongRecord shell = song;
    shell.document.blocks.clear();
    std::optional<Coded> coded = withItems(PackageFolder::jsonFileBytes(toJson(shell, Json::DateCoding{})),
                                           "\n  \"document\" : {\n    \"blocks\" : []", blockDepth, files, compacts);
    return coded ? std::move(*coded) : whole();
}

SongFileCoder::Part SongFileCoder::codeBlock(const SongBlock& block, QHash<QUuid, CodedLine>& lines)
{
    if (m_observe) m_observe(StagingStep::sectionCoded);
    const SongSection* section = block.section();
    if (!section) {
        const QByteArray text = PackageFolder::jsonFileBytes(toJson(block, Json::DateCoding{}));
        return Part{atDepth(text, blockDepth), Json::compacted(text)};
    }
    QList<QByteArray> files;
    QList<QByteArray> compacts;
    for (const SongLine& line : section->lines) {
        auto known = m_lines.constFind(line.id);
        CodedLine used;
        if (known != m_lines.constEnd() && sameLine(known->line, line)) {
            used = *known;
        } else {
            static_cast<Part&>(used) = codeLine(line);
            used.line = line;
        }
        files.append(used.file);
        compacts.append(used.compact);
        lines.insert(line.id, std::move(used));
    }
    SongBlock heading = block;
    heading.section()->lines.clear();
    const QByteArray shell = atDepth(PackageFolder::jsonFileBytes(toJson(heading, Json::DateCoding{})), blockDepth);
    if (std::optional<Coded> coded = withItems(shell, "\n        \"lines\" : []", lineDepth, files, compacts))
        return Part{std::move(coded->file), std::move(coded->compact)};
    const QByteArray text = PackageFolder::jsonFileBytes(toJson(block, Json::DateCoding{}));
    return Part{atDepth(text, blockDepth), Json::compacted(text)};
}

SongFileCoder::Part SongFileCoder::codeLine(const SongLine& line)
{
    if (m_observe) m_observe(StagingStep::lineCoded);
    const QByteArray text = PackageFolder::jsonFileBytes(toJson(line, Json::DateCoding{}));
    return Part{atDepth(text, lineDepth), Json::compacted(text)};
}

}  // namespace zoduze
