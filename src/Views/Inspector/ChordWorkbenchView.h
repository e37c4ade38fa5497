#pragma once

#include "Domain/Music/MusicTheory.h"
#include "Domain/Song/SongRecord.h"
#include "Views/Common/ViewBinding.h"

#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace zoduze {

class AdaptiveGridLayout;
class WritingInspectorView;

// The chords written in the song's sections in document order, each once without regard to case (the first
// spelling kept), at most twelve.
QStringList songUsedChords(const std::optional<SongRecord>& song);
// The twelve note names from C, spelled with flats when the key's tonic is flat, else with sharps.
QStringList builderNotes(const std::optional<MusicalKey>& key);
AccidentalPreference accidentalPreference(const std::optional<MusicalKey>& key);
// The chord of the three builder menus; none while the root is not a note name.
std::optional<ChordSymbol> builderChord(const QString& root, ChordQuality quality, const QString& bass);
// A chord text that may stand inside one token: it parses and holds no bracket.
std::optional<ChordSymbol> typedChordSymbol(const QString& text);
QString typedChordMessage(const QString& text);

// A labelled text field: the title upper-cased as an eyebrow over a monospaced field whose accessible name is
// "Manual " and the title in lower case. The field is the returned widget's child named "field".
QWidget* inspectorTextField(const QString& title, const QString& prompt, QWidget* parent);
// A full-width pull-down button showing `title` on one line, opening `menu`.
QPushButton* inspectorMenu(const QString& title, const QString& accessibilityLabel, QWidget* parent);

// Puts chord tokens into the lyric at the caret through the song's editing session: the selected token with
// its remove button, the key's seven scale chords, the builder and typed chord, the recent chords and the chords
// used in the song. Everything it shows is read again from the model and the session on each refresh.
class ChordWorkbenchView final : public QWidget {
    Q_OBJECT
public:
    explicit ChordWorkbenchView(WritingInspectorView& inspector, QWidget* parent = nullptr);

    std::optional<MusicalKey> musicalKey() const;
    long long capo() const;
    bool canInsertChord() const;

    void refresh();
    // Inserts the typed chord when it can; the field empties only when the line took it.
    void insertTypedChord();

private:
    // The chord builder: its three menus, the button that inserts the chord they make, and the typed chord.
    QWidget* makeBuilder();
    QPushButton* makeInsertButton(QWidget* builder);
    void addTypedChord(QWidget* builder, QVBoxLayout* builderLayout);
    void refreshKeySection();
    void refreshQuickChords();
    void refreshBuilder();
    // Every control in reading order in the keyboard's chain, whatever was rebuilt.
    void chainTabOrder();

    // A grid of chords that insert their text as listed, hidden while empty.
    struct QuickChords {
        QWidget* section = nullptr;
        AdaptiveGridLayout* grid = nullptr;
        KeyedList<QString, QPushButton, QString> chips;
        // What the chips last showed, so that a keystroke that leaves the chords as they were touches nothing.
        std::optional<std::pair<QStringList, bool>> shown;
    };
    void addQuickChordSection(QuickChords& quick, const QString& name, const QString& title);
    QPushButton* quickChord(const QString& chord, QWidget* parent);
    void showQuickChords(QuickChords& quick, const QStringList& chords);

    WritingInspectorView& m_inspector;
    QVBoxLayout* m_layout;
    QWidget* m_caretState = nullptr;
    QWidget* m_keySection = nullptr;
    QPushButton* m_rootMenu;
    QPushButton* m_qualityMenu;
    QPushButton* m_bassMenu;
    QPushButton* m_insert;
    QLabel* m_insertTitle;
    QLabel* m_insertShape;
    QLineEdit* m_typed;
    QPushButton* m_insertTyped;
    QLabel* m_typedMessage;
    QuickChords m_recent;
    QuickChords m_used;

    // The chords used in the song, with the blocks they were read from.
    QStringList m_usedChords;
    QList<SongBlock> m_usedChordsBlocks;
    bool m_usedChordsRead = false;
    // The notes the builder's root and bass menus list.
    QStringList m_builderMenuNotes;
    // What the rebuilt parts last showed.
    QString m_caretSignature = QStringLiteral("?");
    QString m_keySignature = QStringLiteral("?");
    // What the builder last showed: a key typed into a lyric changes none of it.
    struct BuilderInputs {
        std::optional<QString> key;
        long long capo = 0;
        bool enabled = false;
        QString root;
        ChordQuality quality = ChordQuality::major;
        QString bass;
        QString typed;

        friend bool operator==(const BuilderInputs&, const BuilderInputs&) = default;
    };
    std::optional<BuilderInputs> m_builderShown;
    // The keyboard's chain as last set, from the control before the workbench: set again only when it changed.
    QList<QPointer<QWidget>> m_chained;
};

}  // namespace zoduze
