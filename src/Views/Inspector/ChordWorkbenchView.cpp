/*
 * Shows the chord tools beside a lyric: the chord token at the caret, the chords of the song's
 * key, a chord builder with a typed field, and grids of recent and used chords. refresh() compares
 * what each section last showed with what it should show now and rebuilds only on a difference, so
 * typing in a lyric leaves most widgets and the keyboard focus alone. The builder's choices and
 * the typed text live in WritingInspectorView: the controls write them there, and refreshBuilder()
 * reads them back. Each insertion goes through the editing session's insertOrReplaceChord(). The
 * free functions hold the rules for spelling, parsing and collecting chords.
 */
#include "Views/Inspector/ChordWorkbenchView.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioStyleSheets.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Music/DiatonicChords.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/AdaptiveGridLayout.h"
#include "Views/Common/SectionPairs.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Inspector/InspectorNotice.h"
#include "Views/Inspector/InspectorTitle.h"
#include "Views/Inspector/ScaleChordButton.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Inspector/internal/InspectorControls.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// The most chords songUsedChords() returns; it stops reading the song once it has this many.
constexpr qsizetype usedChordLimit = 12;

// The selected chord.
constexpr int selectedChordSize = 15;
// The least width of a scale chord's and of a quick chord's column.
constexpr int scaleChordColumnWidth = 86;
constexpr int quickChordColumnWidth = 50;
QLabel* footnote(const QString& text, QWidget* parent)
{
    return makeText(text, StudioTypography::caption(), InspectorStyle::secondary(), parent);
}

// A chord text as shown: its display spelling when it parses, else as written.
QString chordTitle(const QString& text)
{
    // For display only: quickChord() inserts the text as written, not the spelling made here.
    const std::optional<ChordSymbol> chord = ChordSymbol::parse(text);
    return chord ? chord->displaySymbol() : text;
}

// The builder keeps its notes under ASCII names; this gives the display form, or the text
// unchanged when it is not a note.
QString noteTitle(const QString& text)
{
    const std::optional<MusicalNote> note = MusicalNote::parse(text);
    return note ? note->displayName() : text;
}

// The selected-token row's faint bronze panel.
class TokenPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        InspectorControls::paintBronzeCard(painter, QRectF(rect()), StudioRadius::control, 0.09);
    }
};

QPushButton* iconButton(const QString& symbol, const QString& name, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setIcon(StudioSymbols::icon(symbol, StudioPalette::manuscriptIvory()));
    button->setIconSize(QSize(StudioSymbolSize::regular, StudioSymbolSize::regular));
    // The button shows a symbol and no text, so the accessible name is what a screen reader has to
    // go by.
    button->setAccessibleName(name);
    button->setToolTip(tip);
    button->setFixedSize(StudioControlHeight::compact, StudioControlHeight::compact);
    StudioFocusRing::attach(button, StudioRadius::chip);
    return button;
}

// Whether two block lists hold the same chords, spelled alike and in the same places, whatever their lyrics.
bool sameChordsWritten(const QList<SongBlock>& one, const QList<SongBlock>& other)
{
    return sectionsPairwise(one, other, [](const SongSection& was, const SongSection& now) {
        // Lists that share one buffer are equal without a look inside. This holds because the
        // caller keeps its old list: a later edit must then detach into a new buffer and cannot
        // change the shared one in place.
        if (was.lines.constData() == now.lines.constData()) return true;
        if (was.lines.size() != now.lines.size()) return false;
        for (qsizetype line = 0; line < was.lines.size(); ++line) {
            const QList<SongSegment>& before = was.lines[line].segments;
            const QList<SongSegment>& after = now.lines[line].segments;
            if (before.constData() == after.constData()) continue;
            if (before.size() != after.size()) return false;
            // Only the chords are compared, case included, so a changed lyric passes as the same.
            // A line split into another number of segments counts as changed, which costs no more
            // than another read of the song.
            for (qsizetype segment = 0; segment < before.size(); ++segment)
                if (before[segment].chord != after[segment].chord) return false;
        }
        return true;
    });
}

}  // namespace

