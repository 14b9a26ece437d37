// The LOD simplifier beside meshoptimizer's meshopt_simplify on the same inputs and the same
// per-primitive index targets: time, throughput, peak heap and geometric error per level.
//
// Inputs: the assimp sample 2CylinderEngine.glb (scene-space primitives) and an icosphere
// subdivided 8 times (1,310,720 triangles, one primitive, smooth normals, seamless UVs).
// Error of a result against its source: area-weighted samples on both surfaces, each measured
// to the nearest point of the other surface through a BVH; the symmetric Hausdorff distance
// is the largest of both directions, the mean surface distance the average of both directional
// means, both divided by the source's bounding-box diagonal. Errors are compared at equal
// triangle counts: where one side stops short of a target, the other runs again to the count
// the first reached, primitive by primitive.
//
// Timing is the thread's CPU time (the work, whatever else the machine runs), the least of
// three runs per side: on a busy machine a single run's figure moves by a third. Ours is
// GenerateAssetLODLevels, what level generation pays: every level of every primitive in one
// pass, the compact vertices of each level and the copy of level 0. Meshopt gets the welded
// topology it expects (a shadow index buffer on positions, made once per primitive and
// counted) and simplifies each level from the source, writing indices only.
// Peak heap: the most bytes live through operator new during a side's run above what was live
// before it (meshoptimizer allocates through operator new as well).
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <malloc.h>
#include <time.h>

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include "bench_args.h"
#include "../tests/assets/lod/lod_fixtures.h"
#include "assets/asset_lod.h"
#include "assets/asset_lod_internal.h"
#include "assets/asset_lod_simplify.h"

namespace al = tarvik::asset_library;

// ---------------------------------------------------------------------------------------------
// Counting allocator

// GCC pairs the inlined replacement operator new with free() below and warns; they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::size_t> gLive{0}, gPeak{0};

void CountAllocation(void* Block)
{
    if (!Block)
        return;
    const std::size_t Live = gLive.fetch_add(malloc_usable_size(Block)) + malloc_usable_size(Block);
    std::size_t Peak = gPeak.load();
    while (Live > Peak && !gPeak.compare_exchange_weak(Peak, Live)) {
    }
}

void CountRelease(void* Block)
{
    if (Block) {
        gLive.fetch_sub(malloc_usable_size(Block));
        std::free(Block);
    }
}

// Peak bytes above what was live when it was made.
class HeapPeak
{
public:
    HeapPeak() : base(gLive.load()) { gPeak.store(base); }
    std::size_t Bytes() const { return gPeak.load() - base; }

private:
    std::size_t base;
};

} // namespace

