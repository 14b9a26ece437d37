// The waveform cache object (requests, memory cache, jobs) and the FFmpeg peak decoder.
//
// Sections, in order: [Decoding], [The cache object]
#include "deck/diduro_audio_waveform_cache.h"
#include "deck/diduro_audio_waveform_cache_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/samplefmt.h>
}

#include <nlohmann/json.hpp>

#include "core/job_system.h"
#include "deck/diduro_audio_player_internal.h"

namespace fs = std::filesystem;

namespace {

// The placeholder the deck shows while a track's length is not yet known.
constexpr const char* kUnknownDurationText = "--:--";

// Uses only its arguments and no cache object, so a pool job can run it without touching the cache
// that queued it. A valid disk entry wins; otherwise the file is decoded and the peaks are saved,
// so a later run can skip the decoding.
DIDuroAudioWaveform LoadOrGenerate(const fs::path& CacheDirectory, const std::string& Path)
{
    DIDuroAudioWaveform Waveform;
    if (DIDuroWaveform::LoadDiskCache(CacheDirectory, Path, Waveform)) {
        Waveform.bFailed = false;
        return Waveform;
    }
    if (DIDuroWaveform::GenerateWaveform(Path, Waveform.Peaks)) {
        Waveform.bReady = true;
        DIDuroWaveform::SaveDiskCache(CacheDirectory, Path, Waveform);
    } else {
        // The failure is kept in memory only, so another cache object decodes the file again.
        // Peaks already holds zeros at this point, which is why readers must go by bReady and not
        // by whether Peaks is empty.
        Waveform.bReady = false;
        Waveform.bFailed = true;
    }
    return Waveform;
}

// ----
// [Decoding]
// ----

struct FormatCloser
{
    // FFmpeg's closing and freeing functions take the address of a pointer and null it. Here that
    // is the by-value parameter, which is enough because unique_ptr drops its own copy.
    void operator()(AVFormatContext* Context) const { avformat_close_input(&Context); }
};
struct CodecFreer
{
    void operator()(AVCodecContext* Context) const { avcodec_free_context(&Context); }
};
struct FrameFreer
{
    void operator()(AVFrame* Frame) const { av_frame_free(&Frame); }
};
struct PacketFreer
{
    void operator()(AVPacket* Packet) const { av_packet_free(&Packet); }
};

template <typename T> T LoadSample(const std::uint8_t* Data, std::size_t Index)
{
    // Copying the bytes keeps the read well defined whatever the alignment of Data; a cast pointer
    // would also break the aliasing rules.
    T Value;
    std::memcpy(&Value, Data + Index * sizeof(T), sizeof(T));
    return Value;
}

// One sample of a decoded frame scaled to full scale 1, for any packed or planar layout.
float ReadSample(const AVFrame* Frame, int Channel, int Sample)
{
    const auto Format = static_cast<AVSampleFormat>(Frame->format);
    const int Channels = std::max(1, Frame->ch_layout.nb_channels);
    const bool bPlanar = av_sample_fmt_is_planar(Format) != 0;
    // Planar formats keep one plane per channel, packed ones interleave all channels in plane 0.
    // extended_data reaches every plane, while the frame's data array has room for only eight.
    const std::uint8_t* Data = Frame->extended_data[bPlanar ? Channel : 0];
    if (Data == nullptr)
        return 0.0f;
    // For sample 5 of channel 1 in a stereo frame, the packed index is 5 * 2 + 1 = 11; in a planar
    // frame it is simply 5 within plane 1.
    const std::size_t Index = bPlanar ? static_cast<std::size_t>(Sample)
                                      : static_cast<std::size_t>(Sample) * static_cast<std::size_t>(Channels) +
                                            static_cast<std::size_t>(Channel);
    // Mapping to the packed format first lets one case serve both layouts. A format without a case
    // reads as silence, yet its samples are still counted as decoded.
    switch (av_get_packed_sample_fmt(Format)) {
    case AV_SAMPLE_FMT_U8:
        // Unsigned 8-bit audio is centred on 128: byte 0 gives -1, 128 gives 0 and 255 gives about
        // 0.992.
        return (static_cast<float>(Data[Index]) - 128.0f) / 128.0f;
    case AV_SAMPLE_FMT_S16:
        return static_cast<float>(LoadSample<std::int16_t>(Data, Index)) / 32768.0f;
    case AV_SAMPLE_FMT_S32:
        return static_cast<float>(static_cast<double>(LoadSample<std::int32_t>(Data, Index)) / 2147483648.0);
    case AV_SAMPLE_FMT_FLT:
        return LoadSample<float>(Data, Index);
    case AV_SAMPLE_FMT_DBL:
        return static_cast<float>(LoadSample<double>(Data, Index));
    default:
        return 0.0f;
    }
}

// Level clamped to [0, 1]; NaN counts as silence.
float ClampLevel(float Level)
{
    return Level > 0.0f ? std::min(Level, 1.0f) : 0.0f;
}

// Folds decoded frames into the fixed set of bins, each keeping the loudest absolute level of any
// channel. Decoded runs on across frames and is the only clock, so frames must be added in playing
// order.
struct PeakAccumulator
{
    std::vector<float> Bins = std::vector<float>(kWaveformBins, 0.0f);
    std::int64_t ExpectedSamples = 0; // 0: duration unknown, one bin per 50 ms
    double SamplesPerBin = 1.0;
    std::int64_t Decoded = 0;

