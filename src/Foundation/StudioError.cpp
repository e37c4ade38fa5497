/*
 * Keeps the UTF-8 text in the exception, so what()'s pointer outlives the call.
 */
#include "Foundation/StudioError.h"

namespace zoduze {

const char* StudioError::what() const noexcept
{
    try {
        m_what = message().toUtf8();
    } catch (...) {
        return "error";
    }
    return m_what.constData();
}

}  // namespace zoduze
