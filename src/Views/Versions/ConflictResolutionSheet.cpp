/*
 * Lays two conflicting drafts side by side, read-only, and lets the writer keep one of them whole.
 * Each Keep button passes its side's document and differing fields to resolve(), which starts the
 * model's operation and closes the sheet from its callback. The busy flag and the model's right to
 * edit together decide in refreshButtons() whether a choice can be pressed. The columns have to be
 * built before the Tab order is set, since their text fields are looked up by object name.
 */
#include "Views/Versions/ConflictResolutionSheet.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioStyleSheets.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Versions/internal/VersionsParts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace zoduze {

namespace {

constexpr int dividerWidth = 12;
constexpr int keyboardStep = 24;
// The focus ring round the narrow divider hugs it.
constexpr qreal dividerRingRadius = 2;
// The drafts' text, in the manuscript face.
constexpr int draftTextSize = 16;
// The drafts side by side stand at least this high, so that a verse reads whole.
constexpr int columnsMinimumHeight = 420;

// The divider between the two drafts: dragged with the mouse, or moved with the arrow keys once it has the
// keyboard focus (a Tab stop of its own, drawn with the focus ring).
class ColumnDivider final : public QSplitterHandle {
public:
    ColumnDivider(Qt::Orientation orientation, QSplitter* parent)
        : QSplitterHandle(orientation, parent)
    {
        setObjectName(QStringLiteral("conflict-column-divider"));
        setAccessibleName(QStringLiteral("Column divider"));
        setAccessibleDescription(QStringLiteral("Left and Right arrows move the divider"));
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // A key other than Left and Right gives a step of 0 and goes to the base class, so that
        // Escape, for one, still reaches the dialog.
        const int step = event->key() == Qt::Key_Left ? -keyboardStep
            : event->key() == Qt::Key_Right           ? keyboardStep
                                                      : 0;
        if (step == 0) {
            QSplitterHandle::keyPressEvent(event);
            return;
        }
        // pos().x() is the handle's place within the splitter: from 440, Right asks for 464 and
        // Left for 416. closestLegalPosition() holds the target to what the two columns' minimum
        // widths allow, as neither may collapse.
        moveSplitter(closestLegalPosition(pos().x() + step));
        event->accept();
    }

    // The ring is painted only with the focus, so the handle repaints when the focus comes and
    // again when it goes.
    void focusInEvent(QFocusEvent* event) override
    {
        QSplitterHandle::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QSplitterHandle::focusOutEvent(event);
        update();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal middle = width() / 2.0;
        painter.setPen(QPen(StudioPalette::controlOutline(), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(middle, height() / 2.0 - 14), QPointF(middle, height() / 2.0 + 14));
        if (hasFocus()) {
            const qreal inset = StudioFocusRing::width + 1.5;
            StudioFocusRing::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), dividerRingRadius);
        }
    }
};

class ConflictSplitter final : public QSplitter {
public:
    explicit ConflictSplitter(QWidget* parent)
        : QSplitter(Qt::Horizontal, parent)
    {
        setHandleWidth(dividerWidth);
        setChildrenCollapsible(false);
    }

protected:
    // QSplitter calls this as widgets are added and makes one handle for each, the first of them
    // hidden. With two columns the divider on show is therefore handle(1).
    QSplitterHandle* createHandle() override { return new ColumnDivider(orientation(), this); }
};

}  // namespace

ConflictResolutionSheet::ConflictResolutionSheet(SongWorkspaceModel& model, ConflictDraft conflict, QWidget* parent)
    : StudioSheet(QStringLiteral("Resolve preserved conflict"), QStringLiteral("conflict-resolution-sheet"), parent)
    , m_model(model)
    , m_conflict(std::move(conflict))
    , m_keepCloud(new QPushButton(QStringLiteral("Keep Cloud Draft"), this))
    , m_keepMine(new QPushButton(QStringLiteral("Keep My Draft"), this))
{
    VersionsParts::prepareSheet(this, sheetSize);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("conflict-cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    const Frame frame = makeFrame(
        {.title = QStringLiteral("Resolve preserved conflict"),
         .subtitle = QStringLiteral(
             "Choose the draft that becomes the new working copy. The resolution is saved as a new"
             " local revision.")});
    frame.header->addSpacing(StudioSpacing::block);
    frame.header->addWidget(cancel, 0, Qt::AlignVCenter);

    auto* splitter = new ConflictSplitter(this);
    splitter->setObjectName(QStringLiteral("conflict-columns"));
    splitter->setMinimumHeight(columnsMinimumHeight);
    // A title, status or tags both sides changed are shown above each side's text and go with the side chosen.
    const SongWorkspaceModel::SongFieldValues localFields = SongWorkspaceModel::songFields(m_conflict, false);
    const SongWorkspaceModel::SongFieldValues remoteFields = SongWorkspaceModel::songFields(m_conflict, true);
    splitter->addWidget(conflictColumn(QStringLiteral("Your offline draft"), m_conflict.localDocument, localFields,
                                       StudioPalette::patinaBronze(), QStringLiteral("conflict-local")));
    splitter->addWidget(conflictColumn(QStringLiteral("Cloud draft"), m_conflict.remoteDocument, remoteFields,
                                       StudioPalette::signalMoss(), QStringLiteral("conflict-remote")));

    auto* footerLabel = makeLine(footerText(m_conflict.conflicts.size()), StudioTypography::caption(),
                                 StudioPalette::signalRed(), this, QStringLiteral("conflict-footer"));
    m_keepCloud->setObjectName(QStringLiteral("keep-cloud-draft"));
    m_keepMine->setObjectName(QStringLiteral("keep-my-draft"));
    StudioSecondaryButtonStyle::apply(m_keepCloud);
    StudioPrimaryButtonStyle::apply(m_keepMine);
    // A push button in a dialog is auto-default unless told otherwise, and Return could then press
    // it without its having the focus. With this off here and on Cancel, Return elsewhere settles
    // nothing.
    for (QPushButton* button : {m_keepCloud, m_keepMine}) button->setAutoDefault(false);
    // The fields are locals of this constructor, so each handler keeps its own copy of them. The
    // document is read from m_conflict, which lives as long as the sheet.
    connect(m_keepCloud, &QPushButton::clicked, this,
            [this, remoteFields] { resolve(m_conflict.remoteDocument, remoteFields); });
    connect(m_keepMine, &QPushButton::clicked, this,
            [this, localFields] { resolve(m_conflict.localDocument, localFields); });
    auto* footer = new QHBoxLayout;
    footer->setSpacing(StudioSpacing::controls);
    footer->addWidget(footerLabel, 1);
    footer->addWidget(m_keepCloud, 0, Qt::AlignVCenter);
    footer->addWidget(m_keepMine, 0, Qt::AlignVCenter);

    frame.column->addWidget(splitter, 1);
    frame.column->addLayout(footer);

    // Tab goes as the sheet reads, whatever order its parts were made in: Cancel in the header, the two drafts
    // with the divider between them, then the two choices. The sheet opens on the writer's own draft, to be
    // read first; no key resolves it before a choice is reached.
    auto* local = findChild<QWidget*>(QStringLiteral("conflict-local-text"));
    // These names are the ones conflictColumn() puts together, the side's name plus "-text". Both
    // have to change together, because the widgets found are used directly.
    auto* remote = findChild<QWidget*>(QStringLiteral("conflict-remote-text"));
    const QList<QWidget*> order{cancel, local, splitter->handle(1), remote, m_keepCloud, m_keepMine};
    // setTabOrder() links one pair at a time, so the six stops take five links, each beginning
    // where the last one ended.
    for (qsizetype stop = 1; stop < order.size(); ++stop) setTabOrder(order[stop - 1], order[stop]);
    local->setFocus(Qt::OtherFocusReason);

    // The role comes with the song.
    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] { refreshButtons(); });
}

