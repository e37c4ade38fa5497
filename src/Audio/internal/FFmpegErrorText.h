#pragma once

#include <QString>

extern "C" {
#include <libavutil/error.h>
}

namespace zoduze::internal {

// FFmpeg's own sentence for one of its error numbers.
inline QString ffmpegErrorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

} // namespace zoduze::internal
