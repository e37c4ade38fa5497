#include "Views/Workspace/SongSearchSheet.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongRecord.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/internal/ModePage.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// One match: the section's name and the line's number over the line as written.
class SearchResultRow final : public QAbstractButton {
public:
    SearchResultRow(const SongSearchResult& result, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("song-search-result"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setText(result.text);
        setAccessibleName(result.sectionLabel + QStringLiteral(", ") + result.text);
        setAccessibleDescription(QStringLiteral("Open this match in the manuscript"));
        StudioFocusRing::attach(this, 9);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(5);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        auto* section = new QLabel(result.sectionLabel, this);
        section->setObjectName(QStringLiteral("song-search-result-section"));
        section->setTextFormat(Qt::PlainText);
        studioEyebrow(section);
        head->addWidget(section);
        head->addStretch(1);
        if (result.lineNumber) {
            auto* number = new QLabel(QString::asprintf("LINE %02d", *result.lineNumber), this);
            number->setObjectName(QStringLiteral("song-search-result-line"));
            number->setFont(StudioTypography::mono(9, QFont::Medium));
            QPalette secondary = number->palette();
            secondary.setColor(QPalette::WindowText, StudioPalette::manuscriptMuted());
            number->setPalette(secondary);
            head->addWidget(number);
        }
        column->addLayout(head);
        auto* line = new QLabel(result.text, this);
        line->setObjectName(QStringLiteral("song-search-result-text"));
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setFont(StudioTypography::manuscript(17, QFont::Normal));
        QPalette ivory = line->palette();
        ivory.setColor(QPalette::WindowText, StudioPalette::manuscriptIvory());
        line->setPalette(ivory);
        // At most two lines of the text.
        line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2 + 2);
        line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(line);
        for (QLabel* label : findChildren<QLabel*>()) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Inside a button a label would draw in the button-text role; these keep their own colours.
            label->setForegroundRole(QPalette::WindowText);
        }
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        painter.fillPath(shape, isDown() ? StudioPalette::consoleGraphite() : StudioPalette::tapeBrown());
        painter.setPen(QPen(StudioPalette::hairline(), 1));
        painter.drawPath(shape);
    }
};

}  // namespace

SongSearchSheet::SongSearchSheet(SongWorkspaceModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_field(new QLineEdit(this))
    , m_prompt(new ContentUnavailableView(QStringLiteral("magnifyingglass"), QStringLiteral("Search the manuscript"),
                                          QStringLiteral("Try a lyric phrase, chord symbol, or section name.")))
    , m_noMatches(new ContentUnavailableView(QStringLiteral("text.magnifyingglass"),
                                             QStringLiteral("No matching lines"),
                                             QStringLiteral("Try a different word, chord, or section name.")))
    , m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("song-search-sheet"));
    setWindowTitle(QStringLiteral("Find in Song"));
    setFixedSize(720, 560);
    setAutoFillBackground(true);
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    setPalette(backdrop);

    auto* title = new QLabel(QStringLiteral("Find in Song"), this);
    title->setObjectName(QStringLiteral("song-search-title"));
    title->setFont(StudioTypography::manuscript(28, QFont::Medium));
    QPalette ivory = title->palette();
    ivory.setColor(QPalette::WindowText, StudioPalette::manuscriptIvory());
    title->setPalette(ivory);
    auto* subtitle = new QLabel(QStringLiteral("Search lyric text, chord symbols, and section names locally."), this);
    subtitle->setObjectName(QStringLiteral("song-search-subtitle"));
    QPalette secondary = subtitle->palette();
    secondary.setColor(QPalette::WindowText, StudioPalette::manuscriptMuted());
    subtitle->setPalette(secondary);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("song-search-done"));
    StudioSecondaryButtonStyle::apply(done);
    // Return in the field chooses nothing; Escape closes the sheet as "Done" does.
    done->setAutoDefault(false);
    done->setDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(title);
    heading->addWidget(subtitle);
    auto* head = new QHBoxLayout;
    head->addLayout(heading);
    head->addStretch(1);
    head->addWidget(done, 0, Qt::AlignTop);

    m_field->setObjectName(QStringLiteral("song-search-field"));
    m_field->setPlaceholderText(QStringLiteral("Find lyrics, chords, or sections"));
    m_field->setAccessibleName(QStringLiteral("Find in Song"));
    m_field->setClearButtonEnabled(false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 5px 8px;"
                                          " background: %2; color: %3; }"
                                          "QLineEdit:focus { border: %4px solid %5; padding: 4px 7px; }")
                               .arg(StudioPalette::controlOutline().name(QColor::HexArgb),
                                    StudioPalette::tapeBrown().name(), StudioPalette::manuscriptIvory().name())
                               .arg(int(StudioFocusRing::width))
                               .arg(StudioFocusRing::outer().name()));
    connect(m_field, &QLineEdit::textChanged, this, &SongSearchSheet::refresh);

    m_prompt->setObjectName(QStringLiteral("song-search-prompt"));
    m_prompt->setMinimumHeight(250);
    m_noMatches->setObjectName(QStringLiteral("song-search-no-matches"));
    m_noMatches->setMinimumHeight(250);
    m_scroll->setObjectName(QStringLiteral("song-search-results"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The rows are the stops, each scrolled into view as it takes the focus; the list around them is none.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    internal::keepFocusInView(*m_scroll);

    auto* bodies = new QWidget(this);
    m_bodies = new QStackedLayout(bodies);
    m_bodies->addWidget(m_prompt);
    m_bodies->addWidget(m_noMatches);
    m_bodies->addWidget(m_scroll);

    // Tab goes as the sheet reads: Done in the header, the field, then the rows.
    setTabOrder(done, m_field);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(18);
    column->addLayout(head);
    column->addWidget(m_field);
    column->addWidget(bodies, 1);

    // Another window of the song may edit it while the sheet is open: the matches follow.
    connect(&m_model, &SongWorkspaceModel::songChanged, this, &SongSearchSheet::refresh);
    refresh();
}

namespace {

QString withoutNonSpacingMarks(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) bare.append(c);
    }
    return bare;
}

}  // namespace

