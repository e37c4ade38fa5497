/*
 * Lets the writer override a lyric line's syllable count, rhyme label and rhyme ending by hand, in
 * a panel that folds. Typed text goes through a parser that trims, limits or refuses it, then
 * through a text binding into the song model; the same binding reads the stored value back for
 * display. The bindings hold no value of their own, so the model's song stays the one source. The
 * panel acts on the line given to the latest refresh, and until a first refresh its fields and
 * reset button store nothing.
 */
#include "Views/Inspector/WritingAidAdjustmentsView.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioStyleSheets.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Inspector/ChordWorkbenchView.h"
#include "Views/Inspector/internal/InspectorControls.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zoduze {

namespace {

// Larger counts are lowered to this rather than refused: a typed 250 is stored as 200.
constexpr long long syllableLimit = 200;
// Both rhyme limits count graphemes, so a letter with combining marks is not split by the cut.
constexpr qsizetype rhymeLabelLimit = 8;
constexpr qsizetype rhymeEndingLimit = 32;
// The toggle's chevron stands a little in from the trailing edge.
constexpr int chevronTrailingInset = 4;

// Walks the blocks that hold a section and returns a copy of the matching line's overrides, so the
// caller's value does not change with the song. The result is absent when no song is open or no
// line has this id.
std::optional<SongLineWritingAidOverrides> storedOverrides(const SongWorkspaceModel& model, QUuid lineID)
{
    if (!model.song()) return std::nullopt;
    // Read in place: each field asks on every keystroke.
    for (const SongBlock& block : model.song()->document.blocks)
        if (const SongSection* section = block.section())
            for (const SongLine& line : section->lines)
                if (line.id == lineID) return line.writingAidOverrides;
    return std::nullopt;
}

// A binding over one field of the overrides; `store` answers false for a text it refuses.
TextBinding overrideBinding(SongWorkspaceModel& model, QUuid lineID,
                            std::function<QString(const SongLineWritingAidOverrides&)> read,
                            std::function<bool(const QString&, SongLineWritingAidOverrides&)> store)
{
    // Both functions keep a reference to the model, which must outlive the binding, and look the
    // line up by id on each call. A line that has since gone reads as empty text.
    return {[&model, lineID, read] {
                const std::optional<SongLineWritingAidOverrides> overrides = storedOverrides(model, lineID);
                return overrides ? read(*overrides) : QString();
            },
            [&model, lineID, store](const QString& text) {
                // The text is tried on a throwaway value first, so a refused one never reaches the
                // model. An accepted text therefore runs through `store` twice, which must give
                // the same answer both times.
                SongLineWritingAidOverrides probe;
                if (!store(text, probe)) return;
                // The lambda borrows `store` and `text` by reference, so it is valid only until
                // this setter returns.
                model.updateWritingAidOverrides(
                    lineID, [&](SongLineWritingAidOverrides& overrides) { store(text, overrides); });
            }};
}

std::optional<QString> nonEmpty(QString text)
{
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::optional<long long>> syllableOverride(const QString& text)
{
    const QString trimmed = Text::trimmedWhiteSpace(text);
    // Blank text is an accepted answer: the outer optional is set and the inner one empty, which
    // removes the manual count. Returning `std::nullopt` here would mean refusal instead and leave
    // the old count in place.
    if (trimmed.isEmpty()) return std::optional<long long>();
    const std::optional<long long> count = Text::strictInteger(trimmed);
    if (!count) return std::nullopt;
    return std::optional<long long>(std::clamp(*count, 0LL, syllableLimit));
}

std::optional<QString> rhymeLabelOverride(const QString& text)
{
    // Upper-casing comes before the cut because it can lengthen the text: eight "ß" become sixteen
    // "S", of which eight are kept. Blank text ends as no value, which removes the manual label.
    return nonEmpty(Text::graphemePrefix(Text::trimmedWhiteSpace(text).toUpper(), rhymeLabelLimit));
}

std::optional<QString> rhymeEndingOverride(const QString& text)
{
    return nonEmpty(Text::graphemePrefix(Text::trimmedWhiteSpace(text).toLower(), rhymeEndingLimit));
}

TextBinding syllableOverrideBinding(SongWorkspaceModel& model, QUuid lineID)
{
    return overrideBinding(
        model, lineID,
        [](const SongLineWritingAidOverrides& overrides) {
            // A stored zero shows as "0"; only an absent count shows as an empty field.
            return overrides.syllableCount ? QString::number(*overrides.syllableCount) : QString();
        },
        [](const QString& text, SongLineWritingAidOverrides& overrides) {
            const std::optional<std::optional<long long>> count = syllableOverride(text);
            if (!count) return false;
            overrides.syllableCount = *count;
            return true;
        });
}

TextBinding rhymeLabelBinding(SongWorkspaceModel& model, QUuid lineID)
{
    return overrideBinding(
        model, lineID,
        [](const SongLineWritingAidOverrides& overrides) { return overrides.rhymeLabel.value_or(QString()); },
        [](const QString& text, SongLineWritingAidOverrides& overrides) {
            // No text is refused here: blank text clears the label, so the store always succeeds.
            overrides.rhymeLabel = rhymeLabelOverride(text);
            return true;
        });
}

TextBinding rhymeEndingBinding(SongWorkspaceModel& model, QUuid lineID)
{
    return overrideBinding(
        model, lineID,
        [](const SongLineWritingAidOverrides& overrides) { return overrides.rhymeEnding.value_or(QString()); },
        [](const QString& text, SongLineWritingAidOverrides& overrides) {
            overrides.rhymeEnding = rhymeEndingOverride(text);
            return true;
        });
}

WritingAidAdjustmentsView::WritingAidAdjustmentsView(SongWorkspaceModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("writing-aid-adjustments"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::none);

    m_toggle = new QPushButton(QStringLiteral("Manual adjustments"), this);
    m_toggle->setObjectName(QStringLiteral("manual-adjustments-toggle"));
    m_toggle->setCheckable(true);
    m_toggle->setFlat(true);
    m_toggle->setFocusPolicy(Qt::StrongFocus);
    m_toggle->setFont(StudioTypography::caption(QFont::Medium));
    m_toggle->setIconSize(QSize(StudioSymbolSize::regular, StudioSymbolSize::regular));
    m_toggle->setStyleSheet(
        StudioStyleSheets::textButton(StudioPalette::manuscriptIvory(), 3, 2, true, InspectorStyle::tertiary()));
    StudioFocusRing::attach(m_toggle, StudioRadius::bare);
    m_toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* toggleRow = new QHBoxLayout(m_toggle);
    toggleRow->setContentsMargins(StudioInsets::none, StudioInsets::none, chevronTrailingInset, StudioInsets::none);
    toggleRow->addStretch(1);
    m_chevronDown = makeSymbol(QStringLiteral("chevron.down"), StudioSymbolSize::small, InspectorStyle::secondary(),
                               m_toggle);
    m_chevronUp = makeSymbol(QStringLiteral("chevron.up"), StudioSymbolSize::small, InspectorStyle::secondary(),
                             m_toggle);
    // Both chevrons share the trailing place; setOpen hides one of them, and a hidden widget takes
    // no room in the layout.
    toggleRow->addWidget(m_chevronDown, 0, Qt::AlignVCenter);
    toggleRow->addWidget(m_chevronUp, 0, Qt::AlignVCenter);
    layout->addWidget(m_toggle);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("manual-adjustments-content"));
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(StudioInsets::none, StudioSpacing::controls, StudioInsets::none, StudioInsets::none);
    content->setSpacing(StudioSpacing::controls);
    const auto addField = [&](const QString& title, const QString& objectName,
                              std::function<TextBinding(SongWorkspaceModel&, QUuid)> binding) {
        QWidget* box = inspectorTextField(title, QString(), m_content);
        box->setObjectName(objectName);
        // The lookup relies on the name inspectorTextField gives its line edit, so the two must
        // stay in step.
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("field"));
        StudioFocusRing::attach(edit, StudioRadius::bare);
        content->addWidget(box);
        m_fields.append(Field{edit, std::move(binding)});
        // The handlers capture a copy, since a reference into the list could dangle once a later
        // append moves its items.
        const Field field = m_fields.last();
        // textEdited comes from the user's edits and not from setText, so values put in by
        // showStored are not written back. The binding is made anew for each edit, so it follows
        // the line shown at that moment.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            if (m_lineID) field.binding(m_model, *m_lineID).set(text);
        });
        // Editing ends: the field shows what was stored.
        connect(edit, &QLineEdit::editingFinished, this, [this, field] { showStored(field, true); });
    };
    // refresh reaches the fields by index to set their placeholders, so this order must match the
    // one used there.
    addField(QStringLiteral("Syllables"), QStringLiteral("manual-syllables"), syllableOverrideBinding);
    addField(QStringLiteral("Rhyme label"), QStringLiteral("manual-rhyme-label"), rhymeLabelBinding);
    addField(QStringLiteral("Rhyme ending"), QStringLiteral("manual-rhyme-ending"), rhymeEndingBinding);
    m_reset = InspectorControls::linkButton(QStringLiteral("Reset automatic values"), m_content);
    m_reset->setObjectName(QStringLiteral("reset-automatic-values"));
    content->addWidget(m_reset, 0, Qt::AlignLeading);
    layout->addWidget(m_content);

    connect(m_toggle, &QPushButton::toggled, this, &WritingAidAdjustmentsView::setOpen);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (m_lineID)
            m_model.updateWritingAidOverrides(
                *m_lineID, [](SongLineWritingAidOverrides& overrides) { overrides = SongLineWritingAidOverrides{}; });
    });
    // The button starts unchecked, so no toggled signal would come to set the icon, chevrons and
    // hidden content: the closed state is applied directly.
    setOpen(false);
}

