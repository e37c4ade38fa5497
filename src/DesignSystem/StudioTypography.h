#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

namespace zoduze {

// Which font families the system has. The font database in the program; a fixed answer in tests, so that
// both the manuscript face and its fallback can be checked on any machine.
class FontFamilyLookup {
public:
    virtual ~FontFamilyLookup() = default;
    // Whether the family is really installed: QFont itself would silently substitute another.
    virtual bool isInstalled(const QString& family) const = 0;
    // The family the system's font configuration gives for "serif".
    virtual QString serifFamily() const = 0;
    // Whether the family sets every glyph at one advance, as the font database reports it. The font
    // configuration's "monospace" may resolve to a face that is not, and the chords and pills rely on it.
    virtual bool isFixedPitch(const QString& family) const = 0;
    // The family of the system's fixed font.
    virtual QString systemFixedFamily() const = 0;
    // Every installed family, in the font database's order.
    virtual QStringList families() const = 0;
};

// The application's two type families. Sizes are pixel sizes: one point of the designs is one logical pixel.
namespace StudioTypography {

// "Iowan Old Style" at `size` when it is installed, with `weight` not applied (the face carries its own);
// otherwise the serif family at `size` and `weight`, where `weight` is one of Qt's nine named weights from
// QFont::Thin to QFont::Black and any other value gives QFont::Normal.
QFont manuscript(int size, int weight);

// A fixed-pitch font at `size` and `weight`: the first of the preferred monospaced families that is installed
// and fixed-pitch, else the system's fixed font when it is fixed-pitch, else any installed fixed-pitch family.
QFont mono(int size, int weight);

// The application's interface family (the system's sans font) at `size` and `weight`.
QFont text(int size, int weight = QFont::Normal);

// The named type styles. A view sets its text in one of these by what the text is, at the style's own weight
// unless the element stands out by another (`caption(QFont::Medium)`); a size the design fixes for one element
// stays with that element, through `manuscript`, `mono` or `text` and a named constant, and is never a pixel
// from one of these (the `scales` test checks it).
// Manuscript 34 medium: a mode page's title.
QFont largeTitle(int weight = QFont::Medium);
// Manuscript 28 medium: a sheet's title.
QFont title(int weight = QFont::Medium);
// Manuscript 22 medium: a panel's or a card's title.
QFont title2(int weight = QFont::Medium);
// Manuscript 20 medium: a block's title inside a panel.
QFont title3(int weight = QFont::Medium);
// Interface 13 semibold: the lead line of a row or a block.
QFont headline(int weight = QFont::DemiBold);
// Interface 13: running text and controls.
QFont body(int weight = QFont::Normal);
// Interface 12: an explanation under a control or a block.
QFont callout(int weight = QFont::Normal);
// Interface 11: small print, details of a row.
QFont caption(int weight = QFont::Normal);
// Mono 11: figures and symbols read as values (times, keys, tempos).
QFont figure(int weight = QFont::Normal);
// Mono 9 semibold: badges, pills and tags.
QFont tag(int weight = QFont::DemiBold);
// Mono 9: small figures beside a tag or in a dense row.
QFont smallFigure(int weight = QFont::Normal);
// Mono 8 semibold: the smallest tags, inside a chip or on a waveform.
QFont smallTag(int weight = QFont::DemiBold);

// Replaces the family lookup; nullptr goes back to the font database.
void setFamilyLookup(std::shared_ptr<const FontFamilyLookup> lookup);

}  // namespace StudioTypography

}  // namespace zoduze
