/*
 * Shows one take as a card with its playback, decision, markers and loop regions, and turns clicks
 * and typing into edits or playback calls. Edits pass through submit() to m_edits as functions
 * that receive the latest take and return a changed one, so they do not build on the card's
 * possibly older m_take. Playback calls go straight to the model. Changes come back by two roads:
 * setTake() brings new take data, while the model's signals refresh the playback look and what may
 * be edited. m_look remembers the playback last shown, so that unchanged parts are left alone.
 */
#include "Views/Takes/TakeCard.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioStyleSheets.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Takes/TakeTimeText.h"
#include "Views/Takes/WaveformView.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zoduze {

namespace {

constexpr int takeWaveformHeight = 72;
// The round play button, and the row and menu buttons of the card.
constexpr int playButtonSize = 36;
constexpr QSize takeMenuButtonSize(28, 24);

// The name is both the row's object name and its key in m_annotationList. The different prefixes
// keep markers and loop regions apart in the one list.
QString annotationRowName(const TakeMarker& marker)
{
    return QStringLiteral("take-marker-") + Text::uuidText(marker.id);
}

QString annotationRowName(const TakeLoopRegion& region)
{
    return QStringLiteral("take-loop-") + Text::uuidText(region.id);
}

// The symbols a card shows, each parsed once: every card of a long list asks for the same few, and a symbol
// icon reads its drawing when it is made. Kept to the end of the process, past the application object.
QIcon cardSymbol(const QString& name, const QColor& color)
{
    static auto* made = new QHash<QPair<QString, QRgb>, QIcon>;
    // The colour, with its alpha, belongs to the key because the icon is drawn in it: one symbol
    // in two colours makes two entries.
    const QPair<QString, QRgb> key(name, color.rgba());
    auto found = made->find(key);
    if (found == made->end()) found = made->insert(key, StudioSymbols::icon(name, color));
    return *found;
}

// A borderless button that shows one symbol and opens its menu at once.
QToolButton* menuButton(const QString& objectName, const QString& accessibleName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(cardSymbol(QStringLiteral("ellipsis"), StudioPalette::manuscriptIvory()));
    button->setIconSize(QSize(StudioSymbolSize::medium, StudioSymbolSize::medium));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFixedSize(takeMenuButtonSize);
    // Annotation rows pass an empty text here; showMarker() and showLoop() fill it in, since it
    // contains the label and changes with it.
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setStyleSheet(StudioStyleSheets::hiddenMenuIndicator());
    StudioFocusRing::attach(button, StudioRadius::chip);
    return button;
}

struct IntentLook {
    QString title;
    QString symbol;
    QColor color;
};

// Gives the picker its text, symbol and colour for a decision, or the "Classify" look when there
// is none.
IntentLook intentLook(const std::optional<TakeIntent>& intent)
{
    if (!intent) return {QStringLiteral("Classify"), QStringLiteral("flag"), StudioPalette::manuscriptMuted()};
    switch (*intent) {
    case TakeIntent::keeper:
        return {displayName(*intent), QStringLiteral("bookmark.fill"), StudioPalette::signalMoss()};
    case TakeIntent::alternate:
        return {displayName(*intent), QStringLiteral("arrow.triangle.branch"), StudioPalette::patinaBronze()};
    case TakeIntent::reference:
        return {displayName(*intent), QStringLiteral("book.closed"), StudioPalette::manuscriptMuted()};
    }
    // Reached only by a value outside the three cases above, which then looks undecided.
    return {QStringLiteral("Classify"), QStringLiteral("flag"), StudioPalette::manuscriptMuted()};
}

template <typename Annotation>
const Annotation* findByID(const QList<Annotation>& list, const QUuid& id)
{
    // The result points into the list and is good only until that list changes. It is null when
    // the id is not there, which the callers take to mean that the annotation has gone.
    const auto found = std::find_if(list.begin(), list.end(), [&](const Annotation& item) { return item.id == id; });
    return found == list.end() ? nullptr : &*found;
}

}  // namespace

