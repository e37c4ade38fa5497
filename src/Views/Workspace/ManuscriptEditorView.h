#pragma once

#include "Views/Common/ShownSong.h"
#include "Views/Workspace/LyricEditingSession.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QUuid>

#include <optional>
#include <utility>

class QHBoxLayout;
class QLineEdit;
class QPropertyAnimation;
class QAccessibleInterface;
class QVBoxLayout;

namespace zoduze {

class LyricEditingSession;
class LyricLineTextView;
class ManuscriptSectionView;
class ManuscriptTransposeButton;
class SongWorkspaceModel;

// The write mode's page: an ivory sheet with the song's header (title, key, capo, tempo, time signature and
// the two transpose buttons) above the song's blocks in document order. It keeps nothing of the song itself:
// every field shows the stored value and every edit goes straight to the model. A field that holds the
// keyboard focus keeps the text as typed, so a value the model re-derives never jumps under the caret; it
// shows the stored value again once editing ends.
//
// A long song is held as it is seen: only the sections in or near the visible part of the page have their
// controls and rows made; the others stand as their estimated height until the page scrolls to them, the keyboard
// reaches them or a command asks for one of their lines, and go back to estimates once scrolled well past unless
// they hold the focus or a line's editor.
class ManuscriptEditorView final : public QScrollArea {
    Q_OBJECT
public:
    // The block column's widest extent, its padding included.
    static constexpr int blockColumnMaximumWidth = 1040;
    // The block column keeps wide margins of its own, as a printed sheet does, and a gap between its blocks.
    static constexpr int blockColumnSideInset = 56;
    static constexpr int blockColumnEndInset = 40;
    static constexpr int manuscriptBlockGap = 36;

    ManuscriptEditorView(SongWorkspaceModel& model, LyricEditingSession& editingSession, QWidget* parent = nullptr);

    SongWorkspaceModel& model() const { return m_model; }
    LyricEditingSession& editingSession() const { return m_editingSession; }

    // The view of each block of the song, by block id.
    QWidget* blockView(const QUuid& blockID) const { return m_blockViews.value(blockID); }
    // The editor of one lyric line of a section, its section made first; none when the page shows no such line.
    LyricLineTextView* lineView(const QUuid& sectionID, const QUuid& lineID) const;

    // Makes the controls of the sections in or near the visible part of the page; the others stay estimates.
    void realiseVisibleSections();
    // Before the page first shows, makes the sections its top will show in a view of `shown`, so that the turn
    // that shows it only lays them out.
    void realiseTop(QSize shown);
    // Whether sections near the view are still to be made in the idle turns after a frame.
    bool readsAhead() const { return m_readAhead.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Home and End (with Ctrl or without) that no control on the page took go to its top and its end.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The page's parts, top to bottom: the header band with its fields, then the column of blocks.
    QWidget* makeHeader();
    void makeTransposeGroup(QWidget* header);
    QLineEdit* makeMetadataField(const QString& caption, const QString& objectName, QLayout* row);
    QHBoxLayout* makeBlockColumn();
    void songChanged();
    // Shows the stored values in every field that is not being edited.
    void refreshHeader();
    void refreshBlocks();
    // Where the keyboard stands in the page: the widget, the line and section it is in, and the caret in that line.
    struct HeldKeyboard {
        enum class Control { other, label, menu, addLine };
        QPointer<QWidget> widget;
        std::optional<QUuid> lineID;
        std::optional<QUuid> sectionID;
        std::optional<LyricTextSelection> selection;
        Control control = Control::other;
    };
    HeldKeyboard heldKeyboard() const;
    // The section that holds the keyboard goes: its line keeps it if another section holds that line now; else the
    // section that takes its place (else the one before it) takes it, on the same control or on its nearest line.
    void handKeyboardOn(const HeldKeyboard& held, QWidget* going, const QList<QWidget*>& shownBefore);
    // Puts the blocks' widgets in the song's order for a reader and for Tab, shows the new ones and tells a reader
    // which came and went.
    void showBlockOrder(const QList<SongBlock>& blocks, const QList<QAccessibleInterface*>& heardBefore);
    // A line that had the keyboard and is still in the song has it, wherever it stands now.
    void keepKeyboard(const HeldKeyboard& held);
    void editTitle(const QString& text);
    void editKey(const QString& text);
    void editCapo(const QString& text);
    void editTempo(const QString& text);
    void editTime(const QString& text);
    void transpose(long long semitones);
    // A line asked for the chord of scale degree `degree` where the song has no key that gives it: the window's
    // status line says why and offers to take the keyboard to the key.
    void offerKey(int degree);
    void scrollToActiveSection();
    void realiseLine(const QUuid& lineID);
    // Where the page scrolls to show the section at its top, its real height and that of what follows it made.
    int sectionTop(const QUuid& sectionID);
    // Runs the page's pending layouts, so every block has its place.
    void settleLayout();
    // Makes the sections within `nearby` pixels of the visible part, at most `limit` of them, the nearest first,
    // and lets those farther than `keep` go back to estimates (counted in the same `limit`). True when changes
    // within reach are left.
    bool realiseSections(int nearby, int keep, int limit);
    // The steps of one round of that, in the order they run: the first block in view (one reaching into it from
    // above counts) and its top; the sections within `nearby` of `shown` not made yet, the nearest first; those
    // made, within `budget`; the sections farther than `kept` let go; the page scrolled so that the first block
    // stays where it was, or at its end when it was there. The makers and releasers say whether any changed.
    struct ChangeBudget;
    std::pair<QWidget*, int> firstBlockInView(int top) const;
    QList<ManuscriptSectionView*> unmadeSectionsNear(const QRect& shown, int nearby) const;
    bool realiseNearest(const QList<ManuscriptSectionView*>& unmade, ChangeBudget& budget);
    bool releaseFarSections(const QRect& kept, ChangeBudget& budget);
    void keepPlace(bool atEnd, const QWidget* anchor, int anchorTop);
    // Makes, one a turn of the event loop once the page has been drawn, the sections within two pages above and
    // below what shows, and lets go of those farther off: a step of a page (Page Down, a scroll) then finds its
    // lines made and only draws them.
    void readAhead();

    SongWorkspaceModel& m_model;
    LyricEditingSession& m_editingSession;
    QWidget* m_page;
    QLineEdit* m_title;  // objectName "manuscript-title"
    QLineEdit* m_key;    // "manuscript-key"
    QLineEdit* m_capo;   // "manuscript-capo"
    QLineEdit* m_tempo;  // "manuscript-tempo"
    QLineEdit* m_time;   // "manuscript-time"
    QWidget* m_transposeGroup;
    ManuscriptTransposeButton* m_transposeDown;  // "manuscript-transpose-down"
    ManuscriptTransposeButton* m_transposeUp;    // "manuscript-transpose-up"
    QWidget* m_blockColumn;
    QVBoxLayout* m_blockLayout;
    QHash<QUuid, QPointer<QWidget>> m_blockViews;
    ShownSong m_shownBlocks;
    // What the header last showed for a change of the song: a save's new revision and a key typed in a line leave
    // it as it is, and it is not read again for them.
    struct HeaderSource {
        std::optional<QString> title;
        SongProperties properties;
        bool canEdit = true;

        friend bool operator==(const HeaderSource&, const HeaderSource&) = default;
    };
    std::optional<HeaderSource> m_headerShown;
    QPointer<QPropertyAnimation> m_scrollAnimation;
    bool m_realising = false;
    // Whether the song or the page's size changed while it was hidden, so that what shows must be made again.
    bool m_changedWhileHidden = true;
    QTimer m_readAhead;
};

}  // namespace zoduze
