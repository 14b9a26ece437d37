// The audio envelope and the timeline thumbnails of a video: the bucket model and its level
// pyramid, the queries, the preload jobs (cache first, then a second decoding pass of their
// own) and the two decoders.
//
// Sections, in order: [Envelope queries], [Thumbnail queries], [Preload protocol], [Decoders]
#include "video/glvideocache.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "core/core.h"
#include "core/job_system.h"
#include "core/rend.h"
#include "services/media_chunk_sizes.h"
#include "video/glvideo_internal.h"

using GLVideoInternal::FramePtsUs;

namespace GLVideoCache {

namespace {

// Bucket widths are in seconds. They appear as divisors below, so zero, a negative width, NaN,
// infinity and anything up to a microsecond are turned away by ValidWidth.
constexpr double kMinWidth = 0.000001;

bool ValidWidth(double Width)
{
    return std::isfinite(Width) && Width > kMinWidth;
}

} // namespace

bool EnvelopeIndexRange(double StartSec, double EndSec, double Width, std::size_t& First, std::size_t& Last)
{
    if (!std::isfinite(StartSec) || !std::isfinite(EndSec) || !ValidWidth(Width))
        return false;
    if (EndSec < StartSec)
        std::swap(StartSec, EndSec);
    const double Start = std::max(StartSec, 0.0);
    // The nanosecond taken off keeps a span that ends exactly on a bucket boundary out of the next
    // bucket. The max then lets an empty span still cover the one bucket it lies in.
    const double End = std::max(EndSec - 0.000000001, Start);
    // Indices beyond any envelope are saturated rather than overflowed.
    const double Limit = 4e18;
    First = static_cast<std::size_t>(std::min(std::floor(Start / Width), Limit));
    Last = static_cast<std::size_t>(std::min(std::floor(End / Width), Limit));
    return true;
}

// What an envelope weighs against EnvelopeBudget: its stored buckets plus two for each run, so
// that many tiny runs are not counted as nearly free. Runs of 10 and 5 buckets cost 19.
std::size_t EnvelopeCost(const Envelope& Buckets)
{
    std::size_t Cost = 0;
    for (const GLVideoEnvelope::Run& R : Buckets.GetRuns())
        Cost += R.Buckets.size() + 2;
    return Cost;
}

// True when HeldWidth is Width doubled zero or more times, which is the only way
// AccumulateEnvelope changes a width. From 0.002, a held 0.008 matches at the third try, while
// 0.006 falls between 0.004 and 0.008 and fails. A held width smaller than Width fails too.
bool IsDoubledWidth(double HeldWidth, double Width)
{
    if (!ValidWidth(HeldWidth) || !ValidWidth(Width))
        return false;
    double Doubled = Width;
    // The tolerance grows with the factor reached, one nanosecond per base width, so rounding in a
    // stored width does not spoil a match after many doublings.
    for (int Times = 0; Times < 64 && Doubled <= HeldWidth * 2; ++Times, Doubled *= 2)
        if (std::fabs(HeldWidth - Doubled) <= 0.000000001 * (Doubled / Width))
            return true;
    return false;
}

// One unit of cost per decoded frame, within fixed bounds: the envelope's size follows the sound
// really decoded and not a length the file claims.
std::size_t EnvelopeBudget(std::uint64_t DecodedFrames)
{
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(DecodedFrames, kMinEnvelopeCost, kMaxEnvelopeCost));
}

