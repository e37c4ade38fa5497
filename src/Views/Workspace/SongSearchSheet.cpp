#include "Views/Workspace/SongSearchSheet.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioStyleSheets.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongRecord.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/internal/ModePage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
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

constexpr int searchSheetWidth = 720;
constexpr int searchSheetHeight = 560;
constexpr int searchEmptyStateHeight = 250;
// A match's words, a size under the manuscript's own lines.
constexpr int searchMatchTextSize = 17;
// Room around each row for its focus ring.
constexpr int resultRingRoom = 3;

// One match: the section's name and the line's number over the line as written.
class SearchResultRow final : public QAbstractButton {
public:
    explicit SearchResultRow(QWidget* parent)
        : QAbstractButton(parent)
        , m_section(makeEyebrow(QString(), this, QStringLiteral("song-search-result-section")))
        , m_number(makeLine(QString(), StudioTypography::smallFigure(), StudioPalette::manuscriptMuted(), this,
                            QStringLiteral("song-search-result-line")))
        , m_line(makeText(QString(), StudioTypography::manuscript(searchMatchTextSize, QFont::Normal),
                          StudioPalette::manuscriptIvory(), this, QStringLiteral("song-search-result-text")))
    {
        setObjectName(QStringLiteral("song-search-result"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleDescription(QStringLiteral("Open this match in the manuscript"));
        StudioFocusRing::attach(this, StudioRadius::card);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(StudioInsets::card, StudioInsets::card, StudioInsets::card, StudioInsets::card);
        column->setSpacing(StudioSpacing::caption);
        auto* head = new QHBoxLayout;
        head->setSpacing(StudioSpacing::row);
        head->addWidget(m_section);
        head->addStretch(1);
        head->addWidget(m_number);
        column->addLayout(head);
        // At most two lines of the text.
        m_line->setMaximumHeight(m_line->fontMetrics().lineSpacing() * 2 + 2);
        m_line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(m_line);
        for (QLabel* label : {m_section, m_number, m_line}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Inside a button a label would draw in the button-text role; these keep their own colours.
            label->setForegroundRole(QPalette::WindowText);
        }
    }

    const SongSearchResult& result() const { return m_result; }

    void present(const SongSearchResult& result)
    {
        m_result = result;
        setText(result.text);
        setAccessibleName(result.sectionLabel + QStringLiteral(", ") + result.text);
        m_section->setText(result.sectionLabel);
        m_number->setVisible(result.lineNumber.has_value());
        m_number->setText(result.lineNumber ? QString::asprintf("LINE %02d", *result.lineNumber) : QString());
        m_line->setText(result.text);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // Return opens the focused match, as Space does.
    void keyPressEvent(QKeyEvent* event) override
    {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !modifiers) {
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), StudioRadius::card, StudioRadius::card);
        painter.fillPath(shape, isDown() ? StudioPalette::consoleGraphite() : StudioPalette::tapeBrown());
        painter.setPen(QPen(StudioPalette::hairline(), 1));
        painter.drawPath(shape);
    }

private:
    SongSearchResult m_result;
    QLabel* m_section;
    QLabel* m_number;
    QLabel* m_line;
};

}  // namespace