bool WritingAidAdjustmentsView::isOpen() const
{
    return m_toggle->isChecked();
}

void WritingAidAdjustmentsView::setOpen(bool open)
{
    // A change of state emits toggled, which enters this method once more with the same value; the
    // inner setChecked then changes nothing, so the recursion stops there.
    m_toggle->setChecked(open);
    m_toggle->setIcon(StudioSymbols::icon(QStringLiteral("slider.horizontal.3"), StudioPalette::manuscriptIvory()));
    m_toggle->setAccessibleName(QStringLiteral("Manual adjustments"));
    m_toggle->setAccessibleDescription(open ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    m_chevronDown->setVisible(!open);
    m_chevronUp->setVisible(open);
    m_content->setVisible(open);
}

void WritingAidAdjustmentsView::refresh(const SongLineAnalysis& line)
{
    // Compared before the id is replaced. On the first refresh the empty optional differs from any
    // id, so it counts as a change.
    const bool lineChanged = m_lineID != line.lineID;
    m_lineID = line.lineID;
    // Disables the toggle, fields and reset button together; a child enabled further down stays
    // unusable while the panel itself is disabled.
    setEnabled(m_model.canEdit());
    m_fields[0].edit->setPlaceholderText(QStringLiteral("Auto ") + QString::number(line.automaticSyllableCount));
    m_fields[1].edit->setPlaceholderText(QStringLiteral("Auto ")
                                         + line.automaticRhymeLabel.value_or(QStringLiteral("—")));
    m_fields[2].edit->setPlaceholderText(line.automaticRhymeEnding.value_or(QStringLiteral("No ending")));
    // On a new line even the focused field is overwritten, so text typed for the previous line
    // does not stay on show under this one.
    for (const Field& field : m_fields) showStored(field, lineChanged);
    m_reset->setEnabled(line.usesManualSyllables || line.usesManualRhyme);
}

void WritingAidAdjustmentsView::showStored(const Field& field, bool evenWhileEditing)
{
    // A focused field is left alone on ordinary refreshes: each edit is stored at once, and
    // writing back the parsed value would turn a typed "250" into "200" under the caret.
    if (!m_lineID || (field.edit->hasFocus() && !evenWhileEditing)) return;
    const QString stored = field.binding(m_model, *m_lineID).get();
    // setText moves the cursor to the end and clears the undo history, so a field that already
    // matches is not touched.
    if (field.edit->text() != stored) field.edit->setText(stored);
}

}  // namespace zoduze