// Adds one block's extremes to the buckets, halving their resolution until the block fits the
// budget. Width is both input and output: it describes Buckets, so the caller must keep the two
// together and pass the same pair next time. False means the block was not stored.
bool AccumulateEnvelope(Envelope& Buckets, double StartSec, double EndSec, float MinSample, float MaxSample,
                        double& Width, std::uint64_t Frames)
{
    if (!std::isfinite(MinSample) || !std::isfinite(MaxSample))
        return false;
    // EnvelopeIndexRange would move a block that ends before zero into bucket 0, where its level
    // would show as sound at the start.
    if (std::isfinite(StartSec) && std::isfinite(EndSec) && std::max(StartSec, EndSec) < 0.0)
        return false;
    std::size_t First = 0, Last = 0;
    // Only frames that are stored raise the bound: a block past the index cap costs nothing.
    if (!EnvelopeIndexRange(StartSec, EndSec, Width, First, Last) || First >= kMaxEnvelopeBuckets)
        return false;
    Buckets.AddDecodedFrames(Frames);
    const std::size_t Budget = EnvelopeBudget(Buckets.DecodedFrames());
    // Each doubling halves what the buckets held and the block take, so a few dozen always
    // make room (the index cap stops a block spanning more before that).
    for (int Doublings = 0;; ++Doublings) {
        // The indices depend on Width, so they are worked out again after each doubling.
        if (!EnvelopeIndexRange(StartSec, EndSec, Width, First, Last) || First >= kMaxEnvelopeBuckets)
            return false;
        // A block that starts below the index cap but runs past it is cut there rather than
        // refused.
        Last = std::min(Last, kMaxEnvelopeBuckets - 1);
        // At most what the block adds: its buckets, the silence it may join and its run.
        const std::size_t Adds = Last - First + 1 + 2 * Envelope::kJoinGap + 2;
        if (EnvelopeCost(Buckets) + Adds <= Budget)
            break;
        if (Doublings >= 64)
            return false;
        // The halved copy is complete before Buckets or Width changes. If allocating it throws,
        // the old buckets still match the old width.
        Envelope Wider = Buckets.Halved();
        Buckets.swap(Wider);
        Width *= 2;
    }
    if (MaxSample < MinSample)
        std::swap(MinSample, MaxSample);
    MinSample = std::clamp(MinSample, -1.0f, 1.0f);
    MaxSample = std::clamp(MaxSample, -1.0f, 1.0f);
    // The buckets the block touches are all given the same extremes, since a block carries no
    // finer detail. 1024 frames at 48 kHz last about 21.3 ms, so a block starting at zero covers
    // buckets 0 to 10 at a width of 2 ms.
    Buckets.Fill(First, Last, Bucket{MinSample, MaxSample});
    return true;
}

// Tells whether the decoded end is under half the claimed length or over twice that length plus a
// second. A claim of 100 s holds for ends from 50 to 201 s. The extra second gives very short
// claims some room: 0.2 s accepts an end up to 1.4 s.
bool DurationNotBorneOut(double ClaimedSec, double DecodedEndSec)
{
    return DecodedEndSec < ClaimedSec * 0.5 || DecodedEndSec > ClaimedSec * 2.0 + 1.0;
}

// Builds the pyramid by repeated halving until a level spans one bucket or none. Levels[0] stays
// an empty placeholder, so that Levels[n] has buckets 2^n times as wide as those of Buckets.
// Buckets must not be an element of Levels, which is cleared first.
void BuildCoarserEnvelopeLevels(const Envelope& Buckets, std::vector<Envelope>& Levels)
{
    Levels.clear();
    Levels.emplace_back();
    const Envelope* Finer = &Buckets;
    while (Finer->Span() > 1) {
        // Next is made before the push_back, which may move the vector's elements and leave Finer
        // dangling. Finer is then taken afresh from the back.
        Envelope Next = Finer->Halved();
        Levels.push_back(std::move(Next));
        Finer = &Levels.back();
    }
}

// The pyramid with level 0 filled in, at the price of a copy of the buckets. CopyAudioEnvelopeLod
// avoids that copy by using the coarser levels alone.
void BuildEnvelopeLevels(const Envelope& Buckets, std::vector<Envelope>& Levels)
{
    BuildCoarserEnvelopeLevels(Buckets, Levels);
    Levels[0] = Buckets;
}

// The centre of the Index-th of Count equal slices: with 10 pictures over 100 s the first is at 5
// s and the last at 95 s. A request for a single picture takes the start of the file.
// RequestedCount is the setting before any cap, Count the number really made.
double ThumbnailTargetSec(int Index, int Count, int RequestedCount, double DurationSec)
{
    if (RequestedCount < 2 || Count < 1)
        return 0.0;
    double Time = (Index + 0.5) / Count * DurationSec;
    // Keeps the target a tenth of a second clear of the end, where a seek may find no frame left
    // to decode. With 100 pictures over 5 s the last would be at 4.975 s and is moved to 4.9 s. A
    // file of 0.2 s or less has no room for that margin.
    if (DurationSec > 0.2)
        Time = std::clamp(Time, 0.0, DurationSec - 0.1);
    else
        Time = std::max(Time, 0.0);
    return std::min(Time, DurationSec);
}

} // namespace GLVideoCache

namespace gc = GLVideoCache;

// ----
// [Envelope queries]
// ----

