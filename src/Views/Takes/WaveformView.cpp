#include "Views/Takes/WaveformView.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zoduze {

namespace {

constexpr qreal barRadius = StudioRadius::bar;
// The played share in the trailing corner.
constexpr int percentTrailingInset = 2;

// Where a bar's pixels begin and end on the device, `ratio` pixels to the point. A bar is at least one pixel
// wide and, while bars are two pixels apart or more, ends a pixel before the next one begins: bars a pixel or
// so wide at fractional places would otherwise be smeared by antialiasing into one even band (a steady tone,
// whose bars are all as tall, then reads as an empty field).
std::pair<qreal, qreal> snappedBar(const QRectF& bar, qreal nextLeft, qreal ratio)
{
    const qreal left = std::round(bar.left() * ratio);
    qreal right = std::max(left + 1, std::round(bar.right() * ratio));
    const qreal next = std::round(nextLeft * ratio);
    if (next - left >= 2) right = std::min(right, next - 1);
    return {left / ratio, right / ratio};
}

double clampedFraction(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// The whole percent of `progress`, cut toward zero; 0 for a value that is not a number.
long long wholePercent(double progress)
{
    const double percent = std::trunc(progress * 100);
    if (!std::isfinite(percent)) return percent > 0 ? 100 : 0;
    // Far outside 0...1 only by a caller's mistake: held where the integer still holds it.
    return static_cast<long long>(std::clamp(percent, -1e15, 1e15));
}

// One adjustable element: "Audio waveform", its played percentage as the value, stepped by twentieths.
class WaveformAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit WaveformAccessible(WaveformView* view)
        : QAccessibleWidget(view, QAccessible::Slider, QStringLiteral("Audio waveform"))
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) return WaveformView::accessibleValue(waveform()->progress());
        return QAccessibleWidget::text(kind);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }

    void doAction(const QString& name) override
    {
        if (name == increaseAction()) waveform()->increment();
        else if (name == decreaseAction()) waveform()->decrement();
    }

    QVariant currentValue() const override { return waveform()->progress(); }
    // Any value other than one twentieth up or down is no adjustment the view offers.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return WaveformView::step; }

private:
    WaveformView* waveform() const { return static_cast<WaveformView*>(widget()); }
};

QAccessibleInterface* accessibleWaveform(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<WaveformView*>(object)) return new WaveformAccessible(view);
    return nullptr;
}

}  // namespace

WaveformView::WaveformView(QList<float> samples, double progress, Seek onSeek, QWidget* parent)
    : QWidget(parent)
    , m_samples(std::move(samples))
    , m_progress(progress)
    , m_onSeek(std::move(onSeek))
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleWaveform);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("waveform"));
    setAccessibleName(QStringLiteral("Audio waveform"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    StudioFocusRing::attach(this, StudioRadius::bare);
}

void WaveformView::setSamples(QList<float> samples)
{
    if (samples == m_samples) return;
    m_samples = std::move(samples);
    m_barsDrawnFor.reset();
    update();
}

void WaveformView::setProgress(double progress)
{
    if (progress == m_progress) return;
    const long long shownBefore = wholePercent(m_progress);
    m_progress = progress;
    update();
    if (wholePercent(progress) != shownBefore) {
        QAccessibleValueChangeEvent changed(this, progress);
        QAccessible::updateAccessibility(&changed);
    }
}

QList<WaveformView::Bar> WaveformView::bars(const QList<float>& samples, double progress, const QSizeF& size)
{
    const QList<float> values = samples.isEmpty() ? QList<float>(placeholderCount, placeholderValue) : samples;
    const qsizetype count = values.size();
    const double w = size.width();
    const double h = size.height();
    const double stride = w / double(count);
    const double width = std::max(stride * 0.6, 1.0);
    const double last = double(std::max<qsizetype>(count - 1, 1));
    QList<Bar> result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const double height = std::max(h * double(values[i]) * 0.9, 2.0);
        result.append({QRectF(stride * double(i), (h - height) / 2, width, height), double(i) / last <= progress});
    }
    return result;
}

QString WaveformView::percentText(double progress)
{
    return QStringLiteral("%1%").arg(wholePercent(progress));
}