// The id for m_edits is read from m_take because the parameter has been moved from by then. m_take
// therefore has to be declared before m_edits in the class, as members are initialised in that
// order.
TakeCard::TakeCard(SongWorkspaceModel& model, SongTake take, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_take(std::move(take))
    , m_edits(model, m_take.id)
{
    setObjectName(QStringLiteral("take-card-") + Text::uuidText(m_take.id));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    // A take card holds as much as a sheet, and is inset as widely.
    auto* panel = new StudioPanel(StudioInsets::sheet, this);
    outer->addWidget(panel);
    QVBoxLayout* column = panel->contentLayout();
    column->setSpacing(StudioSpacing::block);

    buildHeader(column);

    // The waveform reports a fraction, which seek() turns into seconds. It starts at progress 0
    // and gets its real position from refreshPlayback().
    m_waveform = new WaveformView(
        m_take.waveform, 0, [this](double fraction) { seek(fraction); }, panel);
    m_waveform->setFixedHeight(takeWaveformHeight);
    column->addWidget(m_waveform);

    m_annotations = new QWidget(panel);
    m_annotations->setObjectName(QStringLiteral("take-annotations"));
    setTextColour(m_annotations, StudioPalette::manuscriptMuted());
    m_annotationRows = new QVBoxLayout(m_annotations);
    m_annotationRows->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none,
                                         StudioInsets::none);
    m_annotationRows->setSpacing(StudioSpacing::none);
    // A row stays while its annotation lasts, so the focus and an open menu stay with it.
    m_annotationList.place(m_annotationRows, 0,
                           KeyedList<Annotation, QWidget, QString>::Rows{
                               [](const Annotation& annotation) {
                                   // The key is made of kind and id and leaves out label and
                                   // times, so a renamed annotation still matches the row it had.
                                   return std::visit([](const auto& item) { return annotationRowName(item); },
                                                     annotation);
                               },
                               [this](const Annotation& annotation) {
                                   // The row functions come back already filled in, since they end
                                   // by calling the same show functions that are used below for an
                                   // existing row.
                                   if (const auto* marker = std::get_if<TakeMarker>(&annotation))
                                       return makeMarkerRow(*marker);
                                   return makeLoopRow(std::get<TakeLoopRegion>(annotation));
                               },
                               [this](QWidget& row, const Annotation& annotation) {
                                   if (const auto* marker = std::get_if<TakeMarker>(&annotation))
                                       showMarker(row, *marker);
                                   else showLoop(row, std::get<TakeLoopRegion>(annotation));
                               }});
    column->addWidget(m_annotations);

    buildAnnotationControls(column);

    // The sheet is driven by m_renameRequest: the first function gives the id of the request in
    // force or none, the second builds the sheet from it, and the last clears it.
    m_renameSheet = new ShellPresentation(
        this,
        [this]() -> std::optional<QString> {
            if (!m_renameRequest) return std::nullopt;
            return Text::uuidText(m_renameRequest->id);
        },
        [this](QWidget* host) -> QDialog* {
            // The kind is copied out so that the save function does not have to read
            // m_renameRequest, which may have been cleared or replaced by then.
            const TakeAnnotationKind kind = m_renameRequest->kind;
            // The sheet stays open with the typed name when it cannot be saved.
            return new TakeAnnotationRenameSheet(
                *m_renameRequest,
                [this, kind](const QString& label, TakeAnnotationRenameSheet::Stored stored) {
                    renameAnnotation(kind, label, std::move(stored));
                },
                host);
        },
        [this](QDialog*) { m_renameRequest.reset(); });

    // Fills in what the builders left empty, such as the meta line, the upload state, the decision
    // and the annotation rows. It touches nearly every widget of the card, so it has to come after
    // all of them are made.
    refreshTake();
    // The two signals are kept apart because playback may change often: it reaches only the
    // waveform, the play button and the loop rows. A song change rechecks what may be edited; new
    // take data arrives through setTake().
    bind(&m_model, &SongWorkspaceModel::playbackChanged, this, [this] { refreshPlayback(); });
    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] { refreshEditing(); });
}

TakeCard::~TakeCard() = default;

// Lays out, from the leading edge, the play button, the name over the meta line, the upload state
// over the decision, and the menu. The meta line, the upload state and the decision have no text
// until refreshTake() runs.
void TakeCard::buildHeader(QVBoxLayout* column)
{
    QWidget* panel = column->parentWidget();
    auto* header = new QHBoxLayout;
    header->setSpacing(StudioSpacing::field);

    m_play = new QToolButton(panel);
    m_play->setObjectName(QStringLiteral("take-play"));
    m_play->setFixedSize(playButtonSize, playButtonSize);
    m_play->setIconSize(QSize(StudioSymbolSize::medium, StudioSymbolSize::medium));
    m_play->setFocusPolicy(Qt::StrongFocus);
    m_play->setStyleSheet(StudioStyleSheets::roundButton(playButtonSize));
    StudioFocusRing::attach(m_play, playButtonSize / 2);
    connect(m_play, &QToolButton::clicked, this, &TakeCard::togglePlayback);

    buildNameField(panel);
    m_meta = makeLine(QString(), StudioTypography::smallFigure(), StudioPalette::manuscriptMuted(), panel,
                      QStringLiteral("take-meta"));

    auto* names = new QVBoxLayout;
    names->setSpacing(StudioSpacing::stack);
    names->addWidget(m_name);
    names->addWidget(m_meta);

    m_upload = makeEyebrow(QString(), panel, QStringLiteral("take-upload-state"));
    m_upload->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    buildIntentPicker(panel);

    auto* status = new QVBoxLayout;
    status->setSpacing(StudioSpacing::symbolText);
    status->addWidget(m_upload, 0, Qt::AlignRight);
    status->addWidget(m_intent, 0, Qt::AlignRight);

    m_takeMenu = menuButton(QStringLiteral("take-menu"), QStringLiteral("Take actions"), panel);
    auto* menu = new QMenu(m_takeMenu);
    menu->setObjectName(QStringLiteral("take-menu-items"));
    QAction* rename = menu->addAction(QStringLiteral("Rename"));
    rename->setObjectName(QStringLiteral("take-rename"));
    // Rename opens no editor of its own: it saves what the name field holds, just as Return does.
    connect(rename, &QAction::triggered, this, &TakeCard::saveLabel);
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Remove Original"));
    remove->setObjectName(QStringLiteral("take-remove-original"));
    remove->setProperty("destructive", true);
    connect(remove, &QAction::triggered, this, &TakeCard::removeOriginal);
    m_takeMenu->setMenu(menu);

    header->addWidget(m_play, 0, Qt::AlignVCenter);
    header->addLayout(names, 1);
    header->addLayout(status);
    header->addWidget(m_takeMenu, 0, Qt::AlignVCenter);
    column->addLayout(header);
}

