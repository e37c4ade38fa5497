/*
 * Routes commands to lyric line views and tracks which line holds the caret. Views register
 * handlers by line id and report their caret as a context; chord commands go to that context's
 * line, while focus commands pick a line by id or from the stored reading order. That order comes
 * from the document and must be refreshed when lines are added, moved or removed, since relative
 * moves and the context's position rest on it. A handler's true or false answer becomes the result
 * of the command.
 */
#include "Views/Workspace/LyricEditingSession.h"

#include "Views/Common/SectionPairs.h"
#include "Views/Workspace/SongEditHistory.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace zoduze {

LyricEditingSession::LyricEditingSession(QUuid songID, QObject* parent)
    : QObject(parent)
    , m_songID(songID)
{
}

SongEditHistory* LyricEditingSession::history() const
{
    return m_history;
}

void LyricEditingSession::setHistory(SongEditHistory* history)
{
    m_history = history;
}

void LyricEditingSession::nameNextEdit(const QString& name)
{
    if (m_history) m_history->nameNextEdit(name);
}

LyricEditingSession::Handler LyricEditingSession::guardedHandler(QObject* view, Handler carry)
{
    // The weak pointer is tested before `carry` runs, so whatever `carry` captured from the view
    // is not used after the view is destroyed.
    return [view = QPointer<QObject>(view), carry = std::move(carry)](const LyricEditorCommand& command) {
        return view && carry(command);
    };
}

void LyricEditingSession::unregister(QUuid lineID, QUuid registrationID)
{
    const auto found = m_handlers.constFind(lineID);
    // If a new view has registered for the line before the old one unregisters, the ids differ and
    // the new entry stays.
    if (found == m_handlers.cend() || found->registrationID != registrationID) return;
    m_handlers.erase(found);
    // Cleared after the entry is erased, so a listener to the change no longer finds the handler.
    if (m_context && m_context->lineID == lineID) setContext(std::nullopt);
}

void LyricEditingSession::updateContext(const LyricEditingContext& candidate)
{
    if (candidate.songID != m_songID) return;
    setContext(candidate);
}

namespace {

// Whether two block lists hold the same lines in the same sections, in the same order, whatever the lines say.
bool sameLinePlaces(const QList<SongBlock>& one, const QList<SongBlock>& other)
{
    return sectionsPairwise(one, other, [](const SongSection& was, const SongSection& now) {
        if (was.id != now.id || was.lines.size() != now.lines.size()) return false;
        // Lists that share storage and have equal sizes hold the same lines, so a section
        // untouched since the last document costs one pointer comparison instead of a walk over
        // its lines.
        if (was.lines.constData() == now.lines.constData()) return true;
        for (qsizetype line = 0; line < was.lines.size(); ++line)
            if (was.lines[line].id != now.lines[line].id) return false;
        return true;
    });
}

}  // namespace

void LyricEditingSession::updateLineOrder(const ZoduzeSongDocumentV1& document)
{
    // Typing changes a line's text alone: the order stands, and is not read again from every line.
    if (!m_lineOrder.isEmpty() && sameLinePlaces(m_orderedBlocks, document.blocks)) {
        // Keeping the newest blocks lets the next comparison find shared storage again. Holding
        // them also keeps that storage alive, so an equal pointer cannot come from reused memory.
        m_orderedBlocks = document.blocks;
        return;
    }
    m_orderedBlocks = document.blocks;
    QList<LyricLineLocation> order;
    for (const SongSection& section : document.sections()) {
        // Numbers restart at 1 in each section, so sections of 2 and 3 lines give 1, 2, 1, 2, 3.
        for (qsizetype index = 0; index < section.lines.size(); ++index)
            order.append(LyricLineLocation{section.id, section.lines[index].id, index + 1});
    }
    if (order == m_lineOrder) return;
    m_lineOrder = std::move(order);
    if (!m_context) return;
    const auto entry = std::find_if(m_lineOrder.cbegin(), m_lineOrder.cend(),
                                    [this](const LyricLineLocation& line) { return line.lineID == m_context->lineID; });
    if (entry == m_lineOrder.cend()) {
        setContext(std::nullopt);
        return;
    }
    // Only the place is rewritten; the selection and chord token are carried over, as they count
    // within the line's text. Moving a line from third to first in its section changes lineNumber
    // from 3 to 1.
    if (entry->sectionID != m_context->sectionID || entry->lineNumber != m_context->lineNumber) {
        LyricEditingContext moved = *m_context;
        moved.sectionID = entry->sectionID;
        moved.lineNumber = entry->lineNumber;
        updateContext(moved);
    }
}

