/*
 * Builds fonts sized in pixels from three sources: a serif face for titles, the application's
 * default font for running text, and a fixed-pitch face for figures and tags. The serif and
 * fixed-pitch families are picked by asking one lookup object shared by the whole process, which
 * setFamilyLookup can replace. The named styles at the end only choose a size and one of the three
 * builders.
 */
#include "DesignSystem/StudioTypography.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>

#include <array>

namespace zoduze::StudioTypography {

namespace {

const QString manuscriptFamily = QStringLiteral("Iowan Old Style");

// Asks once: the answers hold for the life of the process, and views ask for fonts as they are built.
class SystemFontFamilyLookup final : public FontFamilyLookup {
public:
    bool isInstalled(const QString& family) const override
    {
        auto found = m_installed.find(family);
        if (found == m_installed.end()) found = m_installed.insert(family, QFontDatabase::hasFamily(family));
        return *found;
    }

    QString serifFamily() const override
    {
        // "serif" is the font configuration's own alias; QFontInfo tells what it resolved to.
        if (m_serif.isEmpty()) {
            QFont serif(QStringLiteral("serif"));
            serif.setStyleHint(QFont::Serif);
            // An empty answer is not kept: the next call would ask again.
            m_serif = QFontInfo(serif).family();
        }
        return m_serif;
    }

    bool isFixedPitch(const QString& family) const override
    {
        auto found = m_fixedPitch.find(family);
        if (found == m_fixedPitch.end()) found = m_fixedPitch.insert(family, QFontDatabase::isFixedPitch(family));
        return *found;
    }

    // Asked of Qt on every call, as is the family list below; only the three answers above are
    // kept.
    QString systemFixedFamily() const override { return QFontDatabase::systemFont(QFontDatabase::FixedFont).family(); }

    QStringList families() const override { return QFontDatabase::families(); }

private:
    // Filled in by const methods without a lock, so one lookup must not be used from two threads
    // at once.
    mutable QHash<QString, bool> m_installed;
    mutable QHash<QString, bool> m_fixedPitch;
    mutable QString m_serif;
};

// Returns the stored pointer itself by reference, so that setFamilyLookup can assign through it. A
// null pointer is replaced by a new system lookup on the next call.
std::shared_ptr<const FontFamilyLookup>& currentLookup()
{
    static std::shared_ptr<const FontFamilyLookup> lookup;
    if (!lookup) lookup = std::make_shared<SystemFontFamilyLookup>();
    return lookup;
}

// Faces that are fixed-pitch in every build we know of, most wanted first.
const QStringList preferredMonoFamilies{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                        QStringLiteral("Noto Mono"), QStringLiteral("Ubuntu Mono")};

// Tries the preferred faces in order, then the system's fixed font, then the first fixed-pitch
// family in the full list. The system font is checked too, since its name alone does not prove the
// pitch.
QString monoFamily(const FontFamilyLookup& lookup)
{
    for (const QString& family : preferredMonoFamilies) {
        if (lookup.isInstalled(family) && lookup.isFixedPitch(family)) return family;
    }
    const QString system = lookup.systemFixedFamily();
    if (!system.isEmpty() && lookup.isFixedPitch(system)) return system;
    for (const QString& family : lookup.families()) {
        if (lookup.isFixedPitch(family)) return family;
    }
    // Nothing installed is fixed-pitch: the system's choice is still the closest.
    return system;
}

// Lets only Qt's nine named weights through: 600 stays 600, while 650 becomes 400.
int namedWeightOrNormal(int weight)
{
    static constexpr std::array named{QFont::Thin,   QFont::ExtraLight, QFont::Light,
                                      QFont::Normal, QFont::Medium,     QFont::DemiBold,
                                      QFont::Bold,   QFont::ExtraBold,  QFont::Black};
    return std::find(named.begin(), named.end(), weight) != named.end() ? weight : int(QFont::Normal);
}

}  // namespace

QFont manuscript(int size, int weight)
{
    const auto& lookup = currentLookup();
    // `weight` plays a part only in the fallback below.
    if (lookup->isInstalled(manuscriptFamily)) {
        QFont font(manuscriptFamily);
        font.setPixelSize(size);
        return font;
    }
    QFont font(lookup->serifFamily());
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(namedWeightOrNormal(weight)));
    return font;
}

QFont mono(int size, int weight)
{
    const auto& lookup = currentLookup();
    QFont font(monoFamily(*lookup));
    // The hint and the pitch flag steer Qt's font matching towards a monospaced face if the family
    // cannot be matched.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QFont text(int size, int weight)
{
    // A default-constructed QFont takes the application's font, so the family lookup has no say
    // here.
    QFont font;
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(namedWeightOrNormal(weight)));
    return font;
}

QFont largeTitle(int weight)
{
    return manuscript(34, weight);
}
QFont title(int weight)
{
    return manuscript(28, weight);
}
QFont title2(int weight)
{
    return manuscript(22, weight);
}
QFont title3(int weight)
{
    return manuscript(20, weight);
}
// Same size and family as body, so only the weight can set the two apart.
QFont headline(int weight)
{
    return text(13, weight);
}
QFont body(int weight)
{
    return text(13, weight);
}
QFont callout(int weight)
{
    return text(12, weight);
}
QFont caption(int weight)
{
    return text(11, weight);
}
QFont figure(int weight)
{
    return mono(11, weight);
}
QFont tag(int weight)
{
    return mono(9, weight);
}
QFont smallFigure(int weight)
{
    return mono(9, weight);
}
QFont smallTag(int weight)
{
    return mono(8, weight);
}

// Affects fonts built from now on; those already handed out keep their family. Passing null brings
// back the system lookup, with its kept answers empty.
void setFamilyLookup(std::shared_ptr<const FontFamilyLookup> lookup)
{
    currentLookup() = std::move(lookup);
}

}  // namespace zoduze::StudioTypography
