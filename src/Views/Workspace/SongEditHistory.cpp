#include "Views/Workspace/SongEditHistory.h"

#include "Models/Workspace/SongWorkspaceModel.h"

#include <QHash>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>

namespace zoduze {
namespace {

// A line of the song with the section that holds it.
struct PlacedLine {
    const SongLine* line = nullptr;
    QUuid sectionID;
    qsizetype sectionLines = 0;
};

// The lines of the song in reading order.
QList<PlacedLine> readingOrder(const ZoduzeSongDocumentV1& document)
{
    QList<PlacedLine> lines;
    for (const SongBlock& block : document.blocks) {
        const SongSection* section = block.section();
        if (!section) continue;
        for (const SongLine& line : section->lines) lines.append({&line, section->id, section->lines.size()});
    }
    return lines;
}

// Where one text starts and stops differing from another: the length of their common start, and that of their
// common end within what is left.
std::pair<qsizetype, qsizetype> commonEnds(const QString& one, const QString& other)
{
    const qsizetype shorter = std::min(one.size(), other.size());
    qsizetype prefix = 0;
    while (prefix < shorter && one.at(prefix) == other.at(prefix)) ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && one.at(one.size() - 1 - suffix) == other.at(other.size() - 1 - suffix))
        ++suffix;
    return {prefix, suffix};
}

// The one lyric line whose text an edit changed, with nothing else of the song changed.
struct LineTextChange {
    QUuid lineID;
    QString before;
    QString after;
};

std::optional<LineTextChange> singleLineTextChange(const ZoduzeSongDocumentV1& before,
                                                   const ZoduzeSongDocumentV1& after)
{
    if (!(before.properties == after.properties) || before.blocks.size() != after.blocks.size()) return std::nullopt;
    std::optional<LineTextChange> change;
    for (qsizetype index = 0; index < before.blocks.size(); ++index) {
        if (before.blocks[index] == after.blocks[index]) continue;
        const SongSection* was = before.blocks[index].section();
        const SongSection* now = after.blocks[index].section();
        if (change || !was || !now || was->id != now->id || was->label != now->label
            || was->lines.size() != now->lines.size())
            return std::nullopt;
        for (qsizetype line = 0; line < was->lines.size(); ++line) {
            if (was->lines[line] == now->lines[line]) continue;
            if (change || was->lines[line].id != now->lines[line].id) return std::nullopt;
            change = LineTextChange{now->lines[line].id, was->lines[line].inlineChordText(),
                                    now->lines[line].inlineChordText()};
        }
    }
    return change;
}

// How a run of typing in one line stands: typing that goes on where it stopped joins its entry.
struct TypingRun {
    QUuid lineID;
    bool inserts = true;
    // Where the typed text starts and where the caret stands after it.
    qsizetype start = 0;
    qsizetype end = 0;
    bool endsWithSpace = false;
};

std::optional<TypingRun> typingRun(const LineTextChange& change)
{
    const auto [prefix, suffix] = commonEnds(change.before, change.after);
    const qsizetype removed = change.before.size() - prefix - suffix;
    const QString inserted = change.after.mid(prefix, change.after.size() - prefix - suffix);
    // A replacement (typing over a selection) starts a run of its own and ends it.
    if (removed > 0 && !inserted.isEmpty()) return std::nullopt;
    TypingRun run{change.lineID, !inserted.isEmpty(), prefix, prefix + inserted.size(), false};
    if (!inserted.isEmpty()) run.endsWithSpace = inserted.back().isSpace();
    else run.end = prefix + removed;
    return run;
}

// Whether `next` goes on with `run`: typing on where it stopped within one word and the blanks before it, or
// deleting on from where the deletion stopped, in either direction. With `withinWord`, only typing on inside the
// word the run stopped in.
bool continues(const TypingRun& run, const TypingRun& next, const QString& inserted, bool withinWord)
{
    if (run.lineID != next.lineID || run.inserts != next.inserts) return false;
    if (next.inserts) {
        // A blank typed after a word ends the word's entry: each word goes back by itself.
        const bool endsWord = !inserted.isEmpty() && inserted.front().isSpace() && !run.endsWithSpace;
        if (withinWord && (run.endsWithSpace || inserted.isEmpty() || inserted.front().isSpace())) return false;
        return next.start == run.end && !endsWord;
    }
    return !withinWord && (next.end == run.start || next.start == run.start);
}

}  // namespace

