#include "DesignSystem/StudioTypography.h"

#include <QFontDatabase>
#include <QFontInfo>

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
            m_serif = QFontInfo(serif).family();
        }
        return m_serif;
    }

private:
    mutable QHash<QString, bool> m_installed;
    mutable QString m_serif;
};

std::shared_ptr<const FontFamilyLookup>& currentLookup()
{
    static std::shared_ptr<const FontFamilyLookup> lookup;
    if (!lookup) lookup = std::make_shared<SystemFontFamilyLookup>();
    return lookup;
}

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
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

void setFamilyLookup(std::shared_ptr<const FontFamilyLookup> lookup)
{
    currentLookup() = std::move(lookup);
}

}  // namespace zoduze::StudioTypography