void TakeCard::buildNameField(QWidget* panel)
{
    m_name = new QLineEdit(m_take.label, panel);
    m_name->setObjectName(QStringLiteral("take-name"));
    m_name->setPlaceholderText(QStringLiteral("Take name"));
    m_name->setAccessibleName(QStringLiteral("Take name"));
    m_name->setFrame(false);
    m_name->setFont(StudioTypography::headline());
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::Base, Qt::transparent);
    namePalette.setColor(QPalette::Text, StudioPalette::manuscriptIvory());
    m_name->setPalette(namePalette);
    StudioFocusRing::attach(m_name, StudioRadius::bare);
    connect(m_name, &QLineEdit::returnPressed, this, &TakeCard::saveLabel);
    // Return has saved already; leaving the field saves what it holds.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        // Qt emits editingFinished both for Return and for lost focus. After Return the field
        // still has the focus, which tells the two apart and avoids a second save.
        if (!m_name->hasFocus()) keepTypedText();
    });
}

void TakeCard::buildIntentPicker(QWidget* panel)
{
    m_intent = new QToolButton(panel);
    m_intent->setObjectName(QStringLiteral("take-intent"));
    m_intent->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_intent->setAutoRaise(true);
    m_intent->setPopupMode(QToolButton::InstantPopup);
    m_intent->setFocusPolicy(Qt::StrongFocus);
    m_intent->setIconSize(QSize(StudioSymbolSize::small, StudioSymbolSize::small));
    m_intent->setFont(StudioTypography::tag());
    m_intent->setToolTip(QStringLiteral("Classify this take as a keeper, alternate, or reference"));
    m_intent->setStyleSheet(StudioStyleSheets::hiddenMenuIndicator());
    StudioFocusRing::attach(m_intent, StudioRadius::chip);
    auto* intents = new QMenu(m_intent);
    intents->setObjectName(QStringLiteral("take-intent-menu"));
    // Each action carries its value in the connection and its decision in the object name.
    // refreshIntent() finds the current decision by that name, so the "intent-" form has to stay
    // the same in both places.
    const auto addIntent = [this, intents](const QString& name, const QString& title, std::optional<TakeIntent> value) {
        QAction* action = intents->addAction(title);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, value] { setIntent(value); });
    };
    // Choosing this entry clears the decision, as it passes an empty value.
    addIntent(QStringLiteral("intent-none"), QStringLiteral("No decision yet"), std::nullopt);
    intents->addSeparator();
    // The position in the table of names is cast to the enum, so the enumerators have to count up
    // from 0 in the order of the names. A gap or an explicit value would put the wrong decision
    // behind an entry.
    for (std::size_t position = 0; position < EnumTexts<TakeIntent>::names.size(); ++position) {
        const auto intent = static_cast<TakeIntent>(position);
        addIntent(QStringLiteral("intent-") + rawValue(intent), displayName(intent), intent);
    }
    m_intent->setMenu(intents);
}

void TakeCard::buildAnnotationControls(QVBoxLayout* column)
{
    QWidget* panel = column->parentWidget();
    auto* row = new QHBoxLayout;
    row->setSpacing(StudioSpacing::row);

    m_markerLabel = new QLineEdit(panel);
    m_markerLabel->setObjectName(QStringLiteral("take-marker-label"));
    m_markerLabel->setPlaceholderText(QStringLiteral("Marker label"));
    m_markerLabel->setAccessibleName(QStringLiteral("Marker label"));
    m_markerLabel->setMinimumHeight(StudioControlHeight::compact);
    StudioFocusRing::attach(m_markerLabel, StudioRadius::bare);
    // The mark button depends on this text, so it is checked again at each change, including when
    // addMarker() clears the field or puts a text back.
    connect(m_markerLabel, &QLineEdit::textChanged, this, &TakeCard::refreshMarkButton);

    m_mark = new QPushButton(QStringLiteral("Mark Current Time"), panel);
    m_mark->setObjectName(QStringLiteral("take-mark-current-time"));
    StudioSecondaryButtonStyle::apply(m_mark);
    connect(m_mark, &QPushButton::clicked, this, &TakeCard::addMarker);

    // One button serves both steps of making a loop; setLoop() switches its text between "Set Loop
    // Start" and "Finish Loop".
    m_loop = new QPushButton(QStringLiteral("Set Loop Start"), panel);
    m_loop->setObjectName(QStringLiteral("take-loop"));
    StudioSecondaryButtonStyle::apply(m_loop);
    connect(m_loop, &QPushButton::clicked, this, &TakeCard::setLoop);

    row->addWidget(m_markerLabel, 1);
    row->addWidget(m_mark);
    row->addWidget(m_loop);
    column->addLayout(row);
}

