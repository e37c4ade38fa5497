#include "Models/Workspace/LocalProjectAccessError.h"

namespace zoduze {

QString LocalProjectAccessError::message() const
{
    switch (kind()) {
    case Kind::projectFileUnavailable:
        // The path is joined as it is: quoting or padding it would misstate a path that has spaces at its ends.
        return QStringLiteral("The project file is unavailable at ") + m_path
            + QStringLiteral(". Reopen or locate the .vtr project from the library. Older .zoduze projects "
                             "remain supported.");
    }
    return {};
}

}  // namespace zoduze