class SongEditHistory::Entry final : public QUndoCommand {
public:
    // Every run of typing has this id, so that the stack offers it the typing that follows.
    static constexpr int typingID = 1;

    // `joining`: how this entry may go into the run of typing before it, when it goes on with it.
    Entry(SongEditHistory& history, ZoduzeSongDocumentV1 before, ZoduzeSongDocumentV1 after, const QString& name,
          std::optional<SongEditPlace> hint, std::optional<TypingRun> typing, QString inserted, Joining joining)
        : QUndoCommand(name)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_hint(std::move(hint))
        , m_typing(std::move(typing))
        , m_inserted(std::move(inserted))
        , m_joining(joining)
        , m_history(history)
    {
    }

    void undo() override { m_history.apply(m_before, placeOfChange(m_before, m_after, m_hint)); }
    void redo() override
    {
        // Pushed once the change is made: only a later Redo makes it again.
        if (std::exchange(m_made, true)) m_history.apply(m_after, placeOfChange(m_after, m_before, m_hint));
    }
    int id() const override { return m_typing ? typingID : -1; }
    // Typing that goes on from where this run stopped becomes part of it; the caret's place before the run stays.
    bool mergeWith(const QUndoCommand* command) override
    {
        const auto& next = static_cast<const Entry&>(*command);
        if (next.m_joining == Joining::none || !m_typing || !next.m_typing || next.text() != text()
            || !continues(*m_typing, *next.m_typing, next.m_inserted, next.m_joining == Joining::withinWord)
            || !(next.m_before == m_after))
            return false;
        m_after = next.m_after;
        TypingRun run = *next.m_typing;
        run.start = run.inserts ? m_typing->start : std::min(m_typing->start, run.start);
        m_typing = run;
        return true;
    }

private:
    ZoduzeSongDocumentV1 m_before;
    ZoduzeSongDocumentV1 m_after;
    std::optional<SongEditPlace> m_hint;
    std::optional<TypingRun> m_typing;
    // The text the typing put in.
    QString m_inserted;
    Joining m_joining;
    SongEditHistory& m_history;
    bool m_made = false;
};