// Takes over a newer state of the same take. The object name and m_edits keep the id given to the
// constructor, so a take with another id needs a card of its own.
void TakeCard::setTake(SongTake take)
{
    // An equal take ends here, which spares the rows and the playback look a needless refresh.
    if (take == m_take) return;
    m_take = std::move(take);
    refreshTake();
}

void TakeCard::refreshTake()
{
    m_meta->setText(metaLine(m_take));
    m_upload->setText(rawValue(m_take.uploadState));
    m_waveform->setSamples(m_take.waveform);
    refreshIntent();
    // The rows are brought up to date before refreshPlayback(), which looks them up to show the
    // active loop.
    refreshAnnotations();
    // The look alone would not reveal a changed take: the play button's accessible name contains
    // the label, and new loop rows may need their symbol. Forgetting it makes refreshPlayback() do
    // its full work instead of returning on an equal look.
    m_look.reset();
    refreshPlayback();
    refreshEditing();
}

// Joins source, duration and size with middle dots. An unknown duration is shown as 0 seconds.
QString TakeCard::metaLine(const SongTake& take)
{
    // SI units count in thousands, with one decimal and the locale's decimal mark: 1,500,000 bytes
    // read "1.5 MB" in an English locale.
    const QString size = QLocale().formattedDataSize(take.byteCount, 1, QLocale::DataSizeSIFormat);
    return QStringLiteral("%1 \u00B7 %2 \u00B7 %3")
        .arg(rawValue(take.source).toUpper(), formatTime(take.durationSeconds.value_or(0)), size);
}

void TakeCard::refreshIntent()
{
    const IntentLook look = intentLook(m_take.intent);
    m_intent->setText(look.title);
    m_intent->setIcon(cardSymbol(look.symbol, look.color));
    m_intent->setProperty("symbol", look.symbol);
    setTextColour(m_intent, look.color);
    m_intent->setAccessibleName(
        QStringLiteral("Take decision: %1")
            .arg(m_take.intent ? displayName(*m_take.intent) : QStringLiteral("No decision yet")));
    const QIcon check = cardSymbol(QStringLiteral("checkmark"), StudioPalette::manuscriptIvory());
    for (QAction* action : m_intent->menu()->actions()) {
        // "No decision yet" gets no check mark, even when no decision has been made.
        if (action->isSeparator() || action->objectName() == u"intent-none") continue;
        // The action is recognised by the object name that buildIntentPicker() gave it. With no
        // decision this is false for each action, so the last check mark is cleared.
        const bool current = m_take.intent
            && action->objectName() == QStringLiteral("intent-") + rawValue(*m_take.intent);
        action->setIcon(current ? check : QIcon());
        // Qt can hide icons in menus for a whole application or platform; setting it on the action
        // overrides that, so the check mark shows.
        action->setIconVisibleInMenu(current);
    }
}

// Builds the menu for a marker or a loop row. The actions keep only the kind and the id and look
// the annotation up when chosen, because m_take may have been replaced since the row was made. The
// row passes its menu button as parent, so the menu goes when the row does.
QMenu* TakeCard::annotationMenu(const TakeAnnotationKind& kind, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* rename = menu->addAction(QStringLiteral("Rename\u2026"));
    rename->setObjectName(QStringLiteral("rename-annotation"));
    connect(rename, &QAction::triggered, this, [this, kind] {
        // The label as the take reads now, not as the row was made.
        if (kind.kind == TakeAnnotationKind::Kind::marker) {
            if (const TakeMarker* marker = findByID(m_take.markers, kind.id)) requestRename(kind, marker->label);
        } else if (const TakeLoopRegion* region = findByID(m_take.loopRegions, kind.id)) {
            requestRename(kind, region->label);
        }
    });
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("delete-annotation"));
    remove->setProperty("destructive", true);
    // An annotation that has left the take in the meantime is not found, and nothing is submitted.
    connect(remove, &QAction::triggered, this, [this, kind] {
        if (kind.kind == TakeAnnotationKind::Kind::marker) {
            if (const TakeMarker* marker = findByID(m_take.markers, kind.id)) removeMarker(*marker);
        } else if (const TakeLoopRegion* region = findByID(m_take.loopRegions, kind.id)) {
            removeLoop(*region);
        }
    });
    return menu;
}

