/*
 * Turns the kind of a pack failure into one sentence for the person exporting: the pack picks the
 * wording, and the detail closes the sentences that name a file or path.
 */
#include "Exports/ExportPackError.h"

namespace zoduze {

QString ExportPackError::message() const
{
    // Whatever is not a review pack is worded as a producer pack, so a third pack would need more
    // than this flag.
    const bool review = m_pack == Pack::review;
    switch (kind()) {
    case Kind::missingOriginal:
        return (review ? QStringLiteral("The selected review audio is missing: ")
                       : QStringLiteral("The selected original audio file is missing: "))
            + m_detail + u'.';
    case Kind::originalChecksumMismatch:
        return QStringLiteral("The selected %1 audio no longer matches its stored hash: ")
                   .arg(review ? QStringLiteral("review") : QStringLiteral("original"))
            + m_detail + u'.';
    case Kind::outputChecksumMismatch:
        return QStringLiteral("The %1 copy could not be verified: ")
                   .arg(review ? QStringLiteral("local review-pack") : QStringLiteral("producer-pack"))
            + m_detail + u'.';
    // This sentence is the same for both packs; the two about Takes below are only ever raised for
    // a review pack.
    case Kind::versionNotFound: return QStringLiteral("The selected named version is no longer available.");
    case Kind::takeNotInVersion:
        return QStringLiteral("A selected Take is not part of the immutable version being reviewed.");
    case Kind::takeUnavailable:
        return QStringLiteral("A Take selected for review is no longer available in this project.");
    case Kind::invalidManifest:
        return QStringLiteral("The %1 manifest does not match the exported folder.")
            .arg(review ? QStringLiteral("local review-pack") : QStringLiteral("producer-pack"));
    }
    // Reached only when kind() holds a value outside the enum. With no default label, the compiler
    // can warn about a new kind that lacks a sentence.
    return {};
}

}  // namespace zoduze
