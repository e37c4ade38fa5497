#include "Views/Library/LibrarySidebar.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Views/Accounts/LocalProfileAvatarView.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/StudioBrandLogo.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Library/LibrarySidebarRow.h"
#include "Views/Library/internal/AccountFooter.h"
#include "Views/Library/internal/LibraryPanelParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// "BETA" on a faint bronze capsule.
class BetaBadge final : public QWidget {
public:
    explicit BetaBadge(QWidget* parent)
        : QWidget(parent)
    {
        m_font = StudioTypography::mono(9, QFont::DemiBold);
        m_font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(m_font);
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 8};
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
    auto* label = new QLabel(text, parent);
    QFont font = StudioTypography::mono(9, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.35);
    label->setFont(font);
    QPalette palette = label->palette();
    // Muted at 0.8 rather than a fainter shade: small text on the sidebar's graphite needs 4.5:1.
    palette.setColor(QPalette::WindowText, StudioPalette::withAlpha(StudioPalette::manuscriptMuted(), 0.8));
    label->setPalette(palette);
    label->setContentsMargins(10, 0, 10, 0);
    return label;
}

// A titled column of rows; the rows go into the returned layout.
QVBoxLayout* addSection(const QString& title, QWidget* section)
{
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    layout->addWidget(sectionTitle(title, section));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(3);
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
    setMinimumWidth(260);
    setMaximumWidth(320);

    // Brand.
    auto* brand = new QWidget(this);
    brand->setObjectName(QStringLiteral("sidebar-brand"));
    brand->setAccessibleName(QStringLiteral("Zazadu Vodoro beta song library"));
    brand->setMinimumHeight(120);
    auto* brandLayout = new QVBoxLayout(brand);
    brandLayout->setContentsMargins(16, 0, 16, 0);
    brandLayout->setSpacing(5);
    brandLayout->addStretch(1);
    brandLayout->addWidget(new BetaBadge(brand), 0, Qt::AlignLeft);
    auto* logo = new StudioBrandLogo(brand);
    // At most 51 high and as wide as the column allows, against the leading edge.
    QSize logoSize = logo->sizeHint();
    if (!logoSize.isEmpty()) logoSize = logoSize.scaled(248, 51, Qt::KeepAspectRatio);
    logo->setFixedSize(logoSize.isEmpty() ? QSize(248, 51) : logoSize);
    brandLayout->addWidget(logo, 0, Qt::AlignLeft);
    auto* eyebrow = new QLabel(QStringLiteral("SONG LIBRARY"), brand);
    studioEyebrow(eyebrow);
    brandLayout->addWidget(eyebrow);
    brandLayout->addStretch(1);

    // New Song.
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
    newSongLayout->setContentsMargins(16, 0, 16, 16);
    newSongLayout->addWidget(newSong);

    // Sections.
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
    auto* sections = new QWidget;
    sections->setAutoFillBackground(false);
    auto* sectionsLayout = new QVBoxLayout(sections);
    sectionsLayout->setContentsMargins(12, 18, 12, 18);
    sectionsLayout->setSpacing(18);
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
    m_tagSection = new QWidget(sections);
    m_tagSection->setObjectName(QStringLiteral("sidebar-tags"));
    auto* tagSectionLayout = new QVBoxLayout(m_tagSection);
    tagSectionLayout->setContentsMargins(0, 0, 0, 0);
    tagSectionLayout->setSpacing(18);
    auto* tagRule = new QWidget(m_tagSection);
    auto* tagRuleLayout = new QHBoxLayout(tagRule);
    tagRuleLayout->setContentsMargins(4, 0, 4, 0);
    tagRuleLayout->addWidget(makeHairline(tagRule));
    tagSectionLayout->addWidget(tagRule);
    auto* tagList = new QWidget(m_tagSection);
    m_tagRowLayout = addSection(QStringLiteral("TAGS"), tagList);
    tagSectionLayout->addWidget(tagList);
    m_tagSection->hide();
    sectionsLayout->addWidget(m_tagSection);
    sectionsLayout->addStretch(1);
    scroll->setWidget(sections);
    sections->setAutoFillBackground(false);

    m_footer = new internal::AccountFooter(appModel, std::move(openSettings), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0);
    layout->setSpacing(0);
    layout->addWidget(brand);
    layout->addWidget(newSongHolder);
    layout->addWidget(makeHairline(this));
    layout->addWidget(scroll, 1);
    layout->addWidget(m_footer);

    bind(&m_navigation, &AppNavigationModel::routeChanged, this, [this] { refreshSelection(); });
}

QSize LibrarySidebar::sizeHint() const
{
    return {280, QWidget::sizeHint().height()};
}

LibrarySidebarRow* LibrarySidebar::makeRow(const LibraryRoute& route, QWidget* parent)
{
    auto* row = new LibrarySidebarRow(route.title(), route.systemImage(), parent);
    // Also the route already chosen: choosing it again is the person's to make.
    connect(row, &LibrarySidebarRow::clicked, this, [this, route] { m_navigation.selectLibrary(route); });
    return row;
}

void LibrarySidebar::setTags(const QStringList& tags)
{
    if (tags == m_tags) return;
    m_tags = tags;
    // Rows are the tags' own: a tag that stays keeps its row (and its focus), one that goes takes its row along.
    QHash<QString, LibrarySidebarRow*> kept;
    for (const QString& tag : tags) {
        if (LibrarySidebarRow* row = m_tagRows.take(tag)) kept.insert(tag, row);
    }
    for (LibrarySidebarRow* gone : std::as_const(m_tagRows)) delete gone;
    m_tagRows = kept;
    QWidget* const list = m_tagRowLayout->parentWidget();
    for (int index = 0; index < tags.size(); ++index) {
        const QString& tag = tags[index];
        LibrarySidebarRow* row = m_tagRows.value(tag);
        if (!row) {
            row = makeRow(LibraryRoute::tag(tag), list);
            row->setObjectName(QStringLiteral("sidebar-tag-") + tag);
            m_tagRows.insert(tag, row);
        }
        if (m_tagRowLayout->indexOf(row) != index) {
            m_tagRowLayout->removeWidget(row);
            m_tagRowLayout->insertWidget(index, row);
        }
    }
    m_tagSection->setVisible(!tags.isEmpty());
    refreshSelection();
}

QList<LibrarySidebarRow*> LibrarySidebar::rows() const
{
    QList<LibrarySidebarRow*> result;
    for (const auto& [route, row] : m_routeRows) result.append(row);
    for (const QString& tag : m_tags) result.append(m_tagRows.value(tag));
    return result;
}

void LibrarySidebar::refreshSelection()
{
    const LibraryRoute active = m_navigation.activeLibraryRoute();
    for (const auto& [route, row] : m_routeRows) row->setSelected(route == active);
    for (auto it = m_tagRows.cbegin(); it != m_tagRows.cend(); ++it)
        it.value()->setSelected(active == LibraryRoute::tag(it.key()));
}

void LibrarySidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, StudioPalette::consoleGraphite());
    gradient.setColorAt(0.5, StudioPalette::tapeBrown());
    gradient.setColorAt(1, StudioPalette::scoreBlack());
    painter.fillRect(rect(), gradient);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), StudioPalette::hairline());
}

}  // namespace zoduze