// Builds the fixed parts of a marker row and leaves texts and badge to showMarker(), which finds
// them by object name. Renaming a child here therefore needs the same change there.
QWidget* TakeCard::makeMarkerRow(const TakeMarker& marker)
{
    auto* row = new QWidget(m_annotations);
    row->setObjectName(annotationRowName(marker));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    column->setSpacing(StudioSpacing::none);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(StudioInsets::none, StudioInsets::compact, StudioInsets::none, StudioInsets::compact);
    line->setSpacing(StudioSpacing::row);
    auto* time = new QPushButton(row);
    time->setObjectName(QStringLiteral("marker-time"));
    time->setFlat(true);
    time->setCursor(Qt::PointingHandCursor);
    time->setFocusPolicy(Qt::StrongFocus);
    time->setFont(StudioTypography::figure());
    time->setStyleSheet(StudioStyleSheets::textButton(StudioPalette::patinaBronzeBright(), 2, 4, true));
    StudioFocusRing::attach(time, StudioRadius::bare);
    // The click keeps the id and not the marker, so it goes to the time the marker has now.
    const QUuid id = marker.id;
    connect(time, &QPushButton::clicked, this, [this, id] {
        if (const TakeMarker* current = findByID(m_take.markers, id)) seekToMarker(*current);
    });
    auto* label = new QLabel(row);
    label->setObjectName(QStringLiteral("marker-label"));
    // The label is typed by the user; as plain text, anything that looks like markup is shown as
    // written.
    label->setTextFormat(Qt::PlainText);
    // With its size hint ignored, a long label gives way to the other parts of the row instead of
    // widening the card.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* badge = new QLabel(row);
    badge->setObjectName(QStringLiteral("marker-badge"));
    badge->setFont(StudioTypography::caption());
    auto* badgeIcon = new QLabel(row);
    badgeIcon->setObjectName(QStringLiteral("marker-badge-symbol"));
    QToolButton* menu = menuButton(QStringLiteral("marker-menu"), QString(), row);
    menu->setMenu(annotationMenu(TakeAnnotationKind::marker(id), menu));
    // Rows can be made after the last refreshEditing(), so a new one sets its own state from the
    // start.
    menu->setEnabled(m_model.canEdit());
    line->addWidget(time);
    line->addWidget(label, 1);
    line->addWidget(badgeIcon);
    line->addWidget(badge);
    line->addWidget(menu);
    column->addLayout(line);
    auto* divider = new QFrame(row);
    divider->setFixedHeight(StudioControlHeight::rule);
    divider->setAutoFillBackground(true);
    QPalette tint = divider->palette();
    tint.setColor(QPalette::Window, StudioPalette::hairline());
    divider->setPalette(tint);
    column->addWidget(divider);
    // This comes last because showMarker() uses each child as soon as it has found it, so they all
    // have to exist.
    showMarker(*row, marker);
    return row;
}

// Writes the marker's present values into a row, new or kept. The badge tells what the marker is
// tied to, and is hidden when that is neither a line nor a section.
void TakeCard::showMarker(QWidget& row, const TakeMarker& marker)
{
    auto* time = row.findChild<QPushButton*>(QStringLiteral("marker-time"));
    time->setText(formatTime(marker.seconds));
    time->setAccessibleName(QStringLiteral("Go to %1").arg(formatTime(marker.seconds)));
    row.findChild<QLabel*>(QStringLiteral("marker-label"))->setText(marker.label);
    QString badgeText;
    QString badgeSymbol;
    // The line is tested first because addMarker() can record both: a marker set with a line
    // focused in an active section reads "Lyric line", the narrower of the two.
    if (marker.lineID) {
        badgeText = QStringLiteral("Lyric line");
        badgeSymbol = QStringLiteral("text.quote");
    } else if (marker.sectionID) {
        badgeText = QStringLiteral("Section");
        badgeSymbol = QStringLiteral("rectangle.stack");
    }
    auto* badge = row.findChild<QLabel*>(QStringLiteral("marker-badge"));
    badge->setText(badgeText);
    badge->setVisible(!badgeText.isEmpty());
    auto* badgeIcon = row.findChild<QLabel*>(QStringLiteral("marker-badge-symbol"));
    badgeIcon->setVisible(!badgeSymbol.isEmpty());
    // The pixmap is drawn for the widget's device pixel ratio, so that it stays sharp on dense
    // screens.
    if (!badgeSymbol.isEmpty())
        badgeIcon->setPixmap(StudioSymbols::pixmap(badgeSymbol, QSize(StudioSymbolSize::small, StudioSymbolSize::small),
                                                   StudioPalette::manuscriptMuted(), devicePixelRatioF()));
    auto* menu = row.findChild<QToolButton*>(QStringLiteral("marker-menu"));
    menu->setAccessibleName(QStringLiteral("Actions for marker %1").arg(marker.label));
    menu->setToolTip(menu->accessibleName());
}

// Builds a loop row in the same way: fixed parts here, label and range from showLoop(), and the
// loop symbol from showLoopUse().
QWidget* TakeCard::makeLoopRow(const TakeLoopRegion& region)
{
    auto* row = new QWidget(m_annotations);
    row->setObjectName(annotationRowName(region));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(StudioInsets::none, StudioInsets::compact, StudioInsets::none, StudioInsets::compact);
    line->setSpacing(StudioSpacing::row);
    auto* use = new QToolButton(row);
    use->setObjectName(QStringLiteral("loop-use"));
    use->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    use->setAutoRaise(true);
    use->setFocusPolicy(Qt::StrongFocus);
    use->setIconSize(QSize(StudioSymbolSize::regular, StudioSymbolSize::regular));
    StudioFocusRing::attach(use, StudioRadius::chip);
    const QUuid id = region.id;
    connect(use, &QToolButton::clicked, this, [this, id] {
        if (const TakeLoopRegion* current = findByID(m_take.loopRegions, id)) useLoop(*current);
    });
    auto* range = new QLabel(row);
    range->setObjectName(QStringLiteral("loop-range"));
    range->setFont(StudioTypography::figure());
    QToolButton* menu = menuButton(QStringLiteral("loop-menu"), QString(), row);
    menu->setMenu(annotationMenu(TakeAnnotationKind::loop(id), menu));
    menu->setEnabled(m_model.canEdit());
    line->addWidget(use);
    line->addStretch(1);
    line->addWidget(range);
    line->addWidget(menu);
    showLoop(*row, region);
    // refreshPlayback() goes through the rows only when the active loop or the take has changed,
    // so a row made while its loop is running takes its symbol from m_look here. Before the first
    // refresh m_look is empty and the row starts as inactive.
    showLoopUse(*row, m_look && m_look->activeLoopID == id);
    return row;
}

