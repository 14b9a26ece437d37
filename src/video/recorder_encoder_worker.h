#pragma once
// What a recorder's encoder worker does with its session: one call per job (a picture or an
// audio chunk), the FIFO flush, the packet drain and the finishing sequence, for both
// recorders through their Variant (recorder_encoder_session.h). Worker thread only; the
// recorder's mutex is taken for the shared fields alone, never around an FFmpeg call.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "video/recorder_encoder_session.h"

namespace RecorderEncoderCore {

// The recorder's fields the worker shares with other threads, each read or written under
// Mutex. LastVideoPts and LastAudioPts: the source recorder's, null for the screen's.
struct SharedFields
{
    std::mutex& Mutex;
    std::int64_t& TimeZeroUs;
    std::uint64_t& EncodedFrames;
    std::string& LastError;
    bool& bWorkerFailed;
    std::int64_t* LastVideoPts = nullptr;
    std::int64_t* LastAudioPts = nullptr;
};

// A chunk slower than this is dropped: every converted sample of it would become
// encoder-rate / chunk-rate samples, so a 1 Hz chunk would allocate without bound.
inline constexpr int MinChunkSampleRate = 1000;

// An RGBA picture of WidthPx x HeightPx in Bytes bytes, rows of WidthPx x 4, top row first.
bool EncodeRgbaPicture(Session* S, const Variant& Which, const SharedFields& Shared, const std::uint8_t* Pixels,
                       std::size_t Bytes, int WidthPx, int HeightPx, std::int64_t VideoPts, std::int64_t PtsUs,
                       std::string* OutError);
// A decoded picture in any format and size; scaled to the encoded size.
bool EncodeDecodedPicture(Session* S, const Variant& Which, const SharedFields& Shared, const AVFrame* Picture,
                          std::int64_t PtsUs, std::string* OutError);
// An audio chunk in any layout, rate and format; a null or unreadable chunk is dropped.
bool EncodeAudioChunk(Session* S, const Variant& Which, const SharedFields& Shared, const AVFrame* Chunk,
                      std::int64_t PtsUs, std::string* OutError);
bool FlushPendingAudio(Session* S, const Variant& Which, const SharedFields& Shared, std::string* OutError,
                       bool FinalFlush);
bool DrainPackets(Session* S, const Variant& Which, const SharedFields& Shared, std::string* OutError);
// Flushes the FIFO with silence, both encoders, drains and writes the trailer. The first
// failure goes to LastError (when empty) and sets bWorkerFailed.
bool FinishSession(Session* S, const Variant& Which, const SharedFields& Shared);

// Whether the resampler can read Chunk as it claims to be: a known format, a valid layout of
// at most 64 channels, a rate of at least MinChunkSampleRate and a plane of the claimed size
// for every channel (planar) or one for all (packed).
bool ChunkIsReadable(const AVFrame* Chunk);

} // namespace RecorderEncoderCore
