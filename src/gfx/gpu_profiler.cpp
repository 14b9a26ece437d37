// GPUProfiler: the timestamp queries and their late read-back, the per-frame counters,
// snapshots, histories, alerts and the table of tracked GPU resources.
//
// Sections, in order: [Query entry points], [Small helpers], [Capabilities],
// [Frames and scopes], [Read-back and snapshots], [History and alerts], [Resource tracking]
#include "gfx/gpu_profiler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_proc_loader.h"

namespace {

// Breaks the build when a counter is added or dropped, so the figure must move with the struct: 51
// times 8 plus 8 makes 416 bytes. A Counter member pointer can reach the integers but not the
// double.
static_assert(sizeof(GPUProfiler::FrameCounters) == 52 * 8, "51 uint64 counters and one double");

// ----
// [Query entry points]
// ----
// Loaded once per process; any of them may be null on an old driver.
struct QueryFunctions
{
    PFNGLGENQUERIESPROC GenQueries = nullptr;
    PFNGLDELETEQUERIESPROC DeleteQueries = nullptr;
    PFNGLBEGINQUERYPROC BeginQuery = nullptr;
    PFNGLENDQUERYPROC EndQuery = nullptr;
    PFNGLQUERYCOUNTERPROC QueryCounter = nullptr;
    PFNGLGETQUERYOBJECTIVPROC GetQueryObjectiv = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC GetQueryObjectui64v = nullptr;
    PFNGLGETINTEGERI_VPROC GetIntegeri_v = nullptr;
    PFNGLGETSTRINGIPROC GetStringi = nullptr;
    PFNGLDEBUGMESSAGECALLBACKPROC DebugMessageCallback = nullptr;
};

// Starts out all null without running any code, so DeleteQueries can read it directly to learn
// whether a lookup ever happened. Everything else goes through Query().
QueryFunctions GQuery;
std::once_flag GQueryLoaded;

// Fn is deduced from the table field, so nothing checks that the name fits the pointer's
// signature: field and string have to agree at each call.
template <typename Fn>
void Load(Fn& Out, const char* Name)
{
    Out = reinterpret_cast<Fn>(TarvikGetGLProcAddress(Name));
}

// The first caller fills the whole table and threads arriving meanwhile wait for it; later calls
// only pass the once flag, which keeps this cheap enough to use for each scope. The table stays as
// loaded for the rest of the process, across ReleaseGLObjects too.
const QueryFunctions& Query()
{
    std::call_once(GQueryLoaded, [] {
        Load(GQuery.GenQueries, "glGenQueries");
        Load(GQuery.DeleteQueries, "glDeleteQueries");
        Load(GQuery.BeginQuery, "glBeginQuery");
        Load(GQuery.EndQuery, "glEndQuery");
        Load(GQuery.QueryCounter, "glQueryCounter");
        Load(GQuery.GetQueryObjectiv, "glGetQueryObjectiv");
        Load(GQuery.GetQueryObjectui64v, "glGetQueryObjectui64v");
        Load(GQuery.GetIntegeri_v, "glGetIntegeri_v");
        Load(GQuery.GetStringi, "glGetStringi");
        Load(GQuery.DebugMessageCallback, "glDebugMessageCallback");
    });
    return GQuery;
}

// ----
// [Small helpers]
// ----

std::string GLString(GLenum Name)
{
    // glGetString gives null on an error, and building a std::string from null is undefined.
    const GLubyte* Text = glGetString(Name);
    return Text ? reinterpret_cast<const char*>(Text) : "Unknown";
}

int GLInt(GLenum Name)
{
    // glGetIntegerv leaves the value alone when it rejects the name, so a limit this context does
    // not know reads as 0. The error it raises stays pending until DrainGLErrors.
    GLint Value = 0;
    glGetIntegerv(Name, &Value);
    return Value;
}

// The driver may never stop reporting on a lost context, hence the bound.
void DrainGLErrors()
{
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// A plain sum of six counters: a draw reported under two of them counts twice, both in the history
// and against the alert limits.
std::uint64_t FrameDraws(const GPUProfiler::FrameCounters& C)
{
    return C.DrawCalls + C.DrawArrays + C.DrawElements + C.DrawElementsBaseVertex + C.MultiDraw + C.InstancedDraws;
}

std::uint64_t FrameUploadBytes(const GPUProfiler::FrameCounters& C)
{
    return C.BufferUploadBytes + C.TextureUploadBytes;
}

// Monotonic, so history times never run backwards when the system clock is set. The starting point
// is arbitrary: only differences between two values mean anything.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool QueryAvailable(const QueryFunctions& Q, unsigned Name)
{
    // 0 marks a query that was never made; asking GL about it would raise an error.
    if (Name == 0)
        return false;
    GLint Available = GL_FALSE;
    Q.GetQueryObjectiv(Name, GL_QUERY_RESULT_AVAILABLE, &Available);
    return Available != GL_FALSE;
}

// Asking for GL_QUERY_RESULT blocks until the GPU has delivered it. Call this only after
// QueryAvailable has returned true for the same name, or the read-back starts to wait.
std::uint64_t QueryResult(const QueryFunctions& Q, unsigned Name)
{
    GLuint64 Value = 0;
    Q.GetQueryObjectui64v(Name, GL_QUERY_RESULT, &Value);
    return Value;
}

// A new query name in Name when it is 0; false when none could be made.
bool EnsureQuery(const QueryFunctions& Q, unsigned& Name)
{
    // Names stay in their slot and are used again on each round of the ring, so creation stops
    // once the slots have met their largest scope count. The ceiling is 8 slots times (2 + 2 *
    // 128), or 2064 names.
    if (Name == 0) {
        GLuint NewName = 0;
        Q.GenQueries(1, &NewName);
        Name = NewName;
    }
    return Name != 0;
}

// Appends first and then trims from the front, so the newest entries survive. With a limit of 4,
// pushing a fifth element drops the first.
template <typename T>
void PushBounded(std::deque<T>& Deque, T Value, size_t Limit)
{
    Deque.push_back(std::move(Value));
    while (Deque.size() > Limit)
        Deque.pop_front();
}

} // namespace

GPUProfiler* GPUProfiler::Get()
{
    static GPUProfiler Instance;
    return &Instance;
}

GPUProfiler::~GPUProfiler()
{
    // Finds only zero names, and so makes no GL call, when ReleaseGLObjects was the last to touch
    // the slots.
    DeleteQueries();
}

void GPUProfiler::DeleteQueries()
{
    // Only when a frame loaded the table: exit must not be the first GL lookup.
    const PFNGLDELETEQUERIESPROC Delete = GQuery.DeleteQueries;
    if (!Delete)
        return;
    // Zeroing the name makes a second pass harmless and lets EnsureQuery create a new one later.
    auto DeleteName = [&](unsigned& Name) {
        if (Name != 0) {
            const GLuint Id = Name;
            Delete(1, &Id);
            Name = 0;
        }
    };
    for (QuerySlot& Slot : QueryPool) {
        DeleteName(Slot.FrameBeginQuery);
        DeleteName(Slot.FrameEndQuery);
        for (int i = 0; i < kMaxGpuScopes; ++i) {
            DeleteName(Slot.ScopeBeginQueries[i]);
            DeleteName(Slot.ScopeEndQueries[i]);
        }
    }
}

// The deletion comes first, while the context that made the names is current. Clearing Issued
// keeps ReadBackSlot from asking for results of deleted queries, and clearing CapsQueried makes
// the next BeginFrame question the new context before it times anything.
void GPUProfiler::ReleaseGLObjects()
{
    DeleteQueries();
    for (QuerySlot& Slot : QueryPool) {
        Slot.ScopeCount = 0;
        Slot.Issued = false;
        Slot.Read = false;
    }
    QueryHead = 0;
    ActiveScopeCount = 0;
    CurrentFrameQueriesActive = false;
    CapsQueried = false;
}

// ----
// [Capabilities]
// ----

const GPUProfiler::Capabilities& GPUProfiler::GetCapabilities()
{
    if (!CapsQueried)
        QueryCapabilities();
    return Caps;
}

void GPUProfiler::QueryCapabilities()
{
    const QueryFunctions& Q = Query();
    // Filled as a local and moved into Caps at the end, so fields from an earlier context cannot
    // linger: what this one does not report falls back to its default, such as -1 for the memory
    // figures.
    Capabilities C;
    C.Vendor = GLString(GL_VENDOR);
    C.Renderer = GLString(GL_RENDERER);
    C.GlVersion = GLString(GL_VERSION);
    C.GlslVersion = GLString(GL_SHADING_LANGUAGE_VERSION);
    C.MaxTextureSize = GLInt(GL_MAX_TEXTURE_SIZE);
    C.MaxTextureUnits = GLInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    C.MaxSamples = GLInt(GL_MAX_SAMPLES);
    C.MaxUBOBindings = GLInt(GL_MAX_UNIFORM_BUFFER_BINDINGS);
    C.MaxSSBOBindings = GLInt(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS);

    int Major = 0, Minor = 0;
    // Timestamp queries are core from OpenGL 3.3. "4.6.0" parses as 4 and 6 and passes, "3.2" does
    // not, and a string that does not start with a number, as on OpenGL ES, matches nothing; those
    // cases are left to the extension names below.
    if (std::sscanf(C.GlVersion.c_str(), "%d.%d", &Major, &Minor) == 2)
        C.TimerQuerySupported = Major > 3 || (Major == 3 && Minor > 2);

    // A core context has no single extension string: the query raises GL_INVALID_ENUM,
    // cleared below so that the next glGetError elsewhere does not take it for its own.
    std::string Extensions;
    if (const GLubyte* All = glGetString(GL_EXTENSIONS)) {
        Extensions = reinterpret_cast<const char*>(All);
    } else if (Q.GetStringi) {
        const int Count = GLInt(GL_NUM_EXTENSIONS);
        for (int i = 0; i < Count; ++i) {
            // The space keeps neighbouring names apart; run together they could form a false match
            // in the search below.
            if (const GLubyte* Name = Q.GetStringi(GL_EXTENSIONS, GLuint(i)))
                Extensions.append(reinterpret_cast<const char*>(Name)).push_back(' ');
        }
    }
    auto Has = [&](const char* Name) { return Extensions.find(Name) != std::string::npos; };
    if (Has("GL_ARB_timer_query") || Has("GL_EXT_timer_query"))
        C.TimerQuerySupported = true;
    C.PipelineStatsSupported = Has("GL_ARB_pipeline_statistics_query");
    C.DebugOutputSupported = Has("GL_KHR_debug") || Has("GL_ARB_debug_output");
    C.VendorMemoryQueryNvidia = Has("GL_NVX_gpu_memory_info");
    C.VendorMemoryQueryAti = Has("GL_ATI_meminfo");
    // The last word on support: a driver may announce the feature and still lack an entry point.
    // BeginFrame calls QueryCounter unchecked on the strength of this line, so keep every function
    // that timing needs in the condition.
    C.TimerQuerySupported = C.TimerQuerySupported && Q.GenQueries && Q.QueryCounter && Q.GetQueryObjectiv &&
                            Q.GetQueryObjectui64v;

    if (C.VendorMemoryQueryNvidia) {
        C.DriverDedicatedTotalKb = GLInt(0x9048);     // GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX
        C.DriverDedicatedAvailableKb = GLInt(0x9049); // GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX
    }
    if (C.VendorMemoryQueryAti) {
        GLint Free[4] = {0, 0, 0, 0};
        glGetIntegerv(0x87FB, Free); // GL_VBO_FREE_MEMORY_ATI
        C.DriverSystemTotalKb = Free[0];
        C.DriverSystemAvailableKb = Free[1];
        C.DriverDedicatedTotalKb = Free[2];
        C.DriverDedicatedAvailableKb = Free[3];
    }
    // Also discards errors that were already pending before this function was called.
    DrainGLErrors();
    Caps = std::move(C);
    CapsQueried = true;
}

// ----
// [Frames and scopes]
// ----

bool GPUProfiler::TimingPossible() const
{
    // Tested again during the frame because another thread may flip the switch at any moment. A
    // frame whose timers go off halfway is never marked Issued, so its slot is simply used again
    // on the next round.
    return TimersOn && Caps.TimerQuerySupported;
}

void GPUProfiler::BeginFrame()
{
    if (!Enabled)
        return;
    if (!CapsQueried)
        QueryCapabilities();
    ActiveScopeCount = 0;
    // The counters start over here and not in EndFrame, so whatever is reported between EndFrame
    // and the next BeginFrame is lost.
    CurrentCounters = FrameCounters{};
    CurrentFrameQueriesActive = false;
    if (!TimingPossible())
        return;

    // EndFrame has already tried to read this slot when it moved the head here; the check below
    // gives late results one more chance. If they are still missing, the slot keeps them and is
    // tried again when the ring comes round.
    QuerySlot& Slot = QueryPool[QueryHead];
    // Results still out: this frame goes untimed rather than waiting.
    if (Slot.Issued && !Slot.Read && !ReadBackSlot(QueryHead))
        return;
    Slot.ScopeCount = 0;
    Slot.Issued = false;
    Slot.Read = false;
    const QueryFunctions& Q = Query();
    // Both names are secured before the first timestamp is issued, so a timed frame can always be
    // closed.
    if (!EnsureQuery(Q, Slot.FrameBeginQuery) || !EnsureQuery(Q, Slot.FrameEndQuery))
        return;
    // The GPU writes the time when it reaches this command, not when the call is made. Timestamps,
    // unlike elapsed-time queries, may also overlap freely, which is what lets scopes nest inside
    // the frame.
    Q.QueryCounter(Slot.FrameBeginQuery, GL_TIMESTAMP);
    CurrentFrameQueriesActive = true;
}

void GPUProfiler::EndFrame()
{
    if (!Enabled) {
        std::lock_guard<std::mutex> Lock(ResultMutex);
        PreviousCounters = FrameCounters{};
        return;
    }
    const QueryFunctions& Q = Query();
    if (TimingPossible() && CurrentFrameQueriesActive && Q.QueryCounter) {
        QuerySlot& Slot = QueryPool[QueryHead];
        Q.QueryCounter(Slot.FrameEndQuery, GL_TIMESTAMP);
        // Kept with the queries so that the snapshot, built frames later, pairs the GPU time with
        // the counters of the same frame.
        Slot.Counters = CurrentCounters;
        Slot.Issued = true;
        Slot.Read = false;
    }
    // Scopes between frames would land in the next slot, which may still hold results.
    CurrentFrameQueriesActive = false;

    // The oldest slot, issued seven frames ago.
    const int Oldest = (QueryHead + 1) % kQueryRingSize;
    ReadBackSlot(Oldest);
    // The slot just read becomes the next frame's. With the head at 7, Oldest is 0: the frame
    // recorded there seven frames earlier is read now and overwritten next.
    QueryHead = Oldest;

    // The newest finished GPU time, which belongs to an earlier frame than the counters passed on
    // with it below. It is 0 until a first result arrives and repeats while no new one does.
    double GpuMs = 0.0;
    {
        std::lock_guard<std::mutex> Lock(ResultMutex);
        PreviousCounters = CurrentCounters;
        if (!ResultRing.empty())
            GpuMs = ResultRing.back().GpuFrameTimeMs;
    }
    PushHistory(SteadySeconds(), GpuMs, FrameDraws(CurrentCounters), FrameUploadBytes(CurrentCounters));
    CheckAlerts(CurrentCounters, GpuMs);
    // Last, so that alerts raised above carry the index of the frame that is ending, counted from
    // 0.
    ++FrameIndex;
}

std::uint32_t GPUProfiler::HashScopeName(const char* Name)
{
    if (!Name)
        return 0;
    std::uint32_t Hash = 0x811C9DC5u;
    // Read as unsigned bytes, since a negative char would sign-extend and change the hash of
    // non-ASCII names. The 32-bit multiplication is meant to wrap.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(Name); *c; ++c) {
        Hash ^= *c;
        Hash *= 16777619u;
    }
    return Hash;
}