SongSearchSheet::SongSearchSheet(SongWorkspaceModel& model, QWidget* parent)
    : StudioSheet(QStringLiteral("Find in Song"), QStringLiteral("song-search-sheet"), parent)
    , m_model(model)
    , m_field(new QLineEdit(this))
    , m_prompt(new ContentUnavailableView(QStringLiteral("magnifyingglass"), QStringLiteral("Search the manuscript"),
                                          QStringLiteral("Try a lyric phrase, chord symbol, or section name.")))
    , m_noMatches(new ContentUnavailableView(QStringLiteral("text.magnifyingglass"),
                                             QStringLiteral("No matching lines"),
                                             QStringLiteral("Try a different word, chord, or section name.")))
    , m_scroll(new QScrollArea)
    , m_list(new QWidget)
    , m_rows(new QVBoxLayout(m_list))
    , m_rowList(m_rows, 0,
                {[](const KeyedSearchResult& match) { return match.key; },
                 [this](const KeyedSearchResult& match) {
                     auto* row = new SearchResultRow(m_list);
                     row->present(match.result);
                     connect(row, &QAbstractButton::clicked, this, [this, row] { choose(row->result()); });
                     return row;
                 },
                 [](QAbstractButton& row, const KeyedSearchResult& match) {
                     static_cast<SearchResultRow&>(row).present(match.result);
                 }})
{
    setFixedSize(searchSheetWidth, searchSheetHeight);

    // The sentence in the sheet's own text face, at the size it has everywhere else in the sheet.
    const Frame frame = makeFrame(
        {.title = QStringLiteral("Find in Song"),
         .subtitle = QStringLiteral("Search lyric text, chord symbols, and section names locally."),
         .subtitleFont = font(),
         .titleName = QStringLiteral("song-search-title"),
         .subtitleName = QStringLiteral("song-search-subtitle")});
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("song-search-done"));
    StudioSecondaryButtonStyle::apply(done);
    // Return in the field chooses nothing; Escape closes the sheet as "Done" does.
    done->setAutoDefault(false);
    done->setDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    frame.header->addWidget(done, 0, Qt::AlignTop);

    m_field->setObjectName(QStringLiteral("song-search-field"));
    m_field->setPlaceholderText(QStringLiteral("Find lyrics, chords, or sections"));
    m_field->setAccessibleName(QStringLiteral("Find in Song"));
    m_field->setClearButtonEnabled(false);
    m_field->setStyleSheet(StudioStyleSheets::searchField(StudioStyleSheets::FieldSize::regular));
    connect(m_field, &QLineEdit::textChanged, this, &SongSearchSheet::refresh);

    QWidget* bodies = makeBodies();

    // Tab goes as the sheet reads: Done in the header, the field, then the rows.
    setTabOrder(done, m_field);

    frame.column->addWidget(m_field);
    frame.column->addWidget(bodies, 1);

    // Another window of the song may edit it while the sheet is open: the matches follow.
    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] { refresh(); });
}

QWidget* SongSearchSheet::makeBodies()
{
    m_prompt->setObjectName(QStringLiteral("song-search-prompt"));
    m_prompt->setMinimumHeight(searchEmptyStateHeight);
    m_noMatches->setObjectName(QStringLiteral("song-search-no-matches"));
    m_noMatches->setMinimumHeight(searchEmptyStateHeight);
    m_scroll->setObjectName(QStringLiteral("song-search-results"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list->setObjectName(QStringLiteral("song-search-list"));
    m_list->setAutoFillBackground(false);
    m_rows->setContentsMargins(resultRingRoom, resultRingRoom, resultRingRoom, resultRingRoom);
    m_rows->setSpacing(StudioSpacing::row);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_list);
    // The rows are the stops, each scrolled into view as it takes the focus; the list around them is none.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    internal::keepFocusInView(*m_scroll);

    auto* bodies = new QWidget(this);
    m_bodies = new QStackedLayout(bodies);
    m_bodies->addWidget(m_prompt);
    m_bodies->addWidget(m_noMatches);
    m_bodies->addWidget(m_scroll);
    return bodies;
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
    StudioSheet::showEvent(event);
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
    if (found == m_results) return;
    m_results = found;

    // A row is known by its line and, where an outside file gave several lines one id, by which of them it is:
    // the row that holds the focus stays while another window edits the song.
    QList<KeyedSearchResult> matches;
    matches.reserve(m_results.size());
    QHash<QString, int> seen;
    for (const SongSearchResult& result : std::as_const(m_results)) {
        const QString line = result.sectionID.toString(QUuid::WithoutBraces) + u'/'
            + result.lineID.toString(QUuid::WithoutBraces);
        const int occurrence = seen[line]++;
        matches.append({line + u'/' + QString::number(occurrence), result});
    }
    m_rowList.sync(matches);
    // The rows follow the field in the focus chain, in the order they stand.
    QWidget* previous = m_field;
    for (QAbstractButton* row : m_rowList.rows()) {
        setTabOrder(previous, row);
        previous = row;
    }
    // The rows take their places at once: the sheet never draws a row that has not found its place yet.
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void SongSearchSheet::choose(const SongSearchResult& result)
{
    m_model.setActiveSectionID(result.sectionID);
    m_model.setFocusedLineID(result.lineID);
    accept();
}

}  // namespace zoduze
