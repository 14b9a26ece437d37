// Sections, in order: [Pure parts], [The player]
#include "deck/pipewire_player.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/pod/builder.h>

namespace {

// pw_init once per process, pw_deinit at exit.
struct PWInitOnce
{
    PWInitOnce() { pw_init(nullptr, nullptr); }
    ~PWInitOnce() { pw_deinit(); }
};

void pwInitOnce()
{
    // The first caller runs pw_init, callers arriving meanwhile wait for it, and later ones pass
    // straight through.
    static PWInitOnce Once;
}

// One table for every stream: only the process callback.
const pw_stream_events& StreamEvents()
{
    // Static because PipeWire keeps a pointer to the table rather than a copy, so it has to
    // outlive every stream.
    static const pw_stream_events Events = [] {
        pw_stream_events E{};
        E.version = 2;
        E.process = &PipeWirePlayer::OnProcess;
        return E;
    }();
    return Events;
}

constexpr std::uint64_t kFifoSeconds = 3;

std::int64_t MonotonicNowNs()
{
    // PipeWire 0.3.65 has no pw_stream_get_nsec; the record's "now" is CLOCK_MONOTONIC.
    timespec Now{};
    ::clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<std::int64_t>(Now.tv_sec) * 1000000000LL + Now.tv_nsec;
}

} // namespace

// ----
// [Pure parts]
// ----

void PipeWireFifo::Push(const std::uint8_t* Data, std::size_t Bytes, std::uint64_t CapBytes)
{
    if (!Data || Bytes == 0)
        return;
    // Popped bytes stay at the front until they exceed half the vector, which avoids shifting the
    // data on every push. With 1000 bytes stored and ReadPos at 600, the 600 are erased and 400
    // move down.
    if (ReadPos != 0 && ReadPos > Audio.size() / 2) {
        Audio.erase(Audio.begin(), Audio.begin() + static_cast<std::ptrdiff_t>(std::min(ReadPos, Audio.size())));
        ReadPos = 0;
    }
    // Drops the oldest audio. The check comes before the append, so the queue can hold the cap
    // plus one push. With a cap of 1152000 and 1200000 bytes queued, 48000 are skipped. As the cap
    // is a whole number of frames, frames stay aligned as long as pushes and pops are whole frames
    // too.
    if (Queued() > CapBytes)
        ReadPos = Audio.size() - static_cast<std::size_t>(CapBytes);
    Audio.insert(Audio.end(), Data, Data + Bytes);
}

// Returns fewer bytes than asked when the queue runs short and leaves the rest of Dst untouched.
// It only moves ReadPos; the space is reclaimed by a later Push.
std::size_t PipeWireFifo::Pop(std::uint8_t* Dst, std::size_t Bytes)
{
    const std::size_t Count = std::min(Bytes, Queued());
    if (Count > 0) {
        std::memcpy(Dst, Audio.data() + ReadPos, Count);
        ReadPos += Count;
    }
    return Count;
}

void PipeWireFifo::Clear()
{
    Audio.clear();
    ReadPos = 0;
}

std::uint64_t PipeWireFifoCapBytes(int SampleRate, std::size_t BytesPerFrame)
{
    if (SampleRate <= 0)
        return 0;
    // Stereo float at 48000 Hz gives 48000 * 8 * 3 = 1152000 bytes. Widening first keeps the
    // product from overflowing in int.
    return static_cast<std::uint64_t>(SampleRate) * static_cast<std::uint64_t>(BytesPerFrame) * kFifoSeconds;
}

std::size_t PipeWireBufferBytes(std::uint32_t MaxSize, std::size_t BytesPerFrame)
{
    if (BytesPerFrame == 0)
        return 0;
    // Rounds down to whole frames, so no frame is split across buffers: 4100 bytes at 8 per frame
    // gives 512 frames, or 4096 bytes.
    return BytesPerFrame * (MaxSize / BytesPerFrame);
}

