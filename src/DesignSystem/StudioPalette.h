#pragma once

#include <QColor>

namespace zoduze {

// The application's fixed colours: dark, warm tones for the backdrops, ivory for text, bronze for accents and
// three signal colours, plus two white hairlines. Each colour is made once, on first use, and shared afterwards.
namespace StudioPalette {
const QColor& scoreBlack();          // the darkest backdrop; text of primary buttons
const QColor& tapeBrown();           // panel fill
const QColor& consoleGraphite();     // cards, the sidebar, transport and console bars
const QColor& manuscriptIvory();     // primary text and headings
const QColor& manuscriptMuted();     // secondary text
const QColor& patinaBronze();        // eyebrow labels, pressed primary buttons
const QColor& patinaBronzeBright();  // primary button fill
const QColor& signalMoss();          // success, a saved song
const QColor& signalAmber();         // attention, an unsaved or saving song
const QColor& signalRed();           // failure, a failed save
const QColor& hairline();            // panel and card strokes: white at 0.12
const QColor& hairlineStrong();      // secondary button strokes: white at 0.22
const QColor& controlOutline();      // the edge of a control a person acts on: white at 0.42, 3:1 on every backdrop

// `colour` at the opacity `alpha` (0 to 1): the lighter inks and fills drawn from the colours above.
QColor withAlpha(QColor colour, qreal alpha);
}  // namespace StudioPalette

}  // namespace zoduze