QString SongSearchSheet::fold(const QString& text)
{
    // Qt folds one character to one; through the capitals "ß" and "ﬁ" fold fully, to "ss" and "fi". A
    // capital may bring a mark of its own ("İ"), which goes as well.
    return withoutNonSpacingMarks(withoutNonSpacingMarks(text).toUpper().toCaseFolded());
}

QList<SongSearchResult> SongSearchSheet::results(const QString& query, const std::optional<SongRecord>& song)
{
    const QString trimmed = Text::trimmedWhiteSpace(query);
    if (trimmed.isEmpty() || !song) return {};
    const QString needle = fold(trimmed);
    QList<SongSearchResult> found;
    for (const SongSection& section : song->document.sections()) {
        const bool labelMatches = fold(section.label).contains(needle);
        for (qsizetype index = 0; index < section.lines.size(); ++index) {
            const SongLine& line = section.lines.at(index);
            const QString text = line.inlineChordText();
            if (!labelMatches && !fold(text).contains(needle)) continue;
            found.append({section.id, line.id, section.label, int(index + 1), text});
            if (found.size() == maximumResults) return found;
        }
    }
    return found;
}

void SongSearchSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

void SongSearchSheet::refresh()
{
    const QList<SongSearchResult> found = results(m_field->text(), m_model.song());
    if (Text::trimmedWhiteSpace(m_field->text()).isEmpty()) {
        m_bodies->setCurrentWidget(m_prompt);
    } else if (found.isEmpty()) {
        m_bodies->setCurrentWidget(m_noMatches);
    } else {
        m_bodies->setCurrentWidget(m_scroll);
    }
    if (found == m_results && m_list) return;
    m_results = found;

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("song-search-list"));
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    // Room for the focus ring around each row.
    rows->setContentsMargins(3, 3, 3, 3);
    rows->setSpacing(8);
    for (const SongSearchResult& result : std::as_const(m_results)) {
        auto* row = new SearchResultRow(result, list);
        connect(row, &QAbstractButton::clicked, this, [this, result] { choose(result); });
        rows->addWidget(row);
    }
    rows->addStretch(1);
    m_scroll->setWidget(list);
    m_list = list;
    // A list made anew joins the focus chain at its end; its rows follow the field.
    QWidget* previous = m_field;
    for (auto* row : list->findChildren<SearchResultRow*>()) {
        setTabOrder(previous, row);
        previous = row;
    }
}

void SongSearchSheet::choose(const SongSearchResult& result)
{
    m_model.setActiveSectionID(result.sectionID);
    m_model.setFocusedLineID(result.lineID);
    accept();
}

}  // namespace zoduze