// The first registration of a name also fixes its category; later calls with another category
// change nothing here.
std::uint32_t GPUProfiler::EnsureScopeRegistered(const char* Name, const char* Category)
{
    const std::uint32_t Hash = HashScopeName(Name);
    // Colliding names share the first one's registration.
    if (ScopeNameIndex.find(Hash) == ScopeNameIndex.end()) {
        RegisteredScopes.push_back({Name, Category ? Category : ""});
        // The map holds an index, not a pointer, because the vector moves its elements as it
        // grows.
        ScopeNameIndex.emplace(Hash, RegisteredScopes.size() - 1);
    }
    return Hash;
}

std::uint32_t GPUProfiler::BeginScope(const char* Name, const char* Category)
{
    if (!Enabled || !TimingPossible() || !CurrentFrameQueriesActive || ActiveScopeCount >= kMaxGpuScopes)
        return 0;
    const QueryFunctions& Q = Query();
    if (!Q.GenQueries || !Q.QueryCounter)
        return 0;
    EnsureScopeRegistered(Name, Category);
    // Counts the scopes begun in this frame and is not lowered by EndScope, so each scope has
    // queries of its own. The third scope gets i = 2, depth 2 and token 3; the shift by one leaves
    // 0 free to mean no scope.
    const int i = ActiveScopeCount;
    QuerySlot& Slot = QueryPool[QueryHead];
    if (!EnsureQuery(Q, Slot.ScopeBeginQueries[i]) || !EnsureQuery(Q, Slot.ScopeEndQueries[i]))
        return 0;
    Q.QueryCounter(Slot.ScopeBeginQueries[i], GL_TIMESTAMP);
    ScopeEntry& Entry = Slot.Scopes[i];
    Entry.Name = Name ? Name : "";
    Entry.Category = Category ? Category : "";
    Entry.Depth = std::uint32_t(i);
    Entry.Active = true;
    Entry.Ended = false;
    ++ActiveScopeCount;
    Slot.ScopeCount = ActiveScopeCount;
    return std::uint32_t(i + 1);
}

