#include "Views/Library/LibraryHeader.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Library/LibraryRefinementPopover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zoduze {

namespace {

// The refine button, its symbol, and the column over the cards' dates.
constexpr int refineButtonSize = 32;
constexpr int headerDateColumnWidth = 150;
// The header's least width that shows the dates' column heading beside the title.
constexpr int narrowestWithDates = 2 * headerDateColumnWidth + refineButtonSize + StudioSpacing::row;

// A one-line title that ends in an ellipsis where the column is too narrow for it, the whole title in its
// tip and its accessible name.
class TitleLabel final : public QLabel {
public:
    explicit TitleLabel(QWidget* parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setTitle(const QString& title)
    {
        m_title = title;
        setAccessibleName(title);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        const QString shown = fontMetrics().elidedText(m_title, Qt::ElideRight, std::max(1, contentsRect().width()));
        setText(shown);
        setToolTip(shown == m_title ? QString() : m_title);
    }
    QString m_title;
};

}  // namespace

LibraryHeader::LibraryHeader(StudioAppModel& appModel, AppNavigationModel& navigation, QWidget* parent)
    : QWidget(parent)
    , m_appModel(appModel)
    , m_navigation(navigation)
    , m_title(new TitleLabel(this))
    , m_count(new QLabel(this))
    , m_refine(new QToolButton(this))
{
    setObjectName(QStringLiteral("library-header"));
    QLabel* eyebrow = makeEyebrow(QStringLiteral("SONG LIBRARY"), this);
    // A narrow library wraps the small lines rather than cutting them.
    eyebrow->setWordWrap(true);

    m_title->setObjectName(QStringLiteral("library-title"));
    m_title->setFont(StudioTypography::largeTitle());
    setTextColour(m_title, StudioPalette::manuscriptIvory());

    m_count->setObjectName(QStringLiteral("library-count"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setWordWrap(true);
    m_count->installEventFilter(this);
    m_count->setFont(StudioTypography::callout());
    setTextColour(m_count, StudioPalette::manuscriptMuted());

    m_refine->setObjectName(QStringLiteral("library-refine"));
    m_refine->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_refine->setIconSize(QSize(StudioSymbolSize::large, StudioSymbolSize::large));
    m_refine->setAutoRaise(true);
    m_refine->setFocusPolicy(Qt::StrongFocus);
    m_refine->setFixedSize(refineButtonSize, refineButtonSize);
    m_refine->setToolTip(QStringLiteral("Filter by writing context, status, key, take purpose, or collaborator"));
    StudioFocusRing::attach(m_refine, StudioRadius::chip);
    connect(m_refine, &QToolButton::clicked, this, [this] { setShowsLibraryFilters(!showsLibraryFilters()); });

    m_updated = makeEyebrow(QStringLiteral("UPDATED"), this);
    QLabel* updated = m_updated;
    updated->setFixedWidth(headerDateColumnWidth);
    updated->setAlignment(Qt::AlignRight | Qt::AlignBottom);

    auto* column = new QVBoxLayout;
    column->setSpacing(StudioSpacing::symbolText);
    column->addWidget(eyebrow);
    column->addWidget(m_title);
    column->addWidget(m_count);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->addLayout(column, 1);
    layout->addWidget(m_refine, 0, Qt::AlignBottom);
    layout->addSpacing(StudioSpacing::row);
    layout->addWidget(updated, 0, Qt::AlignBottom);

    bind(&m_navigation, &AppNavigationModel::routeChanged, this,
         [this] { static_cast<TitleLabel*>(m_title)->setTitle(m_navigation.activeLibraryRoute().title()); });
    bind(&m_appModel, {&StudioAppModel::songsChanged, &StudioAppModel::songsExtended}, this,
         [this] { m_count->setText(countLine(m_appModel.songs().size())); });
    bind(&m_appModel, &StudioAppModel::queryChanged, this, [this] {
        refreshRefine();
        // The panel shows the query as it now is; what is typed in it stays.
        if (m_popover) m_popover->setQuery(m_appModel.query());
    });
}

QSize LibraryHeader::minimumSizeHint() const
{
    QSize least = QWidget::minimumSizeHint();
    if (!m_updated->isHidden())
        least.rwidth() -= headerDateColumnWidth + StudioSpacing::row + 2 * std::max(0, layout()->spacing());
    return least;
}

void LibraryHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The dates' column heading gives its room to the title where the library is too narrow for both.
    m_updated->setVisible(width() >= narrowestWithDates);
}

bool LibraryHeader::eventFilter(QObject* watched, QEvent* event)
{
    // The count wraps on a narrow library, and is given the lines it wraps to even in a low window: the list
    // below gives up the room.
    if (watched == m_count && event->type() == QEvent::Resize)
        m_count->setMinimumHeight(m_count->heightForWidth(std::max(1, m_count->width())));
    return QWidget::eventFilter(watched, event);
}

QString LibraryHeader::countLine(qsizetype count)
{
    return countOf(count, QStringLiteral("project"), QStringLiteral("projects"))
        + QStringLiteral(" \u00B7 local files you own");
}

void LibraryHeader::setShowsLibraryFilters(bool shows)
{
    if (shows == showsLibraryFilters()) return;
    if (!shows) {
        m_popover->close();
        return;
    }
    m_popover = new LibraryRefinementPopover(
        m_appModel.query(),
        [this](const SongLibraryQuery& query) {
            m_appModel.setQuery(query);
            m_appModel.scheduleLibraryRefresh();
        },
        this);
    // Closed by a click elsewhere or Escape as well: the panel deletes itself, and with it what was typed.
    connect(m_popover, &LibraryRefinementPopover::closed, this, [this] {
        m_popover = nullptr;
        m_refine->update();
    });
    m_popover->showBelow(m_refine);
}

void LibraryHeader::refreshRefine()
{
    const bool active = m_appModel.query().hasRefinements();
    const QString symbol = active ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                                  : QStringLiteral("line.3.horizontal.decrease.circle");
    m_refine->setIcon(StudioSymbols::icon(symbol, StudioPalette::patinaBronzeBright()));
    m_refine->setProperty("symbol", symbol);
    const QString label = active ? QStringLiteral("Refine Library, active") : QStringLiteral("Refine Library");
    m_refine->setText(label);
    m_refine->setAccessibleName(label);
}

}  // namespace zoduze