// Collects the song's chords in order of first appearance, without repeats. Spellings that differ
// only in case count as one chord and the first is kept: "Am", "am", "G", "Am" gives "Am", "G". No
// song gives an empty list.
QStringList songUsedChords(const std::optional<SongRecord>& song)
{
    QStringList chords;
    if (!song) return chords;
    // Each keystroke passes here: the song's blocks are read in place, and a chord written as one already
    // met is passed over before any case folding.
    QSet<QString> written;
    // Two sets do two jobs: written holds the exact spellings and spares the folding, seen holds
    // the lower-case forms and decides what is a repeat. In the example, "am" passes the first
    // test and is stopped by the second.
    QSet<QString> seen;
    for (const SongBlock& block : song->document.blocks) {
        const SongSection* section = block.section();
        if (!section) continue;
        for (const SongLine& line : section->lines)
            for (const SongSegment& segment : line.segments) {
                if (!segment.chord || written.contains(*segment.chord)) continue;
                written.insert(*segment.chord);
                const QString folded = segment.chord->toLower();
                if (seen.contains(folded)) continue;
                seen.insert(folded);
                chords.append(*segment.chord);
                if (chords.size() == usedChordLimit) return chords;
            }
    }
    return chords;
}

// Only the tonic's own accidental counts: a tonic written with a flat, such as B♭, asks for flats.
// A natural or sharp tonic, or no key at all, gives sharps.
AccidentalPreference accidentalPreference(const std::optional<MusicalKey>& key)
{
    return key && key->tonic.accidental < 0 ? AccidentalPreference::flats : AccidentalPreference::sharps;
}

// Lists the twelve notes from C upwards, a semitone apart, spelled to suit the key. These ASCII
// names become the builder's root and bass and are parsed again by builderChord().
QStringList builderNotes(const std::optional<MusicalKey>& key)
{
    const AccidentalPreference preference = accidentalPreference(key);
    // The dereference relies on make() accepting a C without an accidental.
    const MusicalNote c = *MusicalNote::make(QStringLiteral("C"), 0);
    QStringList notes;
    for (int step = 0; step < 12; ++step) notes.append(c.transposed(step, preference).asciiName());
    return notes;
}

// Gives no chord when the root is not a note. A bass that is empty or does not parse reaches
// make() as no bass, so the result is then a chord without a slash.
std::optional<ChordSymbol> builderChord(const QString& root, ChordQuality quality, const QString& bass)
{
    const std::optional<MusicalNote> note = MusicalNote::parse(root);
    if (!note) return std::nullopt;
    return ChordSymbol::make(*note, quality, bass.isEmpty() ? std::nullopt : MusicalNote::parse(bass));
}

// The one test for typed text: the insert button, the message below the field and
// insertTypedChord() all use it, so they agree on what can be inserted.
std::optional<ChordSymbol> typedChordSymbol(const QString& text)
{
    // A bracket would end or open a token inside the lyric line; such a text is no chord here.
    if (text.contains(QLatin1Char('[')) || text.contains(QLatin1Char(']'))) return std::nullopt;
    return ChordSymbol::parse(text);
}

QString typedChordMessage(const QString& text)
{
    const std::optional<ChordSymbol> chord = typedChordSymbol(text);
    if (!chord) return QStringLiteral("Enter a root A–G, with an optional quality and slash bass.");
    // A chord without a known quality has still parsed, so it can be inserted; the message only
    // tells the user that the suffix is kept as typed.
    if (!chord->quality) return QStringLiteral("The custom suffix will be preserved exactly.");
    return QStringLiteral("Ready to insert ") + chord->displaySymbol() + QLatin1Char('.');
}

// Returns the box round the field, not the field itself; the object name "field" is there to find
// the edit inside it. A title of "Key" gives the heading "KEY" and the accessible name "Manual
// key".
QWidget* inspectorTextField(const QString& title, const QString& prompt, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::caption);
    layout->addWidget(makeEyebrow(title.toUpper(), box));
    auto* field = new QLineEdit(box);
    field->setObjectName(QStringLiteral("field"));
    field->setPlaceholderText(prompt);
    field->setFont(StudioTypography::figure());
    field->setAccessibleName(QStringLiteral("Manual ") + title.toLower());
    StudioFocusRing::attach(field, StudioRadius::chip);
    layout->addWidget(field);
    return box;
}

QPushButton* inspectorMenu(const QString& title, const QString& accessibilityLabel, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(accessibilityLabel);
    button->setFixedHeight(StudioControlHeight::compact);
    // With an ignored width the button takes what its layout gives it, so a long title cannot
    // widen the inspector.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // setMenu() does not take ownership, so the menu is made a child of the button and goes with
    // it. It starts empty and is left for the caller to fill.
    button->setMenu(new QMenu(button));
    button->setStyleSheet(StudioStyleSheets::menuButton());
    StudioFocusRing::attach(button, StudioRadius::chip);
    return button;
}

