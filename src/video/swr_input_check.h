#pragma once
// The resampler-input check of every converter here that takes a stream's decoded or queued
// audio frames: a stream may change its channel layout, rate or sample format midway, and a
// resampler fed a frame of another format than it was built for reads past the frame's
// planes. Each frame is compared with what the context reads, and a difference rebuilds the
// context's input side. Internal to the video library's sources, which use FFmpeg anyway.

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

struct SwrContext;

// What a resampler reads.
struct SwrInputFormat
{
    AVChannelLayout Layout{};
    int SampleRate = 0;
    AVSampleFormat Format = AV_SAMPLE_FMT_NONE;

    SwrInputFormat() = default;
    ~SwrInputFormat() { av_channel_layout_uninit(&Layout); }
    SwrInputFormat(const SwrInputFormat&) = delete;
    SwrInputFormat& operator=(const SwrInputFormat&) = delete;

    // Records what the caller built the context to read; false when the layout cannot be
    // copied (out of memory), the record then empty.
    bool Record(const AVChannelLayout& InLayout, int InRate, AVSampleFormat InFormat);
    // No input recorded: every frame differs.
    void Clear();
};

enum class SwrInputMatch
{
    Same,    // the frame is what the context reads
    Rebuilt, // the context now reads the frame's format (its delay line, a few samples, lost)
    Refused, // no resampler is built for such a frame (see below); context and record kept
    Failed,  // the rebuild failed: the context is not initialised and must not convert
};

// Frame against Input; on a difference Swr's input options are set to the frame's, Swr is
// initialised again with its output side as it was, and Input records the frame's format.
// Refused, before anything is built, for a frame without channels or with more than 32, a
// rate outside 1 Hz ... 768 kHz (FFmpeg sizes its filter bank by the rate ratio) or an
// unknown sample format: the caller drops that frame. *OutAvError gets the FFmpeg code of
// a failure (when given).
SwrInputMatch MatchSwrInput(SwrContext* Swr, SwrInputFormat& Input, const AVFrame& Frame, int* OutAvError = nullptr);

// The same for a context that keeps no record of its own: what it reads is taken from its
// input options (nothing while it is not initialised).
SwrInputMatch MatchSwrInput(SwrContext* Swr, const AVFrame& Frame, int* OutAvError = nullptr);
