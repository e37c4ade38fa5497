/*
 * Lets a tester pick a topic, write notes, and copy them, open them as a mail draft or save
 * diagnostics to a file. Topic and notes meet in feedbackTemplate(), which feeds both the
 * clipboard and the mail link, while diagnostics take a separate path through the save panel and
 * the file writer. The outcome of each action goes through setStatus(), which holds the message
 * and paints the status line. The constructor builds the parts from top to bottom and calls
 * refresh() last, because refresh() needs both the editor and the buttons. Opening links and
 * writing files go through replaceable functions.
 */
#include "Views/Accounts/BetaFeedbackSheet.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Foundation/AppInfo.h"
#include "Foundation/Files.h"
#include "Foundation/StudioError.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Accounts/StudioBetaDiagnostics.h"
#include "Views/Common/FilePanel.h"
#include "Views/Common/StudioLabels.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QClipboard>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zoduze {

const QString BetaFeedbackSheet::fallbackSupportEmail = QStringLiteral("beta@zoduze.studio");

// The same words label the radio button and go into the mail subject and the template's topic
// line, so a change here shows in all three. The switch has no default, which lets a compiler warn
// when a new topic has no text; a value outside the enum gives an empty string.
QString betaFeedbackTopicText(BetaFeedbackTopic topic)
{
    switch (topic) {
    case BetaFeedbackTopic::bug: return QStringLiteral("Something broke");
    case BetaFeedbackTopic::unclear: return QStringLiteral("Something was unclear");
    case BetaFeedbackTopic::workflow: return QStringLiteral("Writing workflow");
    case BetaFeedbackTopic::idea: return QStringLiteral("Feature idea");
    }
    return {};
}

// Reverses betaFeedbackTopicText() by trying every topic in turn. The match is exact, including
// case: "Feature idea" gives idea, while "feature idea" gives nullopt.
std::optional<BetaFeedbackTopic> betaFeedbackTopic(const QString& text)
{
    for (BetaFeedbackTopic topic : allBetaFeedbackTopics) {
        if (betaFeedbackTopicText(topic) == text) return topic;
    }
    return std::nullopt;
}

namespace {

constexpr int feedbackSheetWidth = 620;
constexpr int feedbackSheetHeight = 520;
// A floor for the editor box only; the box carries the column's stretch, so it takes the height
// the other parts leave.
constexpr int notesMinimumHeight = 132;

// A rounded box drawn behind its children: a fill and a one-pixel edge.
class RoundedBox final : public QWidget {
public:
    RoundedBox(QColor fill, QColor edge, QWidget* parent)
        : QWidget(parent)
        , m_fill(std::move(fill))
        , m_edge(std::move(edge))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel pen inside the widget. For a box 100 pixels
        // wide the path runs from 0.5 to 99.5 and the stroke covers 0 to 100, so the edge is
        // neither clipped nor smeared over two pixel columns.
        const QPainterPath shape = StudioShapes::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                                                       StudioRadius::control);
        painter.fillPath(shape, m_fill);
        painter.strokePath(shape, QPen(m_edge, 1));
    }

private:
    QColor m_fill;
    QColor m_edge;
};