void* operator new(std::size_t Size)
{
    void* Block = std::malloc(Size ? Size : 1);
    if (!Block)
        throw std::bad_alloc();
    CountAllocation(Block);
    return Block;
}
void* operator new[](std::size_t Size) { return operator new(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    void* Block = std::malloc(Size ? Size : 1);
    CountAllocation(Block);
    return Block;
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept { return operator new(Size, Tag); }
void operator delete(void* Block) noexcept { CountRelease(Block); }
void operator delete[](void* Block) noexcept { CountRelease(Block); }
void operator delete(void* Block, std::size_t) noexcept { CountRelease(Block); }
void operator delete[](void* Block, std::size_t) noexcept { CountRelease(Block); }
void operator delete(void* Block, const std::nothrow_t&) noexcept { CountRelease(Block); }
void operator delete[](void* Block, const std::nothrow_t&) noexcept { CountRelease(Block); }

namespace {

constexpr int kSamples = 100000; // per surface and direction

// ---------------------------------------------------------------------------------------------
// Inputs

struct V3
{
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 A, V3 B) { return {A.x + B.x, A.y + B.y, A.z + B.z}; }
V3 operator-(V3 A, V3 B) { return {A.x - B.x, A.y - B.y, A.z - B.z}; }
V3 operator*(V3 A, double S) { return {A.x * S, A.y * S, A.z * S}; }
double Dot(V3 A, V3 B) { return A.x * B.x + A.y * B.y + A.z * B.z; }
V3 Cross(V3 A, V3 B) { return {A.y * B.z - A.z * B.y, A.z * B.x - A.x * B.z, A.x * B.y - A.y * B.x}; }

// ---------------------------------------------------------------------------------------------
// Surface distance

struct Tri
{
    V3 a, b, c;
};

// Triangles of every triangle-list primitive, as one soup; Indices replace a primitive's own.
void AppendTriangles(std::vector<Tri>& Out, const al::AssetLODPrimitive& P, const std::vector<std::uint32_t>& Indices)
{
    if (P.mode != 4)
        return;
    auto At = [&P](std::uint32_t I) { return V3{P.vertices[I].px, P.vertices[I].py, P.vertices[I].pz}; };
    for (std::size_t I = 0; I + 2 < Indices.size(); I += 3)
        Out.push_back({At(Indices[I]), At(Indices[I + 1]), At(Indices[I + 2])});
}

// Closest point of a triangle (Ericson, Real-Time Collision Detection, 5.1.5).
V3 ClosestOnTriangle(const V3& P, const Tri& T)
{
    const V3 AB = T.b - T.a, AC = T.c - T.a, AP = P - T.a;
    const double D1 = Dot(AB, AP), D2 = Dot(AC, AP);
    if (D1 <= 0 && D2 <= 0)
        return T.a;
    const V3 BP = P - T.b;
    const double D3 = Dot(AB, BP), D4 = Dot(AC, BP);
    if (D3 >= 0 && D4 <= D3)
        return T.b;
    const double VC = D1 * D4 - D3 * D2;
    if (VC <= 0 && D1 >= 0 && D3 <= 0)
        return T.a + AB * (D1 / (D1 - D3));
    const V3 CP = P - T.c;
    const double D5 = Dot(AB, CP), D6 = Dot(AC, CP);
    if (D6 >= 0 && D5 <= D6)
        return T.c;
    const double VB = D5 * D2 - D1 * D6;
    if (VB <= 0 && D2 >= 0 && D6 <= 0)
        return T.a + AC * (D2 / (D2 - D6));
    const double VA = D3 * D6 - D5 * D4;
    if (VA <= 0 && (D4 - D3) >= 0 && (D5 - D6) >= 0)
        return T.b + (T.c - T.b) * ((D4 - D3) / ((D4 - D3) + (D5 - D6)));
    const double Denominator = 1.0 / (VA + VB + VC);
    return T.a + AB * (VB * Denominator) + AC * (VC * Denominator);
}

// Bounding-volume hierarchy over triangles for nearest-surface queries.
class TriangleBVH
{
public:
    explicit TriangleBVH(std::vector<Tri> Triangles) : tris(std::move(Triangles))
    {
        order.resize(tris.size());
        for (std::uint32_t I = 0; I < order.size(); ++I)
            order[I] = I;
        if (!tris.empty()) {
            nodes.resize(1);
            Build(0, 0, std::uint32_t(order.size()));
        }
    }

    double Distance(const V3& P) const
    {
        double Best = std::numeric_limits<double>::infinity();
        if (nodes.empty())
            return Best;
        std::uint32_t Stack[128];
        int Top = 0;
        Stack[Top++] = 0;
        while (Top > 0) {
            const Node& N = nodes[Stack[--Top]];
            if (BoxDistance2(N, P) >= Best)
                continue;
            if (N.count > 0) {
                for (std::uint32_t I = N.first; I < N.first + N.count; ++I) {
                    const V3 D = P - ClosestOnTriangle(P, tris[order[I]]);
                    Best = std::min(Best, Dot(D, D));
                }
                continue;
            }
            // Visit the nearer child first so the far one is usually pruned.
            const std::uint32_t L = N.first, R = N.first + 1;
            const bool LeftFirst = BoxDistance2(nodes[L], P) < BoxDistance2(nodes[R], P);
            Stack[Top++] = LeftFirst ? R : L;
            Stack[Top++] = LeftFirst ? L : R;
        }
        return std::sqrt(Best);
    }

private:
    struct Node
    {
        V3 lo, hi;
        std::uint32_t first = 0, count = 0; // leaf: range in order; inner: index of left child
    };

    static double BoxDistance2(const Node& N, const V3& P)
    {
        const double Dx = std::max({N.lo.x - P.x, 0.0, P.x - N.hi.x});
        const double Dy = std::max({N.lo.y - P.y, 0.0, P.y - N.hi.y});
        const double Dz = std::max({N.lo.z - P.z, 0.0, P.z - N.hi.z});
        return Dx * Dx + Dy * Dy + Dz * Dz;
    }

    // Fills nodes[Index] for order[Begin, End); children are stored as a pair so an inner node
    // keeps only the left one's index.
    void Build(std::uint32_t Index, std::uint32_t Begin, std::uint32_t End)
    {
        Node N;
        const double Inf = std::numeric_limits<double>::infinity();
        N.lo = {Inf, Inf, Inf};
        N.hi = {-Inf, -Inf, -Inf};
        for (std::uint32_t I = Begin; I < End; ++I) {
            for (const V3& P : {tris[order[I]].a, tris[order[I]].b, tris[order[I]].c}) {
                N.lo = {std::min(N.lo.x, P.x), std::min(N.lo.y, P.y), std::min(N.lo.z, P.z)};
                N.hi = {std::max(N.hi.x, P.x), std::max(N.hi.y, P.y), std::max(N.hi.z, P.z)};
            }
        }
        if (End - Begin <= 4) {
            N.first = Begin;
            N.count = End - Begin;
            nodes[Index] = N;
            return;
        }
        const V3 Extent = N.hi - N.lo;
        const int Axis = Extent.x > Extent.y && Extent.x > Extent.z ? 0 : Extent.y > Extent.z ? 1 : 2;
        auto Centre = [this, Axis](std::uint32_t I) {
            const V3 C = tris[I].a + tris[I].b + tris[I].c;
            return Axis == 0 ? C.x : Axis == 1 ? C.y : C.z;
        };
        const std::uint32_t Middle = Begin + (End - Begin) / 2;
        std::nth_element(order.begin() + Begin, order.begin() + Middle, order.begin() + End,
                         [&](std::uint32_t L, std::uint32_t R) { return Centre(L) < Centre(R); });
        N.first = std::uint32_t(nodes.size());
        N.count = 0;
        nodes[Index] = N;
        nodes.resize(nodes.size() + 2);
        Build(N.first, Begin, Middle);
        Build(N.first + 1, Middle, End);
    }

    std::vector<Tri> tris;
    std::vector<std::uint32_t> order;
    std::vector<Node> nodes;
};

std::vector<V3> SampleSurface(const std::vector<Tri>& Tris, int Count, std::uint64_t Seed)
{
    std::vector<double> Cumulative(Tris.size());
    double Total = 0;
    for (std::size_t I = 0; I < Tris.size(); ++I) {
        const V3 N = Cross(Tris[I].b - Tris[I].a, Tris[I].c - Tris[I].a);
        Total += std::sqrt(Dot(N, N));
        Cumulative[I] = Total;
    }
    std::mt19937_64 Random(Seed);
    std::uniform_real_distribution<double> Unit(0.0, 1.0);
    std::vector<V3> Samples;
    Samples.reserve(Count);
    for (int S = 0; S < Count && Total > 0; ++S) {
        const std::size_t I = std::min<std::size_t>(
            Tris.size() - 1, std::lower_bound(Cumulative.begin(), Cumulative.end(), Unit(Random) * Total) -
                                 Cumulative.begin());
        const double R1 = std::sqrt(Unit(Random)), R2 = Unit(Random);
        const Tri& T = Tris[I];
        Samples.push_back(T.a * (1 - R1) + T.b * (R1 * (1 - R2)) + T.c * (R1 * R2));
    }
    return Samples;
}

struct Distances
{
    double mean = 0, max = 0;
};

Distances Measure(const std::vector<V3>& Samples, const TriangleBVH& Target)
{
    Distances D;
    for (const V3& P : Samples) {
        const double Distance = Target.Distance(P);
        D.mean += Distance;
        D.max = std::max(D.max, Distance);
    }
    if (!Samples.empty())
        D.mean /= double(Samples.size());
    return D;
}

// ---------------------------------------------------------------------------------------------
// The comparison

struct Input
{
    std::string name;
    al::AssetLODMesh mesh;
    std::vector<Tri> tris;
    std::unique_ptr<TriangleBVH> bvh;
    std::vector<V3> samples;
    double diagonal = 1;
    std::uint64_t triangles = 0;
};

struct Result
{
    std::uint64_t triangles = 0;
    double mean = 0, hausdorff = 0; // relative to the diagonal
};

// A level as made: triangles per primitive (0 where it is not a triangle list) and the soup.
struct Made
{
    std::vector<std::uint64_t> counts;
    std::vector<Tri> tris;

    std::uint64_t Triangles() const
    {
        std::uint64_t Sum = 0;
        for (const std::uint64_t Count : counts)
            Sum += Count;
        return Sum;
    }
};

struct Side
{
    double seconds = 0; // all levels
    std::size_t peakBytes = 0;
    std::array<Made, al::kAssetLODLevelCount> levels;
    bool ran = false;
};

struct Comparison
{
    Side ours, meshopt;
};

std::map<std::string, Comparison> gRuns;

double ThreadSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
}

void Prepare(Input& In)
{
    for (const al::AssetLODPrimitive& P : In.mesh.primitives) {
        AppendTriangles(In.tris, P, P.indices);
        In.triangles += al::TriangleCount(P);
    }
    V3 Lo{1e300, 1e300, 1e300}, Hi{-1e300, -1e300, -1e300};
    for (const Tri& T : In.tris) {
        for (const V3& P : {T.a, T.b, T.c}) {
            Lo = {std::min(Lo.x, P.x), std::min(Lo.y, P.y), std::min(Lo.z, P.z)};
            Hi = {std::max(Hi.x, P.x), std::max(Hi.y, P.y), std::max(Hi.z, P.z)};
        }
    }
    In.diagonal = std::sqrt(Dot(Hi - Lo, Hi - Lo));
    In.bvh = std::make_unique<TriangleBVH>(In.tris);
    In.samples = SampleSurface(In.tris, kSamples, 1);
}

Result Score(const Input& In, const Made& Level)
{
    Result Out;
    Out.triangles = Level.Triangles();
    const TriangleBVH Target(Level.tris);
    const Distances Forward = Measure(In.samples, Target);
    const Distances Backward = Measure(SampleSurface(Level.tris, kSamples, 2), *In.bvh);
    Out.mean = (Forward.mean + Backward.mean) * 0.5 / In.diagonal;
    Out.hausdorff = std::max(Forward.max, Backward.max) / In.diagonal;
    return Out;
}

void AddPrimitive(Made& Level, const al::AssetLODPrimitive& Source, const std::vector<std::uint32_t>& Indices)
{
    AppendTriangles(Level.tris, Source, Indices);
    Level.counts.push_back(Source.mode == 4 ? Indices.size() / 3 : 0);
}

// ---------------------------------------------------------------------------------------------
// Ours

Made FromOurs(const std::vector<al::AssetLODPrimitive>& Primitives)
{
    Made Level;
    for (const al::AssetLODPrimitive& P : Primitives)
        AddPrimitive(Level, P, P.indices);
    return Level;
}

constexpr int kRuns = 3;

void RunOurs(benchmark::State& State, Input& In)
{
    Side& S = gRuns[In.name].ours;
    std::vector<al::AssetLODLevelData> Levels;
    for (auto _ : State) {
        Levels = {};
        const HeapPeak Peak;
        const double Start = ThreadSeconds();
        std::string Error;
        if (!al::GenerateAssetLODLevels(In.mesh, al::DefaultAssetLODProfile(), Levels, &Error)) {
            State.SkipWithError(Error.c_str());
            return;
        }
        const double Took = ThreadSeconds() - Start;
        S.seconds = S.seconds > 0 ? std::min(S.seconds, Took) : Took;
        S.peakBytes = Peak.Bytes();
        State.SetIterationTime(Took);
    }
    for (int Level = 1; Level < al::kAssetLODLevelCount; ++Level)
        S.levels[Level] = FromOurs(Levels[Level].primitives);
    S.ran = true;
}

// Ours again with each primitive's target given as a count.
Made OursAtCounts(const Input& In, const std::vector<std::uint64_t>& Counts)
{
    std::vector<al::AssetLODPrimitive> Out = In.mesh.primitives;
    for (std::size_t I = 0; I < Out.size(); ++I) {
        if (!al::IsSimplifiable(In.mesh.primitives[I]))
            continue;
        std::vector<bool> Ok;
        al::SimplifyTrianglePrimitiveToCounts(In.mesh.primitives[I], {Counts[I]}, {&Out[I]}, Ok);
    }
    return FromOurs(Out);
}

// ---------------------------------------------------------------------------------------------
// Meshopt

// Split vertices (seams) joined by position, the topology meshopt_simplify expects.
std::vector<std::uint32_t> Weld(const al::AssetLODPrimitive& P)
{
    std::vector<std::uint32_t> Shadow(P.indices.size());
    meshopt_generateShadowIndexBuffer(Shadow.data(), P.indices.data(), P.indices.size(), &P.vertices[0].px,
                                      P.vertices.size(), 3 * sizeof(float), sizeof(al::AssetLODVertex));
    return Shadow;
}

std::vector<std::uint32_t> MeshoptSimplify(const al::AssetLODPrimitive& P, const std::vector<std::uint32_t>& Shadow,
                                           std::uint64_t Target)
{
    std::vector<std::uint32_t> Out(Shadow.size());
    float Error = 0;
    // A relative error limit this large never stops the collapse before the target.
    const std::size_t Count = meshopt_simplify(Out.data(), Shadow.data(), Shadow.size(), &P.vertices[0].px,
                                               P.vertices.size(), sizeof(al::AssetLODVertex), Target * 3, 1e30f, 0,
                                               &Error);
    Out.resize(Count);
    return Out;
}

// The target a primitive gets at a ratio, as ours counts it; 0 when it stays as it is.
std::uint64_t TargetOf(const al::AssetLODPrimitive& P, float Ratio)
{
    if (!al::IsSimplifiable(P))
        return 0;
    const std::uint64_t Valid = al::ValidTriangleCount(P);
    const std::uint64_t Target = al::CollapseTarget(Ratio, Valid);
    return Valid <= 1 || Target >= Valid ? 0 : Target;
}

void RunMeshopt(benchmark::State& State, Input& In)
{
    Side& S = gRuns[In.name].meshopt;
    const std::size_t Count = In.mesh.primitives.size();
    std::array<std::vector<std::vector<std::uint32_t>>, al::kAssetLODLevelCount> Out;
    for (auto _ : State) {
        Out = {};
        const HeapPeak Peak;
        const double Start = ThreadSeconds();
        std::vector<std::vector<std::uint32_t>> Shadow(Count);
        for (std::size_t I = 0; I < Count; ++I)
            if (al::IsSimplifiable(In.mesh.primitives[I]))
                Shadow[I] = Weld(In.mesh.primitives[I]);
        for (int Level = 1; Level < al::kAssetLODLevelCount; ++Level) {
            const float Ratio = al::EffectiveLODRatio(al::DefaultAssetLODProfile().triangleRatios[Level], In.triangles);
            Out[Level].resize(Count);
            for (std::size_t I = 0; I < Count; ++I) {
                const al::AssetLODPrimitive& P = In.mesh.primitives[I];
                const std::uint64_t Target = TargetOf(P, Ratio);
                Out[Level][I] = Target == 0 ? P.indices : MeshoptSimplify(P, Shadow[I], Target);
            }
        }
        const double Took = ThreadSeconds() - Start;
        S.seconds = S.seconds > 0 ? std::min(S.seconds, Took) : Took;
        S.peakBytes = Peak.Bytes();
        State.SetIterationTime(Took);
    }
    for (int Level = 1; Level < al::kAssetLODLevelCount; ++Level)
        for (std::size_t I = 0; I < Count; ++I)
            AddPrimitive(S.levels[Level], In.mesh.primitives[I], Out[Level][I]);
    S.ran = true;
}

// Meshopt again with each simplifiable primitive's target given as a count.
Made MeshoptAtCounts(const Input& In, const std::vector<std::uint64_t>& Counts)
{
    Made Level;
    for (std::size_t I = 0; I < In.mesh.primitives.size(); ++I) {
        const al::AssetLODPrimitive& P = In.mesh.primitives[I];
        const bool Simplify = al::IsSimplifiable(P) && Counts[I] < al::ValidTriangleCount(P);
        AddPrimitive(Level, P, Simplify ? MeshoptSimplify(P, Weld(P), Counts[I]) : P.indices);
    }
    return Level;
}

// ---------------------------------------------------------------------------------------------
// Report

void Register(Input& In)
{
    for (const char* Which : {"ours", "meshopt"}) {
        const std::string Name = "lod_simplify/" + In.name + "/" + Which + "/all_levels";
        benchmark::RegisterBenchmark(Name.c_str(), [&In, Which](benchmark::State& State) {
            const bool Ours = std::string(Which) == "ours";
            if (Ours)
                RunOurs(State, In);
            else
                RunMeshopt(State, In);
            const Side& S = Ours ? gRuns[In.name].ours : gRuns[In.name].meshopt;
            State.counters["levels_tris_per_s"] =
                S.seconds > 0 ? double(In.triangles) * (al::kAssetLODLevelCount - 1) / S.seconds : 0.0;
            State.counters["peak_heap_MiB"] = double(S.peakBytes) / (1024.0 * 1024.0);
            State.counters["lod6_triangles"] = double(S.levels[al::kAssetLODLevelCount - 1].Triangles());
        })->Iterations(kRuns)->Unit(benchmark::kMillisecond)->UseManualTime();
    }
}

// Errors level by level at equal counts: where one side stopped more than 1 % short of the
// other, the other runs again to the first one's per-primitive counts.
void Compare(const Input& In, const Comparison& C)
{
    Result SumOurs, SumTheirs;
    std::uint64_t OursTriangles = 0, TheirTriangles = 0;
    for (int Level = 1; Level < al::kAssetLODLevelCount; ++Level) {
        const Made& O = C.ours.levels[Level];
        const Made& M = C.meshopt.levels[Level];
        const std::uint64_t NO = O.Triangles(), NM = M.Triangles();
        OursTriangles += NO;
        TheirTriangles += NM;
        Result RO, RM;
        const char* Rerun = "none";
        if (double(NM) > double(NO) * 1.01) {
            RO = Score(In, OursAtCounts(In, M.counts));
            RM = Score(In, M);
            Rerun = "ours";
        } else if (double(NO) > double(NM) * 1.01) {
            RO = Score(In, O);
            RM = Score(In, MeshoptAtCounts(In, O.counts));
            Rerun = "meshopt";
        } else {
            RO = Score(In, O);
            RM = Score(In, M);
        }
        std::printf("level lod_simplify %s LOD%d triangles ours=%llu meshopt=%llu rerun=%s equal_count ours=%llu "
                    "meshopt=%llu mean_error ours=%.3g meshopt=%.3g hausdorff ours=%.3g meshopt=%.3g\n",
                    In.name.c_str(), Level, static_cast<unsigned long long>(NO), static_cast<unsigned long long>(NM),
                    Rerun, static_cast<unsigned long long>(RO.triangles), static_cast<unsigned long long>(RM.triangles),
                    RO.mean, RM.mean, RO.hausdorff, RM.hausdorff);
        SumOurs.mean += RO.mean, SumTheirs.mean += RM.mean;
        SumOurs.hausdorff += RO.hausdorff, SumTheirs.hausdorff += RM.hausdorff;
    }
    std::printf("ratio lod_simplify %s throughput ours/meshopt=%.3f mean_error ours/meshopt=%.3f "
                "hausdorff ours/meshopt=%.3f peak_heap ours/meshopt=%.3f (%.1f/%.1f MiB) triangles ours=%llu "
                "meshopt=%llu\n",
                In.name.c_str(), C.ours.seconds > 0 ? C.meshopt.seconds / C.ours.seconds : 0.0,
                SumTheirs.mean > 0 ? SumOurs.mean / SumTheirs.mean : 0.0,
                SumTheirs.hausdorff > 0 ? SumOurs.hausdorff / SumTheirs.hausdorff : 0.0,
                C.meshopt.peakBytes > 0 ? double(C.ours.peakBytes) / double(C.meshopt.peakBytes) : 0.0,
                double(C.ours.peakBytes) / (1024.0 * 1024.0), double(C.meshopt.peakBytes) / (1024.0 * 1024.0),
                static_cast<unsigned long long>(OursTriangles), static_cast<unsigned long long>(TheirTriangles));
}

} // namespace

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);

    std::vector<std::unique_ptr<Input>> Inputs;
    {
        auto Engine = std::make_unique<Input>();
        Engine->name = "2CylinderEngine";
        std::string Error;
        Engine->mesh = al::LoadCpuMesh(lod_test::kTwoCylinderEngine, Error);
        if (!Error.empty()) {
            std::fprintf(stderr, "%s: %s (install assimp-testmodels)\n", lod_test::kTwoCylinderEngine.c_str(),
                         Error.c_str());
            return 1;
        }
        Inputs.push_back(std::move(Engine));
        auto Sphere = std::make_unique<Input>();
        Sphere->name = "icosphere8";
        Sphere->mesh = lod_test::Icosphere(8);
        Inputs.push_back(std::move(Sphere));
    }
    for (auto& In : Inputs) {
        Prepare(*In);
        Register(*In);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Lines per input, for both sides run: errors level by level, then the totals.
    for (const auto& In : Inputs) {
        const auto Found = gRuns.find(In->name);
        if (Found != gRuns.end() && Found->second.ours.ran && Found->second.meshopt.ran)
            Compare(*In, Found->second);
    }
    return 0;
}
