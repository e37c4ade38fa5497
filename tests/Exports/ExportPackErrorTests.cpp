/*
 * Pins the user-facing sentence of the export pack errors, word for word, for the review pack and
 * the producer pack. A table pairs errors built by the factory functions with the expected text,
 * and one loop compares them. Two checks after the loop cover a file name containing a percent
 * sign and the part the pack plays in equality.
 */
#include "Exports/ExportPackError.h"

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// The two packs share one error but each keeps its own sentences.
TEST(ExportPackError, EachPackSaysItsOwnSentence)
{
    using Pack = ExportPackError::Pack;
    const QString take = QStringLiteral("Keeper.m4a");
    const QString path = QStringLiteral("Audio/001-Keeper.m4a");
    // The message can be a bare pointer because the u"" literals live for the whole program and
    // end in a null, which is where QString::fromUtf16 stops.
    struct Row {
        ExportPackError error;
        const char16_t* message;
    };
    // Missing and changed originals are named by file name, a bad copy by its path inside the
    // pack. versionNotFound reads the same for both packs, and the two take errors carry no pack
    // at all.
    const Row rows[] = {
        {ExportPackError::missingOriginal(Pack::review, take), u"The selected review audio is missing: Keeper.m4a."},
        {ExportPackError::missingOriginal(Pack::producer, take),
         u"The selected original audio file is missing: Keeper.m4a."},
        {ExportPackError::originalChecksumMismatch(Pack::review, take),
         u"The selected review audio no longer matches its stored hash: Keeper.m4a."},
        {ExportPackError::originalChecksumMismatch(Pack::producer, take),
         u"The selected original audio no longer matches its stored hash: Keeper.m4a."},
        {ExportPackError::outputChecksumMismatch(Pack::review, path),
         u"The local review-pack copy could not be verified: Audio/001-Keeper.m4a."},
        {ExportPackError::outputChecksumMismatch(Pack::producer, path),
         u"The producer-pack copy could not be verified: Audio/001-Keeper.m4a."},
        {ExportPackError::versionNotFound(Pack::review), u"The selected named version is no longer available."},
        {ExportPackError::versionNotFound(Pack::producer), u"The selected named version is no longer available."},
        {ExportPackError::takeNotInVersion(), u"A selected Take is not part of the immutable version being reviewed."},
        {ExportPackError::takeUnavailable(), u"A Take selected for review is no longer available in this project."},
        {ExportPackError::invalidManifest(Pack::review),
         u"The local review-pack manifest does not match the exported folder."},
        {ExportPackError::invalidManifest(Pack::producer),
         u"The producer-pack manifest does not match the exported folder."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.error.message(), QString::fromUtf16(row.message));
    }
    // A file name that looks like a placeholder is shown as it is.
    EXPECT_EQ(ExportPackError::outputChecksumMismatch(Pack::producer, QStringLiteral("%1.txt")).message(),
              QStringLiteral("The producer-pack copy could not be verified: %1.txt."));
    // Neither error has a file name, so only the pack can tell them apart. Tests that compare a
    // thrown error with an expected one rely on this.
    EXPECT_FALSE(ExportPackError::invalidManifest(Pack::review) == ExportPackError::invalidManifest(Pack::producer));
}

}  // namespace
}  // namespace zoduze
