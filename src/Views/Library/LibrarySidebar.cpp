#include "Views/Library/LibrarySidebar.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Views/Accounts/LocalProfileAvatarView.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/StudioBrandLogo.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Library/LibrarySidebarRow.h"
#include "Views/Library/internal/AccountFooter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// The column's width: at least, at most, and as it opens.
constexpr int narrowestSidebar = 260;
constexpr int widestSidebar = 320;
constexpr int preferredSidebar = 280;
// The brand: its least height, and the room its logo may take against the leading edge.
constexpr int sidebarBrandHeight = 120;
constexpr QSize sidebarLogoRoom(248, 51);
// The badge's text inside its capsule.
constexpr QSize betaBadgePadding(16, 8);
// The route rows stand closer than a list's rows: the column reads as one control.
constexpr int sidebarRowGap = 3;
// The rule over the tags is drawn a little inside the rows.
constexpr int tagRuleIndent = 4;

// "BETA" on a faint bronze capsule.
class BetaBadge final : public QWidget {
public:
    explicit BetaBadge(QWidget* parent)
        : QWidget(parent)
    {
        m_font = StudioTypography::tag();
        m_font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(m_font);
        return QSize(metrics.horizontalAdvance(text()), metrics.height()) + betaBadgePadding;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = capsule.height() / 2;
        painter.setBrush(StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.12));
        painter.setPen(QPen(StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.26), 1));
        painter.drawRoundedRect(capsule, radius, radius);
        painter.setFont(m_font);
        painter.setPen(StudioPalette::patinaBronzeBright());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static QString text() { return QStringLiteral("BETA"); }
    QFont m_font;
};

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    QFont font = StudioTypography::tag();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.35);
    // Muted at 0.8 rather than a fainter shade: small text on the sidebar's graphite needs 4.5:1.
    QLabel* label = makeLine(text, font, StudioPalette::withAlpha(StudioPalette::manuscriptMuted(), 0.8), parent);
    label->setContentsMargins(StudioInsets::row, StudioInsets::none, StudioInsets::row, StudioInsets::none);
    return label;
}

// A titled column of rows; the rows go into the returned layout.
QVBoxLayout* addSection(const QString& title, QWidget* section)
{
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::symbolText);
    layout->addWidget(sectionTitle(title, section));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(sidebarRowGap);
    layout->addLayout(rows);
    return rows;
}

const LibraryRoute workspaceRoutes[] = {
    LibraryRoute::recent(), LibraryRoute::ideas(),   LibraryRoute::pinned(),  LibraryRoute::allSongs(),
    LibraryRoute::shared(), LibraryRoute::reviews(), LibraryRoute::archive(),
};

}  // namespace

LibrarySidebar::LibrarySidebar(StudioAppModel& appModel, AppNavigationModel& navigation,
                               std::function<void()> onCreateSong, std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent)
    , m_appModel(appModel)
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("library-sidebar"));
    // Its gradient covers every pixel: the window and the library need not fill what it covers first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumWidth(narrowestSidebar);
    setMaximumWidth(widestSidebar);

    QWidget* brand = makeBrand();
    QWidget* newSong = makeNewSongButton(std::move(onCreateSong));
    QScrollArea* sections = makeSections();
    m_footer = new internal::AccountFooter(appModel, std::move(openSettings), this);
    // The brand and New Song head the scrolling column: in a window too low for the whole column they scroll
    // with it rather than being pressed over each other, and the writer's footer stays in view below.
    auto* column = static_cast<QVBoxLayout*>(sections->widget()->layout());
    column->insertWidget(0, brand);
    column->insertWidget(1, newSong);
    column->insertWidget(2, makeHairline(sections->widget()));

    auto* layout = new QVBoxLayout(this);
    // The right edge keeps the room of the hairline the column draws there.
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioSpacing::hairline, StudioInsets::none);
    layout->setSpacing(StudioSpacing::none);
    layout->addWidget(sections, 1);
    layout->addWidget(m_footer);

    bind(&m_navigation, &AppNavigationModel::routeChanged, this, [this] { refreshSelection(); });
}

