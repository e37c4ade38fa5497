/*
 * Checks the family, size and weight of the fonts StudioTypography hands out, and the look
 * studioEyebrow gives a label. Three tests pass a FixedFamilies stub to setFamilyLookup before
 * asking for a font, so the expected answers come from lists in the test and not from the machine.
 * The lookup is static state that outlives a test, so the fixture puts nullptr back each time. The
 * last two tests set no stub and must hold with whatever fonts the machine has.
 */
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"

#include "common/Screenshot.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

class FixedFamilies final : public FontFamilyLookup {
public:
    explicit FixedFamilies(bool hasManuscriptFace, QStringList installed = {}, QStringList fixedPitch = {},
                           QString systemFixed = {})
        : m_hasManuscriptFace(hasManuscriptFace)
        , m_installed(std::move(installed))
        , m_fixedPitch(std::move(fixedPitch))
        , m_systemFixed(std::move(systemFixed))
    {
    }
    bool isInstalled(const QString& family) const override
    {
        // The manuscript face is switched by its own flag, so a test can turn it on without
        // writing an installed list. It then counts as installed here but is still absent from
        // families().
        return (m_hasManuscriptFace && family == u"Iowan Old Style") || m_installed.contains(family);
    }
    QString serifFamily() const override { return QStringLiteral("Test Serif"); }
    bool isFixedPitch(const QString& family) const override
    {
        // A family listed as fixed-pitch but not as installed answers false, so a row has to name
        // it in both lists.
        return isInstalled(family) && m_fixedPitch.contains(family);
    }
    // Returned as given, even when the family is neither installed nor fixed-pitch; the mono rows
    // use this to offer a system font that has to be passed over.
    QString systemFixedFamily() const override { return m_systemFixed; }
    QStringList families() const override { return m_installed; }

private:
    bool m_hasManuscriptFace;
    QStringList m_installed;
    QStringList m_fixedPitch;
    QString m_systemFixed;
};

class StudioTypographyTest : public ::testing::Test {
protected:
    // Runs even after a failed assertion, so no stub leaks into a test that expects the real
    // fonts.
    void TearDown() override { StudioTypography::setFamilyLookup(nullptr); }
};

TEST_F(StudioTypographyTest, ManuscriptIsTheFaceWhenInstalledElseTheWeightedSerif)
{
    struct Row {
        bool installed;
        const char* family;
        int weight;
    };
    const Row rows[] = {
        {false, "Test Serif", QFont::Bold},
        {true, "Iowan Old Style", QFont::Normal},  // the face carries its own weight
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.installed ? "face installed" : "face absent");
        // Each row swaps the lookup within one test, so the second row would fail if a family
        // found under the first were remembered.
        StudioTypography::setFamilyLookup(std::make_shared<FixedFamilies>(row.installed));
        const QFont font = StudioTypography::manuscript(20, QFont::Bold);
        EXPECT_EQ(font.family(), QString::fromUtf8(row.family));
        EXPECT_EQ(font.pixelSize(), 20);
        EXPECT_EQ(font.weight(), row.weight);
    }
}

TEST_F(StudioTypographyTest, FallbackKeepsTheNineNamedWeightsAndMakesAnyOtherRegular)
{
    // The manuscript face must be absent: with it installed the weight comes out Normal whatever
    // was asked, and the table would test nothing.
    StudioTypography::setFamilyLookup(std::make_shared<FixedFamilies>(false));
    // The first column is an int so that it can hold weights QFont has no name for. 650 lies
    // halfway between DemiBold (600) and Bold (700), yet it becomes Normal (400), not a neighbour:
    // there is no rounding.
    const std::pair<int, QFont::Weight> rows[] = {
        {QFont::Thin, QFont::Thin},
        {QFont::ExtraLight, QFont::ExtraLight},
        {QFont::Light, QFont::Light},
        {QFont::Normal, QFont::Normal},
        {QFont::Medium, QFont::Medium},
        {QFont::DemiBold, QFont::DemiBold},
        {QFont::Bold, QFont::Bold},
        {QFont::ExtraBold, QFont::ExtraBold},
        {QFont::Black, QFont::Black},
        {650, QFont::Normal},
        {1, QFont::Normal},
    };
    for (const auto& [weight, expected] : rows) {
        SCOPED_TRACE(weight);
        EXPECT_EQ(StudioTypography::manuscript(16, weight).weight(), expected);
    }
}

