#pragma once

#include "Audio/internal/FFmpegLibrary.h"

#include <QString>

namespace zoduze::internal {

// FFmpeg's own sentence for one of its error numbers.
inline QString ffmpegErrorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// The system's error number behind one of FFmpeg's, or 0 when FFmpeg's has no system reason (a missing
// encoder, an internal fault): FFmpeg reports a system error as its negated number, and its own errors as
// large negative tags.
inline int systemErrorOf(int code)
{
    return code < 0 && code > -4096 ? -code : 0;
}

}  // namespace zoduze::internal