void putOnClipboard(const QString& text)
{
    // A fresh MIME object replaces every type the clipboard held before.
    auto* data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of the object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

// Asked again at each use, so the introduction, the mail link and the status messages all take the
// address from one place.
QString BetaFeedbackSheet::supportEmail()
{
    return AppInfo::supportEmail().value_or(fallbackSupportEmail);
}

QUrl BetaFeedbackSheet::mailLink(BetaFeedbackTopic topic, const QString& feedbackTemplate)
{
    // The subject holds a dash outside ASCII, which travels as its UTF-8 bytes, %E2%80%94.
    const QString subject = QStringLiteral("Zazadu Vodoro beta feedback \u2014 ") + betaFeedbackTopicText(topic);
    // Each value is encoded by itself before the separators are joined in, so nothing the tester
    // types can end the body or start another field: "R&B + hook" becomes "R%26B%20%2B%20hook".
    // Only the "@" of the address is kept as it is.
    const QByteArray link = "mailto:" + QUrl::toPercentEncoding(supportEmail(), "@")
        + "?subject=" + QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(feedbackTemplate);
    // The text is already percent-encoded and must be read as such, or its percent signs could be
    // encoded a second time. Strict mode yields an invalid URL for malformed input, which
    // emailFeedback() tests before opening it.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

bool BetaFeedbackSheet::openWithSystem(const QUrl& link)
{
    // The desktop's opener only reports that it started, so a mail link without a registered handler
    // would seem to succeed: ask first whether anything takes such links.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    // Waits at most three seconds, and blocks the calling thread while it does. A tool that is
    // missing, too slow, crashed or ended with an error counts as having no handler, which sends
    // emailFeedback() to its clipboard fallback.
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        return false;
    }
    // The query can succeed and still name no application, so blank output is a failure too.
    if (query.readAllStandardOutput().trimmed().isEmpty()) return false;
    return QDesktopServices::openUrl(link);
}

// The opener and the writer start with the real system functions; setLinkOpener() and
// setFileWriter() can replace them before an action runs.
BetaFeedbackSheet::BetaFeedbackSheet(StudioAppModel& appModel, QWidget* parent)
    : StudioSheet(QStringLiteral("Beta Feedback"), QStringLiteral("beta-feedback-sheet"), parent)
    , m_appModel(appModel)
    , m_linkOpener(&BetaFeedbackSheet::openWithSystem)
    , m_fileWriter(&writeAtomically)
{
    setAccessibleName(QStringLiteral("Beta Feedback"));
    setFixedSize(feedbackSheetWidth, feedbackSheetHeight);

    const Frame frame = makeFrame(
        {.title = QStringLiteral("Beta feedback"),
         .subtitle = QStringLiteral(
                         "Tell us what happened in your own words. Email Feedback opens a draft addressed to ")
             + supportEmail() + QStringLiteral("; nothing is sent until you choose Send."),
         .subtitleName = QStringLiteral("beta-feedback-intro")},
        StudioInsets::wideSheet, StudioSpacing::controls);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("beta-feedback-done"));
    StudioSecondaryButtonStyle::apply(done);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    frame.header->addWidget(done, 0, Qt::AlignTop);
    QVBoxLayout* column = frame.column;

    // On a screen narrower than the sheet the topics stand two by two and the buttons in two rows.
    const bool narrow = hasLessRoomThan(QSize(feedbackSheetWidth, feedbackSheetHeight));
    column->addLayout(makeTopicPicker(narrow));
    column->addLayout(makeNotesEditor(), 1);
    column->addWidget(makePrivacyNote());
    // Only creates the line and its labels, so it has to run before the next statement puts
    // m_statusLine into the column.
    makeStatusLine();
    column->addWidget(m_statusLine);
    column->addLayout(makeButtons(narrow));

    // The editor starts empty and has not yet reported a change, so this first call is what
    // disables the copy and mail buttons. It must follow makeButtons(), which creates them.
    refresh();
    m_notes->setFocus();
}