// Shows what comes from the take. The symbol is left out because it follows the playback, which
// changes on its own.
void TakeCard::showLoop(QWidget& row, const TakeLoopRegion& region)
{
    auto* use = row.findChild<QToolButton*>(QStringLiteral("loop-use"));
    use->setText(region.label);
    row.findChild<QLabel*>(QStringLiteral("loop-range"))
        ->setText(QStringLiteral("%1\u2013%2").arg(formatTime(region.startSeconds), formatTime(region.endSeconds)));
    auto* menu = row.findChild<QToolButton*>(QStringLiteral("loop-menu"));
    menu->setAccessibleName(QStringLiteral("Actions for loop %1").arg(region.label));
    menu->setToolTip(menu->accessibleName());
}

// The tool tip names what the next click does, which is the opposite of the state the symbol
// shows.
void TakeCard::showLoopUse(QWidget& row, bool active)
{
    auto* use = row.findChild<QToolButton*>(QStringLiteral("loop-use"));
    const QString symbol = active ? QStringLiteral("repeat.circle.fill") : QStringLiteral("repeat");
    use->setIcon(cardSymbol(symbol, active ? StudioPalette::patinaBronzeBright() : StudioPalette::manuscriptMuted()));
    use->setProperty("symbol", symbol);
    const QString help = active ? QStringLiteral("Stop looping this region") : QStringLiteral("Play this loop");
    use->setToolTip(help);
    use->setAccessibleDescription(help);
}

void TakeCard::refreshAnnotations()
{
    // Markers first, then loop regions, each in the take's order.
    QList<Annotation> annotations;
    for (const TakeMarker& marker : std::as_const(m_take.markers)) annotations.append(marker);
    for (const TakeLoopRegion& region : std::as_const(m_take.loopRegions)) annotations.append(region);
    m_annotationList.sync(annotations);
    // Hiding the empty container also removes the spacing the column would keep around it.
    m_annotations->setVisible(!m_annotationList.isEmpty());
}

// Compares just the take's id, so a paused take is still the active one and can be seeked and
// marked.
bool TakeCard::isActive() const
{
    return m_model.takePlayback().takeID == m_take.id;
}

// In seconds. While the player holds another take this is 0, so a marker added then lies at the
// start of this one.
double TakeCard::currentPosition() const
{
    return isActive() ? m_model.takePlayback().currentTime : 0;
}

// An unknown, zero or negative duration gives 0, which also avoids dividing by zero. 30 seconds of
// 120 give 0.25; a player that runs on to 121 is held at 1.
double TakeCard::progress() const
{
    if (!isActive() || !m_take.durationSeconds || *m_take.durationSeconds <= 0) return 0;
    return std::min(m_model.takePlayback().currentTime / *m_take.durationSeconds, 1.0);
}

TakeCard::PlaybackLook TakeCard::playbackLook() const
{
    // While another take plays, this card's look stays the same default value, so
    // refreshPlayback() returns early on that take's progress.
    if (!isActive()) return {};
    const SongWorkspaceModel::TakePlayback playback = m_model.takePlayback();
    std::optional<QUuid> loopID;
    if (playback.loop) loopID = playback.loop->id;
    return {playback.isPlaying, progress(), loopID};
}

// Compares the new look with the last one shown and updates the parts that differ. An empty m_look
// equals no look, so the first call and the one after refreshTake() update everything.
void TakeCard::refreshPlayback()
{
    const PlaybackLook look = playbackLook();
    if (look == m_look) return;
    // The old values are read before m_look is overwritten, as the comparisons below need both.
    const bool wasPlaying = m_look && m_look->playing;
    const std::optional<QUuid> previousLoop = m_look ? m_look->activeLoopID : std::nullopt;
    const bool first = !m_look;
    m_look = look;
    m_waveform->setProgress(look.progress);
    // Mere progress moves the waveform above but leaves the button's icon and accessible name
    // alone.
    if (first || wasPlaying != look.playing) {
        const QString symbol = look.playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
        m_play->setIcon(cardSymbol(symbol, StudioPalette::manuscriptIvory()));
        m_play->setProperty("symbol", symbol);
        // Every card has one: the take's name tells them apart when read aloud.
        m_play->setAccessibleName(
            (look.playing ? QStringLiteral("Pause %1") : QStringLiteral("Play %1")).arg(m_take.label));
    }
    // Each loop row is set anew, so when the loop passes from one region to another the first
    // loses its active symbol as the second gains it. A region without a row is passed over.
    if (first || previousLoop != look.activeLoopID) {
        for (const TakeLoopRegion& region : std::as_const(m_take.loopRegions))
            if (QWidget* row = m_annotationList.row(annotationRowName(region)))
                showLoopUse(*row, look.activeLoopID == region.id);
    }
}

