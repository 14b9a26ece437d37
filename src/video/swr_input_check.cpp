/*
 * Keeps a resampler's input side in step with the frames fed to it. A frame's layout, rate and
 * sample format are compared with the current input; on a difference the new values are set on the
 * same SwrContext, which is initialised again with its output options unchanged. One MatchSwrInput
 * overload trusts a record that its caller keeps between calls, the other reads the context's own
 * options and hands over to the first.
 */
#include "video/swr_input_check.h"

#include <cstdint>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "deck/diduro_audio_player_internal.h"

// Also releases the memory that a custom channel layout may own.
void SwrInputFormat::Clear()
{
    av_channel_layout_uninit(&Layout);
    SampleRate = 0;
    Format = AV_SAMPLE_FMT_NONE;
}

bool SwrInputFormat::Record(const AVChannelLayout& InLayout, int InRate, AVSampleFormat InFormat)
{
    // Clearing comes before the copy, so InLayout must not be this object's own Layout. A failed
    // copy leaves the record empty.
    Clear();
    if (av_channel_layout_copy(&Layout, &InLayout) < 0)
        return false;
    SampleRate = InRate;
    Format = InFormat;
    return true;
}

SwrInputMatch MatchSwrInput(SwrContext* Swr, SwrInputFormat& Input, const AVFrame& Frame, int* OutAvError)
{
    const auto Format = static_cast<AVSampleFormat>(Frame.format);
    if (av_channel_layout_compare(&Frame.ch_layout, &Input.Layout) == 0 && Frame.sample_rate == Input.SampleRate &&
        Format == Input.Format)
        return SwrInputMatch::Same;
    // The deck's limits on what a header may claim hold for what a frame says as well.
    if (Frame.ch_layout.nb_channels < 1 || Frame.sample_rate < 1 || av_get_bytes_per_sample(Format) <= 0 ||
        !DIDuroAudio::CheckAudioClaims(Frame.sample_rate, Frame.ch_layout.nb_channels, 0, 0, nullptr))
        return SwrInputMatch::Refused;

    // Each step runs only while Result is not negative, so the first error is the one reported; a
    // null Swr fails at once.
    int Result = Swr ? 0 : AVERROR(EINVAL);
    if (Result >= 0)
        Result = av_opt_set_chlayout(Swr, "in_chlayout", &Frame.ch_layout, 0);
    if (Result >= 0)
        Result = av_opt_set_int(Swr, "in_sample_rate", Frame.sample_rate, 0);
    if (Result >= 0)
        Result = av_opt_set_sample_fmt(Swr, "in_sample_fmt", Format, 0);
    if (Result >= 0)
        Result = swr_init(Swr);
    // Recorded only after swr_init worked, so the record describes what the resampler really
    // reads.
    if (Result >= 0 && !Input.Record(Frame.ch_layout, Frame.sample_rate, Format))
        Result = AVERROR(ENOMEM);
    if (Result < 0) {
        // Closes the half-changed context but does not free it; that stays with the caller.
        if (Swr)
            swr_close(Swr);
        if (OutAvError)
            *OutAvError = Result;
        return SwrInputMatch::Failed;
    }
    return SwrInputMatch::Rebuilt;
}

SwrInputMatch MatchSwrInput(SwrContext* Swr, const AVFrame& Frame, int* OutAvError)
{
    SwrInputFormat Input;
    AVChannelLayout Layout{};
    std::int64_t Rate = 0;
    AVSampleFormat Format = AV_SAMPLE_FMT_NONE;
    // If the options cannot be read, Input stays empty and the frame does not match it, which
    // leads to a rebuild.
    if (Swr && swr_is_initialized(Swr) && av_opt_get_chlayout(Swr, "in_chlayout", 0, &Layout) >= 0 &&
        av_opt_get_int(Swr, "in_sample_rate", 0, &Rate) >= 0 &&
        av_opt_get_sample_fmt(Swr, "in_sample_fmt", 0, &Format) >= 0 && Rate > 0 && Rate <= INT32_MAX)
        Input.Record(Layout, static_cast<int>(Rate), Format);
    // Record made its own copy, so this one is released.
    av_channel_layout_uninit(&Layout);
    return MatchSwrInput(Swr, Input, Frame, OutAvError);
}