// Scopes may be closed in any order, as the token names the entry directly. A token is good only
// within the frame that issued it: token 1 kept until the next frame would close that frame's
// first scope.
void GPUProfiler::EndScope(std::uint32_t Token)
{
    if (!Enabled || Token == 0 || ActiveScopeCount == 0 || !CurrentFrameQueriesActive ||
        Token - 1 >= std::uint32_t(ActiveScopeCount))
        return;
    QuerySlot& Slot = QueryPool[QueryHead];
    ScopeEntry& Entry = Slot.Scopes[Token - 1];
    const QueryFunctions& Q = Query();
    // A second EndScope with the same token stops here and leaves the first end time in place.
    if (!Entry.Active || !Q.QueryCounter)
        return;
    Q.QueryCounter(Slot.ScopeEndQueries[Token - 1], GL_TIMESTAMP);
    Entry.Active = false;
    // ReadBackSlot accepts only scopes with this mark. One that was never closed may have an end
    // query still holding a time from the slot's previous round.
    Entry.Ended = true;
}

void GPUProfiler::IncrementCounter(Counter Member, std::uint64_t n)
{
    if (Member && Enabled && CountersOn)
        CurrentCounters.*Member += n;
}

// Replaces the value where IncrementCounter adds to it, so the last call in a frame wins.
void GPUProfiler::SetCounter(Counter Member, std::uint64_t v)
{
    if (Member && Enabled && CountersOn)
        CurrentCounters.*Member = v;
}

