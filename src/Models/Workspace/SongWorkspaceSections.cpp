// Section, line and writing-aid operations: structural edits go through updateDocument; the writing aids
// are analysed once per change of a section and kept.
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentEditor.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

namespace zoduze {

namespace {

// Edits the song's sections, lines, writing-aid corrections and decision notes, and answers
// queries for writing-aid analyses. Document edits build a changed copy and pass it to
// updateDocument, while a decision note belongs to the song record and goes straight to
// applySongEdit. The analysis queries share one cache keyed by section id. No edit clears that
// cache: each query compares the section with the one last analysed, so a changed correction leads
// to a new analysis at the next query.
constexpr qsizetype maximumDecisionNotes = 500;
constexpr qsizetype maximumDecisionNoteLength = 2000;

// Whether `section` analyses as `analysed` did: the same label and, line by line, the same id, segments and
// corrections. A section an edit left alone still shares its lines with the one analysed, which settles it
// at once; the views ask on every redraw.
bool analysesAlike(const SongSection& analysed, const SongSection& section)
{
    // The sizes must match before std::equal runs below, since it is given no end for the second
    // list and would read past it.
    if (analysed.label != section.label || analysed.lines.size() != section.lines.size()) return false;
    // Qt lists share their data until one is changed, so the same address with the same size means
    // the same lines, without comparing any.
    if (analysed.lines.constData() == section.lines.constData()) return true;
    // Changes to other line fields keep the old analysis. Should the analysis come to depend on
    // another field, that field has to be compared here too.
    return std::equal(analysed.lines.cbegin(), analysed.lines.cend(), section.lines.cbegin(),
                      [](const SongLine& before, const SongLine& now) {
                          return before.id == now.id && before.segments == now.segments
                              && before.writingAidOverrides == now.writingAidOverrides;
                      });
}

}  // namespace

void SongWorkspaceModel::moveSection(QUuid blockID, long long offset)
{
    if (!d->m_song || !canEdit()) return;
    const ZoduzeSongDocumentV1 moved = SongDocumentEditor::movingBlock(d->m_song->document, blockID, offset);
    // An equal document stops here; going on would give the song a new time, count an edit and
    // start the save timer for nothing.
    if (moved == d->m_song->document) return;
    updateDocument(moved);
    setActiveSectionID(blockID);
}

void SongWorkspaceModel::duplicateSection(QUuid sectionID)
{
    if (!d->m_song || !canEdit()) return;
    // The id is chosen here, not by the editor, so that the copy can be made the active section
    // afterwards.
    const QUuid copyID = Text::newUuid();
    const ZoduzeSongDocumentV1 copied = SongDocumentEditor::duplicatingSection(d->m_song->document, sectionID, copyID);
    if (copied == d->m_song->document) return;
    updateDocument(copied);
    setActiveSectionID(copyID);
}

void SongWorkspaceModel::deleteSection(QUuid sectionID)
{
    // The last section cannot be deleted: with two sections one may go, with one the call does
    // nothing.
    if (!d->m_song || !canEdit() || d->m_song->document.sections().size() < 2) return;
    const ZoduzeSongDocumentV1 remaining = SongDocumentEditor::deletingSection(d->m_song->document, sectionID);
    updateDocument(remaining);
    const QList<SongSection> sections = remaining.sections();
    // The first remaining section becomes active whichever one was deleted: taking C out of A, B,
    // C selects A, not B.
    setActiveSectionID(sections.isEmpty() ? std::nullopt : std::optional(sections.first().id));
}

void SongWorkspaceModel::preserveFocusedLineAsAlternative()
{
    // Editing rights are not checked here because updateDocument checks them before it applies
    // anything.
    if (!d->m_song || !d->m_activeSectionID || !d->m_focusedLineID) return;
    updateDocument(SongDocumentEditor::preservingLineAsAlternative(
        d->m_song->document, *d->m_activeSectionID, *d->m_focusedLineID, QDateTime::currentDateTimeUtc()));
}

std::optional<SectionWritingAidAnalysis> SongWorkspaceModel::writingAidAnalysis(QUuid sectionID)
{
    if (!d->m_song) return std::nullopt;
    // The const view keeps the loop from detaching the shared block list, which would copy it on a
    // mere query.
    for (const SongBlock& block : std::as_const(d->m_song->document.blocks)) {
        const SongSection* section = block.section();
        if (!section || section->id != sectionID) continue;
        Private::WritingAidCacheEntry& cached = d->m_writingAidCache[sectionID];
        // The lookup above creates an entry on the first query, and a fresh entry could look like
        // a section with no label and no lines. The id must match too before the entry counts as
        // filled.
        if (!analysesAlike(cached.section, *section) || cached.section.id != sectionID) {
            cached.analysis = SongDocumentLogic::analyze(*section, cached.readings);
            // Set after the analysis, so if analyze throws, the entry still names the older
            // section and the next query tries again. The copy shares its lines with the document,
            // which is what the quick address comparison relies on.
            cached.section = *section;
        }
        return cached.analysis;
    }
    return std::nullopt;
}

// Finds the section holding the line and takes the result from that section's analysis, so queries
// by line and by section use the same cache entry.
std::optional<SongLineAnalysis> SongWorkspaceModel::lineWritingAidAnalysis(QUuid lineID)
{
    if (!d->m_song) return std::nullopt;
    for (const SongBlock& block : std::as_const(d->m_song->document.blocks)) {
        const SongSection* section = block.section();
        if (!section) continue;
        const bool holdsLine = std::any_of(section->lines.cbegin(), section->lines.cend(),
                                           [&](const SongLine& line) { return line.id == lineID; });
        if (!holdsLine) continue;
        const std::optional<SectionWritingAidAnalysis> analysis = writingAidAnalysis(section->id);
        if (!analysis) return std::nullopt;
        for (const SongLineAnalysis& line : analysis->lines) {
            if (line.lineID == lineID) return line;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The mutation gets a copy of the line's corrections, or an empty set when it has none, and the
// result is put into a copy of the document.
void SongWorkspaceModel::updateWritingAidOverrides(QUuid lineID,
                                                   const std::function<void(SongLineWritingAidOverrides&)>& mutation)
{
    if (!canEdit() || !d->m_song) return;
    ZoduzeSongDocumentV1 document = d->m_song->document;
    for (SongBlock& block : document.blocks) {
        SongSection* section = block.section();
        if (!section) continue;
        for (SongLine& line : section->lines) {
            if (line.id != lineID) continue;
            SongLineWritingAidOverrides overrides = line.writingAidOverrides.value_or(SongLineWritingAidOverrides{});
            mutation(overrides);
            // An empty set is stored as no value, so a line whose corrections were all taken back
            // compares equal to one that never had any.
            line.writingAidOverrides = overrides.isEmpty() ? std::nullopt : std::optional(std::move(overrides));
            // Leaves this section's lines only; the outer loop still visits the remaining blocks.
            break;
        }
    }
    updateDocument(document);
}

void SongWorkspaceModel::addDecisionNote(const QString& text, std::optional<QUuid> sectionID,
                                         std::optional<QUuid> lineID)
{
    const QString body = Text::trimmedWhiteSpace(text);
    if (body.isEmpty()) return;
    // The cap is told even to a writer who could not add the note anyway.
    if (d->m_song && d->m_song->decisionNotes && d->m_song->decisionNotes->size() >= maximumDecisionNotes) {
        // With 499 notes one more is accepted as the 500th; with 500 the call ends here. The
        // message spells the number out, so it has to change along with maximumDecisionNotes.
        setErrorMessage(QStringLiteral(
            "This Song already contains 500 decision notes. Preserve a named version before adding more context."));
        return;
    }
    if (!canEdit() || !d->m_song) return;
    // The local profile comes first, then the signed-in user; with neither, the note has no
    // author.
    std::optional<QUuid> author = d->m_localProfileID;
    if (!author && d->m_session) author = d->m_session->userID;
    SongRecord song = *d->m_song;
    QList<SongDecisionNote> notes = song.decisionNotes.value_or(QList<SongDecisionNote>{});
    // A text that is too long is shortened to maximumDecisionNoteLength, not refused.
    notes.append(SongDecisionNote{Text::newUuid(), Text::graphemePrefix(body, maximumDecisionNoteLength),
                                  QDateTime::currentDateTimeUtc(), author, sectionID, lineID});
    song.decisionNotes = std::move(notes);
    // applySongEdit does not check editing rights itself, so the canEdit test above is the one
    // that guards this path.
    applySongEdit(std::move(song));
}

}  // namespace zoduze