QString ConflictResolutionSheet::footerText(qsizetype conflicts)
{
    return QString::number(conflicts) + QStringLiteral(" overlapping edits require a decision.");
}

// Builds one side from the conflict as the sheet received it. Nothing here listens to the model,
// so the text stays the same while the sheet is open. The splitter becomes the column's parent
// when it is added.
QWidget* ConflictResolutionSheet::conflictColumn(const QString& title, const ZoduzeSongDocumentV1& document,
                                                 const SongWorkspaceModel::SongFieldValues& songFields,
                                                 const QColor& accent, const QString& objectName)
{
    auto* column = new VersionsParts::RoundedBox(StudioPalette::tapeBrown(), StudioPalette::withAlpha(accent, 0.35),
                                                 StudioRadius::card, this);
    column->setObjectName(objectName + QStringLiteral("-column"));
    auto* heading = makeLine(title, StudioTypography::headline(), accent, column);
    auto* text = new QPlainTextEdit(column);
    text->setObjectName(objectName + QStringLiteral("-text"));
    text->setAccessibleName(title);
    text->setReadOnly(true);
    // setReadOnly() sets the interaction flags itself, so this has to come after it to add
    // selection by keyboard.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFocusPolicy(Qt::StrongFocus);
    text->setTabChangesFocus(true);
    text->setFont(StudioTypography::manuscript(draftTextSize, QFont::Normal));
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The text lies on the column itself; the edge shows only with the keyboard focus.
    text->setStyleSheet(StudioStyleSheets::focusEdgedText());
    // The differing fields head the text, one to a line, with an empty line after them: the tags
    // "live" and "ballad" alone give "Tags: live, ballad", an empty line, then the song. A field
    // that is not set is left out, while a tag list that is set but empty reads "None".
    QString fields;
    if (songFields.status) fields += QStringLiteral("Status: ") + displayName(*songFields.status) + u'\n';
    if (songFields.tags) {
        const QString tags = songFields.tags->isEmpty() ? QStringLiteral("None")
                                                        : songFields.tags->join(QStringLiteral(", "));
        fields += QStringLiteral("Tags: ") + tags + u'\n';
    }
    if (!fields.isEmpty()) fields += u'\n';
    // The title is not among the fields above: plainText() receives it with the document.
    text->setPlainText(fields + SongDocumentLogic::plainText(document, songFields.title));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(StudioInsets::popover, StudioInsets::popover, StudioInsets::popover,
                               StudioInsets::popover);
    layout->setSpacing(StudioSpacing::field);
    layout->addWidget(heading);
    layout->addWidget(text, 1);
    return column;
}

void ConflictResolutionSheet::resolve(const ZoduzeSongDocumentV1& chosen,
                                      const SongWorkspaceModel::SongFieldValues& songFields)
{
    // The buttons are disabled in both cases as well, but resolve() is public and can be called
    // without them.
    if (m_isResolving || !m_model.canEdit()) return;
    // The second callback keeps the flag and the buttons in step with the operation, and the first
    // closes the sheet. If the operation ends without the first, the sheet stays open for another
    // choice.
    runViewOperation(
        this, m_model.resolveConflict(m_conflict, chosen, songFields), [this] { accept(); },
        [this](bool busy) {
            m_isResolving = busy;
            refreshButtons();
        });
}

// Works the state out afresh from the flag and the model at each call, so it does not matter
// whether a busy report or a song change comes first.
void ConflictResolutionSheet::refreshButtons()
{
    const bool enabled = !m_isResolving && m_model.canEdit();
    m_keepCloud->setEnabled(enabled);
    m_keepMine->setEnabled(enabled);
}

}  // namespace zoduze
