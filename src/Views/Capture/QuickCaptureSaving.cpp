// Quick Capture's save: to the Ideas inbox, then the saved panel; and, when the program ends with nobody to ask,
// the writer's work kept as an idea or as a draft for the next capture.
#include "Views/Capture/QuickCaptureView.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Json.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Capture/QuickCaptureText.h"
#include "Views/Capture/internal/CaptureWidgets.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/TypedText.h"
#include "Views/Common/ViewOperation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace zoduze {

using namespace internal::CaptureWidgets;

namespace {

constexpr int savedMarkSize = 26;
constexpr int savedTitleSize = 30;

// What the saved idea holds, on one row: writing, its original takes and its tempo; none when it holds neither
// writing nor a take.
QWidget* savedFacts(const IdeaRecordV1& saved, QWidget* parent)
{
    const bool hasWriting = !saved.text.trimmed().isEmpty();
    const qsizetype takes = saved.audioAssets.size();
    if (!hasWriting && takes == 0) return nullptr;
    auto* facts = new QWidget(parent);
    facts->setObjectName(QStringLiteral("capture-saved-facts"));
    auto* row = new QHBoxLayout(facts);
    row->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    row->setSpacing(StudioSpacing::group);
    const QFont caption = StudioTypography::caption();
    if (hasWriting)
        row->addWidget(makeSymbolWithLine(QStringLiteral("text.quote"), QStringLiteral("Writing"), caption,
                                          StudioPalette::manuscriptMuted(), facts));
    if (takes > 0)
        row->addWidget(
            makeSymbolWithLine(QStringLiteral("waveform"),
                               countOf(takes, QStringLiteral("original take"), QStringLiteral("original takes")),
                               caption, StudioPalette::manuscriptMuted(), facts));
    if (saved.bpm) {
        if (const std::optional<QString> tempo = SongDocumentLogic::roundedTempo(*saved.bpm)) {
            row->addWidget(makeLine(*tempo + QStringLiteral(" BPM"), StudioTypography::figure(QFont::Medium),
                                    StudioPalette::manuscriptMuted(), facts, QStringLiteral("capture-saved-tempo")));
        }
    }
    row->addStretch(1);
    return facts;
}

}  // namespace

void QuickCaptureView::buildConfirmation(const IdeaRecordV1& saved)
{
    if (m_confirmation) {
        m_pages->removeWidget(m_confirmation);
        m_confirmation->deleteLater();
    }
    m_confirmation = new QWidget(m_pages);
    m_confirmation->setObjectName(QStringLiteral("capture-saved-confirmation"));
    auto* column = new QVBoxLayout(m_confirmation);
    column->setContentsMargins(StudioInsets::wideSheet, StudioInsets::wideSheet, StudioInsets::wideSheet,
                               StudioInsets::wideSheet);
    column->setSpacing(StudioSpacing::section);

    auto* top = new QHBoxLayout;
    top->addWidget(makeSymbolWithLine(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Saved to Ideas"),
                                      StudioTypography::manuscript(savedMarkSize, QFont::Medium),
                                      StudioPalette::signalMoss(), m_confirmation));
    top->addStretch(1);
    auto* close = secondaryButton(QStringLiteral("Close"), QStringLiteral("quick-capture-saved-close"), m_confirmation);
    close->setToolTip(
        QStringLiteral("Close (%1)").arg(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)));
    connect(close, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    top->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(StudioSpacing::row);
    titles->addWidget(makeText(saved.displayTitle(), StudioTypography::manuscript(savedTitleSize, QFont::Medium),
                               StudioPalette::manuscriptIvory(), m_confirmation,
                               QStringLiteral("capture-saved-title")));
    titles->addWidget(
        makeText(QStringLiteral("The original capture is safe in your local Ideas inbox. Keep collecting, "
                                "look at it in context, or develop it when the song is ready to exist."),
                 StudioTypography::body(), StudioPalette::manuscriptMuted(), m_confirmation));
    column->addLayout(titles);

    if (QWidget* facts = savedFacts(saved, m_confirmation)) column->addWidget(facts);

    auto* actions = new QHBoxLayout;
    auto* another = secondaryButton(QStringLiteral("Capture Another"), QStringLiteral("quick-capture-another"),
                                    m_confirmation);
    connect(another, &QPushButton::clicked, this, [this] { startAnotherCapture(); });
    actions->addWidget(another);
    actions->addStretch(1);
    auto* viewIdeas = secondaryButton(QStringLiteral("View Ideas"), QStringLiteral("quick-capture-view-ideas"),
                                      m_confirmation);
    connect(viewIdeas, &QPushButton::clicked, this, [this] {
        const std::function<void()> onShowIdeas = m_onShowIdeas;
        QDialog::reject();
        if (onShowIdeas) onShowIdeas();
    });
    actions->addWidget(viewIdeas);
    auto* develop = primaryButton(QStringLiteral("Develop into Song"), QStringLiteral("quick-capture-develop"),
                                  m_confirmation);
    connect(develop, &QPushButton::clicked, this, [this, saved] {
        const OnConvert onConvert = m_onConvert;
        QDialog::reject();
        if (onConvert) onConvert(saved);
    });
    actions->addWidget(develop);
    column->addLayout(actions);
    column->addStretch(1);
    m_pages->addWidget(m_confirmation);
}