QString WaveformView::accessibleValue(double progress)
{
    return QStringLiteral("%1 percent played").arg(wholePercent(progress));
}

void WaveformView::tap(double x)
{
    const double w = width();
    if (w <= 0 || !m_onSeek) return;
    m_onSeek(clampedFraction(x / w));
}

void WaveformView::increment()
{
    if (m_onSeek) m_onSeek(std::min(m_progress + step, 1.0));
}

void WaveformView::decrement()
{
    if (m_onSeek) m_onSeek(std::max(m_progress - step, 0.0));
}

void WaveformView::paintEvent(QPaintEvent*)
{
    const QColor played = StudioPalette::patinaBronzeBright();
    const QColor unplayed = StudioPalette::withAlpha(Qt::white, 0.18);
    const qreal ratio = devicePixelRatioF();
    // The bars only change with the peaks, the size or the colours, while the played share moves on every tick
    // of a playing take: both colourings are drawn once, and each paint shows the played one up to the first
    // unplayed bar and the other from there on.
    if (m_barsDrawnFor != std::tuple(size(), ratio, played.rgba(), unplayed.rgba())) {
        const auto draw = [&](const QColor& colour) {
            QPixmap pixmap(size() * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter bars(&pixmap);
            bars.setRenderHint(QPainter::Antialiasing);
            bars.setPen(Qt::NoPen);
            bars.setBrush(colour);
            // At a radius of one pixel a continuous corner and a circular one cover the same pixels; the
            // circular one costs no path of its own per bar.
            const QList<Bar> all = WaveformView::bars(m_samples, 0, size());
            for (qsizetype i = 0; i < all.size(); ++i) {
                const QRectF& bar = all[i].rect;
                const qreal nextLeft = i + 1 < all.size() ? all[i + 1].rect.left() : qreal(width()) + 1;
                const auto [left, right] = snappedBar(bar, nextLeft, ratio);
                const qreal top = std::round(bar.top() * ratio) / ratio;
                const qreal bottom = std::max(top + 1 / ratio, std::round(bar.bottom() * ratio) / ratio);
                const qreal radius = std::min(barRadius, (right - left) / 2);
                bars.drawRoundedRect(QRectF(left, top, right - left, bottom - top), radius, radius);
            }
            return pixmap;
        };
        m_playedBars = draw(played);
        m_unplayedBars = draw(unplayed);
        m_barsDrawnFor = std::tuple(size(), ratio, played.rgba(), unplayed.rgba());
    }

    const QList<Bar> shown = bars(m_samples, m_progress, size());
    const auto firstUnplayed = std::find_if(shown.cbegin(), shown.cend(), [](const Bar& bar) { return !bar.played; });
    // Where the first unplayed bar's pixels begin, so that no bar is split between the two colourings.
    const qreal split = firstUnplayed == shown.cend()
        ? qreal(width())
        : snappedBar(firstUnplayed->rect, firstUnplayed->rect.right(), ratio).first;

    QPainter painter(this);
    painter.save();
    painter.setClipRect(QRectF(0, 0, split, height()));
    painter.drawPixmap(0, 0, m_playedBars);
    painter.setClipRect(QRectF(split, 0, width() - split, height()));
    painter.drawPixmap(0, 0, m_unplayedBars);
    painter.restore();

    painter.setFont(StudioTypography::smallFigure());
    painter.setPen(StudioPalette::manuscriptMuted());
    painter.drawText(rect().adjusted(0, 0, -percentTrailingInset, 0), Qt::AlignRight | Qt::AlignBottom,
                     percentText(m_progress));
}

void WaveformView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) m_pressedAt = event->position();
    QWidget::mousePressEvent(event);
}

void WaveformView::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<QPointF> pressedAt = std::exchange(m_pressedAt, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressedAt) return;
    // A tap, not a drag: the release stays where the press was.
    if ((event->position() - *pressedAt).manhattanLength() > QApplication::startDragDistance()) return;
    tap(event->position().x());
}

void WaveformView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up: increment(); break;
    case Qt::Key_Left:
    case Qt::Key_Down: decrement(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

}  // namespace zoduze