bool LyricEditingSession::insertOrReplaceChord(const QString& symbol)
{
    if (!m_context) return false;
    // A bracket or a line break would split the token or the line: no line view is asked to write it.
    static const QRegularExpression unsafe(QStringLiteral("[\\[\\]\\n\\r\\x{2028}\\x{2029}]"));
    if (symbol.contains(unsafe)) return false;
    const auto found = m_handlers.constFind(m_context->lineID);
    if (found == m_handlers.cend()) return false;
    // A copy: the handler may register or unregister lines.
    const Handler handler = found->handler;
    // A refusal leaves the recent chords as they were: a symbol is remembered only once the line
    // has taken it.
    if (!handler(LyricEditorCommand::insertOrReplaceChord(symbol))) return false;
    remember(symbol);
    return true;
}

bool LyricEditingSession::removeSelectedChord()
{
    // Without a chord token under the caret there is nothing to remove, and the handler is not
    // called.
    if (!m_context || !m_context->selectedChordToken) return false;
    const auto found = m_handlers.constFind(m_context->lineID);
    if (found == m_handlers.cend()) return false;
    const Handler handler = found->handler;
    return handler(LyricEditorCommand::removeSelectedChord());
}

bool LyricEditingSession::focus(QUuid lineID, std::optional<LyricTextSelection> selection)
{
    return send(lineID, LyricEditorCommand::focus(selection));
}

bool LyricEditingSession::send(QUuid lineID, const LyricEditorCommand& command)
{
    auto found = m_handlers.constFind(lineID);
    if (found == m_handlers.cend() && m_lineRealiser) {
        // A copy: making the line may set another realiser.
        const auto realise = m_lineRealiser;
        realise(lineID);
        // Looked up again because the realiser may have added the entry, and inserting into the
        // hash can invalidate the earlier iterator. If the line still has no handler, the command
        // fails.
        found = m_handlers.constFind(lineID);
    }
    if (found == m_handlers.cend()) return false;
    const Handler handler = found->handler;
    return handler(command);
}

bool LyricEditingSession::focusNeighbour(long long step, int x)
{
    const std::optional<qsizetype> target = relativeTarget(step);
    if (!target) return false;
    // Moving up enters the line above on its last row, moving down enters the next on its first,
    // so the caret travels as through one continuous text.
    return send(m_lineOrder[*target].lineID, LyricEditorCommand::focusAt(x, step < 0));
}

bool LyricEditingSession::focusSongEdge(bool end)
{
    if (m_lineOrder.isEmpty()) return false;
    const LyricLineLocation& line = end ? m_lineOrder.constLast() : m_lineOrder.constFirst();
    // The end of the line: the line clamps the place to its text.
    const long long at = end ? std::numeric_limits<int>::max() : 0;
    return focus(line.lineID, LyricTextSelection{at, 0});
}

std::optional<qsizetype> LyricEditingSession::relativeTarget(long long step) const
{
    if (m_lineOrder.isEmpty()) return std::nullopt;
    const qsizetype count = m_lineOrder.size();
    // With no caret in a known line, the start lies just outside the list: of 5 lines, step 1 goes
    // from -1 to 0, the first, and step -1 from 5 to 4, the last.
    qsizetype current = step > 0 ? -1 : count;
    if (m_context) {
        const auto entry = std::find_if(
            m_lineOrder.cbegin(), m_lineOrder.cend(),
            [this](const LyricLineLocation& line) { return line.lineID == m_context->lineID; });
        if (entry != m_lineOrder.cend()) current = entry - m_lineOrder.cbegin();
    }
    // A step too far stops at the edge: from index 3 of 5, step 4 gives 7, clamped to 4. From
    // index 4, step 1 also gives 4, which is the current line, so there is no target and the
    // caller reports false.
    const long long target = std::clamp<long long>(current + step, 0, count - 1);
    if (target == current) return std::nullopt;
    return static_cast<qsizetype>(target);
}

bool LyricEditingSession::focusRelative(long long step)
{
    const std::optional<qsizetype> target = relativeTarget(step);
    if (!target) return false;
    return focus(m_lineOrder[*target].lineID, std::nullopt);
}

bool LyricEditingSession::canFocusRelative(long long step) const
{
    return relativeTarget(step).has_value();
}

void LyricEditingSession::setContext(std::optional<LyricEditingContext> context)
{
    // An equal context is dropped here, so listeners hear only real changes, and the new value is
    // stored before they are told.
    if (context == m_context) return;
    m_context = std::move(context);
    emit contextChanged();
}

void LyricEditingSession::remember(const QString& symbol)
{
    QStringList chords = m_recentChords;
    // Older spellings that differ only in case go too: with C, am, G stored, inserting Am gives
    // Am, C, G. The newest spelling is the one kept.
    chords.removeIf([&symbol](const QString& chord) { return chord.compare(symbol, Qt::CaseInsensitive) == 0; });
    chords.prepend(symbol);
    while (chords.size() > recentChordLimit) chords.removeLast();
    // Repeating the chord already in front rebuilds the same list, so nothing is emitted.
    if (chords == m_recentChords) return;
    m_recentChords = std::move(chords);
    emit recentChordsChanged();
}

}  // namespace zoduze
