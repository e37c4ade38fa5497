/*
 * Words each refused catalogue operation for the user; a kind outside the enum gives an empty
 * text.
 */
#include "Persistence/CatalogueRecordError.h"

namespace zoduze {

QString CatalogueRecordError::message() const
{
    switch (kind()) {
    case Kind::feedbackOfAnotherSong:
        return QStringLiteral("This feedback comment belongs to another song and can’t be saved here.");
    case Kind::projectLocationMissing:
        return QStringLiteral("This song’s project folder isn’t known yet, so it can’t be pinned.");
    }
    return {};
}

}  // namespace zoduze
