/*
 * Shows a running recording's time, input level and cancel action in one fixed-height bar. It
 * measures nothing itself: the owner passes values to the constructor and later to the setters.
 * The time is written into a label as it arrives, while the level is only stored, and the meter
 * reads it back through its pointer to the strip when it paints. The strip paints its own tinted
 * background beneath these child widgets.
 */
#include "Views/Takes/RecordingStrip.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioStyleSheets.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Takes/TakeTimeText.h"
#include "Views/Takes/internal/TakeControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zoduze {

namespace {

constexpr qreal stripCornerRadius = StudioRadius::card;
constexpr int recordingMeterHeight = 5;
// The red dot before the word, and the running time.
constexpr int recordingDotSize = 9;
constexpr int recordingTimeSize = 13;

// The level meter: a faint capsule with the level in red over it from the leading edge.
class LevelMeter final : public QWidget {
public:
    // The strip serves both as the source of the level and, in the one place a meter is made, as
    // its parent. Qt deletes children with their parent, so the pointer holds as long as the meter
    // does.
    explicit LevelMeter(const RecordingStrip* strip, QWidget* parent)
        : QWidget(parent)
        , m_strip(strip)
    {
        setObjectName(QStringLiteral("recording-level"));
        setFixedHeight(recordingMeterHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Half the height rounds the ends fully: 5 high gives a radius of 2.5.
        const qreal radius = height() / 2.0;
        painter.setBrush(StudioPalette::withAlpha(Qt::white, 0.08));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        painter.setBrush(StudioPalette::signalRed());
        painter.drawRoundedRect(QRectF(0, 0, RecordingStrip::meterFill(width(), m_strip->level()), height()), radius,
                                radius);
    }

private:
    const RecordingStrip* m_strip;
};

}  // namespace

RecordingStrip::RecordingStrip(double elapsed, float level, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent)
    , m_elapsed(elapsed)
    , m_level(level)
    , m_time(new QLabel(this))
    , m_cancelButton(internal::makeBareTextButton(QStringLiteral("Cancel"), StudioPalette::manuscriptIvory(), this))
{
    setObjectName(QStringLiteral("recording-strip"));
    setFixedHeight(stripHeight);

    auto* dot = new QWidget(this);
    dot->setFixedSize(recordingDotSize, recordingDotSize);
    dot->setObjectName(QStringLiteral("recording-dot"));
    dot->setStyleSheet(StudioStyleSheets::fill(StudioPalette::signalRed(), recordingDotSize / 2));

    auto* word = new QLabel(QStringLiteral("RECORDING"), this);
    word->setObjectName(QStringLiteral("recording-word"));
    word->setFont(StudioTypography::figure(QFont::DemiBold));

    m_time->setObjectName(QStringLiteral("recording-time"));
    m_time->setFont(StudioTypography::mono(recordingTimeSize, QFont::Normal));

    m_meter = new LevelMeter(this, this);

    m_cancelButton->setObjectName(QStringLiteral("recording-cancel"));
    // The action is looked up at the click, so setCancel() can replace it without a new
    // connection.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_cancel) m_cancel();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(StudioInsets::panel, StudioInsets::none, StudioInsets::panel, StudioInsets::none);
    row->setSpacing(StudioSpacing::group);
    row->addWidget(dot);
    row->addWidget(word);
    row->addWidget(m_time);
    row->addWidget(m_meter, 1);
    row->addWidget(m_cancelButton);

    // The time text and the button's visibility are set only in these two setters, so the
    // constructor has to go through them. The level needs no such call, as the meter reads it when
    // painting.
    setElapsed(elapsed);
    setCancel(std::move(cancel));
}

void RecordingStrip::setElapsed(double elapsed)
{
    m_elapsed = elapsed;
    m_time->setText(formatTime(elapsed));
}

void RecordingStrip::setLevel(float level)
{
    // An unchanged level costs no repaint.
    if (level == m_level) return;
    m_level = level;
    m_meter->update();
}

void RecordingStrip::setCancel(std::function<void()> cancel)
{
    m_cancel = std::move(cancel);
    // A hidden button also gives up its place in the row, and the meter stretches into it.
    m_cancelButton->setVisible(bool(m_cancel));
}

double RecordingStrip::meterFill(double width, float level)
{
    // A level that is not finite counts as silence; clamping alone would let NaN through into the
    // width. In a meter 200 wide, 0.25 fills 50, 1.7 fills 200, and 0 still shows a stub of 3.
    const double share = std::isfinite(level) ? std::clamp(double(level), 0.0, 1.0) : 0.0;
    return std::max(width * share, 3.0);
}

void RecordingStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(StudioShapes::continuousRoundedRect(QRectF(rect()), stripCornerRadius),
                     StudioPalette::withAlpha(StudioPalette::signalRed(), 0.12));
}

}  // namespace zoduze