// Enables or disables what changes the take. The play button, the waveform, the marker times and
// the loop buttons are left alone, since listening is not editing.
void TakeCard::refreshEditing()
{
    const bool editable = m_model.canEdit();
    m_name->setEnabled(editable);
    m_intent->setEnabled(editable);
    m_takeMenu->setEnabled(editable);
    m_markerLabel->setEnabled(editable);
    m_loop->setEnabled(editable);
    // The button that plays a loop is a QToolButton as well, so the menus are picked out by name.
    for (QWidget* row : m_annotationList.rows())
        for (QToolButton* menu : row->findChildren<QToolButton*>())
            if (menu->objectName() == u"marker-menu" || menu->objectName() == u"loop-menu") menu->setEnabled(editable);
    refreshMarkButton();
}

void TakeCard::refreshMarkButton()
{
    m_mark->setEnabled(m_model.canEdit() && !Text::isBlank(m_markerLabel->text()));
}

// The common way for the card's edits to reach the queue. An edit gets the latest take and returns
// the changed one, or nothing when there is nothing to save.
void TakeCard::submit(internal::TakeEditQueue::Edit edit, internal::TakeEditQueue::OnSaved onSaved)
{
    if (!m_model.canEdit()) {
        // A refusal is answered too: the rename sheet waits for it before it can be used again,
        // and addMarker() then restores the typed label.
        if (onSaved) onSaved(false);
        return;
    }
    m_edits.submit(std::move(edit), std::move(onSaved));
}

void TakeCard::togglePlayback()
{
    // The sketch is stopped whichever way the click goes, whether it plays or pauses the take.
    m_model.stopSketchPlayback();
    // The player publishes what follows; nothing here waits for it.
    m_model.playOrPauseTake(m_take);
}

void TakeCard::saveLabel()
{
    if (!m_model.canEdit()) return;
    // The text is read and trimmed now and captured by value, so typing on does not change an edit
    // that is already submitted.
    const QString name = Text::trimmedWhiteSpace(m_name->text());
    submit([name](const SongTake& latest) -> std::optional<SongTake> {
        SongTake updated = latest;
        // A blank name keeps the label the take has, so a take cannot lose its name this way.
        if (!name.isEmpty()) updated.label = name;
        return updated;
    });
}

void TakeCard::keepTypedText()
{
    const QString name = Text::trimmedWhiteSpace(m_name->text());
    // Passing through the field without changing it, or leaving it blank, submits nothing. The
    // comparison uses the trimmed text, so added outer spaces do not count as a change.
    if (name.isEmpty() || name == m_take.label) return;
    saveLabel();
}

// Submits a decision; an empty `intent` clears the one there is.
void TakeCard::setIntent(std::optional<TakeIntent> intent)
{
    submit([intent](const SongTake& latest) -> std::optional<SongTake> {
        // The test is made against the latest take, since an earlier edit may already have set
        // this decision. The empty result here means "no change" and has nothing to do with an
        // empty decision.
        if (latest.intent == intent) return std::nullopt;
        SongTake updated = latest;
        updated.intent = intent;
        return updated;
    });
}

void TakeCard::addMarker()
{
    const QString label = Text::trimmedWhiteSpace(m_markerLabel->text());
    if (label.isEmpty() || !m_model.canEdit()) return;
    // The marker is complete before it is submitted: position, section and line are those at the
    // click, even if the edit runs later when playback or focus has moved on.
    const TakeMarker marker{Text::newUuid(), currentPosition(), label, m_model.activeSectionID(),
                            m_model.focusedLineID()};
    // The text is kept untrimmed, so a failed save gives back exactly what was typed.
    const QString typed = m_markerLabel->text();
    m_markerLabel->clear();
    // The field is ready for the next marker at once; a marker that could not be saved gives its text back,
    // unless something new has been typed meanwhile.
    submit(
        [marker](const SongTake& latest) -> std::optional<SongTake> {
            SongTake updated = latest;
            updated.markers.append(marker);
            return updated;
        },
        [card = QPointer<TakeCard>(this), typed](bool saved) {
            // The card may be gone when the answer comes, so it is held by a guarded pointer.
            if (!saved && card && card->m_markerLabel->text().isEmpty()) card->m_markerLabel->setText(typed);
        });
}

// Makes a loop region in two clicks: the first stores the position in m_loopStart, the second
// submits the region. Clicks at 12 and 20 seconds give a region from 12 to 20.
void TakeCard::setLoop()
{
    if (!m_model.canEdit()) return;
    const double time = currentPosition();
    if (!m_loopStart) {
        m_loopStart = time;
        m_loop->setText(QStringLiteral("Finish Loop"));
        return;
    }
    // A region has to end after it starts. With a start at 12, a click at 9 does nothing and the
    // start stays pending; a click at 15 then finishes the region from 12 to 15.
    if (time <= *m_loopStart) return;
    // Takes the start and empties m_loopStart in one step, so the next click begins a new region.
    const double start = *std::exchange(m_loopStart, std::nullopt);
    m_loop->setText(QStringLiteral("Set Loop Start"));
    const QUuid id = Text::newUuid();
    submit([id, start, time](const SongTake& latest) -> std::optional<SongTake> {
        SongTake updated = latest;
        // The number in the name comes from the latest take when the edit runs: with two regions
        // there, the new one is "Loop 3". The region is identified by its id, not by this name.
        updated.loopRegions.append(
            TakeLoopRegion{id, start, time, QStringLiteral("Loop %1").arg(latest.loopRegions.size() + 1)});
        return updated;
    });
}