// ----
// [Read-back and snapshots]
// ----

bool GPUProfiler::ReadBackSlot(int SlotIndex)
{
    const QueryFunctions& Q = Query();
    if (!Caps.TimerQuerySupported || !Q.GetQueryObjectiv || !Q.GetQueryObjectui64v)
        return false;
    QuerySlot& Slot = QueryPool[SlotIndex];
    if (!Slot.Issued)
        return Slot.Read;
    if (Slot.Read)
        return true;
    // Both ends must be there before either is fetched. On false the slot is left untouched, so
    // the same call can be repeated later.
    if (!QueryAvailable(Q, Slot.FrameBeginQuery) || !QueryAvailable(Q, Slot.FrameEndQuery))
        return false;

    // Timestamps in nanoseconds.
    const std::uint64_t FrameBegin = QueryResult(Q, Slot.FrameBeginQuery);
    const std::uint64_t FrameEnd = QueryResult(Q, Slot.FrameEndQuery);
    Slot.Read = true;

    FrameSnapshot Snapshot;
    Snapshot.Counters = Slot.Counters;
    Snapshot.GpuFrameTimeMs =
        FrameEnd > FrameBegin ? double(FrameEnd - FrameBegin) * 1e-6 : Slot.Counters.GpuFrameTimeMs;
    const int Count = std::min(Slot.ScopeCount, kMaxGpuScopes);
    for (int i = 0; i < Count; ++i) {
        const ScopeEntry& Entry = Slot.Scopes[i];
        // Late scopes are dropped, never waited for.
        if (!Entry.Ended || !QueryAvailable(Q, Slot.ScopeBeginQueries[i]) ||
            !QueryAvailable(Q, Slot.ScopeEndQueries[i]))
            continue;
        const std::uint64_t Begin = QueryResult(Q, Slot.ScopeBeginQueries[i]);
        const std::uint64_t End = QueryResult(Q, Slot.ScopeEndQueries[i]);
        ScopeResult Result;
        Result.Name = Entry.Name;
        Result.Category = Entry.Category;
        // Compared before subtracting because the values are unsigned: a begin earlier than the
        // frame's would wrap to an enormous time.
        Result.StartMs = Begin > FrameBegin ? double(Begin - FrameBegin) / 1e6 : 0.0;
        Result.DurationMs = End > Begin ? double(End - Begin) / 1e6 : 0.0;
        Result.CallCount = 1;
        Result.Depth = Entry.Depth;
        Result.Available = true;
        Snapshot.Scopes.push_back(std::move(Result));
    }

    // The resource lock is released before ResultMutex is taken: never both at once.
    {
        std::lock_guard<std::mutex> Lock(ResourceMutex);
        Snapshot.Memory = CurrentMemory;
        // Cleared only on a successful read-back, so the two counts cover everything since the
        // previous one, however many frames went by.
        CurrentMemory.ResourcesCreatedThisFrame = 0;
        CurrentMemory.ResourcesDestroyedThisFrame = 0;
    }
    std::lock_guard<std::mutex> Lock(ResultMutex);
    LatestResult = Snapshot;
    PushBounded(ResultRing, std::move(Snapshot), kMaxResultRing);
    return true;
}

