/*
 * Shows the model's take playback and sends the user's commands back to it. Buttons and slider
 * call the model; its playbackChanged signal leads to refresh, which rewrites the controls from
 * one snapshot of the playback. A timer that runs between the show and hide events calls
 * advancePlayback to move things along. Because refresh also moves the slider, m_refreshing keeps
 * those changes from returning to the model as seeks.
 */
#include "Views/Workspace/PersistentTakeTransport.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Workspace/internal/MonospacedDigits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zoduze {

namespace {

constexpr int takeBlockWidth = 160;
// The bar's top hairline stands above the content.
constexpr int transportTopRuleInset = 1;
// The slider's range never closes to nothing.
constexpr int shortestRangeMilliseconds = 10;

// Converts to the slider's whole milliseconds: 2.5 becomes 2500. Zero, negative, infinite and NaN
// times give 0, and the limit is tested before the cast because converting an out-of-range double
// to int is undefined: 3,000,000 seconds would be 3e9, so it stops at the largest int.
int milliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    const double value = std::round(seconds * 1000);
    return value >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(value);
}

QToolButton* makeTransportButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(StudioSymbolSize::medium, StudioSymbolSize::medium));
    button->setFocusPolicy(Qt::StrongFocus);
    StudioFocusRing::attach(button, StudioRadius::chip);
    return button;
}

}  // namespace