// "What is this about?" over one radio button for each topic.
QVBoxLayout* BetaFeedbackSheet::makeTopicPicker(bool narrow)
{
    auto* pickerBlock = new QVBoxLayout;
    pickerBlock->setSpacing(StudioSpacing::symbolText);
    auto* picker = new QGridLayout;
    picker->setHorizontalSpacing(StudioSpacing::controls);
    picker->setVerticalSpacing(StudioSpacing::symbolText);
    // The grid position follows from the running count. With two per row the fourth topic, placed
    // = 3, lands in row 1, column 1; on a wide screen all four stand in row 0.
    const int perRow = narrow ? 2 : int(std::size(allBetaFeedbackTopics));
    int placed = 0;
    auto* pickerLabel = makeLine(QStringLiteral("What is this about?"), StudioTypography::body(),
                                 StudioPalette::manuscriptIvory(), this);
    pickerBlock->addWidget(pickerLabel);
    m_topics = new QButtonGroup(this);
    for (BetaFeedbackTopic topic : allBetaFeedbackTopics) {
        auto* radio = new QRadioButton(betaFeedbackTopicText(topic), this);
        radio->setObjectName(QStringLiteral("beta-feedback-topic-%1").arg(int(topic)));
        radio->setAccessibleName(betaFeedbackTopicText(topic));
        radio->setAccessibleDescription(pickerLabel->text());
        radio->setFont(StudioTypography::body());
        // The button's id is the topic's enum value. The initial selection, setTopic() and the
        // toggle handler all convert between the two by a plain cast, so the ids must stay equal
        // to the enum.
        m_topics->addButton(radio, int(topic));
        picker->addWidget(radio, placed / perRow, placed % perRow);
        ++placed;
    }
    // Checked before the handler is connected, which is harmless because m_topic already holds
    // this value.
    m_topics->button(int(m_topic))->setChecked(true);
    // A change of topic reports two toggles, one for the button switched off and one for the
    // button switched on. Only the second names the new topic; without the test the old one could
    // be stored.
    connect(m_topics, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) m_topic = BetaFeedbackTopic(id);
    });
    pickerBlock->addLayout(picker);
    return pickerBlock;
}

// "What happened?" over the writer's own words.
QVBoxLayout* BetaFeedbackSheet::makeNotesEditor()
{
    auto* notesBlock = new QVBoxLayout;
    notesBlock->setSpacing(StudioSpacing::caption);
    notesBlock->addWidget(makeLine(QStringLiteral("What happened?"), StudioTypography::headline(),
                                   StudioPalette::manuscriptIvory(), this));
    auto* editorBox = new RoundedBox(StudioPalette::withAlpha(Qt::white, 0.04), StudioPalette::hairlineStrong(), this);
    auto* editorLayout = new QVBoxLayout(editorBox);
    editorLayout->setContentsMargins(StudioInsets::compact, StudioInsets::compact, StudioInsets::compact,
                                     StudioInsets::compact);
    m_notes = new QPlainTextEdit(editorBox);
    m_notes->setObjectName(QStringLiteral("beta-feedback-notes"));
    m_notes->setAccessibleName(QStringLiteral("Beta feedback details"));
    m_notes->setFont(StudioTypography::body());
    m_notes->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the editor.
    m_notes->setTabChangesFocus(true);
    m_notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the base colour both have to let the background through, or the editor
    // would cover the rounded box painted behind it.
    m_notes->viewport()->setAutoFillBackground(false);
    QPalette notesPalette = m_notes->palette();
    notesPalette.setColor(QPalette::Base, Qt::transparent);
    notesPalette.setColor(QPalette::Text, StudioPalette::manuscriptIvory());
    m_notes->setPalette(notesPalette);
    editorLayout->addWidget(m_notes);
    editorBox->setMinimumHeight(notesMinimumHeight);
    editorBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    notesBlock->addWidget(editorBox, 1);
    // Every edit, typed or set by setNotes(), re-evaluates the buttons.
    connect(m_notes, &QPlainTextEdit::textChanged, this, &BetaFeedbackSheet::refresh);
    return notesBlock;
}

// The wording is fixed and not derived from what StudioBetaDiagnostics encodes, so adding a
// diagnostics field means checking this promise by hand.
QWidget* BetaFeedbackSheet::makePrivacyNote()
{
    auto* privacy = new RoundedBox(StudioPalette::withAlpha(StudioPalette::signalMoss(), 0.08),
                                   StudioPalette::withAlpha(StudioPalette::signalMoss(), 0.22), this);
    auto* privacyLayout = new QVBoxLayout(privacy);
    privacyLayout->setContentsMargins(StudioInsets::field, StudioInsets::field, StudioInsets::field,
                                      StudioInsets::field);
    privacyLayout->setSpacing(StudioSpacing::row);
    privacyLayout->addWidget(makeEyebrow(QStringLiteral("Private by default"), privacy));
    privacyLayout->addWidget(makeText(QStringLiteral("Copying feedback includes only the words you enter. Diagnostics "
                                                     "are a separate local JSON file and exclude song content, account "
                                                     "details, file paths, audio, and comments."),
                                      StudioTypography::callout(), StudioPalette::manuscriptMuted(), privacy));
    return privacy;
}

