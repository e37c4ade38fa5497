/*
 * Lets the audio code call FFmpeg through a table of pointers instead of by symbol. The FFmpeg
 * headers supply the types, constants and declarations, and the list macro names each function
 * once, beside its library. FFmpegLibrary expands that list into one pointer member per entry,
 * typed from the header's own declaration. Callers reach the table through ffmpeg() and write, for
 * example, ffmpeg().swr_init(context), so the call goes through a pointer and leaves no reference
 * for the linker to resolve. A plain swr_init(context) would still compile against these headers,
 * but would bring back the link-time dependency that the table avoids.
 */
#pragma once

// FFmpeg, found the first time a file is decoded or encoded rather than when the program starts: its libraries
// and what they pull in are more than the rest of the program loads, and most runs never touch audio.
#include "Foundation/StudioError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace zoduze::internal {

// Every FFmpeg function the audio code calls, by the library that holds it.
#define ZODUZE_FFMPEG_FUNCTIONS(X)                                                                                     \
    X(avutil, av_audio_fifo_alloc)                                                                                     \
    X(avutil, av_audio_fifo_free)                                                                                      \
    X(avutil, av_audio_fifo_read)                                                                                      \
    X(avutil, av_audio_fifo_size)                                                                                      \
    X(avutil, av_audio_fifo_write)                                                                                     \
    X(avutil, av_channel_layout_compare)                                                                               \
    X(avutil, av_channel_layout_copy)                                                                                  \
    X(avutil, av_channel_layout_default)                                                                               \
    X(avutil, av_channel_layout_uninit)                                                                                \
    X(avutil, av_dict_free)                                                                                            \
    X(avutil, av_dict_set)                                                                                             \
    X(avutil, av_frame_alloc)                                                                                          \
    X(avutil, av_frame_free)                                                                                           \
    X(avutil, av_frame_get_buffer)                                                                                     \
    X(avutil, av_frame_unref)                                                                                          \
    X(avutil, av_free)                                                                                                 \
    X(avutil, av_freep)                                                                                                \
    X(avutil, av_log_set_level)                                                                                        \
    X(avutil, av_malloc)                                                                                               \
    X(avutil, av_rescale_q)                                                                                            \
    X(avutil, av_strerror)                                                                                             \
    X(swresample, swr_alloc_set_opts2)                                                                                 \
    X(swresample, swr_convert)                                                                                         \
    X(swresample, swr_free)                                                                                            \
    X(swresample, swr_get_out_samples)                                                                                 \
    X(swresample, swr_init)                                                                                            \
    X(avcodec, av_packet_alloc)                                                                                        \
    X(avcodec, av_packet_free)                                                                                         \
    X(avcodec, av_packet_rescale_ts)                                                                                   \
    X(avcodec, av_packet_unref)                                                                                        \
    X(avcodec, avcodec_alloc_context3)                                                                                 \
    X(avcodec, avcodec_find_encoder)                                                                                   \
    X(avcodec, avcodec_flush_buffers)                                                                                  \
    X(avcodec, avcodec_free_context)                                                                                   \
    X(avcodec, avcodec_open2)                                                                                          \
    X(avcodec, avcodec_parameters_from_context)                                                                        \
    X(avcodec, avcodec_parameters_to_context)                                                                          \
    X(avcodec, avcodec_receive_frame)                                                                                  \
    X(avcodec, avcodec_receive_packet)                                                                                 \
    X(avcodec, avcodec_send_frame)                                                                                     \
    X(avcodec, avcodec_send_packet)                                                                                    \
    X(avformat, av_find_best_stream)                                                                                   \
    X(avformat, av_read_frame)                                                                                         \
    X(avformat, av_write_frame)                                                                                        \
    X(avformat, av_write_trailer)                                                                                      \
    X(avformat, avformat_alloc_output_context2)                                                                        \
    X(avformat, avformat_close_input)                                                                                  \
    X(avformat, avformat_find_stream_info)                                                                             \
    X(avformat, avformat_free_context)                                                                                 \
    X(avformat, avformat_new_stream)                                                                                   \
    X(avformat, avformat_open_input)                                                                                   \
    X(avformat, avformat_seek_file)                                                                                    \
    X(avformat, avformat_write_header)                                                                                 \
    X(avformat, avio_alloc_context)                                                                                    \
    X(avformat, avio_context_free)                                                                                     \
    X(avformat, avio_flush)

// The members are the entries of ZODUZE_FFMPEG_FUNCTIONS, in the order of the list. To call
// another FFmpeg function, add it there with the library that exports it; the member then appears
// here with no further edit, while a name listed twice fails to compile as a repeated member. An
// object made by default holds null in each pointer, and calling through a null pointer is
// undefined, so take the table from ffmpeg() rather than building one. The reference ffmpeg()
// returns is const, so callers can call through the pointers but not reassign them.
struct FFmpegLibrary {
// Turns one list entry into one member: X(swresample, swr_init) becomes decltype(&::swr_init)
// swr_init = nullptr, a pointer to a function that takes an SwrContext* and returns int. The
// operand of decltype is not evaluated, so naming the function here needs its declaration and not
// its definition. The leading :: picks FFmpeg's global function, since the member being declared
// has the same name. Because the type comes from the header, a signature that differs in another
// FFmpeg release is picked up on rebuilding, and calls that no longer fit it stop compiling. The
// library argument is not used in this expansion.
#define ZODUZE_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    // No semicolon follows because each expanded entry brings its own. The helper macro is
    // undefined straight after, as macros ignore namespaces and it would otherwise reach whatever
    // includes this header. ZODUZE_FFMPEG_FUNCTIONS itself stays defined, so the same list can be
    // expanded elsewhere with a different X, one that uses the library argument for instance, and
    // stay in step with these members.
    ZODUZE_FFMPEG_FUNCTIONS(ZODUZE_FFMPEG_POINTER)
#undef ZODUZE_FFMPEG_POINTER
};

// The functions, loaded on the first call from any thread; throws LateLibraryError, then and on every
// later call, when they could not be.
const FFmpegLibrary& ffmpeg();

}  // namespace zoduze::internal