// Works out how much audio has been heard by now from a record taken a little earlier. It returns
// false only for an unusable format, with Out left at zero.
bool PipeWireClock(const PipeWireTimeRecord& Record, std::int64_t NowNs, int SampleRate, std::size_t BytesPerFrame,
                   PipeWireClockReading& Out)
{
    Out = {};
    if (SampleRate <= 0 || BytesPerFrame == 0)
        return false;
    Out.PwQueuedSec = static_cast<double>(Record.QueuedBytes) / static_cast<double>(BytesPerFrame) / SampleRate;
    // Until the stream has run a cycle its record is empty (now 0): it has presented nothing.
    // Extrapolated, the empty record would count the machine's whole uptime as played.
    if (Record.NowNs <= 0)
        return true;
    // Without a valid rate one tick is taken to be one sample.
    const double SecondsPerTick = Record.RateDenom == 0 ? 1.0 / SampleRate
                                                        : static_cast<double>(Record.RateNum) / Record.RateDenom;
    double TicksSince = 0;
    if (SecondsPerTick > 0) {
        // A reading older than the record counts as no time passed, so it cannot pull the position
        // back.
        const std::int64_t ElapsedNs = std::max<std::int64_t>(0, NowNs - Record.NowNs);
        TicksSince = static_cast<double>(ElapsedNs) / 1e9 / SecondsPerTick;
    }
    // Ticks at the record, plus those since, minus those not yet audible. At 1/48000 s per tick,
    // 96000 ticks, 10 ms elapsed (480 ticks) and a delay of 2400 give 94080 ticks, or 1.96 s.
    const double Presented =
        (static_cast<double>(Record.Ticks) + TicksSince - static_cast<double>(Record.Delay)) * SecondsPerTick;
    // Just after the start the delay can exceed the ticks: 1000 ticks with a delay of 2400 would
    // be negative and reads as 0.
    Out.PresentedSec = Presented < 0 ? 0 : Presented;
    return true;
}

// ----
// [The player]
// ----

PipeWirePlayer::~PipeWirePlayer()
{
    Destroy();
    std::lock_guard<std::mutex> Guard(m_audioMutex);
    std::vector<std::uint8_t>().swap(m_fifo.Audio);
}

// Builds loop, context, core, stream and listener in that order, and starts the loop last. A
// failed step unlocks the loop before calling Destroy, which stops the loop thread and must not be
// called with the lock held.
bool PipeWirePlayer::Init(int sampleRate, int channels)
{
    pwInitOnce();
    // A second call keeps the running stream and its format even if the arguments differ: after
    // 48000 Hz, asking for 44100 returns true and stays at 48000. Changing the format takes a
    // Destroy first.
    if (m_initialized)
        return true;
    if (sampleRate <= 0 || channels <= 0)
        return false;
    m_sampleRate = sampleRate;
    m_channels = channels;
    // Four bytes per float sample, so stereo has 8 per frame. OnProcess reads this without a lock,
    // so it is set before the stream connects and zeroed only after the stream is gone.
    m_bytesPerFrame = static_cast<std::size_t>(channels) * 4;

    m_loop = pw_thread_loop_new("glvideo-audio", nullptr);
    if (!m_loop) {
        // Nothing was created, but the format must not stay set: a failed Init leaves the
        // player unconfigured.
        Destroy();
        return false;
    }

    pw_thread_loop_lock(m_loop);
    // The real-time client configuration: its RT module runs the process callback at real-time
    // priority where the system allows it. On a normal-priority thread a busy machine delays
    // cycles past the graph's deadline, and the graph plays on without what they carried.
    m_context = pw_context_new(pw_thread_loop_get_loop(m_loop),
                               pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (m_context)
        m_core = pw_context_connect(m_context, nullptr, 0);
    if (m_core) {
        pw_properties* Props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                                 PW_KEY_MEDIA_ROLE, "Movie", nullptr);
        m_stream = pw_stream_new(m_core, "GLVideo", Props); // takes Props, also on failure
    }
    // One check covers three failures: without a context there is no core, and without a core no
    // stream.
    if (!m_stream) {
        pw_thread_loop_unlock(m_loop);
        Destroy();
        return false;
    }

    // The non-throwing form lets a failed allocation take the same cleanup path as the other
    // steps. PipeWire links this hook into its own list, so it must stay in place while the stream
    // lives.
    m_streamListener = new (std::nothrow) spa_hook{};
    if (!m_streamListener) {
        pw_thread_loop_unlock(m_loop);
        Destroy();
        return false;
    }
    // PipeWire hands this pointer back to OnProcess, so the player must keep its address while the
    // stream exists.
    pw_stream_add_listener(m_stream, m_streamListener, &StreamEvents(), this);

    // The format description is built inside this array and Params points into it, so it has to
    // remain in scope until pw_stream_connect has read it.
    std::uint8_t Buffer[1024];
    spa_pod_builder Builder{};
    spa_pod_builder_init(&Builder, Buffer, sizeof(Buffer));
    spa_audio_info_raw Info{};
    Info.format = SPA_AUDIO_FORMAT_F32;
    Info.rate = static_cast<std::uint32_t>(sampleRate);
    Info.channels = static_cast<std::uint32_t>(channels);
    // Positions in SPA's order from FL: a mono stream declares FL, not MONO.
    const int Positioned = std::min(channels, static_cast<int>(SPA_AUDIO_MAX_CHANNELS));
    // Stereo becomes FL, FR. The bound keeps the writes inside the position array.
    for (int Index = 0; Index < Positioned; ++Index)
        Info.position[Index] = static_cast<std::uint32_t>(SPA_AUDIO_CHANNEL_FL + Index);
    const spa_pod* Params[1] = {spa_format_audio_raw_build(&Builder, SPA_PARAM_EnumFormat, &Info)};

    // With RT_PROCESS the callback runs on PipeWire's data thread rather than the loop thread, so
    // the loop lock does not protect the FIFO; m_audioMutex does. MAP_BUFFERS provides the memory
    // pointers that OnProcess writes to.
    const int Connected = Params[0] ? pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                                        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                                                     PW_STREAM_FLAG_MAP_BUFFERS |
                                                                                     PW_STREAM_FLAG_RT_PROCESS),
                                                        Params, 1)
                                    : -1;
    if (Connected < 0) {
        pw_thread_loop_unlock(m_loop);
        Destroy();
        return false;
    }
    pw_thread_loop_unlock(m_loop);

    if (pw_thread_loop_start(m_loop) < 0) {
        Destroy();
        return false;
    }
    m_initialized = true;
    // The stream starts paused, and audio flows only after SetActive(true).
    SetActive(false);
    return true;
}