void QuickCaptureView::save(bool convertAfter)
{
    if (m_isSaving) return;
    // Finished when the save ends, or given up when the sheet goes first: what keeping the work waits on.
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    m_saveEnded = ended->future();
    m_isSaving = true;
    refresh();
    const auto saving = [this, convertAfter, ended] {
        runViewOperation(
            this, m_appModel.saveIdea(currentIdea(), m_stagedSources),
            [this, convertAfter](const IdeaRecordV1& saved) { showSaved(saved, convertAfter); },
            [ended](bool busy) {
                if (!busy) ended->finish();
            },
            [this] {
                // The reason is in the application's alert; everything typed and staged stays for another try.
                m_isSaving = false;
                refresh();
            });
    };
    if (isThisIdeaRecording()) stopAndStageRecording(saving);
    else saving();
}

void QuickCaptureView::showSaved(const IdeaRecordV1& saved, bool convertAfter)
{
    m_idea = saved;
    m_baseline = saved;
    m_stagedSources.clear();
    // The program kept running after all, and the idea now holds what its draft did.
    if (m_draftKept) {
        TypedText::dropDraft(QString::fromLatin1(draftKey));
        m_draftKept = false;
    }
    fillForm(saved);
    m_isSaving = false;
    if (convertAfter) {
        const OnConvert onConvert = m_onConvert;
        QDialog::reject();
        if (onConvert) onConvert(saved);
        return;
    }
    m_savedIdea = saved;
    buildConfirmation(saved);
    m_pages->setCurrentWidget(m_confirmation);
    refresh();
}

QCoro::Task<bool> QuickCaptureView::keepUnsavedWork()
{
    QPointer<QuickCaptureView> self(this);
    // A save under way may already hold this work: it ends first, then what it left is looked at.
    while (self && m_isSaving) {
        QFuture<void> ending = m_saveEnded;
        co_await ending;
    }
    if (!self || !holdsWork()) co_return true;
    // Ideas refuses a record without words, audio or chords; what the writer filled in waits for the next start.
    if (currentIdea().isEmpty()) co_return keepDraft();
    save(false);
    QFuture<void> saving = m_saveEnded;
    co_await saving;
    if (!self || !self->holdsWork()) co_return true;
    // Ideas did not take it (the disk refused the package): it waits for the next start as a draft instead.
    co_return keepDraft();
}

namespace {

// The form's fields, by their name in a kept draft.
QList<std::pair<QString, QWidget*>> captureDraftFields(QLineEdit* title, QPlainTextEdit* text, QLineEdit* chords,
                                                       QLineEdit* tags, QLineEdit* bpm)
{
    return {{QStringLiteral("title"), title},
            {QStringLiteral("text"), text},
            {QStringLiteral("chords"), chords},
            {QStringLiteral("tags"), tags},
            {QStringLiteral("bpm"), bpm}};
}

QString captureFieldText(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
    return static_cast<QPlainTextEdit*>(field)->toPlainText();
}

}  // namespace

bool QuickCaptureView::hasKeptDraft()
{
    return TypedText::hasDraft(QString::fromLatin1(draftKey));
}

