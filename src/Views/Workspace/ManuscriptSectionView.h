#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"
#include "Domain/Writing/WritingAids.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace zoduze {

class LyricEditingSession;
class LyricLineTextView;
class ManuscriptSectionButton;
class ManuscriptSectionLineRow;
class SongWorkspaceModel;

// One section of the manuscript page: its label and menu of section actions, a row per lyric line, and the
// button that adds a line. It keeps nothing of the song: every edit is built on the model's current document
// and handed to the model, and the page hands the updated section back, which the view shows in place (rows
// are kept by line id, so an editor keeps its focus, caret and undo history).
//
// The label field keeps the text as typed while it holds the focus, so a label cleared to be retyped is not
// refilled under the caret; once editing ends it shows the stored label.
class ManuscriptSectionView final : public QWidget {
    Q_OBJECT
public:
    ManuscriptSectionView(SongWorkspaceModel& model, const SongSection& section, LyricEditingSession& editingSession,
                          QWidget* parent = nullptr);

    const SongSection& section() const { return m_section; }
    // Shows the section as the song now holds it; the rows of the lines that stay are kept, in the new order.
    void setSection(const SongSection& section);
    // The same with the key's chords and the editing right the page read once for all its sections.
    void setSection(const SongSection& section, const QStringList& chords, bool canEdit);

    QLineEdit* labelField() const { return m_label; }
    ManuscriptSectionButton* menuButton() const { return m_menuButton; }
    QMenu* menu() const { return m_menu; }
    ManuscriptSectionButton* addLineButton() const { return m_addLine; }
    ManuscriptSectionLineRow* lineRow(const QUuid& lineID) const { return m_rows.value(lineID); }
    LyricLineTextView* lineView(const QUuid& lineID) const;

    // The seven chords of the song's key in degree order, as written into a line; none without a key that reads.
    QStringList diatonicChordSymbols() const;
    static QStringList diatonicChordSymbols(const ZoduzeSongDocumentV1& document);
    // The writing aids of one line of the section, from the model's analysis of the section.
    std::optional<SongLineAnalysis> lineAnalysis(const QUuid& lineID) const;
    QString syllableBadge(const QUuid& lineID) const;

    // Puts the section's keyboard stops right after `previous`, in the order they are shown; gives the last one.
    QWidget* chainTabOrder(QWidget* previous);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateSection(const std::function<void(SongSection&)>& transform);
    void updateLine(const QUuid& lineID, const QString& text);
    void preserveAlternative(const QUuid& lineID);
    void useAlternative(const QUuid& alternativeID, const QUuid& lineID);
    std::function<void(SongSection&)> deleteLine(const QUuid& lineID) const;
    void editLabel(const QString& text);
    void addLyricLine();
    // Keeps `kept` in the line, puts `carried` in a new line right after it and hands that line the caret.
    void breakLine(const QUuid& lineID, const QString& kept, const QString& carried);
    // Gives the caret to the start of one of the section's lines.
    void focusLine(const QUuid& lineID);
    void lineFocused(const QUuid& lineID);

    SongWorkspaceModel& m_model;
    LyricEditingSession& m_editingSession;
    SongSection m_section;
    QLineEdit* m_label;                     // objectName "manuscript-section-label"
    ManuscriptSectionButton* m_menuButton;  // "manuscript-section-menu"
    QMenu* m_menu;
    QWidget* m_lines;
    QVBoxLayout* m_linesLayout;
    ManuscriptSectionButton* m_addLine;  // "manuscript-add-line"
    QHash<QUuid, ManuscriptSectionLineRow*> m_rows;
    // What the rows were last given beside the section.
    bool m_shown = false;
    bool m_shownCanEdit = true;
    QStringList m_shownChords;
};

}  // namespace zoduze