// Lays down the parts that stay for the view's lifetime. The caret state and the key section come
// and go, and refresh() puts them between the title and the builder.
ChordWorkbenchView::ChordWorkbenchView(WritingInspectorView& inspector, QWidget* parent)
    : QWidget(parent)
    , m_inspector(inspector)
{
    setObjectName(QStringLiteral("chord-workbench"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    m_layout->setSpacing(StudioSpacing::group);
    m_layout->addWidget(new InspectorTitle(
        QStringLiteral("CHORD TOKENS"),
        QStringLiteral("Insert a chord at the caret, or replace the chord token currently selected in the lyric."),
        this));

    m_layout->addWidget(makeBuilder());
    addQuickChordSection(m_recent, QStringLiteral("recent-chords"), QStringLiteral("RECENT"));
    addQuickChordSection(m_used, QStringLiteral("used-chords"), QStringLiteral("USED IN SONG"));
    m_layout->addWidget(footnote(QStringLiteral("Chord actions join each lyric line's undo and redo history."), this));
    // Runs a full refresh, which is cheap here because each section checks for itself whether
    // anything it shows has changed.
    bind(&m_inspector.editingSession(), &LyricEditingSession::recentChordsChanged, this, [this] { refresh(); });
}

QWidget* ChordWorkbenchView::makeBuilder()
{
    auto* builder = new QWidget(this);
    builder->setObjectName(QStringLiteral("chord-builder"));
    auto* builderLayout = new QVBoxLayout(builder);
    builderLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    builderLayout->setSpacing(StudioSpacing::row);
    builderLayout->addWidget(makeEyebrow(QStringLiteral("CHORD BUILDER"), builder));
    auto* menus = new QHBoxLayout;
    menus->setSpacing(StudioSpacing::symbolText);
    // The three menu buttons start with no titles and no entries; refreshBuilder() fills in both.
    m_rootMenu = inspectorMenu(QString(), QStringLiteral("Chord root"), builder);
    m_qualityMenu = inspectorMenu(QString(), QStringLiteral("Chord quality"), builder);
    m_bassMenu = inspectorMenu(QString(), QStringLiteral("Slash chord bass"), builder);
    m_rootMenu->setObjectName(QStringLiteral("root-menu"));
    m_qualityMenu->setObjectName(QStringLiteral("quality-menu"));
    m_bassMenu->setObjectName(QStringLiteral("bass-menu"));
    // Equal stretch and ignored widths make the three buttons the same size whatever their titles.
    for (QPushButton* menu : {m_rootMenu, m_qualityMenu, m_bassMenu}) menus->addWidget(menu, 1);
    builderLayout->addLayout(menus);

    builderLayout->addWidget(makeInsertButton(builder));
    addTypedChord(builder, builderLayout);
    return builder;
}

// The button has no text of its own. Labels in a layout inside it carry the title and the capo
// shape, which lets the two sit at opposite ends.
QPushButton* ChordWorkbenchView::makeInsertButton(QWidget* builder)
{
    m_insert = new QPushButton(builder);
    m_insert->setObjectName(QStringLiteral("insert-built-chord"));
    StudioSecondaryButtonStyle::apply(m_insert);
    m_insert->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_insert->setToolTip(QStringLiteral("Insert the sounding chord at the current lyric caret"));
    // The symbol and the chord lead; the capo shape trails.
    auto* insertRow = new QHBoxLayout(m_insert);
    insertRow->setContentsMargins(StudioInsets::field, StudioInsets::none, StudioInsets::field, StudioInsets::none);
    insertRow->setSpacing(StudioSpacing::symbolText);
    QWidget* plus = makeSymbol(QStringLiteral("plus"), StudioSymbolSize::medium, StudioPalette::manuscriptIvory(),
                               m_insert);
    m_insertTitle = new QLabel(m_insert);
    m_insertTitle->setObjectName(QStringLiteral("insert-built-chord-title"));
    m_insertTitle->setFont(m_insert->font());
    m_insertShape = makeLine(QString(), StudioTypography::smallFigure(), InspectorStyle::secondary(), m_insert,
                             QStringLiteral("shape"));
    // Without this the labels would take the mouse events and clicks on the words would miss the
    // button.
    for (QWidget* part : std::initializer_list<QWidget*>{plus, m_insertTitle, m_insertShape})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    insertRow->addWidget(plus);
    insertRow->addWidget(m_insertTitle);
    insertRow->addStretch(1);
    insertRow->addWidget(m_insertShape);
    // The chord is built again from the inspector's present choices at the click, so no copy can
    // go stale. What goes into the lyric is the sounding chord; the capo shape is only shown.
    connect(m_insert, &QPushButton::clicked, this, [this] {
        if (const std::optional<ChordSymbol> chord = builderChord(
                m_inspector.builderRoot(), m_inspector.builderQuality(), m_inspector.builderBass()))
            m_inspector.editingSession().insertOrReplaceChord(chord->symbol());
    });
    return m_insert;
}

void ChordWorkbenchView::addTypedChord(QWidget* builder, QVBoxLayout* builderLayout)
{
    auto* typedRow = new QHBoxLayout;
    typedRow->setSpacing(StudioSpacing::symbolText);
    m_typed = new QLineEdit(builder);
    m_typed->setObjectName(QStringLiteral("typed-chord"));
    m_typed->setPlaceholderText(QStringLiteral("Type chord, e.g. Cmaj7/G"));
    m_typed->setFont(StudioTypography::figure());
    m_typed->setAccessibleName(QStringLiteral("Typed chord symbol"));
    StudioFocusRing::attach(m_typed, StudioRadius::chip);
    typedRow->addWidget(m_typed, 1);
    m_insertTyped = iconButton(QStringLiteral("return"), QStringLiteral("Insert typed chord"),
                               QStringLiteral("Insert the typed chord symbol"), builder);
    m_insertTyped->setObjectName(QStringLiteral("insert-typed-chord"));
    typedRow->addWidget(m_insertTyped);
    builderLayout->addLayout(typedRow);
    m_typedMessage = makeText(QString(), StudioTypography::caption(), InspectorStyle::secondary(), builder,
                              QStringLiteral("typed-chord-message"));
    builderLayout->addWidget(m_typedMessage);
    // textEdited comes from the user's edits and not from setText(), so refreshBuilder() can write
    // to the field without starting this again.
    connect(m_typed, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_inspector.setTypedChord(text);
        refreshBuilder();
    });
    // Return works even while the insert button is disabled, which is why insertTypedChord() makes
    // the checks itself.
    connect(m_typed, &QLineEdit::returnPressed, this, &ChordWorkbenchView::insertTypedChord);
    connect(m_insertTyped, &QPushButton::clicked, this, &ChordWorkbenchView::insertTypedChord);
}

// No song, no key and a key that does not parse all give nothing, and the key section then shows
// its notice.
std::optional<MusicalKey> ChordWorkbenchView::musicalKey() const
{
    const std::optional<SongRecord>& song = m_inspector.model().song();
    if (!song || !song->document.properties.key) return std::nullopt;
    return MusicalKey::parse(*song->document.properties.key);
}

// A missing or negative capo counts as 0, meaning no capo; the callers test for 1 or more before
// showing anything about it.
long long ChordWorkbenchView::capo() const
{
    const std::optional<SongRecord>& song = m_inspector.model().song();
    if (!song || !song->document.properties.capo) return 0;
    return std::max<long long>(0, *song->document.properties.capo);
}

// Insertion needs both an editable song and a caret in a lyric line. Every insert control takes
// its enabled state from here.
bool ChordWorkbenchView::canInsertChord() const
{
    return m_inspector.model().canEdit() && m_inspector.editingSession().context().has_value();
}

void ChordWorkbenchView::refresh()
{
    // The caret state: the notice, the selected token's row, or nothing.
    const auto& context = m_inspector.editingSession().context();
    const bool canEdit = m_inspector.model().canEdit();
    // Sums up what the caret row shows: "none+" is no caret in an editable song, "token:Am-" is a
    // selected Am that cannot be edited, and a plain "+" is a caret on no token. The closing sign
    // means the signature is never empty.
    QString caretSignature = !context ? QStringLiteral("none")
        : context->selectedChordToken ? QStringLiteral("token:") + context->selectedChordToken->symbol
                                      : QString();
    caretSignature += canEdit ? QStringLiteral("+") : QStringLiteral("-");
    if (caretSignature != m_caretSignature) {
        m_caretSignature = caretSignature;
        // Deleting the widget also takes it out of the layout, so the positions worked out below
        // do not count it. The pointer is then cleared because a caret on no token leaves it null,
        // and later steps test for that.
        delete m_caretState;
        m_caretState = nullptr;
        if (!context) {
            m_caretState = new InspectorNotice(
                QStringLiteral("cursorarrow.click.2"),
                QStringLiteral("Place the caret in a lyric line to enable chord insertion."), this);
        } else if (context->selectedChordToken) {
            auto* row = new TokenPanel(this);
            row->setObjectName(QStringLiteral("selected-chord"));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(StudioInsets::row, StudioInsets::row, StudioInsets::row, StudioInsets::row);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(StudioSpacing::stack);
            texts->addWidget(makeEyebrow(QStringLiteral("SELECTED CHORD"), row));
            texts->addWidget(makeLine(chordTitle(context->selectedChordToken->symbol),
                                      StudioTypography::mono(selectedChordSize, QFont::DemiBold),
                                      StudioPalette::manuscriptIvory(), row, QStringLiteral("selected-chord-symbol")));
            rowLayout->addLayout(texts);
            rowLayout->addStretch(1);
            QPushButton* remove = iconButton(QStringLiteral("trash"), QStringLiteral("Remove selected chord"),
                                             QStringLiteral("Remove selected chord token"), row);
            remove->setObjectName(QStringLiteral("remove-selected-chord"));
            remove->setEnabled(canEdit);
            // The handler names no chord and leaves it to the session to know the selected token.
            // Moving between two tokens with the same symbol gives the same signature and keeps
            // this row, so a stored token could be the wrong one.
            connect(remove, &QPushButton::clicked, this,
                    [this] { m_inspector.editingSession().removeSelectedChord(); });
            rowLayout->addWidget(remove);
            m_caretState = row;
        }
        if (m_caretState) {
            // Position 1 is directly below the title.
            m_layout->insertWidget(1, m_caretState);
            // A child made after its parent is on screen starts hidden, so it is shown explicitly.
            m_caretState->show();
        }
    }
    // The order matters: the key section takes its first position from the caret state, and the
    // tab order is chained last, when the sections' new controls exist.
    refreshKeySection();
    refreshBuilder();
    refreshQuickChords();
    chainTabOrder();
}

void ChordWorkbenchView::refreshKeySection()
{
    const std::optional<MusicalKey> key = musicalKey();
    const bool enabled = canInsertChord();
    // Holds the key, the capo and whether chords can be inserted, which is all the section depends
    // on. With no key, no capo and no insertion it reads "|0-".
    const QString signature = (key ? key->storageValue() : QString()) + QLatin1Char('|') + QString::number(capo())
        + (enabled ? QStringLiteral("+") : QStringLiteral("-"));
    if (signature == m_keySignature) return;
    m_keySignature = signature;
    // Read before the old section is deleted, while the layout can still find it. Removing an item
    // shifts only those after it, so the number is then the right place for the new section.
    const int index = m_keySection ? m_layout->indexOf(m_keySection)
        : m_caretState             ? m_layout->indexOf(m_caretState) + 1
                                   : 1;  // after the title
    // The degree whose button has the focus takes it over on its new button, so the keys stay in place.
    std::optional<int> focusedDegree;
    if (auto* focused = qobject_cast<ScaleChordButton*>(QApplication::focusWidget());
        focused && m_keySection && m_keySection->isAncestorOf(focused))
        focusedDegree = focused->degree().degree;
    delete m_keySection;
    if (!key) {
        m_keySection = new InspectorNotice(QStringLiteral("music.note.list"),
                                           QStringLiteral("Enter a valid key above—such as F♯, B♭, Am, or F♯ "
                                                          "minor—to reveal its seven diatonic chords."),
                                           this);
        m_keySection->setObjectName(QStringLiteral("key-notice"));
    } else {
        m_keySection = new QWidget(this);
        m_keySection->setObjectName(QStringLiteral("key-section"));
        auto* layout = new QVBoxLayout(m_keySection);
        layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
        layout->setSpacing(StudioSpacing::controls);
        auto* header = new QHBoxLayout;
        header->addWidget(makeEyebrow(QStringLiteral("IN ") + key->displayName().toUpper(), m_keySection));
        header->addStretch(1);
        if (capo() >= 1) {
            header->addWidget(makeSymbol(QStringLiteral("guitars"), StudioSymbolSize::small,
                                         InspectorStyle::secondary(), m_keySection));
            header->addWidget(makeLine(QStringLiteral("Capo %1").arg(capo()), StudioTypography::caption(),
                                       InspectorStyle::secondary(), m_keySection, QStringLiteral("capo")));
        }
        layout->addLayout(header);
        auto* gridHost = new QWidget(m_keySection);
        auto* grid = new AdaptiveGridLayout(scaleChordColumnWidth, StudioSpacing::symbolText, gridHost);
        const AccidentalPreference preference = accidentalPreference(key);
        for (const DiatonicChord& degree : key->diatonicChords()) {
            // Each button keeps its own copy of the symbol, since the loop's degree is gone by the
            // time of a click.
            const QString symbol = degree.chord.symbol();
            grid->addWidget(new ScaleChordButton(
                degree, capo(), preference, enabled,
                [this, symbol] { m_inspector.editingSession().insertOrReplaceChord(symbol); }, gridHost));
        }
        layout->addWidget(gridHost);
        layout->addWidget(footnote(
            QStringLiteral("Alt+1 through Alt+7 inserts the matching scale degree while typing."), m_keySection));
    }
    m_layout->insertWidget(index, m_keySection);
    m_keySection->show();
    // The new button is looked up by name: degree 5 is sought as "scale-chord-5", so
    // ScaleChordButton must use that name. With no valid key there are no buttons, and a disabled
    // one is passed over; the focus is then not put back.
    if (focusedDegree) {
        if (auto* button = m_keySection->findChild<ScaleChordButton*>(
                QStringLiteral("scale-chord-%1").arg(*focusedDegree));
            button && button->isEnabled())
            button->setFocus(Qt::OtherFocusReason);
    }
}

// Builds the heading and an empty grid, hidden until showQuickChords() has a chord to put in it.
// The chips are managed by quick.chips, which makes and arranges them through the two functions
// handed over at the end.
void ChordWorkbenchView::addQuickChordSection(QuickChords& quick, const QString& name, const QString& title)
{
    quick.section = new QWidget(this);
    quick.section->setObjectName(name);
    auto* layout = new QVBoxLayout(quick.section);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::row);
    layout->addWidget(makeEyebrow(title, quick.section));
    auto* gridHost = new QWidget(quick.section);
    quick.grid = new AdaptiveGridLayout(quickChordColumnWidth, StudioSpacing::symbolText, gridHost);
    layout->addWidget(gridHost);
    quick.section->hide();
    m_layout->addWidget(quick.section);
    // A chip stays while its chord is listed, so a chip with the keyboard focus keeps it; the grid takes the
    // chips again in the list's order whenever that order changes.
    AdaptiveGridLayout* grid = quick.grid;
    const auto arrange = [grid](const QList<QWidget*>& chips) {
        // Starting from equal counts keeps itemAt() within range. If the grid holds C, G and the
        // list says G, C, the first place already differs and every chip is laid out again.
        bool inOrder = grid->count() == chips.size();
        for (int index = 0; inOrder && index < chips.size(); ++index)
            inOrder = grid->itemAt(index)->widget() == chips.at(index);
        if (!inOrder) {
            // removeWidget() only takes a chip out of the layout; the widget itself lives on,
            // focus included, and is added back in the new order.
            for (QWidget* chip : chips) grid->removeWidget(chip);
            for (QWidget* chip : chips) grid->addWidget(chip);
        }
        for (QWidget* chip : chips) chip->show();
        // Places the chips at once instead of waiting for the next layout event.
        grid->activate();
    };
    // The chord text serves as the key of its own chip, and quickChord() makes a chip for a text
    // not yet shown.
    quick.chips.place(internal::KeyedRowPlacement{grid, arrange},
                      KeyedList<QString, QPushButton, QString>::Rows{
                          [](const QString& chord) { return chord; },
                          [this, gridHost](const QString& chord) { return quickChord(chord, gridHost); },
                          {}});
}