void GLVideo::ResetAudioEnvelope()
{
    std::lock_guard<std::mutex> Lock(AudioEnvelopeMutex);
    // The buckets grow with the audio decoded: a duration the container claims may be
    // anything, and a file may hold no audio at all.
    AudioEnvelopeBuckets.clear();
    AudioEnvelopeMipLevels.clear();
    bAudioEnvelopeMipDirty = true;
    bAudioEnvelopeAvailable = false;
    // Written as a negated comparison so that NaN also falls back to the 2 ms default.
    if (!(AudioEnvelopeBucketSec > 0.000001))
        AudioEnvelopeBucketSec = 0.002;
    // Earlier sound may have doubled the held width. An emptied envelope starts again at the
    // configured one.
    AudioEnvelopeHeldBucketSec = AudioEnvelopeBucketSec;
}

// Adds a block to the envelope the queries read, under their mutex. A refused block leaves the
// availability flag as it was, and running out of memory costs the caller this block instead of an
// exception.
void GLVideo::AccumulateAudioEnvelope(double StartSec, double EndSec, float MinSample, float MaxSample)
{
    std::lock_guard<std::mutex> Lock(AudioEnvelopeMutex);
    try {
        if (!gc::AccumulateEnvelope(AudioEnvelopeBuckets, StartSec, EndSec, MinSample, MaxSample,
                                    AudioEnvelopeHeldBucketSec))
            return;
    } catch (const std::bad_alloc&) {
        return;
    }
    // The coarser levels were halved from the buckets as they stood before this block.
    // CopyAudioEnvelopeLod rebuilds them when next asked, so a run of blocks does not pay for a
    // pyramid each.
    AudioEnvelopeMipLevels.clear();
    bAudioEnvelopeMipDirty = true;
    bAudioEnvelopeAvailable = true;
}

bool GLVideo::HasAudioEnvelope()
{
    std::lock_guard<std::mutex> Lock(AudioEnvelopeMutex);
    return bAudioEnvelopeAvailable && !AudioEnvelopeBuckets.empty();
}

// The lowest and highest sample over a span, read at the held width. A span that starts past the
// last bucket fails, one that merely ends past it is cut. On false the outputs keep their values.
bool GLVideo::GetAudioEnvelopeRange(double StartSec, double EndSec, float& MinOut, float& MaxOut)
{
    std::lock_guard<std::mutex> Lock(AudioEnvelopeMutex);
    std::size_t First = 0, Last = 0;
    if (AudioEnvelopeBuckets.empty() ||
        !gc::EnvelopeIndexRange(StartSec, EndSec, AudioEnvelopeHeldBucketSec, First, Last) ||
        First >= AudioEnvelopeBuckets.Span())
        return false;
    AudioEnvelopeBucket All;
    if (!AudioEnvelopeBuckets.Range(First, std::min(Last, AudioEnvelopeBuckets.Span() - 1), All))
        return false;
    MinOut = All.MinValue;
    MaxOut = All.MaxValue;
    return true;
}

// The larger magnitude of the two extremes: -0.6 and 0.4 give 0.6. The result -1 means no data,
// which a caller can tell from silence at 0.
float GLVideo::GetAudioEnvelopePeak(double StartSec, double EndSec)
{
    float Min = 0.0f, Max = 0.0f;
    if (!GetAudioEnvelopeRange(StartSec, EndSec, Min, Max))
        return -1.0f;
    return std::max(std::fabs(Min), std::fabs(Max));
}