SongEditHistory::SongEditHistory(SongWorkspaceModel& model, LyricEditingSession& session, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_session(&session)
    , m_stack(new QUndoStack(this))
{
    setObjectName(QStringLiteral("song-edit-history"));
    session.setHistory(this);
    m_stack->setUndoLimit(entryLimit);
    connect(m_stack, &QUndoStack::indexChanged, this, &SongEditHistory::changed);
}

SongEditHistory::~SongEditHistory() = default;

void SongEditHistory::documentChanged(const std::optional<ZoduzeSongDocumentV1>& before,
                                      const std::optional<ZoduzeSongDocumentV1>& after, bool reread)
{
    const QString named = std::exchange(m_pendingName, QString());
    if (m_replaying || !before || !after || *before == *after) return;
    if (reread) {
        // The entries were made on a song that is no longer there.
        clear();
        return;
    }
    std::optional<SongEditPlace> hint;
    if (m_session && m_session->context())
        hint = SongEditPlace{m_session->context()->lineID, m_session->context()->selection};
    std::optional<TypingRun> typing;
    QString inserted;
    if (named.isEmpty()) {
        if (const std::optional<LineTextChange> change = singleLineTextChange(*before, *after)) {
            typing = typingRun(*change);
            if (typing && typing->inserts) inserted = change->after.mid(typing->start, typing->end - typing->start);
        }
    }
    const QString name = named.isEmpty() ? describeChange(*before, *after) : named;
    m_stack->push(new Entry(*this, *before, *after, name, hint, typing, inserted, m_joining));
    m_joining = Joining::any;
}

bool SongEditHistory::canUndo() const
{
    return m_stack->canUndo();
}

bool SongEditHistory::canRedo() const
{
    return m_stack->canRedo();
}

QString SongEditHistory::undoText() const
{
    return m_stack->undoText();
}

QString SongEditHistory::redoText() const
{
    return m_stack->redoText();
}

int SongEditHistory::count() const
{
    return m_stack->count();
}

bool SongEditHistory::undo()
{
    if (!m_stack->canUndo()) return false;
    m_joining = Joining::withinWord;
    m_stack->undo();
    return true;
}

bool SongEditHistory::redo()
{
    if (!m_stack->canRedo()) return false;
    m_joining = Joining::withinWord;
    m_stack->redo();
    return true;
}

void SongEditHistory::clear()
{
    m_joining = Joining::none;
    m_stack->clear();
    emit changed();
}

void SongEditHistory::apply(const ZoduzeSongDocumentV1& document, const std::optional<SongEditPlace>& place)
{
    m_replaying = true;
    m_model.updateDocument(document);
    m_replaying = false;
    if (!m_model.song() || !(m_model.song()->document == document)) return;
    if (place && m_session) m_session->focus(place->lineID, place->selection);
}

std::optional<SongEditPlace> SongEditHistory::placeOfChange(const ZoduzeSongDocumentV1& target,
                                                            const ZoduzeSongDocumentV1& other,
                                                            const std::optional<SongEditPlace>& hint)
{
    // Only the sections that differ are read line by line: a long song's other sections are passed over whole.
    QHash<QUuid, const SongBlock*> otherBlocks;
    for (const SongBlock& block : other.blocks) otherBlocks.insert(block.id(), &block);
    QHash<QUuid, const SongBlock*> targetBlocks;
    for (const SongBlock& block : target.blocks) targetBlocks.insert(block.id(), &block);
    QHash<QUuid, PlacedLine> otherLines;
    for (const SongBlock& block : other.blocks) {
        const SongSection* section = block.section();
        const SongBlock* same = targetBlocks.value(block.id());
        if (!section || (same && *same == block)) continue;
        for (const SongLine& line : section->lines) otherLines.insert(line.id, {&line, section->id, 0});
        for (const SongLine& line : section->lines) otherLines[line.id].sectionLines = section->lines.size();
    }
    QList<SongEditPlace> changed;
    for (const SongBlock& block : target.blocks) {
        const SongSection* section = block.section();
        const SongBlock* same = otherBlocks.value(block.id());
        if (!section || (same && *same == block)) continue;
        for (const SongLine& line : section->lines) {
            const auto found = otherLines.constFind(line.id);
            // A line the change brought: the caret goes to its start.
            if (found == otherLines.cend()) return SongEditPlace{line.id, {0, 0}};
            if (line == *found->line) continue;
            const QString text = line.inlineChordText();
            const QString was = found->line->inlineChordText();
            if (text == was) continue;
            const auto [prefix, suffix] = commonEnds(text, was);
            // Lines joined or split: the caret stands where they meet; else after what the change left.
            const qsizetype caret = found->sectionLines != section->lines.size() ? prefix : text.size() - suffix;
            changed.append({line.id, {caret, 0}});
        }
    }
    if (!changed.isEmpty()) {
        const auto atHint = std::find_if(changed.cbegin(), changed.cend(), [&](const SongEditPlace& place) {
            return hint && place.lineID == hint->lineID;
        });
        return atHint != changed.cend() ? *atHint : changed.first();
    }
    const QList<PlacedLine> lines = readingOrder(target);
    if (hint && std::any_of(lines.cbegin(), lines.cend(), [&](const PlacedLine& line) {
            return line.line->id == hint->lineID;
        }))
        return hint;
    // Lines went: the caret goes to the end of the line before the first of them, else to the start of the song.
    QHash<QUuid, const SongLine*> kept;
    for (const PlacedLine& line : lines) kept.insert(line.line->id, line.line);
    const SongLine* before = nullptr;
    for (const PlacedLine& line : readingOrder(other)) {
        if (!kept.contains(line.line->id)) break;
        before = kept.value(line.line->id);
    }
    if (before) return SongEditPlace{before->id, {before->inlineChordText().size(), 0}};
    if (!lines.isEmpty()) return SongEditPlace{lines.first().line->id, {0, 0}};
    return std::nullopt;
}

QString SongEditHistory::describeChange(const ZoduzeSongDocumentV1& before, const ZoduzeSongDocumentV1& after)
{
    // The sections in place: each keystroke passes here.
    const auto sectionsOf = [](const ZoduzeSongDocumentV1& document) {
        QList<const SongSection*> sections;
        sections.reserve(document.blocks.size());
        for (const SongBlock& block : document.blocks)
            if (const SongSection* section = block.section()) sections.append(section);
        return sections;
    };
    const QList<const SongSection*> was = sectionsOf(before);
    const QList<const SongSection*> now = sectionsOf(after);
    if (now.size() > was.size()) return QStringLiteral("Add Section");
    if (now.size() < was.size()) return QStringLiteral("Delete Section");
    const SongProperties& wasProperties = before.properties;
    const SongProperties& nowProperties = after.properties;
    if (!(wasProperties == nowProperties)) {
        if (wasProperties.key != nowProperties.key)
            return before.blocks == after.blocks ? QStringLiteral("Key Change") : QStringLiteral("Transpose");
        if (wasProperties.capo != nowProperties.capo) return QStringLiteral("Capo Change");
        if (wasProperties.tempoBPM != nowProperties.tempoBPM) return QStringLiteral("Tempo Change");
        if (wasProperties.timeSignature != nowProperties.timeSignature) return QStringLiteral("Time Signature Change");
        return QStringLiteral("Song Details Change");
    }
    bool moved = false;
    qsizetype linesBefore = 0;
    qsizetype linesAfter = 0;
    bool labelChanged = false;
    bool textChanged = false;
    bool lyricsChanged = false;
    for (qsizetype index = 0; index < now.size(); ++index) {
        const SongSection& wasSection = *was[index];
        const SongSection& nowSection = *now[index];
        if (nowSection.id != wasSection.id) moved = true;
        if (nowSection == wasSection) continue;
        linesBefore += wasSection.lines.size();
        linesAfter += nowSection.lines.size();
        labelChanged = labelChanged || nowSection.label != wasSection.label;
        QHash<QUuid, const SongLine*> earlier;
        for (const SongLine& line : wasSection.lines) earlier.insert(line.id, &line);
        for (const SongLine& line : nowSection.lines) {
            const SongLine* previous = earlier.value(line.id);
            if (!previous || *previous == line) continue;
            if (previous->inlineChordText() != line.inlineChordText()) textChanged = true;
            if (previous->plainText() != line.plainText()) lyricsChanged = true;
        }
    }
    if (moved) return QStringLiteral("Move Section");
    if (labelChanged) return QStringLiteral("Label Change");
    if (linesAfter == linesBefore + 1) return textChanged ? QStringLiteral("New Line") : QStringLiteral("Add Line");
    if (linesAfter > linesBefore) return QStringLiteral("Paste");
    if (linesAfter + 1 == linesBefore)
        return textChanged ? QStringLiteral("Join Lines") : QStringLiteral("Delete Line");
    if (linesAfter < linesBefore) return QStringLiteral("Delete Lines");
    if (textChanged) return lyricsChanged ? QStringLiteral("Typing") : QStringLiteral("Chord Change");
    return QStringLiteral("Edit");
}

}  // namespace zoduze
