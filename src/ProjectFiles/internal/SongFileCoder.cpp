#include "ProjectFiles/internal/SongFileCoder.h"

#include "ProjectFiles/internal/PackageFolder.h"

#include <QByteArrayView>

namespace zoduze {

namespace {

// Exact equality, code unit for code unit, field by field of the line's own list: the domain's own equality takes
// canonically equivalent texts as equal, and those are coded as different bytes. A list that shares its data with the
// other is the same list.
template <typename T>
bool exactly(const T& a, const T& b);
template <typename T>
bool exactly(const std::optional<T>& a, const std::optional<T>& b);
template <typename T>
bool exactly(const QList<T>& a, const QList<T>& b);
template <HasFieldList Record>
bool exactly(const Record& a, const Record& b);

template <typename T>
bool exactly(const T& a, const T& b)
{
    return a == b;
}

template <typename T>
bool exactly(const std::optional<T>& a, const std::optional<T>& b)
{
    return a.has_value() == b.has_value() && (!a || exactly(*a, *b));
}

template <typename T>
bool exactly(const QList<T>& a, const QList<T>& b)
{
    if (a.size() != b.size()) return false;
    if (a.constData() == b.constData()) return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!exactly(a[i], b[i])) return false;
    }
    return true;
}

template <HasFieldList Record>
bool exactly(const Record& a, const Record& b)
{
    return everyField<Record>([&](const auto& field) { return exactly(a.*field.member, b.*field.member); });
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
    // Only what this coding uses is kept for the next: the cache holds one song at most.
    QHash<QUuid, CodedBlock> blocks;
    blocks.reserve(song.document.blocks.size());
    LineIndex everyLine;
    QList<QByteArray> files;
    QList<QByteArray> compacts;
    files.reserve(song.document.blocks.size());
    compacts.reserve(song.document.blocks.size());
    for (const SongBlock& block : song.document.blocks) {
        const QUuid id = block.id();
        const auto kept = m_blocks.constFind(id);
        const CodedBlock* before = kept != m_blocks.constEnd() ? &*kept : nullptr;
        // A song names each block once; one named twice is compared and, where it differs, coded each time.
        CodedBlock used = before && sameBlockHeading(before->block, block)
                && (!block.isSection() || exactly(before->block.section()->lines, block.section()->lines))
            ? *before
            : codeBlock(block, before, everyLine);
        files.append(used.file);
        compacts.append(used.compact);
        blocks.insert(id, std::move(used));
    }
    m_blocks = std::move(blocks);

    SongRecord shell = song;
    shell.document.blocks.clear();
    if (std::optional<Coded> coded = withItems(PackageFolder::jsonFileBytes(toJson(shell, Json::DateCoding{})),
                                               "\n  \"document\" : {\n    \"blocks\" : []", blockDepth, files,
                                               compacts))
        return std::move(*coded);
    QByteArray file = PackageFolder::jsonFileBytes(toJson(song, Json::DateCoding{}));
    QByteArray compact = Json::compacted(file);
    return Coded{std::move(file), std::move(compact)};
}

SongFileCoder::CodedBlock SongFileCoder::codeBlock(const SongBlock& block, const CodedBlock* before,
                                                   LineIndex& everyLine) const
{
    if (m_observe) m_observe(StagingStep::sectionCoded);
    CodedBlock coded;
    coded.block = block;
    const SongSection* section = block.section();
    if (!section) {
        const QByteArray text = PackageFolder::jsonFileBytes(toJson(block, Json::DateCoding{}));
        static_cast<Part&>(coded) = Part{atDepth(text, blockDepth), Json::compacted(text)};
        return coded;
    }
    // A line is looked for in its own section first, then, for a line moved there, in every other.
    const auto known = [&](const QUuid& id) -> const CodedLine* {
        if (before) {
            if (const auto found = before->lines.constFind(id); found != before->lines.constEnd()) return &*found;
        }
        if (!everyLine) {
            everyLine.emplace();
            for (const CodedBlock& each : m_blocks) {
                for (const CodedLine& line : each.lines) everyLine->insert(line.line.id, &line);
            }
        }
        return everyLine->value(id);
    };
    QList<QByteArray> files;
    QList<QByteArray> compacts;
    coded.lines.reserve(section->lines.size());
    for (const SongLine& line : section->lines) {
        CodedLine used;
        if (const CodedLine* same = known(line.id); same && exactly(same->line, line)) {
            used = *same;
        } else {
            static_cast<Part&>(used) = codeLine(line);
            used.line = line;
        }
        files.append(used.file);
        compacts.append(used.compact);
        coded.lines.insert(line.id, std::move(used));
    }
    SongBlock heading = block;
    heading.section()->lines.clear();
    const QByteArray shell = atDepth(PackageFolder::jsonFileBytes(toJson(heading, Json::DateCoding{})), blockDepth);
    if (std::optional<Coded> spliced = withItems(shell, "\n        \"lines\" : []", lineDepth, files, compacts)) {
        static_cast<Part&>(coded) = Part{std::move(spliced->file), std::move(spliced->compact)};
        return coded;
    }
    const QByteArray text = PackageFolder::jsonFileBytes(toJson(block, Json::DateCoding{}));
    static_cast<Part&>(coded) = Part{atDepth(text, blockDepth), Json::compacted(text)};
    return coded;
}

SongFileCoder::Part SongFileCoder::codeLine(const SongLine& line) const
{
    if (m_observe) m_observe(StagingStep::lineCoded);
    const QByteArray text = PackageFolder::jsonFileBytes(toJson(line, Json::DateCoding{}));
    return Part{atDepth(text, lineDepth), Json::compacted(text)};
}

}  // namespace zoduze
