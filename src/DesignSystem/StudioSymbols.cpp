#include "DesignSystem/StudioSymbols.h"

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace zoduze::StudioSymbols {

namespace {

const QString folder = QStringLiteral(":/symbols/");

// Names are dotted lower-case words; anything else (a path, an empty name) is no symbol, and never reaches
// another resource.
QString pathOf(const QString& name)
{
    static const QRegularExpression shape(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
    if (!shape.match(name).hasMatch()) return {};
    const QString path = folder + name + QStringLiteral(".svg");
    return QFile::exists(path) ? path : QString();
}

QImage render(QSvgRenderer& renderer, const QSize& pixels, const QColor& color)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (pixels.isEmpty()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSizeF fitted = renderer.viewBoxF().size();
    if (fitted.isEmpty()) fitted = pixels;
    fitted.scale(pixels, Qt::KeepAspectRatio);
    const QRectF target(QPointF((pixels.width() - fitted.width()) / 2, (pixels.height() - fitted.height()) / 2),
                        fitted);
    renderer.render(&painter, target);
    // The drawings are black; only their coverage is kept, in the caller's colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

// Draws the symbol at each size and state it is asked for, from the drawings shared through the pixmap cache:
// a button repainted draws a pixmap already made.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(color)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // QIcon asks for the size in device pixels here, already multiplied by the scale.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4f);
        QPixmap pixmap = StudioSymbols::pixmap(m_name, size, color, 1.0);
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("zoduze-symbol"); }
    QString iconName() override { return m_name; }

private:
    QString m_name;
    QColor m_color;
};

}  // namespace

QStringList names()
{
    QStringList result;
    for (const QString& file : QDir(folder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        result.append(file.chopped(4));
    // By name, not by file name: "music.note" comes before "music.note.list".
    result.sort();
    return result;
}

bool contains(const QString& name)
{
    return !pathOf(name).isEmpty();
}

QIcon icon(const QString& name, const QColor& color)
{
    const QString path = pathOf(name);
    if (path.isEmpty()) return {};
    return QIcon(new SymbolIconEngine(name, color));
}

QPixmap pixmap(const QString& name, const QSize& size, const QColor& color, qreal devicePixelRatio)
{
    // Cards and rows ask for the same few drawings on every paint: each is parsed and drawn once per name,
    // size, colour and pixel ratio, then shared from the application's pixmap cache. Only names of the
    // table's shape reach the key, so a key never mixes two requests.
    const QString key = QStringLiteral("zoduze-symbol:%1:%2x%3:%4:%5")
                            .arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(quint64(color.rgba64()), 0, 16)
                            .arg(devicePixelRatio, 0, 'g', 17);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    const QString path = pathOf(name);
    if (path.isEmpty()) return {};
    QSvgRenderer renderer(path);
    QPixmap result = QPixmap::fromImage(render(renderer, size * devicePixelRatio, color));
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

}  // namespace zoduze::StudioSymbols