// What the last action did, hidden until there is something to say.
void BetaFeedbackSheet::makeStatusLine()
{
    m_statusLine = new QWidget(this);
    m_statusLine->setObjectName(QStringLiteral("beta-feedback-status"));
    auto* statusLayout = new QHBoxLayout(m_statusLine);
    statusLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    statusLayout->setSpacing(StudioSpacing::symbolText);
    m_statusIcon = new QLabel(m_statusLine);
    statusLayout->addWidget(m_statusIcon, 0, Qt::AlignTop);
    m_statusText = makeText(QString(), StudioTypography::callout(), StudioPalette::signalMoss(), m_statusLine,
                            QStringLiteral("beta-feedback-status-text"));
    statusLayout->addWidget(m_statusText, 1);
    m_statusLine->hide();
}

QBoxLayout* BetaFeedbackSheet::makeButtons(bool narrow)
{
    // The layout is returned without a parent and adopted when the constructor adds it to the
    // column. In the narrow form the save button takes the first row and the other two share the
    // second.
    auto* buttons = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    auto* save = new QPushButton(QStringLiteral("Save Diagnostics\u2026"), this);
    save->setObjectName(QStringLiteral("beta-feedback-save"));
    StudioSecondaryButtonStyle::apply(save);
    connect(save, &QPushButton::clicked, this, &BetaFeedbackSheet::saveDiagnostics);
    buttons->addWidget(save, 0, Qt::AlignLeft);
    auto* sending = new QHBoxLayout;
    buttons->addLayout(sending, 1);
    // Pushes the copy and mail buttons to the right edge in both arrangements.
    sending->addStretch();
    m_copyButton = new QPushButton(QStringLiteral("Copy Feedback"), this);
    m_copyButton->setObjectName(QStringLiteral("beta-feedback-copy"));
    StudioSecondaryButtonStyle::apply(m_copyButton);
    connect(m_copyButton, &QPushButton::clicked, this, &BetaFeedbackSheet::copyFeedback);
    sending->addWidget(m_copyButton);
    m_emailButton = new QPushButton(QStringLiteral("Email Feedback"), this);
    m_emailButton->setObjectName(QStringLiteral("beta-feedback-email"));
    StudioPrimaryButtonStyle::apply(m_emailButton);
    connect(m_emailButton, &QPushButton::clicked, this, &BetaFeedbackSheet::emailFeedback);
    sending->addWidget(m_emailButton);
    return buttons;
}

// Goes through the radio button, so its toggle handler updates m_topic and the picker cannot
// disagree with the stored value. Setting the current topic again changes nothing.
void BetaFeedbackSheet::setTopic(BetaFeedbackTopic topic)
{
    m_topics->button(int(topic))->setChecked(true);
}

// Returns the text as typed, surrounding blanks included; feedbackTemplate() and refresh() trim it
// for themselves.
QString BetaFeedbackSheet::notes() const
{
    return m_notes->toPlainText();
}

void BetaFeedbackSheet::setNotes(const QString& notes)
{
    m_notes->setPlainText(notes);
}

// Joins a heading, a topic line, an empty line and the trimmed notes. Notes of "  Crash on save
// \n" under the bug topic end as "Topic: Something broke", an empty line and "Crash on save".
QString BetaFeedbackSheet::feedbackTemplate() const
{
    return QStringLiteral("Zazadu Vodoro beta feedback\nTopic: ") + betaFeedbackTopicText(m_topic)
        + QStringLiteral("\n\n") + notes().trimmed();
}