// Copies the span as a dense row of buckets from the finest level that fits about twice
// TargetSamples. StartSecOut is the start of the first bucket copied, which may lie before
// StartSec, and BucketSecOut is the width of that level. The result is false when the row holds
// only empty buckets, though OutBuckets then still contains them.
bool GLVideo::CopyAudioEnvelopeLod(double StartSec, double EndSec, int TargetSamples,
                                   std::vector<AudioEnvelopeBucket>& OutBuckets, double& StartSecOut,
                                   double& BucketSecOut)
{
    OutBuckets.clear();
    StartSecOut = 0.0;
    BucketSecOut = 0.0;
    std::lock_guard<std::mutex> Lock(AudioEnvelopeMutex);
    if (!std::isfinite(StartSec) || !std::isfinite(EndSec) || !(AudioEnvelopeHeldBucketSec > 0.000001) ||
        AudioEnvelopeBuckets.empty())
        return false;
    const double Start = std::max(std::min(StartSec, EndSec), 0.0);
    const double End = std::max(std::max(StartSec, EndSec), Start);
    if (bAudioEnvelopeMipDirty || AudioEnvelopeMipLevels.empty()) {
        try {
            gc::BuildCoarserEnvelopeLevels(AudioEnvelopeBuckets, AudioEnvelopeMipLevels);
        } catch (const std::bad_alloc&) {
            // A pyramid built halfway is thrown away. The dirty flag stays set, so the next call
            // tries again.
            AudioEnvelopeMipLevels.clear();
            return false;
        }
        bAudioEnvelopeMipDirty = false;
    }
    const double Budget = 2.0 * std::max(TargetSamples, 32);
    std::size_t Level = 0;
    double Width = AudioEnvelopeHeldBucketSec;
    // Climbs one level at a time while the span needs too many buckets. For 60 s at 2 ms and 500
    // samples the budget is 1000: the count falls from 30001 to 939 at level 5, whose buckets are
    // 64 ms wide. The top of the pyramid ends the climb even when the budget is not met.
    while (Level + 1 < AudioEnvelopeMipLevels.size() && std::ceil((End - Start) / Width) + 1.0 > Budget) {
        ++Level;
        Width *= 2.0;
    }
    // Level 0 of the pyramid is only the empty placeholder, so the finest data comes from the
    // buckets themselves.
    const gc::Envelope& Buckets = Level == 0 ? AudioEnvelopeBuckets : AudioEnvelopeMipLevels[Level];
    std::size_t First = 0, Last = 0;
    if (!gc::EnvelopeIndexRange(Start, End, Width, First, Last) || First >= Buckets.Span())
        return false;
    Buckets.CopyDense(First, std::min(Last, Buckets.Span() - 1), OutBuckets);
    StartSecOut = static_cast<double>(First) * Width;
    BucketSecOut = Width;
    return std::any_of(OutBuckets.begin(), OutBuckets.end(), [](const AudioEnvelopeBucket& B) { return !gc::IsEmpty(B); });
}

// ----
// [Thumbnail queries]
// ----

bool GLVideo::HasTimelineThumbnails()
{
    std::lock_guard<std::mutex> Lock(TimelineThumbnailMutex);
    return !TimelineThumbnails.empty();
}

// The counter is shared by all videos, so sets of two different videos do not carry the same
// revision and a viewer that compares revisions notices a change of file. It starts at 1, which
// leaves 0 for having no set.
std::uint64_t GLVideo::NextTimelineThumbnailRevision()
{
    static std::atomic<std::uint64_t> Revisions{0};
    return ++Revisions;
}

bool GLVideo::CopyTimelineThumbnails(std::vector<TimelineThumbnail>& Out, std::uint64_t& RevisionOut)
{
    std::lock_guard<std::mutex> Lock(TimelineThumbnailMutex);
    // Pictures and revision are copied under one lock. Otherwise a new set could be paired with
    // the old number and look already shown.
    Out = TimelineThumbnails;
    RevisionOut = TimelineThumbnailRevision;
    return !Out.empty();
}

// ----
// [Preload protocol]
// ----