    void AddFrame(const AVFrame* Frame)
    {
        const int Channels = std::max(1, Frame->ch_layout.nb_channels);
        for (int Sample = 0; Sample < Frame->nb_samples; ++Sample) {
            float Level = 0.0f;
            // When a sample is NaN, std::max keeps Level, because a comparison with NaN is false;
            // the other channels still count.
            for (int Channel = 0; Channel < Channels; ++Channel)
                Level = std::max(Level, std::fabs(ReadSample(Frame, Channel, Sample)));
            // With 480000 expected samples, sample 240000 falls in bin 240000 * 640 / 480000 =
            // 320. With an unknown length at 48000 Hz, SamplesPerBin is 2400 and the same sample
            // falls in bin 100, so the bins span 32 seconds.
            std::int64_t Bin = ExpectedSamples > 0
                                   ? Decoded * kWaveformBins / ExpectedSamples
                                   : static_cast<std::int64_t>(static_cast<double>(Decoded) / SamplesPerBin);
            // A stated duration can be shorter than the audio really is. The surplus then gathers
            // in the last bin, 639, instead of writing past the vector.
            Bin = std::clamp<std::int64_t>(Bin, 0, kWaveformBins - 1);
            float& Peak = Bins[static_cast<std::size_t>(Bin)];
            Peak = std::max(Peak, ClampLevel(Level));
            ++Decoded;
        }
    }
};

// One packet may yield no frame or several, so this takes frames until the decoder has none ready.
// Wanting more input, the end of the stream and a decoding error all end the loop alike.
void Drain(AVCodecContext* Codec, AVFrame* Frame, PeakAccumulator& Peaks)
{
    while (avcodec_receive_frame(Codec, Frame) == 0) {
        Peaks.AddFrame(Frame);
        av_frame_unref(Frame);
    }
}

} // namespace