bool GPUProfiler::GetLatestSnapshot(FrameSnapshot* Out)
{
    if (!Out)
        return false;
    // Read first, so that the two locks are never held together.
    MemorySnapshot Memory;
    {
        std::lock_guard<std::mutex> Lock(ResourceMutex);
        Memory = CurrentMemory;
    }
    std::lock_guard<std::mutex> Lock(ResultMutex);
    // A finished snapshot carries the memory figures from the moment of its read-back; the fresh
    // copy taken above serves only the fallback below.
    if (!ResultRing.empty()) {
        *Out = ResultRing.back();
        return true;
    }
    if (FrameIndex == 0)
        return false;
    Out->Counters = PreviousCounters;
    Out->Memory = Memory;
    return true;
}

double GPUProfiler::SumGpuRenderScopeMs(const FrameSnapshot& Snapshot)
{
    std::vector<std::pair<double, double>> Intervals;
    for (const ScopeResult& Scope : Snapshot.Scopes) {
        if (!Scope.Available || Scope.Category != "GPU" || Scope.Name == "GPU Frame" || Scope.Name == "Present")
            continue;
        // The snapshot comes from the caller, so its numbers are checked: a NaN would break the
        // ordering that the sort relies on.
        if (!std::isfinite(Scope.StartMs) || !std::isfinite(Scope.DurationMs) || Scope.DurationMs <= 0.0)
            continue;
        // A negative start is moved to 0 and the end moves with it, so the duration is kept.
        const double Start = std::max(Scope.StartMs, 0.0);
        const double End = Start + Scope.DurationMs;
        if (!std::isfinite(End) || End <= Start)
            continue;
        Intervals.emplace_back(Start, End);
    }
    std::sort(Intervals.begin(), Intervals.end());
    // Nested and overlapping scopes count once: the length of the union.
    double Total = 0.0;
    size_t i = 0;
    while (i < Intervals.size()) {
        double Start = Intervals[i].first, End = Intervals[i].second;
        // Sorted by start, so an interval that begins after End closes the group for good; one
        // that begins exactly at End joins it. From 0-5, 3-4, 4-8 and 10-12 come the groups 0-8
        // and 10-12, 10 ms in all.
        for (++i; i < Intervals.size() && Intervals[i].first <= End; ++i)
            End = std::max(End, Intervals[i].second);
        Total += End - Start;
    }
    return Total;
}

