#include "Views/Workspace/PersistentTakeTransport.h"

#include "Audio/TakePlaybackController.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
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

constexpr int captionSize = 11;
constexpr int smallCaptionSize = 10;
// The slider's range never closes to nothing.
constexpr int shortestRangeMilliseconds = 10;

int milliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    const double value = std::round(seconds * 1000);
    return value >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(value);
}

QToolButton* makeButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::StrongFocus);
    StudioFocusRing::attach(button, 6);
    return button;
}

}  // namespace

PersistentTakeTransport::PersistentTakeTransport(TakePlaybackController& playback, QWidget* parent)
    : QWidget(parent)
    , m_playback(playback)
    , m_play(makeButton(QStringLiteral("take-transport-play"), this))
    , m_name(new QLabel(this))
    , m_loop(new QLabel(this))
    , m_position(new QSlider(Qt::Horizontal, this))
    , m_time(new QLabel(this))
    , m_stop(makeButton(QStringLiteral("take-transport-stop"), this))
{
    setObjectName(QStringLiteral("take-transport"));
    setAccessibleName(QStringLiteral("Persistent take transport"));
    setFixedHeight(barHeight);

    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("take-transport-take"));
    block->setFixedWidth(160);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(2);
    blockColumn->addStretch(1);
    m_name->setObjectName(QStringLiteral("take-transport-name"));
    m_name->setTextFormat(Qt::PlainText);
    QFont caption = font();
    caption.setPixelSize(captionSize);
    QFont name = caption;
    name.setWeight(QFont::DemiBold);
    m_name->setFont(name);
    QPalette ivory = m_name->palette();
    ivory.setColor(QPalette::WindowText, StudioPalette::manuscriptIvory());
    m_name->setPalette(ivory);
    m_loop->setObjectName(QStringLiteral("take-transport-loop"));
    m_loop->setTextFormat(Qt::PlainText);
    QFont small = font();
    small.setPixelSize(smallCaptionSize);
    m_loop->setFont(small);
    QPalette bronze = m_loop->palette();
    bronze.setColor(QPalette::WindowText, StudioPalette::patinaBronze());
    m_loop->setPalette(bronze);
    blockColumn->addWidget(m_name);
    blockColumn->addWidget(m_loop);
    blockColumn->addStretch(1);

    m_position->setObjectName(QStringLiteral("take-transport-position"));
    m_position->setAccessibleName(QStringLiteral("Take position"));
    m_position->setFocusPolicy(Qt::StrongFocus);
    m_position->setSingleStep(1000);
    m_position->setPageStep(5000);
    // Every step of a drag (and of the keys) moves the take there.
    connect(m_position, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing) m_playback.seek(value / 1000.0);
    });

    m_time->setObjectName(QStringLiteral("take-transport-time"));
    m_time->setFont(internal::withMonospacedDigits(caption));
    QPalette secondary = m_time->palette();
    secondary.setColor(QPalette::WindowText, StudioPalette::manuscriptMuted());
    m_time->setPalette(secondary);

    m_stop->setIcon(StudioSymbols::icon(QStringLiteral("stop.fill"), StudioPalette::manuscriptIvory()));
    m_stop->setToolTip(QStringLiteral("Stop take"));
    m_stop->setAccessibleName(QStringLiteral("Stop take"));

    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_playback.isPlaying()) {
            m_playback.pause();
        } else {
            m_playback.resume();
        }
    });
    connect(m_stop, &QToolButton::clicked, this, [this] { m_playback.stop(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 1, 16, 0);
    row->setSpacing(12);
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    row->addWidget(block);
    row->addWidget(m_position, 1, Qt::AlignVCenter);
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);

    m_timer.setInterval(TakePlaybackController::tickIntervalMilliseconds);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_playback.tick(); });
    connect(&m_playback, &TakePlaybackController::changed, this, &PersistentTakeTransport::refresh);
    refresh();
}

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

void PersistentTakeTransport::refresh()
{
    m_refreshing = true;
    const bool playing = m_playback.isPlaying();
    const QString playText = playing ? QStringLiteral("Pause take") : QStringLiteral("Play take");
    m_play->setIcon(StudioSymbols::icon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                                        StudioPalette::manuscriptIvory()));
    m_play->setToolTip(playText);
    m_play->setAccessibleName(playText);

    // A take without a name of its own is "Take".
    const QString label = m_playback.activeTakeLabel().value_or(QString());
    m_name->setText(label.isEmpty() ? QStringLiteral("Take") : label);
    const std::optional<TakeLoopRegion> loop = m_playback.activeLoop();
    m_loop->setVisible(loop.has_value());
    m_loop->setText(loop ? QStringLiteral("Looping ") + loop->label : QString());

    const double duration = m_playback.duration();
    const double current = m_playback.currentTime();
    m_position->setRange(0, std::max(shortestRangeMilliseconds, milliseconds(duration)));
    m_position->setValue(milliseconds(current));
    const QString now = transportTime(current);
    const QString total = transportTime(duration);
    m_time->setText(now + QStringLiteral(" / ") + total);
    m_position->setAccessibleDescription(now + QStringLiteral(" of ") + total);
    m_refreshing = false;
}

void PersistentTakeTransport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void PersistentTakeTransport::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void PersistentTakeTransport::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), StudioPalette::consoleGraphite());
    painter.fillRect(QRect(0, 0, width(), 1), StudioPalette::hairline());
}

}  // namespace zoduze
