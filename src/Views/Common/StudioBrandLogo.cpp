#include "Views/Common/StudioBrandLogo.h"

#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioTypography.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QSvgRenderer>
#include <QThreadPool>

#include <memory>

namespace zoduze {

namespace {

const QString productName = QStringLiteral("Zazadu Vodoro");
// The wordmark set in type where the artwork cannot be drawn.
constexpr int fallbackWordmarkSize = 17;

QString artworkPath(bool dark)
{
    return dark ? QStringLiteral(":/brand/zoduze-studio-drk.svg") : QStringLiteral(":/brand/zoduze-studio-lte.svg");
}

// The application icon at each size of the desktop's icon theme. Safe on any thread.
QList<QImage> applicationIconImages()
{
    QSvgRenderer renderer(QStringLiteral(":/brand/zoduze-studio-icon.svg"));
    QList<QImage> images;
    if (!renderer.isValid()) return images;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        images.append(image);
    }
    return images;
}

QIcon iconOf(const QList<QImage>& images)
{
    QIcon icon;
    for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

}  // namespace

StudioBrandLogo::StudioBrandLogo(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio-brand-logo"));
    // One element for assistive technology, named after the product whatever is drawn.
    setAccessibleName(productName);
}

StudioBrandLogo::~StudioBrandLogo() = default;

void StudioBrandLogo::drawApplicationIcon(QObject* context, std::function<void(const QIcon&)> done)
{
    // Drawn once in a run, for whichever window asks first; images, not pixmaps, away from the window's thread.
    static QFuture<QList<QImage>> drawn = [] {
        auto promise = std::make_shared<QPromise<QList<QImage>>>();
        QFuture<QList<QImage>> future = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([promise] {
            promise->addResult(applicationIconImages());
            promise->finish();
        });
        return future;
    }();
    // Continued on the application, which outlives the drawing (it waits for the pool as it ends), rather than on
    // `context`, which may go first.
    drawn.then(QCoreApplication::instance(),
               [context = QPointer<QObject>(context), done = std::move(done)](const QList<QImage>& images) {
                   if (context) done(iconOf(images));
               });
}

QSvgRenderer* StudioBrandLogo::artwork() const
{
    const bool dark = StudioAppearance::isDark(palette());
    if (!m_looked[dark]) {
        m_looked[dark] = true;
        auto renderer = std::make_unique<QSvgRenderer>(artworkPath(dark));
        if (renderer->isValid()) m_artwork[dark] = std::move(renderer);
    }
    return m_artwork[dark].get();
}

QFont StudioBrandLogo::fallbackFont() const
{
    return StudioTypography::text(fallbackWordmarkSize, QFont::DemiBold);
}

QSize StudioBrandLogo::sizeHint() const
{
    if (auto* renderer = artwork()) return renderer->defaultSize();
    return QFontMetrics(fallbackFont()).size(Qt::TextSingleLine, productName);
}

void StudioBrandLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (auto* renderer = artwork()) {
        QSizeF size = renderer->defaultSize();
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(QRectF(rect()).center());
        renderer->render(&painter, target);
        return;
    }
    const bool dark = StudioAppearance::isDark(palette());
    painter.setPen(dark ? QColor(Qt::white) : palette().color(QPalette::WindowText));
    painter.setFont(fallbackFont());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, productName);
}

void StudioBrandLogo::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        updateGeometry();
        update();
    }
}

}  // namespace zoduze