namespace {

double ClampProgress(double Value)
{
    return std::isfinite(Value) ? std::clamp(Value, 0.0, 1.0) : 0.0;
}

// Releases State after its job has finished or, not yet started, will leave the object alone.
void StopPreload(std::shared_ptr<GLVideo::PreloadJobState>& State, std::atomic<bool>& Cancel,
                 std::atomic<bool>& Preloading)
{
    // Cancel makes a running decoder leave its loops. Alive is cleared before Started is read,
    // while the job sets Started before it reads Alive, so either the wait below sees the job or
    // the job sees that it must not touch the video. Calling this from within the job itself would
    // wait forever.
    Cancel = true;
    if (State) {
        State->Alive = false;
        // The job holds the video's pointer and references to its members, so the caller may go on
        // to destroy or reuse them only once the job has finished.
        if (State->Started)
            while (!State->Finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        State.reset();
    }
    Preloading = false;
}

// Queues Body as a job (inline without a running job system), guarded by a fresh state.
void StartPreload(GLVideo* Video, std::shared_ptr<GLVideo::PreloadJobState>& Slot, std::atomic<bool>& Cancel,
                  std::atomic<bool>& Preloading, std::atomic<double>& Progress, const char* Label,
                  bool (*Decoder)(GLVideo*))
{
    // Any earlier job on this slot must have been stopped first: clearing Cancel here would let it
    // carry on.
    Cancel = false;
    Preloading = true;
    Progress = 0.0;
    auto State = std::make_shared<GLVideo::PreloadJobState>();
    State->Alive = true;
    Slot = State;
    // The state is captured by value, so a job still queued after StopPreload has reset the slot
    // can read Alive and leave. The video is reached only behind that test.
    auto Body = [Video, State, &Cancel, &Preloading, &Progress, Decoder] {
        State->Started = true;
        if (State->Alive) {
            bool bStored = false;
            try {
                bStored = Decoder(Video);
            } catch (const std::bad_alloc&) {
                // Out of memory: this file gets no result.
            }
            Preloading = false;
            if (Cancel)
                Progress = 0.0;
            // An idle desktop shows what arrived.
            if (bStored && p && p->pRend)
                p->pRend->invalidateFullFrame(RenderDamageReason::FullInvalidate);
        }
        // Set on the skipped path as well as after decoding, because StopPreload waits for it once
        // Started is seen.
        State->Finished = true;
    };
    // A queue that refuses the job falls through to running it here, and the caller then waits for
    // the whole decoding pass.
    if (p && p->pJobSystem && p->pJobSystem->IsRunning() && p->pJobSystem->Enqueue(Body, Label))
        return;
    Body();
}

bool HasStream(AVFormatContext* Format, AVMediaType Type)
{
    return Format && av_find_best_stream(Format, Type, -1, -1, nullptr, 0) >= 0;
}

} // namespace

double GLVideo::GetAudioEnvelopePreloadProgress() const
{
    return ClampProgress(AudioEnvelopePreloadProgress);
}

double GLVideo::GetTimelineThumbnailPreloadProgress() const
{
    return ClampProgress(TimelineThumbnailPreloadProgress);
}

// Replaces whatever preload was under way. A cache hit completes at once without a job, and a file
// without sound starts nothing.
void GLVideo::StartAudioEnvelopePreload()
{
    StopAudioEnvelopePreload();
    if (!HasStream(formatContext, AVMEDIA_TYPE_AUDIO))
        return;
    if (GLVideoLoadAudioEnvelopeCache(this)) {
        bAudioEnvelopePreloading = false;
        AudioEnvelopePreloadProgress = 1.0;
        return;
    }
    StartPreload(this, AudioEnvelopePreloadState, bAudioEnvelopePreloadCancel, bAudioEnvelopePreloading,
                 AudioEnvelopePreloadProgress, GLVideoCache::kAudioEnvelopeJobLabel, &GLVideoPreloadAudioEnvelope);
}

void GLVideo::StopAudioEnvelopePreload()
{
    StopPreload(AudioEnvelopePreloadState, bAudioEnvelopePreloadCancel, bAudioEnvelopePreloading);
}

// Follows the same order as the envelope: stop the old job, check for a stream, try the cache,
// then decode. The two preloads have separate states and cancel flags, so stopping one leaves the
// other running.
void GLVideo::StartTimelineThumbnailPreload()
{
    StopTimelineThumbnailPreload();
    if (!HasStream(formatContext, AVMEDIA_TYPE_VIDEO))
        return;
    if (GLVideoLoadTimelineThumbnailCache(this)) {
        bTimelineThumbnailPreloading = false;
        TimelineThumbnailPreloadProgress = 1.0;
        return;
    }
    StartPreload(this, TimelineThumbnailPreloadState, bTimelineThumbnailPreloadCancel, bTimelineThumbnailPreloading,
                 TimelineThumbnailPreloadProgress, GLVideoCache::kThumbnailJobLabel,
                 &GLVideoPreloadTimelineThumbnails);
}

void GLVideo::StopTimelineThumbnailPreload()
{
    StopPreload(TimelineThumbnailPreloadState, bTimelineThumbnailPreloadCancel, bTimelineThumbnailPreloading);
}

// ----
// [Decoders]
// ----

namespace {

// The FFmpeg objects of one decoding pass, released together.
struct DecodePass
{
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    SwrContext* Swr = nullptr;
    SwsContext* Sws = nullptr;
    // Index of the chosen stream in Format, -1 until Open has found one.
    int Stream = -1;

    // The free functions used here accept null, so an Open that failed at any step is cleaned up
    // by the same code as a finished pass.
    ~DecodePass()
    {
        sws_freeContext(Sws);
        swr_free(&Swr);
        av_packet_free(&Packet);
        av_frame_free(&Frame);
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
    }

