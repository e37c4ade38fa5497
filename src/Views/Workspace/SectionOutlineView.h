#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"
#include "Views/Common/ShownSong.h"
#include "Views/Common/ViewBinding.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace zoduze {

class SongEditHistory;
class SongWorkspaceModel;

// One section of the song form: its number among the sections, its label and, while it is the active one,
// the bronze bar and dot. Pressing it selects the section and opens the write mode; its context menu (also by
// the Menu key or Shift+F10) moves, duplicates or deletes it. Assistive technology gets the moves and the
// duplicate as named actions.
class SectionOutlineRow final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int rowHeight = 38;

    SectionOutlineRow(SongWorkspaceModel& model, QUuid sectionID, QWidget* parent = nullptr);

    QUuid sectionID() const { return m_sectionID; }
    int offset() const { return m_offset; }
    int sectionCount() const { return m_sectionCount; }
    bool isActive() const { return m_active; }
    // "01", "02", … "100".
    QString numberText() const;
    void present(int offset, int sectionCount, const QString& label, bool active);

    // The context menu's items for this row as drawn, enabled as the row and the edit right allow.
    QMenu* makeContextMenu(QWidget* parent);

    // The named actions assistive technology offers, run without the menu's checks (the model still keeps a
    // viewer's document).
    static QStringList accessibilityActionNames();
    void runAccessibilityAction(const QString& name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SongWorkspaceModel& m_model;
    const QUuid m_sectionID;
    int m_offset = 0;
    int m_sectionCount = 0;
    bool m_active = false;
};

// What one row of the song form shows.
struct OutlineEntry {
    QUuid sectionID;
    QString label;
    int offset = 0;
    int sectionCount = 0;
    bool active = false;

    friend bool operator==(const OutlineEntry&, const OutlineEntry&) = default;
};

// The Song Form rail: the song's sections in order, numbered among the sections only (raw ChordPro blocks are
// neither listed nor counted), a menu that appends a new section of any type, and the document's size.
class SectionOutlineView final : public QWidget {
    Q_OBJECT
public:
    explicit SectionOutlineView(SongWorkspaceModel& model, QWidget* parent = nullptr);
    // In a song window: `history` names the sections it adds.
    SectionOutlineView(SongWorkspaceModel& model, SongEditHistory* history, QWidget* parent = nullptr);

    // The rows in document order.
    QList<SectionOutlineRow*> rows() const;
    // Appends a new section of `type` after every other block and makes it the active one.
    void addSection(SongSectionType type);
    QMenu* addMenu() const { return m_addMenu; }

signals:
    // A section was appended from the menu; the page hands its first line the caret.
    void sectionAdded(const QUuid& sectionID, const QUuid& firstLineID);
    // A row was pressed (a click, Space): the page hands the section's first line the caret.
    void sectionChosen(const QUuid& sectionID);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The sidebar's parts, top to bottom, with a rule between the list and the footer.
    QWidget* makeHeader();
    QScrollArea* makeList();
    QWidget* makeFooter();
    void refresh();
    // Scrolls the list to the active section's row once for each section that becomes the active one.
    void revealActiveRow();
    void showActiveSection();

    SongWorkspaceModel& m_model;
    QPointer<SongEditHistory> m_history;
    QToolButton* m_add;  // objectName "section-outline-add"
    QMenu* m_addMenu;
    QScrollArea* m_scroll = nullptr;  // objectName "section-outline-list"
    // The active section whose row the list last scrolled to.
    std::optional<QUuid> m_revealedSection;
    // Whether rows were added, dropped or moved since the list last scrolled to the active one.
    bool m_rowsMoved = false;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    KeyedList<OutlineEntry, SectionOutlineRow, QUuid> m_rowList;
    // The entries the rows last showed: typing in a lyric changes none of them.
    QList<OutlineEntry> m_shownEntries;
    // The song and active section the rows and counts were last refreshed with.
    ShownSong m_shownSong;
    std::optional<QUuid> m_shownActiveSection;
    QWidget* m_counts;       // objectName "section-outline-counts"
    QLabel* m_sectionCount;  // objectName "section-outline-section-count"
    QLabel* m_lineCount;     // objectName "section-outline-line-count"
};

}  // namespace zoduze