// Also cleans up after a partly completed Init and may be called repeatedly, since each object is
// tested and its pointer reset. Objects go in reverse order of creation because each depends on
// the one made before it.
void PipeWirePlayer::Destroy()
{
    // The loop thread stops first, so no callback runs while the stream goes away.
    if (m_loop)
        pw_thread_loop_stop(m_loop);
    if (m_stream) {
        pw_stream_destroy(m_stream);
        m_stream = nullptr;
    }
    // Freed only after the stream, which still has the hook in its listener list until it is
    // destroyed.
    delete m_streamListener;
    m_streamListener = nullptr;
    if (m_core) {
        pw_core_disconnect(m_core);
        m_core = nullptr;
    }
    if (m_context) {
        pw_context_destroy(m_context);
        m_context = nullptr;
    }
    if (m_loop) {
        pw_thread_loop_destroy(m_loop);
        m_loop = nullptr;
    }
    {
        std::lock_guard<std::mutex> Guard(m_audioMutex);
        m_fifo.Clear();
    }
    // With the format at zero, ReadClock and QueuedSeconds report nothing instead of dividing by
    // zero.
    m_sampleRate = 0;
    m_channels = 0;
    m_bytesPerFrame = 0;
    m_initialized = false;
}

void PipeWirePlayer::SetActive(bool active)
{
    if (!m_stream || !m_loop)
        return;
    // Calls on the stream from outside the loop thread need the loop's lock.
    pw_thread_loop_lock(m_loop);
    pw_stream_set_active(m_stream, active);
    pw_thread_loop_unlock(m_loop);
}

void PipeWirePlayer::Clear()
{
    std::lock_guard<std::mutex> Guard(m_audioMutex);
    // Empties only this queue; audio already handed to PipeWire is not taken back.
    m_fifo.Clear();
}

void PipeWirePlayer::PushBytes(const std::uint8_t* data, std::size_t bytes)
{
    if (!data || bytes == 0)
        return;
    std::lock_guard<std::mutex> Guard(m_audioMutex);
    // On an unconfigured player the cap is 0, so each push discards what was queued before it.
    m_fifo.Push(data, bytes, PipeWireFifoCapBytes(m_sampleRate, m_bytesPerFrame));
}

std::size_t PipeWirePlayer::QueuedBytes()
{
    std::lock_guard<std::mutex> Guard(m_audioMutex);
    return m_fifo.Queued();
}

double PipeWirePlayer::QueuedSeconds()
{
    if (m_sampleRate <= 0 || m_bytesPerFrame == 0)
        return 0;
    // In stereo at 48000 Hz, 96000 bytes are 12000 frames, or 0.25 s.
    return static_cast<double>(QueuedBytes()) / static_cast<double>(m_bytesPerFrame) / m_sampleRate;
}