// The beta badge and the logo over "SONG LIBRARY".
QWidget* LibrarySidebar::makeBrand()
{
    auto* brand = new QWidget(this);
    brand->setObjectName(QStringLiteral("sidebar-brand"));
    brand->setAccessibleName(QStringLiteral("Zazadu Vodoro beta song library"));
    brand->setMinimumHeight(sidebarBrandHeight);
    auto* brandLayout = new QVBoxLayout(brand);
    brandLayout->setContentsMargins(StudioInsets::panel, StudioInsets::none, StudioInsets::panel, StudioInsets::none);
    brandLayout->setSpacing(StudioSpacing::caption);
    brandLayout->addStretch(1);
    brandLayout->addWidget(new BetaBadge(brand), 0, Qt::AlignLeft);
    auto* logo = new StudioBrandLogo(brand);
    // As large as its room allows, against the leading edge.
    QSize logoSize = logo->sizeHint();
    if (!logoSize.isEmpty()) logoSize = logoSize.scaled(sidebarLogoRoom, Qt::KeepAspectRatio);
    logo->setFixedSize(logoSize.isEmpty() ? sidebarLogoRoom : logoSize);
    brandLayout->addWidget(logo, 0, Qt::AlignLeft);
    brandLayout->addWidget(makeEyebrow(QStringLiteral("SONG LIBRARY"), brand));
    brandLayout->addStretch(1);
    return brand;
}

QWidget* LibrarySidebar::makeNewSongButton(std::function<void()> onCreateSong)
{
    auto* newSong = new QPushButton(QStringLiteral("New Song"), this);
    newSong->setObjectName(QStringLiteral("sidebar-new-song"));
    StudioPrimaryButtonStyle::apply(newSong);
    newSong->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    newSong->setIcon(StudioSymbols::icon(QStringLiteral("plus"), StudioPalette::scoreBlack()));
    newSong->setAccessibleName(QStringLiteral("New Song"));
    const QKeySequence newSongKey = StudioCommandTable::command(CommandID::newSong).shortcut;
    newSong->setToolTip(QStringLiteral("Create a new Song (%1)").arg(newSongKey.toString(QKeySequence::NativeText)));
    connect(newSong, &QPushButton::clicked, this, [onCreateSong = std::move(onCreateSong)] {
        if (onCreateSong) onCreateSong();
    });
    auto* newSongHolder = new QWidget(this);
    auto* newSongLayout = new QVBoxLayout(newSongHolder);
    newSongLayout->setContentsMargins(StudioInsets::panel, StudioInsets::none, StudioInsets::panel,
                                      StudioInsets::panel);
    newSongLayout->addWidget(newSong);
    return newSongHolder;
}