namespace DIDuroWaveform {

bool GenerateWaveform(const std::string& Path, std::vector<float>& OutPeaks)
{
    // Filled before the first check, so a caller sees 640 zeros after any failure, and the
    // transform at the end has room to write into.
    OutPeaks.assign(kWaveformBins, 0.0f);

    // Local files only: a path text such as "http://..." or "pipe:0", or a playlist posing as
    // an audio file, must not make a background job open a network address or a stream.
    // Nor a crafted chunk make the demuxer allocate what the file does not hold.
    if (!DIDuroAudio::CheckFileChunkSizes(Path, nullptr, nullptr))
        return false;
    AVDictionary* Options = nullptr;
    av_dict_set(&Options, "protocol_whitelist", "file", 0);
    AVFormatContext* RawFormat = nullptr;
    const int Opened = avformat_open_input(&RawFormat, Path.c_str(), nullptr, &Options);
    // Opening replaces the dictionary with the options it did not use, so it has to be freed
    // whether or not the file opened.
    av_dict_free(&Options);
    if (Opened < 0)
        return false;
    // Ownership starts only after the check, since a failed avformat_open_input frees the context
    // itself.
    const std::unique_ptr<AVFormatContext, FormatCloser> Format(RawFormat);
    if (avformat_find_stream_info(Format.get(), nullptr) < 0)
        return false;
    const int StreamIndex = av_find_best_stream(Format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (StreamIndex < 0)
        return false;
    const AVStream* Stream = Format->streams[StreamIndex];
    const AVCodec* Decoder = avcodec_find_decoder(Stream->codecpar->codec_id);
    if (Decoder == nullptr)
        return false;
    const std::unique_ptr<AVCodecContext, CodecFreer> Codec(avcodec_alloc_context3(Decoder));
    if (!Codec || avcodec_parameters_to_context(Codec.get(), Stream->codecpar) < 0 ||
        avcodec_open2(Codec.get(), Decoder, nullptr) < 0)
        return false;
    const std::unique_ptr<AVFrame, FrameFreer> Frame(av_frame_alloc());
    const std::unique_ptr<AVPacket, PacketFreer> Packet(av_packet_alloc());
    if (!Frame || !Packet)
        return false;

    const int SampleRate = Codec->sample_rate >= 1 ? Codec->sample_rate : 48000;
    double Duration = 0.0;
    // The stream's own duration is preferred, counted in its time base: 441000 units of 1/44100
    // are 10 seconds. The container's duration is in microseconds. FFmpeg marks an unknown
    // duration with a negative value, which fails both tests and leaves 0.
    if (Stream->duration > 0 && Stream->time_base.den > 0)
        Duration = av_q2d(Stream->time_base) * static_cast<double>(Stream->duration);
    else if (Format->duration >= 1)
        Duration = static_cast<double>(Format->duration) / 1000000.0;

    PeakAccumulator Peaks;
    // At least 1, because a very short known duration could round to 0, which AddFrame takes to
    // mean unknown.
    if (Duration > 0.0)
        Peaks.ExpectedSamples = std::max<std::int64_t>(1, std::llround(Duration * SampleRate));
    Peaks.SamplesPerBin = std::max(0.05 * SampleRate, 1.0);

    // The end of the file and a read error both end the loop; what was decoded until then is kept.
    while (av_read_frame(Format.get(), Packet.get()) >= 0) {
        // Packets of other streams, such as cover art, are passed over, and a packet the decoder
        // refuses is skipped without giving up the file. Draining after each accepted packet makes
        // room for the next one.
        if (Packet->stream_index == StreamIndex && avcodec_send_packet(Codec.get(), Packet.get()) == 0)
            Drain(Codec.get(), Frame.get(), Peaks);
        av_packet_unref(Packet.get());
    }
    // The null packet tells the decoder that no more input follows, so it hands out frames it was
    // holding back. Without it the end of the track could be missing.
    avcodec_send_packet(Codec.get(), nullptr);
    Drain(Codec.get(), Frame.get(), Peaks);

    std::transform(Peaks.Bins.begin(), Peaks.Bins.end(), OutPeaks.begin(), ClampLevel);
    return Peaks.Decoded > 0;
}

} // namespace DIDuroWaveform

// ----
// [The cache object]
// ----

DIDuroAudioWaveformCache::DIDuroAudioWaveformCache(fs::path InCacheDirectory, JobSystem* InJobs)
    : CacheDirectory(std::move(InCacheDirectory)), Jobs(InJobs), LifetimeToken(std::make_shared<bool>(true))
{
    std::error_code Ignored;
    fs::create_directories(CacheDirectory, Ignored);
    QueueLegacyMigration();
}

DIDuroAudioWaveformCache::~DIDuroAudioWaveformCache()
{
    Stop();
}

void DIDuroAudioWaveformCache::Stop()
{
    StopRequested = true;
    const std::lock_guard<std::mutex> Lock(Mutex);
    // Both steps turn away late results: after the reset, weak references can no longer lock the
    // token, and the false value covers a callback that already holds it. The null test allows a
    // second call, as when the destructor follows an explicit Stop.
    if (LifetimeToken)
        *LifetimeToken = false;
    LifetimeToken.reset();
}

void DIDuroAudioWaveformCache::Request(const std::string& Path)
{
    RequestInternal(Path, false);
}

void DIDuroAudioWaveformCache::RequestPriority(const std::string& Path)
{
    RequestInternal(Path, true);
}

void DIDuroAudioWaveformCache::RequestInternal(const std::string& Path, bool bPriority)
{
    if (Path.empty())
        return;
    // The constructor may have run before the pool did, so each request gives the migration
    // another chance; once it is queued this returns at once.
    QueueLegacyMigration();
    std::weak_ptr<bool> Token;
    {
        const std::lock_guard<std::mutex> Lock(Mutex);
        const auto It = MemoryCache.find(Path);
        if (It != MemoryCache.end() && (It->second.bReady || It->second.bFailed))
            return;
        // The lookup and the insertion share one lock, so two threads asking for the same path
        // cannot both start it. StoreResult takes the path out again.
        if (!QueuedPaths.insert(Path).second)
            return;
        // Read under the mutex: Stop may release the token on another thread.
        Token = LifetimeToken;
    }

    if (Jobs != nullptr && Jobs->IsRunning()) {
        JobSystem* Pool = Jobs;
        // The worker uses only its own copies of the path and directory. It passes this along
        // without dereferencing it, because the cache may be gone before the decoding ends.
        const bool bQueued = Pool->Enqueue(
            [this, Pool, Token, Path, Directory = CacheDirectory]() {
                DIDuroAudioWaveform Result = LoadOrGenerate(Directory, Path);
                Pool->EnqueueMainThread([this, Token, Path, Result = std::move(Result)]() mutable {
                    // The check runs on the main thread, where the owner also destroys the cache,
                    // so the object cannot vanish between the check and StoreResult.
                    const std::shared_ptr<bool> Alive = Token.lock();
                    if (!Alive || !*Alive)
                        return;
                    StoreResult(Path, std::move(Result));
                });
            },
            bPriority ? "diduro priority waveform" : "diduro waveform");
        if (bQueued)
            return;
        // The pool stopped in between: do the work here rather than leave the path pending.
    }
    // Decodes on the calling thread. Mutex must be free here, as StoreResult locks it and
    // std::mutex is not recursive.
    StoreResult(Path, LoadOrGenerate(CacheDirectory, Path));
}

void DIDuroAudioWaveformCache::StoreResult(const std::string& Path, DIDuroAudioWaveform Result)
{
    const std::lock_guard<std::mutex> Lock(Mutex);
    // Leaving the queue and entering the cache happen under one lock, so no request can slip in
    // between and queue the path again.
    QueuedPaths.erase(Path);
    MemoryCache[Path] = std::move(Result);
}

bool DIDuroAudioWaveformCache::Get(const std::string& Path, std::vector<float>& OutPeaks) const
{
    const std::lock_guard<std::mutex> Lock(Mutex);
    const auto It = MemoryCache.find(Path);
    if (It == MemoryCache.end() || !It->second.bReady)
        return false;
    OutPeaks = It->second.Peaks;
    return true;
}

bool DIDuroAudioWaveformCache::LoadCachedOnly(const std::string& Path, std::vector<float>& OutPeaks)
{
    if (Path.empty())
        return false;
    {
        const std::lock_guard<std::mutex> Lock(Mutex);
        const auto It = MemoryCache.find(Path);
        if (It != MemoryCache.end() && It->second.bReady) {
            OutPeaks = It->second.Peaks;
            return true;
        }
    }
    // The lock is released during the disk read so that other callers need not wait for it.
    // Storing the result afterwards also replaces an earlier failed state for the path.
    DIDuroAudioWaveform Loaded;
    if (!DIDuroWaveform::LoadDiskCache(CacheDirectory, Path, Loaded))
        return false;
    OutPeaks = Loaded.Peaks;
    Loaded.bFailed = false;
    const std::lock_guard<std::mutex> Lock(Mutex);
    MemoryCache[Path] = std::move(Loaded);
    return true;
}

bool DIDuroAudioWaveformCache::IsPending(const std::string& Path) const
{
    const std::lock_guard<std::mutex> Lock(Mutex);
    return QueuedPaths.count(Path) != 0;
}

bool DIDuroAudioWaveformCache::GetCachedDurationText(const std::string& Path, std::string& OutDurationText) const
{
    // Duration texts have no copy in MemoryCache. The lookup goes to the shard table under the
    // shard's own mutex and checks the entry against the audio file.
    nlohmann::json Entry;
    return DIDuroWaveform::LoadCacheJson(CacheDirectory, Path, Entry) &&
           DIDuroWaveform::ReadDurationText(Entry, OutDurationText);
}

void DIDuroAudioWaveformCache::StoreDurationText(const std::string& Path, const std::string& DurationText)
{
    if (Path.empty() || DurationText.empty() || DurationText == kUnknownDurationText)
        return;
    nlohmann::json Entry = nlohmann::json::object();
    // The existing entry is loaded first because WriteCacheJson replaces it whole; starting from
    // an empty object would throw away stored peaks.
    if (!DIDuroWaveform::LoadCacheJson(CacheDirectory, Path, Entry))
        Entry = nlohmann::json::object();
    Entry["duration_text"] = DurationText;
    DIDuroWaveform::WriteCacheJson(CacheDirectory, Path, std::move(Entry));
}

void DIDuroAudioWaveformCache::StartLegacyMigration()
{
    QueueLegacyMigration();
}

void DIDuroAudioWaveformCache::QueueLegacyMigration()
{
    // The exchange both claims the migration and reports whether it was already claimed, so of
    // several threads arriving together only one goes on to queue it.
    if (LegacyMigrationQueued.exchange(true))
        return;
    // Without a running pool the next request (or StartLegacyMigration) tries again.
    if (Jobs == nullptr || !Jobs->IsRunning() ||
        !Jobs->Enqueue([Directory = CacheDirectory]() { DIDuroWaveform::MigrateLegacyCache(Directory); },
                       "diduro waveform cache migration"))
        LegacyMigrationQueued = false;
}
