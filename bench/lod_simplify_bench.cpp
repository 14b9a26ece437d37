// The LOD simplifier beside meshoptimizer's meshopt_simplify on the same inputs and the same
// per-primitive index targets: time, throughput and geometric error per level.
//
// Inputs: the assimp sample 2CylinderEngine.glb (scene-space primitives) and an icosphere
// subdivided 8 times (1,310,720 triangles, one primitive, smooth normals, seamless UVs).
// Error of a result against its source: area-weighted samples on both surfaces, each measured
// to the nearest point of the other surface through a BVH; the symmetric Hausdorff distance
// is the largest of both directions, the mean surface distance the average of both directional
// means, both divided by the source's bounding-box diagonal.
//
// Timing: ours includes the copy of the primitive it simplifies (as level generation does);
// meshopt writes indices only and keeps the source vertices.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include "../tests/assets/lod/lod_fixtures.h"
#include "assets/asset_lod.h"
#include "assets/asset_lod_internal.h"
#include "assets/asset_lod_simplify.h"

namespace al = tarvik::asset_library;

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
V3 Normalised(V3 A) { return A * (1.0 / std::sqrt(Dot(A, A))); }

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
    double seconds = 0;
    double mean = 0, hausdorff = 0; // relative to the diagonal
};

// Results by input, simplifier ("ours", "meshopt") and level.
std::map<std::string, std::map<std::string, std::array<Result, al::kAssetLODLevelCount>>> gResults;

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

void Score(const Input& In, const std::vector<Tri>& Simplified, Result& Out)
{
    const TriangleBVH Target(Simplified);
    const Distances Forward = Measure(In.samples, Target);
    const Distances Backward = Measure(SampleSurface(Simplified, kSamples, 2), *In.bvh);
    Out.mean = (Forward.mean + Backward.mean) * 0.5 / In.diagonal;
    Out.hausdorff = std::max(Forward.max, Backward.max) / In.diagonal;
}

// Valid triangles of a list, as the simplifier counts them: triples with a repeated index drop.
std::uint64_t ValidTriangles(const al::AssetLODPrimitive& P)
{
    std::uint64_t Count = 0;
    for (std::size_t I = 0; I + 2 < P.indices.size(); I += 3)
        Count += P.indices[I] != P.indices[I + 1] && P.indices[I + 1] != P.indices[I + 2] &&
                 P.indices[I] != P.indices[I + 2];
    return Count;
}

void RunOurs(benchmark::State& State, Input& In, int Level)
{
    const float Ratio = al::EffectiveLODRatio(al::DefaultAssetLODProfile().triangleRatios[Level], In.triangles);
    std::vector<al::AssetLODPrimitive> Out;
    Result& R = gResults[In.name]["ours"][Level];
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        Out = In.mesh.primitives;
        for (std::size_t I = 0; I < Out.size(); ++I)
            if (al::IsSimplifiable(In.mesh.primitives[I]))
                al::SimplifyTrianglePrimitive(In.mesh.primitives[I], Ratio, Out[I]);
        R.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        State.SetIterationTime(R.seconds);
    }
    std::vector<Tri> Tris;
    R.triangles = 0;
    for (const al::AssetLODPrimitive& P : Out) {
        AppendTriangles(Tris, P, P.indices);
        R.triangles += al::TriangleCount(P);
    }
    Score(In, Tris, R);
}

void RunMeshopt(benchmark::State& State, Input& In, int Level, float& ResultError)
{
    const float Ratio = al::EffectiveLODRatio(al::DefaultAssetLODProfile().triangleRatios[Level], In.triangles);
    std::vector<std::vector<std::uint32_t>> Out(In.mesh.primitives.size());
    Result& R = gResults[In.name]["meshopt"][Level];
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        ResultError = 0;
        for (std::size_t I = 0; I < Out.size(); ++I) {
            const al::AssetLODPrimitive& P = In.mesh.primitives[I];
            Out[I] = P.indices;
            if (!al::IsSimplifiable(P))
                continue;
            const std::uint64_t Valid = ValidTriangles(P);
            const std::uint64_t Target = al::CollapseTarget(Ratio, Valid);
            if (Valid <= 1 || Target >= Valid)
                continue;
            float Error = 0;
            // A relative error limit this large never stops the collapse before the target.
            const std::size_t Count =
                meshopt_simplify(Out[I].data(), P.indices.data(), P.indices.size(), &P.vertices[0].px,
                                 P.vertices.size(), sizeof(al::AssetLODVertex), Target * 3, 1e30f, 0, &Error);
            Out[I].resize(Count);
            ResultError = std::max(ResultError, Error);
        }
        R.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        State.SetIterationTime(R.seconds);
    }
    std::vector<Tri> Tris;
    R.triangles = 0;
    for (std::size_t I = 0; I < Out.size(); ++I) {
        AppendTriangles(Tris, In.mesh.primitives[I], Out[I]);
        if (In.mesh.primitives[I].mode == 4)
            R.triangles += Out[I].size() / 3;
    }
    Score(In, Tris, R);
}

void Register(Input& In)
{
    for (int Level = 1; Level < al::kAssetLODLevelCount; ++Level) {
        for (const char* Which : {"ours", "meshopt"}) {
            const std::string Name = "lod_simplify/" + In.name + "/" + Which + "/LOD" + std::to_string(Level);
            benchmark::RegisterBenchmark(Name.c_str(), [&In, Level, Which](benchmark::State& State) {
                float ResultError = 0;
                if (std::string(Which) == "ours")
                    RunOurs(State, In, Level);
                else
                    RunMeshopt(State, In, Level, ResultError);
                Result& R = gResults[In.name][Which][Level];
                State.counters["triangles"] = double(R.triangles);
                State.counters["in_tris_per_s"] = R.seconds > 0 ? double(In.triangles) / R.seconds : 0.0;
                State.counters["mean_err"] = R.mean;
                State.counters["hausdorff"] = R.hausdorff;
                if (std::string(Which) == "meshopt")
                    State.counters["result_error"] = ResultError;
            })->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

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

    // One line per input over levels 1 to 6: throughput as total time, errors as sums.
    for (const auto& In : Inputs) {
        const auto Ours = gResults[In->name].find("ours"), Theirs = gResults[In->name].find("meshopt");
        if (Ours == gResults[In->name].end() || Theirs == gResults[In->name].end())
            continue;
        Result A, B;
        for (int Level = 1; Level < al::kAssetLODLevelCount; ++Level) {
            A.seconds += Ours->second[Level].seconds, B.seconds += Theirs->second[Level].seconds;
            A.mean += Ours->second[Level].mean, B.mean += Theirs->second[Level].mean;
            A.hausdorff += Ours->second[Level].hausdorff, B.hausdorff += Theirs->second[Level].hausdorff;
        }
        std::printf("ratio lod_simplify %s throughput ours/meshopt=%.3f mean_error ours/meshopt=%.3f "
                    "hausdorff ours/meshopt=%.3f\n",
                    In->name.c_str(), A.seconds > 0 ? B.seconds / A.seconds : 0.0, B.mean > 0 ? A.mean / B.mean : 0.0,
                    B.hausdorff > 0 ? A.hausdorff / B.hausdorff : 0.0);
    }
    return 0;
}