// The routes of the workspace, then the tags of the songs and ideas, in a column that scrolls.
QScrollArea* LibrarySidebar::makeSections()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("project-library-sidebar"));
    scroll->setAccessibleName(QStringLiteral("Project library sidebar"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The column shows through: the gradient is the sidebar's own.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    columnLayout->setSpacing(StudioSpacing::none);
    auto* sections = new QWidget(column);
    sections->setAutoFillBackground(false);
    columnLayout->addWidget(sections, 1);
    auto* sectionsLayout = new QVBoxLayout(sections);
    sectionsLayout->setContentsMargins(StudioInsets::field, StudioInsets::popover, StudioInsets::field,
                                       StudioInsets::popover);
    sectionsLayout->setSpacing(StudioSpacing::block);
    auto* workspace = new QWidget(sections);
    workspace->setObjectName(QStringLiteral("sidebar-workspace"));
    QVBoxLayout* workspaceRows = addSection(QStringLiteral("WORKSPACE"), workspace);
    for (const LibraryRoute& route : workspaceRoutes) {
        LibrarySidebarRow* row = makeRow(route, workspace);
        row->setObjectName(QStringLiteral("sidebar-route-") + rawValue(route.kind));
        workspaceRows->addWidget(row);
        m_routeRows.append({route, row});
    }
    sectionsLayout->addWidget(workspace);
    makeTagSection(sections);
    sectionsLayout->addWidget(m_tagSection);
    sectionsLayout->addStretch(1);
    scroll->setWidget(column);
    return scroll;
}

// Under a rule, one row for each tag; hidden while there is none.
void LibrarySidebar::makeTagSection(QWidget* sections)
{
    m_tagSection = new QWidget(sections);
    m_tagSection->setObjectName(QStringLiteral("sidebar-tags"));
    auto* tagSectionLayout = new QVBoxLayout(m_tagSection);
    tagSectionLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none,
                                         StudioInsets::none);
    tagSectionLayout->setSpacing(StudioSpacing::block);
    auto* tagRule = new QWidget(m_tagSection);
    auto* tagRuleLayout = new QHBoxLayout(tagRule);
    tagRuleLayout->setContentsMargins(tagRuleIndent, StudioInsets::none, tagRuleIndent, StudioInsets::none);
    tagRuleLayout->addWidget(makeHairline(tagRule));
    tagSectionLayout->addWidget(tagRule);
    auto* tagList = new QWidget(m_tagSection);
    // A tag that stays keeps its row, and with it the focus; one that goes takes its row along.
    m_tagRows.place(addSection(QStringLiteral("TAGS"), tagList), 0,
                    TagRows::Rows{.key = [](const QString& tag) { return tag; },
                                  .make = [this, tagList](const QString& tag) { return makeTagRow(tag, tagList); },
                                  .update = {}});
    tagSectionLayout->addWidget(tagList);
    m_tagSection->hide();
}

QSize LibrarySidebar::sizeHint() const
{
    return {preferredSidebar, QWidget::sizeHint().height()};
}

LibrarySidebarRow* LibrarySidebar::makeRow(const LibraryRoute& route, QWidget* parent)
{
    auto* row = new LibrarySidebarRow(route.title(), route.systemImage(), parent);
    // Also the route already chosen: choosing it again is the person's to make.
    connect(row, &LibrarySidebarRow::clicked, this, [this, route] { m_navigation.selectLibrary(route); });
    return row;
}

LibrarySidebarRow* LibrarySidebar::makeTagRow(const QString& tag, QWidget* parent)
{
    LibrarySidebarRow* row = makeRow(LibraryRoute::tag(tag), parent);
    row->setObjectName(QStringLiteral("sidebar-tag-") + tag);
    return row;
}

void LibrarySidebar::setTags(const QStringList& tags)
{
    if (tags == m_tags) return;
    m_tags = tags;
    m_tagRows.sync(tags);
    m_tagSection->setVisible(!tags.isEmpty());
    refreshSelection();
}

QList<LibrarySidebarRow*> LibrarySidebar::rows() const
{
    QList<LibrarySidebarRow*> result;
    for (const auto& [route, row] : m_routeRows) result.append(row);
    result.append(m_tagRows.rows());
    return result;
}

void LibrarySidebar::refreshSelection()
{
    const LibraryRoute active = m_navigation.activeLibraryRoute();
    for (const auto& [route, row] : m_routeRows) row->setSelected(route == active);
    for (const QString& tag : std::as_const(m_tags))
        if (LibrarySidebarRow* row = m_tagRows.row(tag)) row->setSelected(active == LibraryRoute::tag(tag));
}

void LibrarySidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, StudioPalette::consoleGraphite());
    gradient.setColorAt(0.5, StudioPalette::tapeBrown());
    gradient.setColorAt(1, StudioPalette::scoreBlack());
    painter.fillRect(rect(), gradient);
    painter.fillRect(QRect(width() - StudioSpacing::hairline, 0, StudioSpacing::hairline, height()),
                     StudioPalette::hairline());
}

}  // namespace zoduze
