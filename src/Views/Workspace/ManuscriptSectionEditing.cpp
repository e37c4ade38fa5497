// A manuscript section's edits: its label and lines, a line broken, joined, pasted into, kept as an alternative,
// each written through the song's document and named for the song window's history.
#include "Views/Workspace/ManuscriptSectionView.h"

#include "Domain/Song/SongDocumentEditor.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptSectionLineRow.h"
#include "Views/Workspace/internal/WindowStatus.h"

#include <QApplication>
#include <QDateTime>

#include <algorithm>

namespace zoduze {

void ManuscriptSectionView::updateSection(const std::function<void(SongSection&)>& transform)
{
    if (!m_model.song()) return;
    m_model.updateDocument(SongDocumentEditor::replacingSection(m_model.song()->document, m_section.id, transform));
}

void ManuscriptSectionView::updateLine(const QUuid& lineID, const QString& text)
{
    if (!m_model.song()) return;
    m_model.updateDocument(SongDocumentEditor::replacingLineText(m_model.song()->document, m_section.id, lineID, text));
}

void ManuscriptSectionView::preserveAlternative(const QUuid& lineID)
{
    if (!m_model.song()) return;
    m_model.updateDocument(SongDocumentEditor::preservingLineAsAlternative(m_model.song()->document, m_section.id,
                                                                           lineID, QDateTime::currentDateTimeUtc()));
}

void ManuscriptSectionView::useAlternative(const QUuid& alternativeID, const QUuid& lineID)
{
    if (!m_model.song()) return;
    m_model.updateDocument(SongDocumentEditor::usingAlternative(m_model.song()->document, m_section.id, lineID,
                                                                alternativeID, QDateTime::currentDateTimeUtc()));
}

std::function<void(SongSection&)> ManuscriptSectionView::deleteLine(const QUuid& lineID) const
{
    return [lineID](SongSection& section) {
        section.lines.removeIf([&](const SongLine& line) { return line.id == lineID; });
    };
}

void ManuscriptSectionView::editLabel(const QString& text)
{
    updateSection([&text](SongSection& section) {
        // Not trimmed: a label of blanks is stored as typed.
        section.label = text.isEmpty() ? displayName(section.sectionType) : text;
    });
}

void ManuscriptSectionView::addLyricLine()
{
    if (!m_model.song()) return;
    m_editingSession.nameNextEdit(QStringLiteral("Add Line"));
    m_model.updateDocument(SongDocumentEditor::addLine(m_model.song()->document, m_section.id, std::nullopt));
    // The next thing typed goes into the new line, not to the button.
    if (!m_section.lines.isEmpty()) focusLine(m_section.lines.constLast().id);
}

std::optional<QUuid> ManuscriptSectionView::insertLineAfter(ZoduzeSongDocumentV1& document, const QUuid& lineID,
                                                            const QString& text) const
{
    document = SongDocumentEditor::addLine(document, m_section.id, lineID);
    std::optional<QUuid> added;
    for (const SongSection& section : document.sections()) {
        if (section.id != m_section.id) continue;
        for (qsizetype index = 0; index + 1 < section.lines.size(); ++index)
            if (section.lines[index].id == lineID) added = section.lines[index + 1].id;
    }
    if (added && !text.isEmpty())
        document = SongDocumentEditor::replacingLineText(document, m_section.id, *added, text);
    return added;
}

std::optional<SongSection> ManuscriptSectionView::storedSection() const
{
    if (!m_model.song()) return std::nullopt;
    for (const SongSection& section : m_model.song()->document.sections())
        if (section.id == m_section.id) return section;
    return std::nullopt;
}

void ManuscriptSectionView::breakLine(const QUuid& lineID, const QString& kept, const QString& carried)
{
    if (!m_model.song() || !m_model.canEdit()) return;
    ZoduzeSongDocumentV1 document = m_model.song()->document;
    // What the new line starts with goes without the blanks the break left in front of it.
    qsizetype blanks = 0;
    while (blanks < carried.size() && carried.at(blanks).isSpace()) ++blanks;
    // The selection the key was pressed over goes, whether or not text follows it.
    document = SongDocumentEditor::replacingLineText(document, m_section.id, lineID, kept);
    const std::optional<QUuid> added = insertLineAfter(document, lineID, carried.mid(blanks));
    if (!added) return;
    m_model.updateDocument(document);
    focusLine(*added);
}

void ManuscriptSectionView::joinLine(const QUuid& lineID, int direction)
{
    const std::optional<SongSection> section = storedSection();
    if (!section || !m_model.canEdit()) return;
    qsizetype index = -1;
    for (qsizetype at = 0; at < section->lines.size(); ++at)
        if (section->lines[at].id == lineID) index = at;
    const qsizetype first = direction < 0 ? index - 1 : index;
    if (index < 0) return;
    // A section's first line does not join the last of the section before it, nor its last the next section's:
    // the window says so where there is such a section.
    if (first < 0 || first + 1 >= section->lines.size()) {
        const QList<SongSection> sections = m_model.song()->document.sections();
        const auto at = std::find_if(sections.cbegin(), sections.cend(),
                                     [this](const SongSection& each) { return each.id == m_section.id; });
        const qsizetype neighbour = (at - sections.cbegin()) + (direction < 0 ? -1 : 1);
        if (at != sections.cend() && neighbour >= 0 && neighbour < sections.size())
            WindowStatus::show(*this, sectionEdgeMessage());
        return;
    }
    const SongLine& kept = section->lines[first];
    const SongLine& joined = section->lines[first + 1];
    const QString front = kept.inlineChordText();
    ZoduzeSongDocumentV1 document = SongDocumentEditor::replacingLineText(m_model.song()->document, m_section.id,
                                                                          kept.id, front + joined.inlineChordText());
    document = SongDocumentEditor::replacingSection(document, m_section.id, deleteLine(joined.id));
    // The line that goes lets the keyboard go before its row does, which would hand it to the controls after
    // the row on its way to the caret's new place: a screen reader would name one of them.
    if (const LyricLineTextView* going = lineView(joined.id); going && going->isAncestorOf(QApplication::focusWidget()))
        QApplication::focusWidget()->clearFocus();
    m_editingSession.nameNextEdit(QStringLiteral("Join Lines"));
    m_model.updateDocument(document);
    m_editingSession.focus(kept.id, LyricTextSelection{front.size(), 0});
}

void ManuscriptSectionView::pasteLines(const QUuid& lineID, const QString& kept, const QStringList& lines,
                                       const QString& carried)
{
    if (!m_model.song() || !m_model.canEdit() || lines.isEmpty()) return;
    ZoduzeSongDocumentV1 document = m_model.song()->document;
    const QString last = lines.constLast();
    document = SongDocumentEditor::replacingLineText(
        document, m_section.id, lineID, kept + lines.constFirst() + (lines.size() == 1 ? carried : QString()));
    QUuid previous = lineID;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const bool isLast = index + 1 == lines.size();
        const std::optional<QUuid> added = insertLineAfter(document, previous, isLast ? last + carried : lines[index]);
        if (!added) return;
        previous = *added;
    }
    m_editingSession.nameNextEdit(QStringLiteral("Paste"));
    m_model.updateDocument(document);
    // The caret after what was pasted, in front of what followed the selection.
    const std::optional<SongSection> section = storedSection();
    if (!section) return;
    for (const SongLine& line : section->lines) {
        if (line.id != previous) continue;
        const QString text = line.inlineChordText();
        m_editingSession.focus(previous, LyricTextSelection{std::max<qsizetype>(0, text.size() - carried.size()), 0});
    }
}

void ManuscriptSectionView::focusLine(const QUuid& lineID)
{
    if (m_rows.contains(lineID)) m_editingSession.focus(lineID, LyricTextSelection{0, 0});
}

void ManuscriptSectionView::lineFocused(const QUuid& lineID)
{
    if (m_model.activeSectionID() != m_section.id) m_model.setActiveSectionID(m_section.id);
    if (m_model.focusedLineID() != lineID) m_model.setFocusedLineID(lineID);
}

}  // namespace zoduze