namespace {

// The text of each field of a kept draft, by its name there; a field that is not text is empty.
QHash<QString, QString> keptDraftFields(const Json::Value& draft)
{
    QHash<QString, QString> fields;
    if (!draft.isObject()) return fields;
    for (const auto& [key, value] : draft.asObject())
        if (value.isString()) fields.insert(key, value.asString());
    return fields;
}

bool holdsLineLongerThan(const QString& text, qsizetype longest)
{
    qsizetype run = 0;
    for (const QChar character : text) {
        run = character == u'\n' ? 0 : run + 1;
        if (run > longest) return true;
    }
    return false;
}

}  // namespace

bool QuickCaptureView::keptDraftIsTooLongToShow()
{
    const std::optional<Json::Value> draft = TypedText::readDraft(QString::fromLatin1(draftKey));
    if (!draft) return false;
    const QHash<QString, QString> fields = keptDraftFields(*draft);
    return std::any_of(fields.cbegin(), fields.cend(),
                       [](const QString& text) { return holdsLineLongerThan(text, longestShownDraftLine); });
}

QCoro::Task<std::optional<IdeaRecordV1>> QuickCaptureView::saveKeptDraftToIdeas(StudioAppModel& appModel)
{
    const QString key = QString::fromLatin1(draftKey);
    const std::optional<Json::Value> draft = TypedText::readDraft(key);
    if (!draft) co_return std::nullopt;
    const QHash<QString, QString> fields = keptDraftFields(*draft);
    IdeaRecordV1 idea = freshRecord();
    idea.title = fields.value(QStringLiteral("title"));
    idea.text = fields.value(QStringLiteral("text"));
    idea.chordSequence = QuickCaptureText::parseChords(fields.value(QStringLiteral("chords")), {});
    idea.tags = QuickCaptureText::tags(fields.value(QStringLiteral("tags")));
    idea.bpm = QuickCaptureText::tempo(fields.value(QStringLiteral("bpm")));
    // Ideas takes no record of a title alone: the words go in as its text.
    if (idea.isEmpty() && idea.title && !idea.title->isEmpty()) idea.text = *std::exchange(idea.title, QString());
    if (idea.isEmpty()) co_return std::nullopt;
    QCoro::Task<std::optional<IdeaRecordV1>> saving = appModel.saveIdea(std::move(idea), {});
    std::optional<IdeaRecordV1> saved = co_await saving;
    if (!saved) co_return std::nullopt;
    TypedText::dropDraft(key);
    appModel.setErrorMessage(QStringLiteral("The Quick Capture draft kept when Zazadu Vodoro last ended held a line "
                                            "too long to show in Quick Capture. It was saved to Ideas instead."));
    co_return saved;
}

bool QuickCaptureView::keepDraft()
{
    Json::Object draft;
    for (const auto& [key, field] : captureDraftFields(m_title, m_text, m_chords, m_tags, m_bpm))
        draft.set(key, captureFieldText(field));
    m_draftKept = TypedText::keepDraft(QString::fromLatin1(draftKey), draft);
    if (m_draftKept) return true;
    m_appModel.setErrorMessage(
        QStringLiteral("Quick Capture could not be kept for the next start: the settings file could not be written."));
    return false;
}

void QuickCaptureView::takeKeptDraft()
{
    QString refusal;
    const std::optional<Json::Value> draft = TypedText::readDraft(QString::fromLatin1(draftKey), &refusal);
    if (!refusal.isEmpty()) m_appModel.setErrorMessage(refusal);
    // A draft too long to show goes to Ideas instead (see saveKeptDraftToIdeas): the form stays empty.
    if (!draft || keptDraftIsTooLongToShow()) return;
    const QHash<QString, QString> fields = keptDraftFields(*draft);
    for (const auto& [key, field] : captureDraftFields(m_title, m_text, m_chords, m_tags, m_bpm)) {
        if (!fields.contains(key)) continue;
        if (auto* line = qobject_cast<QLineEdit*>(field)) line->setText(fields.value(key));
        else static_cast<QPlainTextEdit*>(field)->setPlainText(fields.value(key));
    }
    m_showsKeptDraft = true;
    refresh();
}

void QuickCaptureView::showEvent(QShowEvent* event)
{
    StudioSheet::showEvent(event);
    // Shown, the draft is the form's: what ends the program from here keeps the form again.
    if (!std::exchange(m_showsKeptDraft, false)) return;
    TypedText::dropDraft(QString::fromLatin1(draftKey));
}

}  // namespace zoduze
