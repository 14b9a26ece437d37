#pragma once
// FFmpeg's log lines for every damaged input would drown the fuzzer's own output.

extern "C" {
#include <libavutil/log.h>
}

// Silences FFmpeg's log once per process; cheap on every later call.
inline void QuietFfmpeg()
{
    static const bool Quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)Quiet;
}