// ----
// [History and alerts]
// ----

void GPUProfiler::PushHistory(double TimeSeconds, double GpuMs, std::uint64_t Draws, std::uint64_t Bytes)
{
    PushBounded(GpuFrameTimeHistory, HistoryPoint{TimeSeconds, GpuMs}, kMaxHistory);
    PushBounded(DrawCallHistory, HistoryPoint{TimeSeconds, double(Draws)}, kMaxHistory);
    PushBounded(TrackedMemoryHistory, HistoryPoint{TimeSeconds, double(Bytes)}, kMaxHistory);
    // A moving average that takes a tenth of each new value: 10 followed by 20 gives 11. The first
    // positive time is taken whole, so the average need not climb from 0.
    SmoothedGpuMs = SmoothedGpuMs <= 0.0 ? GpuMs : 0.9 * SmoothedGpuMs + 0.1 * GpuMs;
}

void GPUProfiler::AppendAlert(const char* Kind, double Value, double Threshold, std::uint8_t Severity)
{
    Alert Entry;
    Entry.Kind = Kind;
    Entry.FrameIndex = FrameIndex;
    Entry.Value = Value;
    Entry.Threshold = Threshold;
    Entry.Severity = Severity;
    PushBounded(Alerts, std::move(Entry), kMaxAlerts);
}