// Each output may be null. They are zeroed first, so a false return leaves zeros rather than old
// values.
bool PipeWirePlayer::ReadClock(double* presentedSec, double* pwQueuedSec, bool* hasRecord)
{
    if (hasRecord)
        *hasRecord = false;
    if (presentedSec)
        *presentedSec = 0;
    if (pwQueuedSec)
        *pwQueuedSec = 0;
    if (!m_stream || !m_loop || m_sampleRate <= 0 || m_bytesPerFrame == 0)
        return false;

    pw_time Time{};
    pw_thread_loop_lock(m_loop);
    const int Result = pw_stream_get_time_n(m_stream, &Time, sizeof(Time));
    // Taken right after the record and under the same lock, so time spent waiting for the lock
    // does not count as playback.
    const std::int64_t Now = MonotonicNowNs();
    pw_thread_loop_unlock(m_loop);
    if (Result < 0)
        return false;

    PipeWireTimeRecord Record;
    Record.NowNs = Time.now;
    Record.RateNum = Time.rate.num;
    Record.RateDenom = Time.rate.denom;
    Record.Ticks = Time.ticks;
    Record.Delay = Time.delay;
    Record.QueuedBytes = Time.queued;
    PipeWireClockReading Reading;
    if (!PipeWireClock(Record, Now, m_sampleRate, m_bytesPerFrame, Reading))
        return false;
    // Tells a true position of 0 from a stream that has not run a cycle yet; the function returns
    // true in both cases.
    if (hasRecord)
        *hasRecord = Record.NowNs > 0;
    if (presentedSec)
        *presentedSec = Reading.PresentedSec;
    if (pwQueuedSec)
        *pwQueuedSec = Reading.PwQueuedSec;
    return true;
}

bool PipeWirePlayer::GetStreamTimePWOnly(double* presentedSec, double* pwQueuedSec)
{
    // Before its first cycle the stream's position is unknown: the first record may start at
    // the ticks of a driver that has long been running.
    bool HasRecord = false;
    return ReadClock(presentedSec, pwQueuedSec, &HasRecord) && HasRecord;
}

// Unlike GetStreamTimePWOnly this also succeeds before the first cycle, reporting position 0. The
// queued total adds this player's FIFO to PipeWire's own queue; the two are read one after the
// other, so the sum is an estimate if a cycle runs in between.
bool PipeWirePlayer::GetStreamTime(double* presentedSec, double* queuedSec)
{
    if (presentedSec)
        *presentedSec = 0;
    if (queuedSec)
        *queuedSec = 0;
    double Presented = 0, PwQueued = 0;
    if (!ReadClock(&Presented, &PwQueued, nullptr))
        return false;
    if (presentedSec)
        *presentedSec = Presented;
    // The loop lock is released before the FIFO mutex is taken.
    if (queuedSec)
        *queuedSec = QueuedSeconds() + PwQueued;
    return true;
}

std::size_t PipeWirePlayer::PopBytes(std::uint8_t* dst, std::size_t bytes)
{
    std::lock_guard<std::mutex> Guard(m_audioMutex);
    return m_fifo.Pop(dst, bytes);
}

void PipeWirePlayer::OnProcess(void* userdata)
{
    auto* Player = static_cast<PipeWirePlayer*>(userdata);
    if (!Player || !Player->m_stream)
        return;
    pw_buffer* Buffer = pw_stream_dequeue_buffer(Player->m_stream);
    // No free buffer this cycle: the FIFO is left as it is and its audio waits for the next one.
    if (!Buffer)
        return;
    spa_buffer* Spa = Buffer->buffer;
    if (Spa && Spa->n_datas > 0 && Spa->datas[0].data && Spa->datas[0].chunk) {
        spa_data& Plane = Spa->datas[0];
        // Kept apart from Size because the empty-cycle count depends on what the FIFO delivered,
        // not on the size reported for the plane.
        std::size_t Popped = 0;
        const std::size_t Size = PipeWireFillPlane(static_cast<std::uint8_t*>(Plane.data), Plane.maxsize,
                                                   Player->m_bytesPerFrame,
                                                   [Player, &Popped](std::uint8_t* Dst, std::size_t Bytes) {
                                                       Popped = Player->PopBytes(Dst, Bytes);
                                                       return Popped;
                                                   });
        // Counts empty cycles in a row; a single cycle with audio sets it back to 0.
        if (Popped == 0)
            Player->m_emptyCycles.fetch_add(1);
        else
            Player->m_emptyCycles.store(0);
        // Tells PipeWire which part of the plane is valid: from the start, Size bytes long, with
        // one frame per stride (8 bytes in stereo).
        Plane.chunk->offset = 0;
        Plane.chunk->stride = static_cast<std::int32_t>(Player->m_bytesPerFrame);
        Plane.chunk->size = static_cast<std::uint32_t>(Size);
    }
    // Every dequeued buffer goes back, even one that could not be filled; otherwise the stream
    // would run out of buffers.
    pw_stream_queue_buffer(Player->m_stream, Buffer);
}
