#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// The symbol images the views name ("clock", "music.note", ...): one line drawing per name, drawn in the
// colour the caller gives, sharp at any size. Each name is a file "<name>.svg" in the symbols folder of the
// design system; a view that needs another symbol adds its file there.
namespace zoduze::StudioSymbols {

// Every name the table holds, sorted.
QStringList names();
bool contains(const QString& name);

// The symbol in `color`; disabled it is drawn fainter. An unknown name gives a null icon, so a view shows
// no image rather than a broken one.
QIcon icon(const QString& name, const QColor& color);

// The symbol in `color`, fitted into `size` (device-independent pixels) and centred. An unknown name gives
// a null pixmap.
QPixmap pixmap(const QString& name, const QSize& size, const QColor& color, qreal devicePixelRatio = 1.0);

}  // namespace zoduze::StudioSymbols