// An error replaces the warning for the same quantity. With the default limits 12.0 ms raises
// nothing, 15 ms a warning and 21 ms an error. Nothing is remembered between frames, so a lasting
// excess adds an alert at every frame end until the bounded list drops the oldest.
void GPUProfiler::CheckAlerts(const FrameCounters& Counters, double GpuMs)
{
    const AlertThresholds& T = Thresholds;
    if (GpuMs > T.GpuFrameErrorMs)
        AppendAlert("gpu_frame_slow", GpuMs, T.GpuFrameErrorMs, 2);
    else if (GpuMs > T.GpuFrameWarnMs)
        AppendAlert("gpu_frame_warn", GpuMs, T.GpuFrameWarnMs, 1);

    const std::uint64_t Draws = FrameDraws(Counters);
    if (Draws > T.DrawCallError)
        AppendAlert("draw_call_error", double(Draws), double(T.DrawCallError), 2);
    else if (Draws > T.DrawCallWarn)
        AppendAlert("draw_call_warn", double(Draws), double(T.DrawCallWarn), 1);

    const std::uint64_t Uploads = FrameUploadBytes(Counters);
    if (Uploads > T.UploadBytesWarn)
        AppendAlert("upload_warn", double(Uploads), double(T.UploadBytesWarn), 1);
    if (Counters.Readbacks > T.ReadbackWarn)
        AppendAlert("readback_warn", double(Counters.Readbacks), double(T.ReadbackWarn), 1);
}

GPUProfiler::Bottleneck GPUProfiler::ClassifyBottleneck() const
{
    // The average has too few samples to judge before 30 frames have ended.
    if (FrameIndex < 30)
        return Bottleneck::Unknown;
    const double g = SmoothedGpuMs, c = SmoothedCpuMs, t = TargetFrameMs;
    if (VSyncActive && g + c < 0.95 * t)
        return Bottleneck::VSyncLimited;
    if (g > 2.0 * c && g > 0.5 * t)
        return Bottleneck::GpuBound;
    if (c > 2.0 * g && c > 0.5 * t)
        return Bottleneck::CpuBound;
    // Reached only when neither side dominates. With g = 4, c = 0 and t = 16.67, g is below half
    // of t, so it is not GpuBound, and 4 is below 10.0, so the answer is FrameRateCapped.
    if (g + c < 0.6 * t)
        return Bottleneck::FrameRateCapped;
    return g > c ? Bottleneck::GpuBound : Bottleneck::CpuBound;
}