    // Opens the file a second time with its own demuxer and decoder, so reading and seeking here
    // do not move the player's position. After false the object is good only for destruction.
    bool Open(const std::string& Path, AVMediaType Type)
    {
        // The file may have changed since the video opened it.
        if (MediaChunks::FindOversizedChunkInFile(Path)) {
            Core::Info("Video preload: %s\n", MediaChunks::ClaimsMoreThanHeldText(Path).c_str());
            return false;
        }
        if (avformat_open_input(&Format, Path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(Format, nullptr) < 0)
            return false;
        Stream = av_find_best_stream(Format, Type, -1, -1, nullptr, 0);
        if (Stream < 0)
            return false;
        const AVCodecParameters* Par = Format->streams[Stream]->codecpar;
        const std::int64_t FileBytes = GLVideoInternal::InputFileBytes(Format);
        // Tested before the decoder is opened, since frame buffers are sized by what the stream
        // declares. Only pictures have such a size, so sound skips the test.
        if (Type == AVMEDIA_TYPE_VIDEO && GLVideoInternal::PictureTooLarge(Par->width, Par->height, FileBytes)) {
            Core::Info("Video preload: the picture of %s is too large\n", Path.c_str());
            return false;
        }
        Codec = GLVideoInternal::OpenStreamDecoder(Format->streams[Stream]->codecpar, false,
                                                   GLVideoInternal::MaxPicturePixels(FileBytes));
        if (!Codec)
            return false;
        Frame = av_frame_alloc();
        Packet = av_packet_alloc();
        return Frame && Packet;
    }
};

} // namespace

// Decodes the whole sound track into a local envelope and swaps it in at the end, so queries see
// the former envelope or the finished one and no state between. Cancelling returns false and
// leaves the video's envelope as it was.
bool GLVideoPreloadAudioEnvelope(GLVideo* Video)
{
    if (!Video || Video->pFilename.empty() || !(Video->AudioEnvelopeBucketSec > 0.000001))
        return false;
    double Width = Video->AudioEnvelopeBucketSec; // doubled as the sound decoded needs
    DecodePass Pass;
    if (!Pass.Open(Video->pFilename, AVMEDIA_TYPE_AUDIO))
        return false;
    AVCodecContext* Codec = Pass.Codec;
    const int Rate = Codec->sample_rate;
    const int Channels = Codec->ch_layout.nb_channels;
    if (Rate <= 0 || Channels < 1)
        return false;
    // Rate and channel layout stay the same. Only the sample format changes, to interleaved
    // floats, so that one pass over a single array finds the extremes of all channels together.
    if (swr_alloc_set_opts2(&Pass.Swr, &Codec->ch_layout, AV_SAMPLE_FMT_FLT, Rate, &Codec->ch_layout,
                            Codec->sample_fmt, Rate, 0, nullptr) < 0 ||
        swr_init(Pass.Swr) < 0)
        return false;

    const std::int64_t DurationUs = Pass.Format->duration;
    const double DurationSec = DurationUs > 0 && DurationUs != AV_NOPTS_VALUE ? DurationUs / 1000000.0 : 0.0;
    gc::Envelope Buckets; // grows with what decodes
    std::vector<float> Samples;
    bool bSeen = false;
    double DecodedEnd = 0.0; // where the last block of sound ends
    const std::atomic<bool>& Cancel = Video->bAudioEnvelopePreloadCancel;

    // Takes the frames the decoder has ready, since one packet may yield none or several. It is
    // used after each packet and once more for the final drain.
    auto TakeFrames = [&] {
        while (!Cancel && avcodec_receive_frame(Codec, Pass.Frame) >= 0) {
            const double Start = std::max<double>(FramePtsUs(Pass.Format, Pass.Stream, Pass.Frame), 0.0) / 1000000.0;
            const std::int64_t Capacity = av_rescale_rnd(swr_get_delay(Pass.Swr, Rate) + Pass.Frame->nb_samples,
                                                         Rate, Rate, AV_ROUND_UP);
            // Bounds the buffer to 2^24 sample frames per channel before it is sized. A frame
            // beyond that, or an empty one, is passed over.
            if (Capacity >= 1 && Capacity <= (1 << 24)) {
                Samples.resize(static_cast<std::size_t>(Capacity) * static_cast<std::size_t>(Channels));
                std::uint8_t* Out = reinterpret_cast<std::uint8_t*>(Samples.data());
                const int Converted =
                    swr_convert(Pass.Swr, &Out, static_cast<int>(Capacity),
                                const_cast<const std::uint8_t**>(Pass.Frame->extended_data), Pass.Frame->nb_samples);
                if (Converted >= 1) {
                    // swr_convert counts samples per channel: 1024 converted stereo frames are
                    // 2048 floats. The buffer may be longer than that, and its tail must not enter
                    // the extremes.
                    const auto End = Samples.begin() + static_cast<std::ptrdiff_t>(Converted) * Channels;
                    const auto [Lo, Hi] = std::minmax_element(Samples.begin(), End);
                    const double BlockEnd = Start + static_cast<double>(Converted) / Rate;
                    if (gc::AccumulateEnvelope(Buckets, Start, BlockEnd, *Lo, *Hi, Width,
                                               static_cast<std::uint64_t>(Converted))) {
                        bSeen = true;
                        DecodedEnd = std::max(DecodedEnd, BlockEnd);
                    }
                    // The claimed duration serves only for progress and the log message below, so
                    // a wrong one cannot distort the envelope. Progress is capped at 1 when the
                    // sound runs longer than claimed.
                    if (DurationSec > 0.0)
                        Video->AudioEnvelopePreloadProgress = std::min(1.0, BlockEnd / std::max(DurationSec, 1e-9));
                }
            }
            av_frame_unref(Pass.Frame);
        }
    };

    for (;;) {
        const int Read = av_read_frame(Pass.Format, Pass.Packet);
        if (Cancel) {
            av_packet_unref(Pass.Packet);
            return false;
        }
        if (Read < 0)
            break;
        if (Pass.Packet->stream_index == Pass.Stream && avcodec_send_packet(Codec, Pass.Packet) >= 0)
            TakeFrames();
        av_packet_unref(Pass.Packet);
    }
    // A null packet tells the decoder that the input has ended, which releases the frames it still
    // holds back. Without it the last moments of sound could be missing.
    if (!Cancel && avcodec_send_packet(Codec, nullptr) >= 0)
        TakeFrames();
    if (Cancel)
        return false;
    if (bSeen && DurationSec > 0.0 && gc::DurationNotBorneOut(DurationSec, DecodedEnd))
        Core::Info("Video preload: %s claims %.3f s, but its sound ends at %.3f s\n", Video->pFilename.c_str(),
                   DurationSec, DecodedEnd);
    {
        std::lock_guard<std::mutex> Lock(Video->AudioEnvelopeMutex);
        // Buckets and width change under one lock, because an index means a time only with the
        // width it was made for. The old levels go with them.
        Video->AudioEnvelopeBuckets.swap(Buckets);
        Video->AudioEnvelopeHeldBucketSec = Width;
        Video->AudioEnvelopeMipLevels.clear();
        Video->bAudioEnvelopeAvailable = bSeen;
        Video->bAudioEnvelopeMipDirty = true;
    }
    Video->AudioEnvelopePreloadProgress = bSeen ? 1.0 : 0.0;
    if (bSeen)
        GLVideoSaveAudioEnvelopeCache(Video);
    return bSeen;
}

// Seeks to one target after another, keeps the nearest decodable frame for each and publishes the
// finished list in one step. Targets without a picture are left out, so the list may be shorter
// than asked.
bool GLVideoPreloadTimelineThumbnails(GLVideo* Video)
{
    if (!Video || Video->pFilename.empty())
        return false;
    const int W = Video->TimelineThumbnailWidth, H = Video->TimelineThumbnailHeight;
    const int Requested = Video->TimelineThumbnailCount;
    if (W < 1 || H < 1 || Requested < 1)
        return false;
    DecodePass Pass;
    if (!Pass.Open(Video->pFilename, AVMEDIA_TYPE_VIDEO))
        return false;
    // Alignment 1 packs the rows without padding: 160 by 90 needs 57600 bytes.
    const int Bytes = av_image_get_buffer_size(AV_PIX_FMT_BGRA, W, H, 1);
    if (Bytes < 1)
        return false;
    std::vector<std::uint8_t> Pixels(static_cast<std::size_t>(Bytes));
    std::uint8_t* Planes[4] = {};
    int Strides[4] = {};
    if (av_image_fill_arrays(Planes, Strides, Pixels.data(), AV_PIX_FMT_BGRA, W, H, 1) < 0)
        return false;
    const std::int64_t DurationUs = Pass.Format->duration;
    // The targets are fractions of the duration, so without a known one there is nothing to aim
    // at.
    if (DurationUs == AV_NOPTS_VALUE || DurationUs <= 1)
        return false;
    const double DurationSec = DurationUs / 1000000.0;
    AVCodecContext* Codec = Pass.Codec;
    AVStream* Stream = Pass.Format->streams[Pass.Stream];
    const std::int64_t StartTime = Pass.Format->start_time != AV_NOPTS_VALUE ? Pass.Format->start_time : 0;
    const std::atomic<bool>& Cancel = Video->bTimelineThumbnailPreloadCancel;

    const int Count = std::clamp(Requested, 1, gc::kMaxThumbnails);
    std::vector<GLVideo::TimelineThumbnail> List;
    for (int Index = 0; Index < Count && !Cancel; ++Index) {
        const std::int64_t Target = std::llround(gc::ThumbnailTargetSec(Index, Count, Requested, DurationSec) * 1000000.0);
        // Targets count from the start of the file, as FramePtsUs does, while the container's
        // clock may start elsewhere. With a start time of 1.4 s, a target of 5 s is sought at 6.4
        // s.
        bool bSeek = av_seek_frame(Pass.Format, -1, Target + StartTime, AVSEEK_FLAG_BACKWARD) >= 0;
        if (!bSeek)
            bSeek = av_seek_frame(Pass.Format, Pass.Stream, av_rescale_q(Target, AVRational{1, 1000000}, Stream->time_base),
                                  AVSEEK_FLAG_BACKWARD) >= 0;
        if (bSeek) {
            // Drops frames left from the previous target. It also brings back a decoder that was
            // drained with a null packet, which would otherwise refuse further input.
            avcodec_flush_buffers(Codec);
            GLVideo::TimelineThumbnail Best;
            std::int64_t BestDistance = -1;
            bool bDone = false, bAbandoned = false;
            auto Consider = [&] {
                while (!bDone && avcodec_receive_frame(Codec, Pass.Frame) >= 0) {
                    const std::int64_t Pts = FramePtsUs(Pass.Format, Pass.Stream, Pass.Frame);
                    const std::int64_t Distance = Pts > Target ? Pts - Target : Target - Pts;
                    // A backward seek lands at or before the target, so frames usually draw nearer
                    // until one reaches it and ends the search. For a target of 5.00 s, frames at
                    // 4.99 and 5.03 leave the first in place, as 10 ms beats 30 ms. On a tie the
                    // earlier one decoded stays.
                    if ((BestDistance < 0 || Distance < BestDistance) &&
                        GLVideoInternal::ScalableFormat(Pass.Frame->format)) {
                        // The scaler follows the frame's size and format, which may change.
                        Pass.Sws = sws_getCachedContext(Pass.Sws, Pass.Frame->width, Pass.Frame->height,
                                                        static_cast<AVPixelFormat>(Pass.Frame->format), W, H,
                                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                        if (Pass.Sws && Pass.Frame->width > 0 && Pass.Frame->height > 0 &&
                            sws_scale(Pass.Sws, Pass.Frame->data, Pass.Frame->linesize, 0, Pass.Frame->height, Planes,
                                      Strides) > 0) {
                            Best.TimeSec = std::max(static_cast<double>(Pts) / 1000000.0, 0.0);
                            Best.Width = W;
                            Best.Height = H;
                            // Copied, not moved: Planes points into Pixels, which the next frame
                            // is scaled into. Best changes only after a successful scale, so a
                            // failed one keeps the former picture.
                            Best.PixelsBGRA = Pixels;
                            BestDistance = Distance;
                        }
                    }
                    if (Pts >= Target)
                        bDone = true;
                    av_frame_unref(Pass.Frame);
                }
            };
            // The limit counts packets of all streams, which bounds the work for a target far from
            // its key frame. When it is reached, the nearest picture found so far is used.
            for (int Packets = 0; Packets < gc::kThumbnailPacketLimit && !bDone; ++Packets) {
                if (Cancel) {
                    bAbandoned = true;
                    break;
                }
                if (av_read_frame(Pass.Format, Pass.Packet) < 0)
                    break;
                if (Pass.Packet->stream_index == Pass.Stream && avcodec_send_packet(Codec, Pass.Packet) >= 0)
                    Consider();
                av_packet_unref(Pass.Packet);
            }
            // Drains the decoder only when no picture has turned up, as with a short file whose
            // few frames are still held back inside it.
            if (!bAbandoned && BestDistance < 0 && avcodec_send_packet(Codec, nullptr) >= 0)
                Consider();
            if (!bAbandoned && BestDistance >= 0)
                List.push_back(std::move(Best));
        }
        Video->TimelineThumbnailPreloadProgress = static_cast<double>(Index + 1) / Count;
    }
    // A cancelled pass publishes nothing, not even the pictures already made, so a partial set is
    // neither shown nor saved.
    if (Cancel || List.empty())
        return false;
    {
        std::lock_guard<std::mutex> Lock(Video->TimelineThumbnailMutex);
        Video->TimelineThumbnails.swap(List);
        Video->TimelineThumbnailRevision = GLVideo::NextTimelineThumbnailRevision();
    }
    Video->TimelineThumbnailPreloadProgress = 1.0;
    GLVideoSaveTimelineThumbnailCache(Video);
    return true;
}