QPushButton* ChordWorkbenchView::quickChord(const QString& chord, QWidget* parent)
{
    auto* chip = new QPushButton(chordTitle(chord), parent);
    chip->setObjectName(QStringLiteral("quick-chord"));
    chip->setFont(StudioTypography::smallFigure(QFont::Medium));
    chip->setAccessibleName(QStringLiteral("Insert chord ") + chordTitle(chord));
    chip->setToolTip(chordTitle(chord));
    // Keeps the chord as written, since the chip's title may be spelled differently.
    chip->setProperty("chord", chord);
    // No minimum and an ignored width let the grid set the column width. A title too long for it
    // can still be read in the tooltip.
    chip->setMinimumWidth(0);
    chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    StudioFocusRing::attach(chip, StudioRadius::chip);
    connect(chip, &QPushButton::clicked, this,
            [this, chord] { m_inspector.editingSession().insertOrReplaceChord(chord); });
    return chip;
}

void ChordWorkbenchView::showQuickChords(QuickChords& quick, const QStringList& chords)
{
    const bool enabled = canInsertChord();
    // shown is empty before the first call, so that one always goes through. Afterwards the work
    // is done only if the list, its order or the enabled state differs.
    if (quick.shown && quick.shown->first == chords && quick.shown->second == enabled) return;
    quick.shown = std::pair(chords, enabled);
    quick.chips.sync(chords);
    quick.section->setVisible(!chords.isEmpty());
    // Runs after sync() so that chips made just now get the state as well as those kept.
    for (QPushButton* chip : quick.chips.rows()) chip->setEnabled(enabled);
}