// Does not test for notes itself: the disabled button keeps blank feedback out, while a direct
// call with empty notes copies the heading and topic alone.
void BetaFeedbackSheet::copyFeedback()
{
    putOnClipboard(feedbackTemplate());
    setStatus(QStringLiteral("Feedback copied. Email it to ") + supportEmail() + QStringLiteral(" when you are ready."),
              false);
}

void BetaFeedbackSheet::emailFeedback()
{
    const QUrl link = mailLink(m_topic, feedbackTemplate());
    // The opener can be replaced by an empty function, and calling that would throw, so it is
    // tested first. The early return on success leaves the clipboard as it was; only a failed
    // opening overwrites it.
    if (link.isValid() && m_linkOpener && m_linkOpener(link)) {
        setStatus(QStringLiteral("Email draft opened for ") + supportEmail()
                      + QStringLiteral(". Review it, then choose Send."),
                  false);
        return;
    }
    putOnClipboard(feedbackTemplate());
    setStatus(QStringLiteral("Zoduze could not open an email app. The feedback was copied; email it to ")
                  + supportEmail() + QStringLiteral("."),
              true);
}

void BetaFeedbackSheet::saveDiagnostics()
{
    SavePanelRequest request{
        .title = QStringLiteral("Save Zazadu Vodoro Diagnostics"),
        .acceptLabel = QStringLiteral("Save Diagnostics"),
        .nameFilters = {QStringLiteral("JSON (*.json)")},
        .defaultSuffix = QStringLiteral("json"),
        .proposedName = QStringLiteral("Zazadu Vodoro Diagnostics.json"),
        .allowsCreatingFolders = true,
    };
    const std::optional<QString> path = FilePanel::shared().save(this, request);
    // A dismissed panel is not an error, so the previous status stays as it is.
    if (!path || path->isEmpty()) return;
    const auto& session = m_appModel.session();
    // A local development session does not count as signed in, so the diagnostics report it like
    // having no session.
    const bool signedIn = session.has_value() && !session->isLocalDevelopment;
    try {
        m_fileWriter(*path, StudioBetaDiagnostics::current(m_appModel.isCloudConfigured(), signedIn).encoded());
    } catch (const StudioError& error) {
        setStatus(QStringLiteral("Zoduze could not save diagnostics: ") + error.message(), true);
        return;
    } catch (const std::exception& error) {
        setStatus(QStringLiteral("Zoduze could not save diagnostics: ") + QString::fromLocal8Bit(error.what()), true);
        return;
    }
    setStatus(QStringLiteral("Diagnostics saved locally. Attach them only if you choose to."), false);
}

void BetaFeedbackSheet::setStatus(QString message, bool isError)
{
    m_statusMessage = std::move(message);
    m_statusIsError = isError;
    const QColor colour = isError ? StudioPalette::signalRed() : StudioPalette::signalMoss();
    // The symbol differs between success and failure as well as the colour, so the outcome does
    // not depend on colour alone.
    m_statusIcon->setPixmap(StudioSymbols::pixmap(
        isError ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("checkmark.circle"),
        QSize(StudioSymbolSize::regular, StudioSymbolSize::regular), colour, devicePixelRatioF()));
    setTextColour(m_statusText, colour);
    m_statusText->setText(*m_statusMessage);
    m_statusLine->setAccessibleName(*m_statusMessage);
    m_statusLine->show();
    // Tells assistive technology that the line's name, now the message, has changed. It comes
    // after show() because the line is still hidden when the first message arrives.
    QAccessibleEvent event(m_statusLine, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void BetaFeedbackSheet::refresh()
{
    // Notes of only spaces or line breaks count as empty. Saving diagnostics needs no notes, so
    // its button is left alone.
    const bool hasNotes = !notes().trimmed().isEmpty();
    m_copyButton->setEnabled(hasNotes);
    m_emailButton->setEnabled(hasNotes);
}

}  // namespace zoduze
