/*
 * Sets the started flag at construction; nothing here clears it.
 */
#include "Shell/StudioUpdateController.h"

namespace zoduze {

StudioUpdateController::StudioUpdateController(QObject* parent)
    : QObject(parent)
    , m_started(true)
{
}

}  // namespace zoduze
