#pragma once
// One PipeWire output stream of interleaved 32-bit float samples. A producer thread pushes
// sample bytes into a FIFO capped at three seconds; the stream's process callback, on
// PipeWire's data thread at real-time priority where the system grants it, pulls whole frames
// from it and plays silence when it runs dry. The clock queries let the owner pace its
// producer and derive a playback position.
//
// Every stream is named "GLVideo" (media.type "Audio", media.category "Playback",
// media.role "Movie"): session managers and user rules match on that.
//
// Sections, in order: [Pure parts], [The player]

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;
struct spa_hook;

// ----
// [Pure parts]
// ----
// Usable without a daemon.

// The byte FIFO: the bytes from ReadPos to the end of Audio are queued. Consumed bytes are
// moved out only once more than half of the storage is consumed, and the storage keeps its
// capacity, so a steady producer and consumer settle without allocating.
struct PipeWireFifo
{
    std::vector<std::uint8_t> Audio;
    std::size_t ReadPos = 0;

    std::size_t Queued() const { return ReadPos < Audio.size() ? Audio.size() - ReadPos : 0; }
    // Compacts, drops the oldest bytes beyond CapBytes, then appends all of Data: the cap is
    // applied before the append, so a single push is never truncated.
    void Push(const std::uint8_t* Data, std::size_t Bytes, std::uint64_t CapBytes);
    // Copies min(Bytes, queued) bytes to Dst and returns the count; never compacts.
    std::size_t Pop(std::uint8_t* Dst, std::size_t Bytes);
    // Drops everything queued; the capacity stays.
    void Clear();
};

// Three seconds of audio at the given format; 0 for an unconfigured player.
std::uint64_t PipeWireFifoCapBytes(int SampleRate, std::size_t BytesPerFrame);

// Bytes one buffer of MaxSize bytes carries: whole frames of its whole capacity (not the
// frame count PipeWire asked for), 0 when BytesPerFrame is 0.
std::size_t PipeWireBufferBytes(std::uint32_t MaxSize, std::size_t BytesPerFrame);

// Fills Plane with PipeWireBufferBytes(MaxSize, BytesPerFrame) bytes: what Pop gives, then
// zeros (silence on underrun). Returns the chunk size. Pop is called once.
template <typename PopFn>
std::size_t PipeWireFillPlane(std::uint8_t* Plane, std::uint32_t MaxSize, std::size_t BytesPerFrame, PopFn&& Pop)
{
    const std::size_t Bytes = PipeWireBufferBytes(MaxSize, BytesPerFrame);
    if (Bytes == 0)
        return 0;
    const std::size_t Got = Pop(Plane, Bytes);
    for (std::size_t Index = Got; Index < Bytes; ++Index)
        Plane[Index] = 0;
    return Bytes;
}

// The fields of a stream time record the clock needs (PipeWire's pw_time).
struct PipeWireTimeRecord
{
    std::int64_t NowNs = 0; // CLOCK_MONOTONIC when the record was taken
    std::uint32_t RateNum = 0;
    std::uint32_t RateDenom = 0;
    std::uint64_t Ticks = 0;
    std::int64_t Delay = 0;
    std::uint64_t QueuedBytes = 0;
};

struct PipeWireClockReading
{
    double PresentedSec = 0; // audio that has left the device since the stream started
    double PwQueuedSec = 0;  // what PipeWire itself holds
};

// The record extrapolated to NowNs (CLOCK_MONOTONIC). A denominator of 0 counts a tick as
// 1/SampleRate seconds; a presented position below 0 is reported as 0. False when the
// format is unconfigured.
bool PipeWireClock(const PipeWireTimeRecord& Record, std::int64_t NowNs, int SampleRate, std::size_t BytesPerFrame,
                   PipeWireClockReading& Out);

// ----
// [The player]
// ----

class PipeWirePlayer
{
public:
    PipeWirePlayer() = default;
    ~PipeWirePlayer();
    PipeWirePlayer(const PipeWirePlayer&) = delete;
    PipeWirePlayer& operator=(const PipeWirePlayer&) = delete;

    // Creates and connects the stream, inactive. An initialised player keeps its first format
    // and returns true; a failure leaves the player unconfigured.
    bool Init(int sampleRate, int channels);
    // Tears everything down; idempotent. A destroyed player can be initialised again.
    void Destroy();
    // Starts or stops the stream's processing; the FIFO is kept either way.
    void SetActive(bool active);

    void Clear();
    // Appends whole frames of samples; the oldest beyond three seconds are dropped first.
    void PushBytes(const std::uint8_t* data, std::size_t bytes);
    std::size_t QueuedBytes();
    double QueuedSeconds();

    // The stream clock plus everything still queued (ours and PipeWire's).
    bool GetStreamTime(double* presentedSec, double* queuedSec);
    // The stream clock and what PipeWire itself has queued; false until the stream has run a
    // cycle (GetStreamTime then reports 0 presented).
    bool GetStreamTimePWOnly(double* presentedSec, double* pwQueuedSec);

    // Process cycles in a row that found the FIFO empty. Buffers are filled to their whole
    // capacity, so when the FIFO runs dry up to a few hundred milliseconds are still on
    // their way; once the stream has asked again and got nothing, everything pushed has
    // reached the graph. Owners that drain wait for this before they deactivate.
    std::uint64_t EmptyCycles() const { return m_emptyCycles.load(); }

    int SampleRate() const { return m_sampleRate; }
    int Channels() const { return m_channels; }

    // The process callback, on PipeWire's real-time thread; userdata is the player.
    static void OnProcess(void* userdata);

private:
    std::size_t PopBytes(std::uint8_t* dst, std::size_t bytes);
    // The clock reading; HasRecord tells whether the stream has a time record yet.
    bool ReadClock(double* presentedSec, double* pwQueuedSec, bool* hasRecord);

    int m_sampleRate = 0;
    int m_channels = 0;
    std::size_t m_bytesPerFrame = 0;
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_stream* m_stream = nullptr;
    spa_hook* m_streamListener = nullptr;
    std::mutex m_audioMutex; // guards m_fifo
    PipeWireFifo m_fifo;
    bool m_initialized = false;
    std::atomic<std::uint64_t> m_emptyCycles{0};
};