void TakeCard::removeMarker(const TakeMarker& marker)
{
    // The id is copied because `marker` refers into m_take.markers, which setTake() may replace
    // before the edit runs.
    const QUuid id = marker.id;
    submit([id](const SongTake& latest) -> std::optional<SongTake> {
        SongTake updated = latest;
        updated.markers.removeIf([&](const TakeMarker& item) { return item.id == id; });
        return updated;
    });
}

void TakeCard::removeLoop(const TakeLoopRegion& region)
{
    // submit() would refuse as well, but by then the playing loop would have been released for a
    // region that stays.
    if (!m_model.canEdit()) return;
    const QUuid id = region.id;
    const std::optional<TakeLoopRegion> active = m_model.takePlayback().loop;
    // A region that is being looped is released first, so the player does not go on repeating one
    // that the take is losing.
    if (active && active->id == id) m_model.loopTake(std::nullopt, m_take.id);
    submit([id](const SongTake& latest) -> std::optional<SongTake> {
        SongTake updated = latest;
        updated.loopRegions.removeIf([&](const TakeLoopRegion& item) { return item.id == id; });
        return updated;
    });
}

// Works as a switch: using the active region stops the looping, and using another one puts it in
// force in its place.
void TakeCard::useLoop(const TakeLoopRegion& region)
{
    const std::optional<TakeLoopRegion> active = m_model.takePlayback().loop;
    if (active && active->id == region.id) m_model.loopTake(std::nullopt, m_take.id);
    else m_model.loopTake(region, m_take.id);
}

void TakeCard::seek(double fraction)
{
    // Another take's playhead is not this card's to move.
    if (!isActive()) return;
    // Without a positive duration a fraction stands for no time, so the click is dropped.
    if (!m_take.durationSeconds || *m_take.durationSeconds <= 0) return;
    const double duration = *m_take.durationSeconds;
    // In a take of 120 seconds, 0.25 seeks to 30, and a drag past either end stops at 0 or 120.
    m_model.seekTake(std::clamp(fraction * duration, 0.0, duration));
}

void TakeCard::seekToMarker(const TakeMarker& marker)
{
    // As in seek(), a marker of a take that is not in the player moves nothing.
    if (!isActive()) return;
    m_model.seekTake(marker.seconds);
}

void TakeCard::requestRename(const TakeAnnotationKind& kind, const QString& label)
{
    if (!m_model.canEdit()) return;
    m_renameRequest = TakeAnnotationRenameRequest{Text::newUuid(), kind, label};
    // Setting the request shows nothing by itself; refresh() makes the presentation ask for it
    // again.
    m_renameSheet->refresh();
}

// Renames a marker or a loop region and reports the result through `onSaved`, which the sheet uses
// to close or to stay open.
void TakeCard::renameAnnotation(const TakeAnnotationKind& kind, const QString& label,
                                internal::TakeEditQueue::OnSaved onSaved)
{
    const QString name = Text::trimmedWhiteSpace(label);
    if (name.isEmpty()) {
        // A name that is blank after trimming counts as done: the sheet may close and the old
        // label stays.
        if (onSaved) onSaved(true);
        return;
    }
    // The edit captures the model and not the card, so it does not depend on the card still being
    // there when it runs.
    SongWorkspaceModel* model = &m_model;
    submit(
        [kind, name, model](const SongTake& latest) -> std::optional<SongTake> {
            SongTake updated = latest;
            if (kind.kind == TakeAnnotationKind::Kind::marker) {
                const auto found = std::find_if(updated.markers.begin(), updated.markers.end(),
                                                [&](const TakeMarker& marker) { return marker.id == kind.id; });
                // The annotation may have been deleted while the sheet was open; there is then
                // nothing to rename.
                if (found == updated.markers.end()) return std::nullopt;
                found->label = name;
                return updated;
            }
            const auto found = std::find_if(updated.loopRegions.begin(), updated.loopRegions.end(),
                                            [&](const TakeLoopRegion& region) { return region.id == kind.id; });
            if (found == updated.loopRegions.end()) return std::nullopt;
            found->label = name;
            // The loop in force goes on under its new name.
            const std::optional<TakeLoopRegion> active = model->takePlayback().loop;
            // `active` still has the old label, so the renamed region is passed on in its place,
            // with the same id and the times of the latest take.
            if (active && active->id == kind.id) model->loopTake(*found, updated.id);
            return updated;
        },
        std::move(onSaved));
}

void TakeCard::removeOriginal()
{
    if (!m_model.canEdit()) return;
    // Removal concerns the take as a whole, so it goes to the model directly and not through
    // m_edits as a change to its contents.
    runViewOperation(this, m_model.removeTake(m_take));
}

}  // namespace zoduze