TEST_F(StudioTypographyTest, MonoTakesAFamilyTheDatabaseCallsFixedPitch)
{
    struct Row {
        const char* name;
        QStringList installed;
        QStringList fixedPitch;
        QString systemFixed;
        QString expected;
    };
    const QString dejaVu = QStringLiteral("DejaVu Sans Mono");
    const QString liberation = QStringLiteral("Liberation Mono");
    // Despite its name, no row lists this family as fixed-pitch. Choosing by the word "Mono" would
    // wrongly take it in the third and fourth rows.
    const QString notoSans = QStringLiteral("Noto Sans Mono");
    const QString courier = QStringLiteral("Test Courier");
    // The rows step down the order of choice: a preferred family, the system fixed font, any
    // installed fixed-pitch family, and at last the system font even though it is proportional. In
    // the fourth row the system font fails the check, so Test Courier can only be found through
    // families().
    const Row rows[] = {
        {"first preferred family installed and fixed", {dejaVu, liberation}, {dejaVu, liberation}, notoSans, dejaVu},
        // The first candidate is there but the database says it is proportional: the next one is taken.
        {"first preferred family not fixed-pitch", {dejaVu, liberation}, {liberation}, dejaVu, liberation},
        {"no preferred family, system fixed font is fixed", {notoSans, courier}, {courier}, courier, courier},
        // The configuration's "monospace" resolves to a face the database calls proportional.
        {"system fixed font not fixed-pitch",
         {notoSans, QStringLiteral("Sans"), courier},
         {courier},
         notoSans,
         courier},
        {"nothing fixed-pitch at all", {notoSans}, {}, notoSans, notoSans},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StudioTypography::setFamilyLookup(
            std::make_shared<FixedFamilies>(false, row.installed, row.fixedPitch, row.systemFixed));
        const QFont font = StudioTypography::mono(13, QFont::Medium);
        EXPECT_EQ(font.family(), row.expected);
        EXPECT_EQ(font.pixelSize(), 13);
        EXPECT_EQ(font.weight(), QFont::Medium);
    }
}

TEST_F(StudioTypographyTest, SystemLookupAsksTheFontDatabaseAndResolvesTheSerifAlias)
{
    // On this machine, whatever fonts it has: the answer follows the database, not QFont's substitution.
    const QFont font = StudioTypography::manuscript(20, QFont::Bold);
    if (QFontDatabase::hasFamily(QStringLiteral("Iowan Old Style"))) {
        EXPECT_EQ(font.family(), u"Iowan Old Style");
    } else {
        // QFont accepts any family name without checking it, so neither the missing face nor the
        // bare alias may come back; the name has to be one the database really has.
        EXPECT_NE(font.family(), u"Iowan Old Style");
        EXPECT_NE(font.family(), u"serif");
        EXPECT_TRUE(QFontDatabase::hasFamily(font.family())) << font.family().toStdString();
        EXPECT_EQ(font.weight(), QFont::Bold);
    }

    const QFont mono = StudioTypography::mono(12, QFont::Medium);
    // QFontInfo describes the font actually matched, while QFont only repeats the request. This
    // needs a machine with at least one fixed-pitch font.
    EXPECT_TRUE(QFontInfo(mono).fixedPitch());
    EXPECT_EQ(mono.pixelSize(), 12);
    EXPECT_EQ(mono.weight(), QFont::Medium);
}

TEST(StudioEyebrow, ShowsItsTextInUpperCaseInBronzeMonospacedSemibold)
{
    QLabel eyebrow(QStringLiteral("Cloud sync"));
    studioEyebrow(&eyebrow);

    const QFont font = eyebrow.font();
    // The family depends on the machine, so it is compared with what mono() gives here and not
    // with a fixed name.
    EXPECT_EQ(font.family(), StudioTypography::mono(10, QFont::DemiBold).family());
    EXPECT_EQ(font.pixelSize(), 10);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    // 1.4 pixels is 89.6 sixty-fourths, so the stored value is 89/64 or 90/64, both within the
    // tolerance of one sixty-fourth.
    EXPECT_NEAR(font.letterSpacing(), 1.4, 1.0 / 64);  // QFont keeps spacing in 64ths of a pixel
    EXPECT_EQ(eyebrow.palette().color(QPalette::WindowText), StudioPalette::patinaBronze());

    // What it shows is what a label written in capitals shows; text set later is shown the same way.
    QFont capitals = font;
    // Turns off the font's own capitalization and keeps everything else, so the comparison label
    // draws its letters exactly as typed.
    capitals.setCapitalization(QFont::MixedCase);
    QLabel written(QStringLiteral("CLOUD SYNC"));
    written.setFont(capitals);
    written.setPalette(eyebrow.palette());
    eyebrow.setText(QStringLiteral("Cloud Sync"));
    for (QLabel* label : {&eyebrow, &written}) label->resize(label->sizeHint());
    // Each label took its own size hint, so equal sizes show that the eyebrow measures its text as
    // capitals too.
    EXPECT_EQ(eyebrow.size(), written.size());
    const QImage shown = eyebrow.grab().toImage();
    EXPECT_EQ(shown, written.grab().toImage());
    QLabel lower(QStringLiteral("cloud sync"));
    lower.setFont(capitals);
    lower.setPalette(eyebrow.palette());
    // Images of different sizes are never equal, so this label gets the same size; the difference
    // below must then come from the letters drawn. Without this control, two blank images would
    // pass the equality above.
    lower.resize(written.size());
    EXPECT_NE(shown, lower.grab().toImage());
}

}  // namespace
}  // namespace zoduze