// ----
// [Resource tracking]
// ----

void GPUProfiler::UpdatePeakLocked()
{
    if (CurrentMemory.TotalTrackedBytes > CurrentMemory.PeakTrackedBytes) {
        CurrentMemory.PeakTrackedBytes = CurrentMemory.TotalTrackedBytes;
        CurrentMemory.PeakFrame = FrameIndex;
    }
}

void GPUProfiler::TrackCreate(std::uint64_t Id, const ResourceDesc& Desc)
{
    if (!MemTrackOn)
        return;
    std::lock_guard<std::mutex> Lock(ResourceMutex);
    // GL names are reused: a known id is a replacement, not a second allocation, or the
    // totals would drift upward for ever.
    const auto [It, bInserted] = Resources.try_emplace(Id, Desc);
    // The table is keyed by the Id argument; Desc.Id is not consulted. On a replacement the old
    // size must leave the total before the record is overwritten, so that the total stays the sum
    // of Bytes over the table.
    if (bInserted) {
        ++CurrentMemory.AllocationCount;
    } else {
        CurrentMemory.TotalTrackedBytes -= It->second.Bytes;
        It->second = Desc;
    }
    CurrentMemory.TotalTrackedBytes += Desc.Bytes;
    ++CurrentMemory.ResourcesCreatedThisFrame;
    UpdatePeakLocked();
}

void GPUProfiler::TrackResize(std::uint64_t Id, std::uint64_t NewBytes)
{
    if (!MemTrackOn)
        return;
    std::lock_guard<std::mutex> Lock(ResourceMutex);
    const auto It = Resources.find(Id);
    // Ids without a record are ignored, for example a resource created while tracking was off.
    if (It == Resources.end())
        return;
    CurrentMemory.TotalTrackedBytes = CurrentMemory.TotalTrackedBytes - It->second.Bytes + NewBytes;
    It->second.Bytes = NewBytes;
    UpdatePeakLocked();
}

void GPUProfiler::TrackDestroy(std::uint64_t Id)
{
    if (!MemTrackOn)
        return;
    std::lock_guard<std::mutex> Lock(ResourceMutex);
    const auto It = Resources.find(Id);
    if (It == Resources.end())
        return;
    CurrentMemory.TotalTrackedBytes -= It->second.Bytes;
    if (CurrentMemory.AllocationCount > 0)
        --CurrentMemory.AllocationCount;
    ++CurrentMemory.ResourcesDestroyedThisFrame;
    Resources.erase(It);
}

std::vector<GPUProfiler::ResourceDesc> GPUProfiler::GetSortedResources(std::uint64_t MaxBytes)
{
    std::vector<ResourceDesc> Sorted;
    {
        std::lock_guard<std::mutex> Lock(ResourceMutex);
        Sorted.reserve(Resources.size());
        for (const auto& Entry : Resources)
            Sorted.push_back(Entry.second);
    }
    // Sorting works on the copy, after the lock is gone, so tracking on other threads is not held
    // up. Records of equal size come in no fixed order.
    std::sort(Sorted.begin(), Sorted.end(),
              [](const ResourceDesc& A, const ResourceDesc& B) { return A.Bytes > B.Bytes; });
    if (MaxBytes == 0)
        return Sorted;
    std::uint64_t Sum = 0;
    size_t Keep = 0;
    // Sum never exceeds MaxBytes, so the subtraction cannot wrap. With sizes 50, 30 and 20 and a
    // limit of 85, the first two stay (80) and 20 no longer fits in the remaining 5. If the
    // largest record alone is over the limit, the result is empty.
    while (Keep < Sorted.size() && Sorted[Keep].Bytes <= MaxBytes - Sum)
        Sum += Sorted[Keep++].Bytes;
    Sorted.resize(Keep);
    return Sorted;
}