void ChordWorkbenchView::refreshQuickChords()
{
    showQuickChords(m_recent, m_inspector.editingSession().recentChords());
    // Read again only when a chord changed: typing in a lyric leaves the list as it was.
    const std::optional<SongRecord>& song = m_inspector.model().song();
    // Copying the list only shares its buffer, so this is cheap even though it happens on each
    // refresh.
    QList<SongBlock> blocks = song ? song->document.blocks : QList<SongBlock>();
    // The flag forces the first read, when there are no earlier blocks to compare with.
    if (!m_usedChordsRead || !sameChordsWritten(m_usedChordsBlocks, blocks)) {
        m_usedChords = songUsedChords(song);
        m_usedChordsRead = true;
    }
    // Stored even when no chord changed. The next comparison then starts from the newest buffers
    // and can skip each list that is still shared.
    m_usedChordsBlocks = std::move(blocks);
    showQuickChords(m_used, m_usedChords);
}

// Puts the workbench's controls into the window's tab chain in reading order: caret row, key
// section, builder, recent chords, used chords.
void ChordWorkbenchView::chainTabOrder()
{
    QList<QWidget*> controls;
    if (m_caretState)
        for (QPushButton* button : m_caretState->findChildren<QPushButton*>()) controls.append(button);
    if (m_keySection)
        for (ScaleChordButton* button : m_keySection->findChildren<ScaleChordButton*>()) controls.append(button);
    controls << m_rootMenu << m_qualityMenu << m_bassMenu << m_insert << m_typed << m_insertTyped;
    for (const QuickChords* quick : {&m_recent, &m_used})
        for (QPushButton* chip : quick->chips.rows()) controls.append(chip);

    // Controls made on a refresh join the end of the window's chain; the whole workbench follows whatever the
    // keyboard reaches just before it, in reading order.
    QWidget* previous = m_rootMenu->previousInFocusChain();
    // Walks backwards from the root menu past the workbench's own widgets and those that take no
    // focus. Coming back to the root menu means nothing outside can be reached; previous is then
    // null and the chain simply starts at the first control.
    while (previous != m_rootMenu && (isAncestorOf(previous) || previous->focusPolicy() == Qt::NoFocus))
        previous = previous->previousInFocusChain();
    if (previous == m_rootMenu) previous = nullptr;
    // Guarded pointers turn null when a control is deleted, so a new control that happens to get
    // the same address is not mistaken for the old one in the comparison below.
    QList<QPointer<QWidget>> chain{previous};
    for (QWidget* control : std::as_const(controls)) chain.append(control);
    // With the same controls in the same order after the same widget, the tab chain is left alone.
    if (chain == m_chained) return;
    m_chained = std::move(chain);
    for (QWidget* control : std::as_const(controls)) {
        if (previous) QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

// Brings the builder in line with the inspector's state. refresh() calls it, and so does each
// builder control after writing a new choice to the inspector.
void ChordWorkbenchView::refreshBuilder()
{
    const std::optional<SongRecord>& song = m_inspector.model().song();
    const bool enabled = canInsertChord();
    BuilderInputs inputs{song ? song->document.properties.key : std::nullopt,
                         capo(),
                         enabled,
                         m_inspector.builderRoot(),
                         m_inspector.builderQuality(),
                         m_inspector.builderBass(),
                         m_inspector.typedChord()};
    // Everything below depends only on these inputs. Anything new that the builder shows must join
    // BuilderInputs, or a change in it will stop here unseen.
    if (m_builderShown == inputs) return;
    m_builderShown = std::move(inputs);
    const std::optional<MusicalKey> key = musicalKey();
    const QStringList notes = builderNotes(key);

    m_rootMenu->setText(noteTitle(m_inspector.builderRoot()));
    m_qualityMenu->setText(displayName(m_inspector.builderQuality()));
    m_bassMenu->setText(m_inspector.builderBass().isEmpty()
                            ? QStringLiteral("No bass")
                            : QStringLiteral("/") + noteTitle(m_inspector.builderBass()));
    // The menus follow the key's spelling of the notes alone: each keystroke leaves them as they are.
    if (notes != m_builderMenuNotes || m_rootMenu->menu()->isEmpty()) {
        // A move from G to D asks for sharps both times and keeps the menus; a move to B♭ asks for
        // flats and fills them again. The test for an empty menu covers the first pass.
        m_builderMenuNotes = notes;
        QMenu* roots = m_rootMenu->menu();
        roots->clear();
        for (const QString& note : notes)
            roots->addAction(noteTitle(note), this, [this, note] {
                // This runs inside the menu's own action. The list of notes depends on the key and
                // not on the choice made, so the refresh that follows does not clear the menu
                // while it is in use.
                m_inspector.setBuilderRoot(note);
                refreshBuilder();
            });
        QMenu* qualities = m_qualityMenu->menu();
        qualities->clear();
        for (std::size_t index = 0; index < EnumTexts<ChordQuality>::names.size(); ++index) {
            // The cast needs the enumerators to count up from 0 without gaps, in step with the
            // table of names.
            const auto quality = ChordQuality(index);
            qualities->addAction(displayName(quality), this, [this, quality] {
                m_inspector.setBuilderQuality(quality);
                refreshBuilder();
            });
        }
        QMenu* basses = m_bassMenu->menu();
        basses->clear();
        basses->addAction(QStringLiteral("No bass"), this, [this] {
            m_inspector.setBuilderBass(QString());
            refreshBuilder();
        });
        basses->addSeparator();
        for (const QString& note : notes)
            basses->addAction(noteTitle(note), this, [this, note] {
                m_inspector.setBuilderBass(note);
                refreshBuilder();
            });
    }

    const std::optional<ChordSymbol> chord = builderChord(m_inspector.builderRoot(), m_inspector.builderQuality(),
                                                          m_inspector.builderBass());
    m_insertTitle->setText(QStringLiteral("Insert ") + (chord ? chord->displaySymbol() : QStringLiteral("chord")));
    // The button's own text is empty, so the accessible name is copied from the label that shows
    // the title.
    m_insert->setAccessibleName(m_insertTitle->text());
    m_insert->setEnabled(enabled && chord.has_value());
    // The shape is what the hand plays behind the capo: with a capo at 2, a sounding A is played
    // as G. It is shown only when there is a chord, a capo of 1 or more and a valid key.
    const bool showsShape = chord && capo() >= 1 && key;
    m_insertShape->setVisible(showsShape);
    if (showsShape)
        m_insertShape->setText(QStringLiteral("shape ")
                               + CapoChordLogic::shape(*chord, capo(), accidentalPreference(key)).displaySymbol());
    // The row sits inside the button, whose own layout requests arrive later: lay the new texts out now.
    m_insert->layout()->activate();

    const QString& typed = m_inspector.typedChord();
    // Written only when it differs, because setText() moves the cursor to the end and would
    // disturb someone typing in the middle.
    if (m_typed->text() != typed) m_typed->setText(typed);
    const std::optional<ChordSymbol> typedChord = typedChordSymbol(typed);
    m_insertTyped->setEnabled(enabled && typedChord.has_value());
    // Empty text does not parse, so the message set next would be the red hint; hiding the label
    // keeps an untouched field quiet.
    m_typedMessage->setVisible(!typed.isEmpty());
    m_typedMessage->setText(typedChordMessage(typed));
    setTextColour(m_typedMessage, typedChord ? InspectorStyle::secondary() : StudioPalette::signalRed());
}

void ChordWorkbenchView::insertTypedChord()
{
    // Return arrives here whatever the state of the button, so the conditions that enable the
    // button are checked again.
    if (!canInsertChord()) return;
    const std::optional<ChordSymbol> chord = typedChordSymbol(m_inspector.typedChord());
    if (!chord) return;
    // If the session refuses the chord, the typed text stays so that the user can try again. It is
    // cleared only after an insertion, and refreshBuilder() then empties the field and disables
    // the button.
    if (!m_inspector.editingSession().insertOrReplaceChord(chord->symbol())) return;
    m_inspector.setTypedChord(QString());
    refreshBuilder();
}

}  // namespace zoduze
