#pragma once
// GPUProfiler: GPU time per frame and per named scope from OpenGL timestamp queries, the
// frame's counters as the rendering code reports them, bounded histories, threshold alerts,
// a bottleneck guess and a table of tracked GPU resources. One per process (Get()).
//
// Frame loop (OpenGL thread):   BeginFrame; [BeginScope ... EndScope]*; EndFrame
// Reporters:                    IncrementCounter(&FrameCounters::TextureUploadBytes, n)
// Readers (any thread):         GetLatestSnapshot, GetSortedResources, the Track* calls
//
// Timestamps go into a ring of 8 query slots, one per frame in flight, and are read back
// about 8 frames later and only when the GPU has them: nothing here ever waits for the GPU.
// A frame whose slot is still pending goes untimed. Query entry points are loaded once per
// process through TarvikGetGLProcAddress; missing ones switch timing off, counters go on.
//
// Locks: ResultMutex guards the finished snapshots, ResourceMutex the resource table and
// the memory figures; the two are never held together. Histories and alerts belong to the
// thread that ends frames and are read there.
//
// Scope names and categories, and the strings of a ResourceDesc, are stored as pointers:
// pass strings that live for the whole run (normally literals).

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class GPUProfiler
{
public:
    static constexpr int kQueryRingSize = 8;
    static constexpr int kMaxGpuScopes = 128;
    static constexpr size_t kMaxResultRing = 4;
    static constexpr size_t kMaxHistory = 1024;
    static constexpr size_t kMaxAlerts = 256;

    // Frame statistics. The profiler only sums draws (the first six) and upload bytes; every
    // other meaning is its reporters'.
    struct FrameCounters
    {
        std::uint64_t DrawCalls = 0;
        std::uint64_t DrawArrays = 0;
        std::uint64_t DrawElements = 0;
        std::uint64_t DrawElementsBaseVertex = 0;
        std::uint64_t MultiDraw = 0;
        std::uint64_t InstancedDraws = 0;
        std::uint64_t ComputeDispatches = 0;
        std::uint64_t VerticesSubmitted = 0;
        std::uint64_t IndicesSubmitted = 0;
        std::uint64_t PrimitivesSubmitted = 0;
        std::uint64_t TextureBinds = 0;
        std::uint64_t SamplerBinds = 0;
        std::uint64_t ShaderSwitches = 0;
        std::uint64_t VAOBinds = 0;
        std::uint64_t VBOBinds = 0;
        std::uint64_t EBOBinds = 0;
        std::uint64_t FBOBinds = 0;
        std::uint64_t BlendStateChanges = 0;
        std::uint64_t ScissorChanges = 0;
        std::uint64_t ViewportChanges = 0;
        std::uint64_t UniformUpdates = 0;
        std::uint64_t UBOBinds = 0;
        std::uint64_t SSBOBinds = 0;
        std::uint64_t ClearOps = 0;
        std::uint64_t Readbacks = 0;
        std::uint64_t StateCacheHits = 0;
        std::uint64_t StateCacheMisses = 0;
        std::uint64_t BatchedSubmissions = 0;
        std::uint64_t BatchBreaks = 0;
        std::uint64_t PersistentMappedFrames = 0;
        std::uint64_t PersistentMappedBytes = 0;
        std::uint64_t PersistentMappedCapacityBytes = 0;
        std::uint64_t PersistentBufferWraps = 0;
        std::uint64_t PersistentBufferWaits = 0;
        std::uint64_t PersistentBufferFallbacks = 0;
        std::uint64_t AtlasPageCount = 0;
        std::uint64_t AtlasUsedPixels = 0;
        std::uint64_t AtlasUploads = 0;
        std::uint64_t AtlasMisses = 0;
        std::uint64_t ScreenPixels = 0;
        std::uint64_t DirtyPixels = 0;
        std::uint64_t DirtyRectangles = 0;
        std::uint64_t MergedDirtyRectangles = 0;
        std::uint64_t DamageEvents = 0;
        std::uint64_t FullRedraws = 0;
        std::uint64_t PartialRedraws = 0;
        std::uint64_t PresentCalls = 0;
        std::uint64_t TextureUploadCalls = 0;
        std::uint64_t TextureUploadBytes = 0;
        std::uint64_t BufferUploadCalls = 0;
        std::uint64_t BufferUploadBytes = 0;
        double GpuFrameTimeMs = 0.0;
    };
    using Counter = std::uint64_t FrameCounters::*;

    struct MemorySnapshot
    {
        std::uint64_t TotalTrackedBytes = 0;
        std::uint64_t PeakTrackedBytes = 0;
        std::uint64_t AllocationCount = 0;
        std::uint64_t ResourcesCreatedThisFrame = 0;
        std::uint64_t ResourcesDestroyedThisFrame = 0;
        std::uint64_t PeakFrame = 0;
    };

    struct ScopeResult
    {
        std::string Name;
        std::string Category;
        // From the frame's start.
        double StartMs = 0.0;
        double DurationMs = 0.0;
        std::uint32_t CallCount = 1;
        // Scopes begun earlier in the same frame, whatever their nesting.
        std::uint32_t Depth = 0;
        bool Available = true;
    };

    struct FrameSnapshot
    {
        FrameCounters Counters;
        double GpuFrameTimeMs = 0.0;
        // Not measured here; stay 0.
        double CpuSubmitTimeMs = 0.0;
        double SwapTimeMs = 0.0;
        double PresentWaitMs = 0.0;
        MemorySnapshot Memory;
        std::vector<ScopeResult> Scopes;
    };

    struct Capabilities
    {
        std::string Vendor = "Unknown";
        std::string Renderer = "Unknown";
        std::string GlVersion = "Unknown";
        std::string GlslVersion = "Unknown";
        int MaxTextureSize = 0;
        int MaxTextureUnits = 0;
        int MaxSamples = 0;
        int MaxUBOBindings = 0;
        int MaxSSBOBindings = 0;
        bool TimerQuerySupported = false;
        bool PipelineStatsSupported = false;
        bool VendorMemoryQueryNvidia = false;
        bool VendorMemoryQueryAti = false;
        bool DebugOutputSupported = false;
        // Kilobytes as the driver reports them; -1 when unknown.
        std::int64_t DriverDedicatedTotalKb = -1;
        std::int64_t DriverDedicatedAvailableKb = -1;
        std::int64_t DriverSystemTotalKb = -1;
        std::int64_t DriverSystemAvailableKb = -1;
    };

    struct RegisteredScope
    {
        const char* Name = nullptr;
        const char* Category = nullptr;
    };

    // ---- History and alerts ------------------------------------------------------------
    struct HistoryPoint
    {
        double TimeSeconds = 0.0;
        double Value = 0.0;
    };

    // Alerts fire when a value is strictly above its threshold.
    struct AlertThresholds
    {
        double GpuFrameWarnMs = 12.0;
        double GpuFrameErrorMs = 20.0;
        std::uint64_t DrawCallWarn = 5000;
        std::uint64_t DrawCallError = 10000;
        std::uint64_t UploadBytesWarn = 16777216;
        std::uint64_t ReadbackWarn = 1;
    };

    struct Alert
    {
        // "gpu_frame_slow", "gpu_frame_warn", "draw_call_error", "draw_call_warn",
        // "upload_warn" or "readback_warn".
        std::string Kind;
        std::string Detail;
        std::uint64_t FrameIndex = 0;
        double Value = 0.0;
        double Threshold = 0.0;
        // 1 warning, 2 error.
        std::uint8_t Severity = 1;
    };

    enum class Bottleneck : std::uint8_t
    {
        Unknown = 0,
        CpuBound = 1,
        GpuBound = 2,
        VSyncLimited = 3,
        FrameRateCapped = 4,
    };

    // ---- Resources ---------------------------------------------------------------------
    // The strings are stored as pointers and must outlive the record.
    struct ResourceDesc
    {
        std::uint64_t Id = 0;
        const char* Type = nullptr;
        const char* Owner = nullptr;
        std::uint32_t Width = 0;
        std::uint32_t Height = 0;
        std::uint32_t Depth = 0;
        std::uint32_t Layers = 0;
        std::uint32_t MipLevels = 0;
        std::uint32_t Samples = 0;
        const char* Format = nullptr;
        std::uint64_t Bytes = 0;
        std::uint64_t CreatedFrame = 0;
        bool IsCubemap = false;
    };

    // The one instance, created on first call.
    static GPUProfiler* Get();
    ~GPUProfiler();
    GPUProfiler(const GPUProfiler&) = delete;
    GPUProfiler& operator=(const GPUProfiler&) = delete;

    // ---- Switches (any thread) ---------------------------------------------------------
    // Off: frames, scopes and counters do nothing (EndFrame only clears the previous
    // counters). Timers gate the queries, counters the counter calls; resource tracking
    // follows its own switch alone.
    bool IsEnabled() const { return Enabled; }
    void SetEnabled(bool bOn) { Enabled = bOn; }
    bool TimersEnabled() const { return TimersOn; }
    void SetTimersEnabled(bool bOn) { TimersOn = bOn; }
    bool CountersEnabled() const { return CountersOn; }
    void SetCountersEnabled(bool bOn) { CountersOn = bOn; }
    bool MemoryTrackingEnabled() const { return MemTrackOn; }
    void SetMemoryTrackingEnabled(bool bOn) { MemTrackOn = bOn; }

    // ---- Frame (OpenGL thread) ---------------------------------------------------------
    void BeginFrame();
    void EndFrame();
    // A token for EndScope, 0 when no scope was opened (frame untimed, 128 scopes already).
    std::uint32_t BeginScope(const char* Name, const char* Category);
    void EndScope(std::uint32_t Token);
    void IncrementCounter(Counter Member, std::uint64_t n);
    void SetCounter(Counter Member, std::uint64_t v);

    // Deletes every query name (needs the context that made them) and forgets pending
    // results and the capabilities; snapshots, histories and counters stay. Call it before
    // the timed context goes away: the next frame starts afresh on the context then current,
    // where the old names would be invalid or someone else's.
    void ReleaseGLObjects();

    // ---- Capabilities ------------------------------------------------------------------
    // Queries first when not done yet (needs a current context then).
    const Capabilities& GetCapabilities();
    // Needs a current OpenGL context. Leaves no GL error pending.
    void QueryCapabilities();

    // ---- Results -----------------------------------------------------------------------
    // Any thread. The newest finished snapshot; before there is one but after a frame has
    // ended, only Counters (the previous frame's) and Memory of Out are filled. False for a
    // null Out or before the first EndFrame.
    bool GetLatestSnapshot(FrameSnapshot* Out);
    // Length in ms of the union of the snapshot's "GPU" scopes, "GPU Frame" and "Present"
    // left out.
    static double SumGpuRenderScopeMs(const FrameSnapshot& Snapshot);
    const std::vector<RegisteredScope>& GetRegisteredScopes() const { return RegisteredScopes; }

    // ---- History, alerts, bottleneck (frame thread) ------------------------------------
    const std::deque<HistoryPoint>& GetGpuFrameTimeHistory() const { return GpuFrameTimeHistory; }
    const std::deque<HistoryPoint>& GetDrawCallHistory() const { return DrawCallHistory; }
    // Per frame: buffer plus texture upload bytes.
    const std::deque<HistoryPoint>& GetTrackedMemoryHistory() const { return TrackedMemoryHistory; }
    const std::deque<Alert>& GetAlerts() const { return Alerts; }
    void ClearAlerts() { Alerts.clear(); }
    Bottleneck ClassifyBottleneck() const;

    // ---- Resource tracking (any thread; only while memory tracking is on) --------------
    // A known id is replaced: its old bytes leave the total and the allocation count stays.
    void TrackCreate(std::uint64_t Id, const ResourceDesc& Desc);
    void TrackResize(std::uint64_t Id, std::uint64_t NewBytes);
    void TrackDestroy(std::uint64_t Id);
    // Without the lock: other threads use GetSortedResources.
    const std::unordered_map<std::uint64_t, ResourceDesc>& GetResourceTable() const { return Resources; }
    // Largest first; with MaxBytes not 0, cut before the first record that takes the running
    // sum above it.
    std::vector<ResourceDesc> GetSortedResources(std::uint64_t MaxBytes);

    AlertThresholds Thresholds;

private:
    friend struct GPUProfilerTestAccess;

    struct ScopeEntry
    {
        std::string Name;
        std::string Category;
        std::uint32_t Depth = 0;
        bool Active = false;
        bool Ended = false;
    };

    struct QuerySlot
    {
        unsigned FrameBeginQuery = 0;
        unsigned FrameEndQuery = 0;
        std::array<unsigned, kMaxGpuScopes> ScopeBeginQueries{};
        std::array<unsigned, kMaxGpuScopes> ScopeEndQueries{};
        std::array<ScopeEntry, kMaxGpuScopes> Scopes;
        int ScopeCount = 0;
        FrameCounters Counters;
        bool Issued = false;
        bool Read = false;
    };

    GPUProfiler() = default;
    void DeleteQueries();

    // Non-blocking: false while the slot's results are not all there.
    bool ReadBackSlot(int SlotIndex);
    std::uint32_t EnsureScopeRegistered(const char* Name, const char* Category);
    // 32-bit FNV-1a; 0 for null.
    static std::uint32_t HashScopeName(const char* Name);
    void PushHistory(double TimeSeconds, double GpuMs, std::uint64_t Draws, std::uint64_t Bytes);
    void CheckAlerts(const FrameCounters& Counters, double GpuMs);
    void AppendAlert(const char* Kind, double Value, double Threshold, std::uint8_t Severity);
    void UpdatePeakLocked();
    bool TimingPossible() const;

    std::atomic<bool> Enabled{true};
    std::atomic<bool> TimersOn{true};
    std::atomic<bool> CountersOn{true};
    std::atomic<bool> MemTrackOn{true};

    std::array<QuerySlot, kQueryRingSize> QueryPool;
    int QueryHead = 0;
    // Frames ended so far. Atomic because resource tracking on other threads stamps peaks
    // and GetLatestSnapshot checks it.
    std::atomic<std::uint64_t> FrameIndex{0};
    int ActiveScopeCount = 0;
    bool CurrentFrameQueriesActive = false;

    std::mutex ResultMutex;
    FrameSnapshot LatestResult;
    std::deque<FrameSnapshot> ResultRing;
    // Written at each frame end under ResultMutex, since GetLatestSnapshot reads it.
    FrameCounters PreviousCounters;

    std::vector<RegisteredScope> RegisteredScopes;
    std::unordered_map<std::uint32_t, size_t> ScopeNameIndex;
    FrameCounters CurrentCounters;
    Capabilities Caps;
    bool CapsQueried = false;

    std::mutex ResourceMutex;
    std::unordered_map<std::uint64_t, ResourceDesc> Resources;
    MemorySnapshot CurrentMemory;

    std::deque<HistoryPoint> GpuFrameTimeHistory;
    std::deque<HistoryPoint> DrawCallHistory;
    std::deque<HistoryPoint> TrackedMemoryHistory;
    std::deque<Alert> Alerts;
    double SmoothedCpuMs = 0.0;
    double SmoothedGpuMs = 0.0;
    bool VSyncActive = false;
    double TargetFrameMs = 16.67;
};