// The members are created in their declared order, which is also the default tab order: play,
// position, stop. The layouts further down only place them.
PersistentTakeTransport::PersistentTakeTransport(SongWorkspaceModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_play(makeTransportButton(QStringLiteral("take-transport-play"), this))
    , m_name(new QLabel(this))
    , m_loop(new QLabel(this))
    , m_position(new QSlider(Qt::Horizontal, this))
    , m_time(new QLabel(this))
    , m_stop(makeTransportButton(QStringLiteral("take-transport-stop"), this))
{
    setObjectName(QStringLiteral("take-transport"));
    setAccessibleName(QStringLiteral("Persistent take transport"));
    setFixedHeight(barHeight);

    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("take-transport-take"));
    block->setFixedWidth(takeBlockWidth);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    blockColumn->setSpacing(StudioSpacing::stack);
    blockColumn->addStretch(1);
    m_name->setObjectName(QStringLiteral("take-transport-name"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(StudioTypography::caption(QFont::DemiBold));
    setTextColour(m_name, StudioPalette::manuscriptIvory());
    m_loop->setObjectName(QStringLiteral("take-transport-loop"));
    m_loop->setTextFormat(Qt::PlainText);
    m_loop->setFont(StudioTypography::caption());
    setTextColour(m_loop, StudioPalette::patinaBronze());
    blockColumn->addWidget(m_name);
    blockColumn->addWidget(m_loop);
    blockColumn->addStretch(1);

    m_position->setObjectName(QStringLiteral("take-transport-position"));
    m_position->setAccessibleName(QStringLiteral("Take position"));
    m_position->setFocusPolicy(Qt::StrongFocus);
    // The slider counts milliseconds, so an arrow key moves one second and a page key five.
    m_position->setSingleStep(1000);
    m_position->setPageStep(5000);
    // Every step of a drag (and of the keys) moves the take there.
    connect(m_position, &QSlider::valueChanged, this, [this](int value) {
        // setRange and setValue in refresh can emit valueChanged too. Without this check an
        // ordinary position update would seek the take to its own rounded time.
        if (!m_refreshing) m_model.seekTake(value / 1000.0);
    });

    m_time->setObjectName(QStringLiteral("take-transport-time"));
    m_time->setFont(internal::withMonospacedDigits(StudioTypography::caption()));
    setTextColour(m_time, StudioPalette::manuscriptMuted());

    m_stop->setIcon(StudioSymbols::icon(QStringLiteral("stop.fill"), StudioPalette::manuscriptIvory()));
    m_stop->setToolTip(QStringLiteral("Stop take"));
    m_stop->setAccessibleName(QStringLiteral("Stop take"));

    connect(m_play, &QToolButton::clicked, this, [this] {
        // The state is read from the model at the moment of the click, not from the icon, so the
        // choice does not depend on when the last refresh ran.
        if (m_model.takePlayback().isPlaying) {
            m_model.pauseTake();
        } else {
            m_model.resumeTake();
        }
    });
    connect(m_stop, &QToolButton::clicked, this, [this] { m_model.stopTake(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(StudioInsets::panel, transportTopRuleInset, StudioInsets::panel, StudioInsets::none);
    row->setSpacing(StudioSpacing::field);
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    row->addWidget(block);
    row->addWidget(m_position, 1, Qt::AlignVCenter);
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);

    // The timer is only set up here; showEvent starts it, so a bar that is never shown does not
    // tick.
    m_timer.setInterval(SongWorkspaceModel::playbackTickInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_model.advancePlayback(); });
    bind(&m_model, &SongWorkspaceModel::playbackChanged, this, [this] { refresh(); });
}

// Rounds down, so a second shows once it has fully passed: 65.9 becomes 65, then 65 / 60 and 65 %
// 60 give "1:05". There is no hours field, so 7200 gives "120:00". Finiteness is tested before the
// clamp because NaN passes through std::clamp unchanged; infinity therefore shows "0:00" and not
// the longest time.
QString PersistentTakeTransport::transportTime(double seconds)
{
    // Beyond a few thousand hours nothing real is left to show.
    constexpr double longest = 1e9;
    const double whole = std::isfinite(seconds) ? std::floor(std::clamp(seconds, 0.0, longest)) : 0.0;
    const auto total = static_cast<long long>(whole);
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString PersistentTakeTransport::readout() const
{
    return m_time->text();
}

// Rewrites the controls from the model. The flag set first and cleared last must enclose the
// slider calls, so an early return added between them would have to clear it, or the slider would
// stop seeking.
void PersistentTakeTransport::refresh()
{
    m_refreshing = true;
    // The local copy also keeps the loop reference below valid to the end of the method.
    const SongWorkspaceModel::TakePlayback playback = m_model.takePlayback();
    const bool playing = playback.isPlaying;
    const QString playText = playing ? QStringLiteral("Pause take") : QStringLiteral("Play take");
    m_play->setIcon(StudioSymbols::icon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                                        StudioPalette::manuscriptIvory()));
    m_play->setToolTip(playText);
    m_play->setAccessibleName(playText);

    // A take without a name of its own is "Take".
    const QString label = playback.takeLabel.value_or(QString());
    m_name->setText(label.isEmpty() ? QStringLiteral("Take") : label);
    const std::optional<TakeLoopRegion>& loop = playback.loop;
    m_loop->setVisible(loop.has_value());
    m_loop->setText(loop ? QStringLiteral("Looping ") + loop->label : QString());

    const double duration = playback.duration;
    const double current = playback.currentTime;
    // The range goes first because setValue clamps to the range in force: going from a 10-second
    // take to a 60-second one at 30 seconds, the old range would hold the slider at 10000. An
    // empty take gets 0 to 10.
    m_position->setRange(0, std::max(shortestRangeMilliseconds, milliseconds(duration)));
    m_position->setValue(milliseconds(current));
    const QString now = transportTime(current);
    const QString total = transportTime(duration);
    m_time->setText(now + QStringLiteral(" / ") + total);
    // The slider's own value is a bare count of milliseconds, so the readable times go into its
    // description.
    m_position->setAccessibleDescription(now + QStringLiteral(" of ") + total);
    m_refreshing = false;
}

void PersistentTakeTransport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

// With the timer stopped, this bar makes no more advancePlayback calls until it is shown again.
void PersistentTakeTransport::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void PersistentTakeTransport::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background goes first, as it covers the whole bar and would paint over the hairline; the
    // layout's top margin of one pixel keeps the controls clear of that line.
    painter.fillRect(rect(), StudioPalette::consoleGraphite());
    painter.fillRect(QRect(0, 0, width(), 1), StudioPalette::hairline());
}

}  // namespace zoduze
