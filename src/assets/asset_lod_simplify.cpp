// Quadric edge-collapse simplification into levels of detail.
//
// Garland and Heckbert, "Surface Simplification Using Quadric Error Metrics" (SIGGRAPH 1997):
// every vertex carries the sum of the squared-distance quadrics of its triangles' planes, an
// edge collapse costs the combined quadric at the merged position, and the cheapest edge goes
// first. Boundary edges add a perpendicular plane of weight 4 so that open borders keep their
// outline. A collapse is refused when it would smear a normal, texture or handedness seam,
// turn a neighbouring triangle over, or take the primitive's last triangles with it.
//
// The output is part of the LOD cache contract ("qem-edge-collapse-v1"): it must depend on
// nothing but the input. The queue orders candidates totally by (cost, a, b) and carries no
// other data, so neither the order of the neighbour sets nor the number of threads can change
// which collapse happens next.
//
// Sections, in order: [Counts], [Quadrics], [Working mesh], [Simplifier], [Levels]
#include "assets/asset_lod_simplify.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace tarvik::asset_library {

// ----
// [Counts]
// ----
// TriangleCount, CountLevel.

std::uint64_t TriangleCount(const AssetLODPrimitive& Primitive)
{
    const std::uint64_t Count = Primitive.indices.size();
    if (Primitive.mode == 4 || Primitive.mode < 0)
        return Count / 3;
    if ((Primitive.mode == 5 || Primitive.mode == 6) && Count > 2)
        return Count - 2;
    return 0;
}

void CountLevel(AssetLODLevelData& Level)
{
    Level.triangles = 0;
    Level.vertices = 0;
    for (const AssetLODPrimitive& Primitive : Level.primitives) {
        Level.triangles += TriangleCount(Primitive);
        Level.vertices += Primitive.vertices.size();
    }
}

// ----
// [Quadrics]
// ----
// PlaneQuadric, Evaluate, BestCollapsePosition.

Quadric& Quadric::operator+=(const Quadric& Other)
{
    for (int Index = 0; Index < 10; ++Index)
        values[Index] += Other.values[Index];
    return *this;
}

Quadric operator+(Quadric Left, const Quadric& Right)
{
    return Left += Right;
}

Quadric PlaneQuadric(double Nx, double Ny, double Nz, double D, double Weight)
{
    const double P[4] = {Nx, Ny, Nz, D};
    Quadric Q;
    int Slot = 0;
    for (int Row = 0; Row < 4; ++Row)
        for (int Column = Row; Column < 4; ++Column)
            Q.values[Slot++] = Weight * P[Row] * P[Column];
    return Q;
}

double Evaluate(const Quadric& Q, double X, double Y, double Z)
{
    const double* V = Q.values;
    return X * X * V[0] + 2.0 * X * Y * V[1] + 2.0 * X * Z * V[2] + 2.0 * X * V[3] + Y * Y * V[4] +
           2.0 * Y * Z * V[5] + 2.0 * Y * V[6] + Z * Z * V[7] + 2.0 * Z * V[8] + V[9];
}

namespace {

using Double2 = double __attribute__((vector_size(16)));

// Evaluate at two points at once: lane by lane the very operations of Evaluate, in its order,
// so each lane has the bits Evaluate gives.
Double2 Evaluate2(const Quadric& Q, Double2 X, Double2 Y, Double2 Z)
{
    const double* V = Q.values;
    return X * X * V[0] + 2.0 * X * Y * V[1] + 2.0 * X * Z * V[2] + 2.0 * X * V[3] + Y * Y * V[4] +
           2.0 * Y * Z * V[5] + 2.0 * Y * V[6] + Z * Z * V[7] + 2.0 * Z * V[8] + V[9];
}

double Determinant3(double A, double B, double C, double D, double E, double F, double G, double H, double I)
{
    return A * (E * I - F * H) - B * (D * I - F * G) + C * (D * H - E * G);
}

Vec3 PositionOf(const AssetLODVertex& Vertex)
{
    return {Vertex.px, Vertex.py, Vertex.pz};
}

Vec3 operator-(const Vec3& L, const Vec3& R)
{
    return {L.x - R.x, L.y - R.y, L.z - R.z};
}

Vec3 Cross(const Vec3& L, const Vec3& R)
{
    return {L.y * R.z - L.z * R.y, L.z * R.x - L.x * R.z, L.x * R.y - L.y * R.x};
}

double Dot(const Vec3& L, const Vec3& R)
{
    return L.x * R.x + L.y * R.y + L.z * R.z;
}

double Length(const Vec3& V)
{
    return std::sqrt(Dot(V, V));
}

Vec3 Scaled(const Vec3& V, double Factor)
{
    return {V.x * Factor, V.y * Factor, V.z * Factor};
}

} // namespace

CollapsePosition BestCollapsePosition(const Quadric& Q, const AssetLODVertex& Left, const AssetLODVertex& Right)
{
    const Vec3 L = PositionOf(Left);
    const Vec3 R = PositionOf(Right);
    Vec3 Candidates[4] = {L, R, Scaled({L.x + R.x, L.y + R.y, L.z + R.z}, 0.5), {}};
    int CandidateCount = 3;

    // The optimum solves the quadric's 3x3 part against -(ad, bd, cd) by Cramer's rule; a
    // near-singular system (flat or linear neighbourhoods) has no useful optimum.
    const double* V = Q.values;
    const double Det = Determinant3(V[0], V[1], V[2], V[1], V[4], V[5], V[2], V[5], V[7]);
    if (std::fabs(Det) > 1e-12) {
        const double Bx = -V[3], By = -V[6], Bz = -V[8];
        const Vec3 Optimum = {Determinant3(Bx, V[1], V[2], By, V[4], V[5], Bz, V[5], V[7]) / Det,
                              Determinant3(V[0], Bx, V[2], V[1], By, V[5], V[2], Bz, V[7]) / Det,
                              Determinant3(V[0], V[1], Bx, V[1], V[4], By, V[2], V[5], Bz) / Det};
        if (std::isfinite(Optimum.x) && std::isfinite(Optimum.y) && std::isfinite(Optimum.z))
            Candidates[CandidateCount++] = Optimum;
    }

    // Two candidates at a time; the fourth lane repeats the midpoint when there is no optimum.
    if (CandidateCount == 3)
        Candidates[3] = Candidates[2];
    const Double2 Near = Evaluate2(Q, Double2{L.x, R.x}, Double2{L.y, R.y}, Double2{L.z, R.z});
    const Double2 Far = Evaluate2(Q, Double2{Candidates[2].x, Candidates[3].x}, Double2{Candidates[2].y, Candidates[3].y},
                                  Double2{Candidates[2].z, Candidates[3].z});
    const double Costs[4] = {Near[0], Near[1], Far[0], Far[1]};

    // The first finite least cost, chosen without branches: which candidate wins is anyone's
    // guess. A repeated midpoint never wins over the first, its cost being the same.
    double BestCost = std::numeric_limits<double>::infinity();
    int BestIndex = -1;
    for (int Index = 0; Index < 4; ++Index) {
        const int Take = (Costs[Index] < BestCost) & (Costs[Index] > -std::numeric_limits<double>::infinity());
        const std::uint64_t Mask = std::uint64_t(0) - std::uint64_t(Take);
        BestCost = std::bit_cast<double>((std::bit_cast<std::uint64_t>(Costs[Index]) & Mask) |
                                         (std::bit_cast<std::uint64_t>(BestCost) & ~Mask));
        BestIndex = Take * Index + (1 - Take) * BestIndex;
    }
    CollapsePosition Best;
    Best.cost = BestCost;
    if (BestIndex >= 0)
        Best.position = Candidates[BestIndex];
    return Best;
}

namespace {

// ----
// [Working mesh]
// ----
// Small sets, triangles, candidates.

// Per-vertex sets of neighbours and incident triangles as small unordered arrays: vertex fans
// hold about six entries, so a linear scan beats hashing, and keeping six inline saves a heap
// block per vertex and set. Their order may differ from any other container's, which is
// harmless (see the file comment).
class SmallSet
{
public:
    SmallSet() = default;
    SmallSet(const SmallSet&) = delete;
    SmallSet& operator=(const SmallSet&) = delete;
    SmallSet(SmallSet&& Other) noexcept { *this = std::move(Other); }
    SmallSet& operator=(SmallSet&& Other) noexcept
    {
        if (this != &Other) {
            Release();
            count = Other.count;
            capacity = Other.capacity;
            if (capacity > kInline)
                heap = Other.heap;
            else
                std::copy(Other.local, Other.local + count, local);
            Other.count = 0;
            Other.capacity = kInline;
        }
        return *this;
    }
    ~SmallSet() { Release(); }

    const std::uint32_t* begin() const { return data(); }
    const std::uint32_t* end() const { return data() + count; }
    std::uint32_t* begin() { return data(); }
    std::uint32_t* end() { return data() + count; }
    std::size_t size() const { return count; }
    std::uint32_t operator[](std::size_t Index) const { return data()[Index]; }
    void clear() { count = 0; }

    void push_back(std::uint32_t Value)
    {
        if (count == capacity)
            Grow();
        data()[count++] = Value;
    }
    void pop_back() { --count; }
    std::uint32_t& back() { return data()[count - 1]; }

private:
    static constexpr std::uint32_t kInline = 6;

    std::uint32_t* data() { return capacity > kInline ? heap : local; }
    const std::uint32_t* data() const { return capacity > kInline ? heap : local; }

    void Grow()
    {
        const std::uint32_t Larger = capacity * 2;
        auto* Block = new std::uint32_t[Larger];
        std::copy(data(), data() + count, Block);
        Release();
        heap = Block;
        capacity = Larger;
    }
    void Release()
    {
        if (capacity > kInline)
            delete[] heap;
        capacity = kInline;
    }

    std::uint32_t count = 0, capacity = kInline;
    union {
        std::uint32_t local[kInline];
        std::uint32_t* heap;
    };
};

bool Contains(const SmallSet& Set, std::uint32_t Value)
{
    return std::find(Set.begin(), Set.end(), Value) != Set.end();
}

// Value must be in the set.
void Replace(SmallSet& Set, std::uint32_t Value, std::uint32_t By)
{
    *std::find(Set.begin(), Set.end(), Value) = By;
}

void Erase(SmallSet& Set, std::uint32_t Value)
{
    const auto Found = std::find(Set.begin(), Set.end(), Value);
    if (Found != Set.end()) {
        *Found = Set.back();
        Set.pop_back();
    }
}

struct Triangle
{
    std::uint32_t a = 0, b = 0, c = 0;
    bool active = true;

    bool Uses(std::uint32_t Vertex) const { return (a == Vertex) | (b == Vertex) | (c == Vertex); }
};

// An entry is one 128-bit key: the cost's order-preserving bit pattern (negative zero as
// zero, which compares equal to it) above a << 32 | b, so that ordering two entries is one
// integer comparison.
struct Candidate
{
    unsigned __int128 key = 0;

    Candidate() = default;
    Candidate(double Cost, std::uint32_t A, std::uint32_t B)
        : key(static_cast<unsigned __int128>(Order(Cost + 0.0)) << 64 | (std::uint64_t(A) << 32 | B))
    {
    }

    double cost() const
    {
        const auto Ordered = static_cast<std::uint64_t>(key >> 64);
        return std::bit_cast<double>(Ordered >> 63 ? Ordered & ~(std::uint64_t(1) << 63) : ~Ordered);
    }
    std::uint32_t a() const { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(key) >> 32); }
    std::uint32_t b() const { return static_cast<std::uint32_t>(key); }

private:
    static std::uint64_t Order(double Cost)
    {
        const auto Bits = std::bit_cast<std::uint64_t>(Cost);
        return Bits >> 63 ? ~Bits : Bits | (std::uint64_t(1) << 63);
    }
};

// Heap order: the top is the least cost, then the least a, then the least b.
struct CandidateWorse
{
    bool operator()(const Candidate& X, const Candidate& Y) const { return X.key > Y.key; }
};

// Min-queue of candidates as a 4-ary heap whose sibling groups each fill one cache line (entry
// i lives in slot i + 3 of a 64-byte aligned block, so children 4i+1..4i+4 share a line), with
// the grandchildren's lines fetched while the children are compared: the pops of a queue of
// millions of entries wait on memory, not on comparisons. The order is total (equal keys are
// identical entries), so any heap pops the same sequence.
class CandidateQueue
{
public:
    CandidateQueue() = default;
    CandidateQueue(const CandidateQueue&) = delete;
    CandidateQueue& operator=(const CandidateQueue&) = delete;
    ~CandidateQueue() { Free(slots); }

    bool empty() const { return count == 0; }
    void reserve(std::size_t Count)
    {
        if (Count > capacity)
            Grow(Count);
    }

    void push(const Candidate& Entry)
    {
        if (count == capacity)
            Grow(capacity ? capacity * 2 : 1024);
        SiftUp(count++, Entry);
    }

    // The hole left at the top sinks along the lesser children to the bottom, where the last
    // entry, which mostly belongs near there, rises into it: one comparison a level fewer than
    // sifting the last entry down, and no guess at where it stops.
    Candidate pop()
    {
        const Candidate Top = At(0);
        const Candidate Last = At(--count);
        if (count == 0)
            return Top;
        std::size_t Index = 0;
        for (std::size_t First = 1; First < count; First = Index * 4 + 1) {
            if (First + 4 <= count)
                for (std::size_t Child = First; Child < First + 4; ++Child)
                    __builtin_prefetch(&At(std::min(Child * 4 + 1, count)));
            const std::size_t Best = LeastChild(First);
            At(Index) = At(Best);
            Index = Best;
        }
        SiftUp(Index, Last);
        return Top;
    }

    std::size_t size() const { return count; }

    // Drops every entry Drop accepts and rebuilds the heap; the others pop as before.
    template <class Predicate> void RemoveIf(Predicate Drop)
    {
        std::size_t Kept = 0;
        for (std::size_t Index = 0; Index < count; ++Index) {
            At(Kept) = At(Index);
            Kept += !Drop(At(Index));
        }
        count = Kept;
        for (std::size_t Index = count / 4 + 1; Index-- > 0;)
            SiftDown(Index, At(Index));
    }

private:
    static constexpr std::size_t kShift = 3;

    // The least of the children from First (there is one at least); where all four are there,
    // by index arithmetic rather than branches: which one wins is a coin toss.
    std::size_t LeastChild(std::size_t First)
    {
        if (First + 4 <= count) {
            const std::size_t Low = First + worse(At(First), At(First + 1));
            const std::size_t High = First + 2 + worse(At(First + 2), At(First + 3));
            return Low + (High - Low) * worse(At(Low), At(High));
        }
        std::size_t Best = First;
        for (std::size_t Child = First + 1; Child < count; ++Child)
            Best = worse(At(Best), At(Child)) ? Child : Best;
        return Best;
    }

    void SiftUp(std::size_t Index, const Candidate Entry)
    {
        while (Index > 0) {
            const std::size_t Parent = (Index - 1) / 4;
            if (!worse(At(Parent), Entry))
                break;
            At(Index) = At(Parent);
            Index = Parent;
        }
        At(Index) = Entry;
    }

    void SiftDown(std::size_t Index, const Candidate Entry)
    {
        for (std::size_t First = Index * 4 + 1; First < count; First = Index * 4 + 1) {
            const std::size_t Best = LeastChild(First);
            if (!worse(Entry, At(Best)))
                break;
            At(Index) = At(Best);
            Index = Best;
        }
        At(Index) = Entry;
    }
    static constexpr std::align_val_t kAlign{64};

    Candidate& At(std::size_t Index) { return slots[Index + kShift]; }

    static void Free(Candidate* Block)
    {
        if (Block)
            ::operator delete[](Block, kAlign);
    }

    void Grow(std::size_t Capacity)
    {
        auto* Block = static_cast<Candidate*>(::operator new[]((Capacity + kShift) * sizeof(Candidate), kAlign));
        if (slots)
            std::copy(slots + kShift, slots + kShift + count, Block + kShift);
        Free(slots);
        slots = Block;
        capacity = Capacity;
    }

    CandidateWorse worse;
    Candidate* slots = nullptr;
    std::size_t count = 0, capacity = 0;
};

// Attribute seams: a collapse across them would smear shading or texturing.
constexpr float kMinNormalDot = 0.25f;     // unit normals more than ~75.5 degrees apart
constexpr float kMaxUVDistance = 0.75f;    // |du| + |dv|
// Flip test: a neighbour may turn by less than ~87 degrees (cosine 0.05).
constexpr double kMinFlipCosine = 0.05;
constexpr double kDegenerateArea = 1e-15;  // |cross| below which a source triangle has no plane
constexpr double kBoundaryWeight = 4.0;

std::uint64_t EdgeKey(std::uint32_t U, std::uint32_t V)
{
    return U < V ? (std::uint64_t(U) << 32) | V : (std::uint64_t(V) << 32) | U;
}

using EdgeUse = std::pair<std::uint64_t, std::uint32_t>; // edge key, triangle

// Sorts by key, equal keys in the order they came in: for uses listed by rising triangle, the
// order of sorting the pairs themselves. Byte by byte from the lowest, skipping the bytes in
// which all keys agree (most of them: vertex numbers are small). A large list sorts in place:
// a second one of its size would be the largest block the simplifier holds.
void SortEdgeUses(std::vector<EdgeUse>& Uses)
{
    if (Uses.size() > (1u << 16)) {
        std::sort(Uses.begin(), Uses.end());
        return;
    }
    std::uint32_t Counts[8][256] = {};
    for (const EdgeUse& Use : Uses)
        for (int Byte = 0; Byte < 8; ++Byte)
            ++Counts[Byte][(Use.first >> (8 * Byte)) & 0xFF];
    std::vector<EdgeUse> Scratch(Uses.size());
    for (int Byte = 0; Byte < 8; ++Byte) {
        std::uint32_t* Count = Counts[Byte];
        if (Uses.empty() || Count[(Uses[0].first >> (8 * Byte)) & 0xFF] == Uses.size())
            continue;
        std::uint32_t Next = 0;
        for (int Digit = 0; Digit < 256; ++Digit)
            Next += std::exchange(Count[Digit], Next);
        for (const EdgeUse& Use : Uses)
            Scratch[Count[(Use.first >> (8 * Byte)) & 0xFF]++] = Use;
        Uses.swap(Scratch);
    }
}

void BlendVertex(AssetLODVertex& Out, const AssetLODVertex& A, const AssetLODVertex& B, const Vec3& Position)
{
    Out.px = static_cast<float>(Position.x);
    Out.py = static_cast<float>(Position.y);
    Out.pz = static_cast<float>(Position.z);

    float Nx = (A.nx + B.nx) * 0.5f, Ny = (A.ny + B.ny) * 0.5f, Nz = (A.nz + B.nz) * 0.5f;
    const float NormalLength = std::sqrt(Nx * Nx + Ny * Ny + Nz * Nz);
    if (NormalLength > 1e-6f) {
        Nx /= NormalLength;
        Ny /= NormalLength;
        Nz /= NormalLength;
    }
    Out.nx = Nx;
    Out.ny = Ny;
    Out.nz = Nz;

    Out.u = (A.u + B.u) * 0.5f;
    Out.v = (A.v + B.v) * 0.5f;

    float Tx = (A.tx + B.tx) * 0.5f, Ty = (A.ty + B.ty) * 0.5f, Tz = (A.tz + B.tz) * 0.5f;
    const float TangentLength = std::sqrt(Tx * Tx + Ty * Ty + Tz * Tz);
    if (TangentLength > 1e-6f) {
        Tx /= TangentLength;
        Ty /= TangentLength;
        Tz /= TangentLength;
    }
    Out.tx = Tx;
    Out.ty = Ty;
    Out.tz = Tz;
    Out.tw = (A.tw + B.tw) * 0.5f < 0.0f ? -1.0f : 1.0f;
}

// True when an edge between A and B crosses a normal, texture or handedness seam.
bool CrossesSeam(const AssetLODVertex& A, const AssetLODVertex& B)
{
    const float NormalDot = A.nx * B.nx + A.ny * B.ny + A.nz * B.nz;
    const float UVDistance = std::fabs(A.u - B.u) + std::fabs(A.v - B.v);
    return NormalDot < kMinNormalDot || UVDistance > kMaxUVDistance || A.tw * B.tw < 0.0f;
}

// ----
// [Simplifier]
// ----
// SimplifyTrianglePrimitive and its level forms.

class Simplifier
{
public:
    Simplifier(const AssetLODPrimitive& Source, std::vector<Triangle> Triangles)
        : triangles(std::move(Triangles)), vertices(Source.vertices), activeVertex(vertices.size(), true),
          quadrics(vertices.size()), incident(vertices.size()), adjacency(vertices.size())
    {
    }

    // Builds the quadrics, links and the first queue; RunTo may then be called with targets
    // that never grow.
    void Start();
    void RunTo(std::uint64_t Target);
    void Write(AssetLODPrimitive& Destination) const;

private:
    void AddQuadricsAndLinks();
    void PushEdge(std::uint32_t U, std::uint32_t V);
    void SplitFans(std::uint32_t A, std::uint32_t B);
    bool FlipsNeighbour(std::uint32_t A, std::uint32_t B, const Vec3& Position) const;
    void Collapse(std::uint32_t A, std::uint32_t B, const Quadric& Combined, const Vec3& Position);

    std::vector<Triangle> triangles;
    std::vector<AssetLODVertex> vertices;
    std::vector<bool> activeVertex;
    std::vector<Quadric> quadrics;
    std::vector<SmallSet> incident;  // triangles using the vertex
    std::vector<SmallSet> adjacency; // neighbour vertices
    CandidateQueue queue;
    std::uint64_t activeTriangles = 0;
    // The triangles of both ends of the edge being weighed: those on it, and the others.
    std::vector<std::uint32_t> onEdge, around;
    // About how many queued entries name a vertex collapsed away since the last clean-up.
    std::size_t deadEntries = 0;
};

// The face and boundary quadrics, and the links of every edge of a live triangle (the sorted
// edge list names each edge once).
void Simplifier::AddQuadricsAndLinks()
{
    // Unit face normals, kept for the boundary planes; degenerate triangles drop out here.
    std::vector<Vec3> Normals(triangles.size());
    // (edge, triangle) pairs sorted by edge then triangle: a run of one is a boundary edge, and
    // the first entry of a run is the first triangle that used the edge.
    std::vector<EdgeUse> Edges;
    Edges.reserve(triangles.size() * 3);

    for (std::uint32_t Index = 0; Index < triangles.size(); ++Index) {
        Triangle& T = triangles[Index];
        const Vec3 P0 = PositionOf(vertices[T.a]);
        const Vec3 N = Cross(PositionOf(vertices[T.b]) - P0, PositionOf(vertices[T.c]) - P0);
        const double Area = Length(N);
        if (Area <= kDegenerateArea) {
            T.active = false;
            continue;
        }
        const Vec3 Unit = Scaled(N, 1.0 / Area);
        Normals[Index] = Unit;
        const Quadric Plane = PlaneQuadric(Unit.x, Unit.y, Unit.z, -Dot(Unit, P0), 1.0);
        quadrics[T.a] += Plane;
        quadrics[T.b] += Plane;
        quadrics[T.c] += Plane;
        Edges.push_back({EdgeKey(T.a, T.b), Index});
        Edges.push_back({EdgeKey(T.b, T.c), Index});
        Edges.push_back({EdgeKey(T.c, T.a), Index});
    }
    SortEdgeUses(Edges);

    for (std::size_t Start = 0; Start < Edges.size();) {
        std::size_t End = Start + 1;
        while (End < Edges.size() && Edges[End].first == Edges[Start].first)
            ++End;
        if (End - Start == 1) {
            const std::uint32_t U = static_cast<std::uint32_t>(Edges[Start].first >> 32);
            const std::uint32_t V = static_cast<std::uint32_t>(Edges[Start].first & 0xFFFFFFFFu);
            const Vec3& N = Normals[Edges[Start].second];
            const Vec3 P = PositionOf(vertices[U]);
            const Vec3 M = Cross(PositionOf(vertices[V]) - P, N);
            const double MLength = Length(M);
            if (MLength > kDegenerateArea) {
                const Vec3 Unit = Scaled(M, 1.0 / MLength);
                const Quadric Plane = PlaneQuadric(Unit.x, Unit.y, Unit.z, -Dot(Unit, P), kBoundaryWeight);
                quadrics[U] += Plane;
                quadrics[V] += Plane;
            }
        }
        // Each edge once, in both ends' links.
        const std::uint32_t U = static_cast<std::uint32_t>(Edges[Start].first >> 32);
        const std::uint32_t V = static_cast<std::uint32_t>(Edges[Start].first & 0xFFFFFFFFu);
        adjacency[U].push_back(V);
        adjacency[V].push_back(U);
        Start = End;
    }
}

// U and V are live neighbours: both callers take V from U's links.
void Simplifier::PushEdge(std::uint32_t U, std::uint32_t V)
{
    assert(U != V && activeVertex[U] && activeVertex[V] && Contains(adjacency[U], V));
    const std::uint32_t A = std::min(U, V), B = std::max(U, V);
    const CollapsePosition Collapse = BestCollapsePosition(quadrics[A] + quadrics[B], vertices[A], vertices[B]);
    if (std::isfinite(Collapse.cost))
        queue.push(Candidate(Collapse.cost, A, B));
}

// The sets hold live triangles only, and a triangle of B uses A exactly when it is also A's.
void Simplifier::SplitFans(std::uint32_t A, std::uint32_t B)
{
    onEdge.clear();
    around.clear();
    for (const std::uint32_t Index : incident[A])
        (triangles[Index].Uses(B) ? onEdge : around).push_back(Index);
    for (const std::uint32_t Index : incident[B])
        if (!triangles[Index].Uses(A))
            around.push_back(Index);
}

// Whether a triangle that stays would turn over (or collapse to a sliver) with A and B at
// Position; the triangles on the edge vanish and are not asked.
bool Simplifier::FlipsNeighbour(std::uint32_t A, std::uint32_t B, const Vec3& Position) const
{
    for (const std::uint32_t Index : around) {
        const Triangle& T = triangles[Index];
        const std::uint32_t Corners[3] = {T.a, T.b, T.c};
        Vec3 Old[3], New[3];
        for (int Corner = 0; Corner < 3; ++Corner) {
            Old[Corner] = PositionOf(vertices[Corners[Corner]]);
            New[Corner] = (Corners[Corner] == A) | (Corners[Corner] == B) ? Position : Old[Corner];
        }
        const Vec3 OldNormal = Cross(Old[1] - Old[0], Old[2] - Old[0]);
        const Vec3 NewNormal = Cross(New[1] - New[0], New[2] - New[0]);
        const double NewLength = Length(NewNormal);
        if (NewLength <= 1e-12 || Dot(NewNormal, OldNormal) <= kMinFlipCosine * NewLength * Length(OldNormal))
            return true;
    }
    return false;
}

// Updates the links in place: the triangles on the edge die and those of B move to A. A takes
// over the neighbours of B it lacked; a neighbour both had stays A's only while a triangle still
// joins them (the others keep one: the triangle that linked them survives, now with A); links
// between two other vertices never change. The sets end as if the whole fan had been detached
// and attached again.
void Simplifier::Collapse(std::uint32_t A, std::uint32_t B, const Quadric& Combined, const Vec3& Position)
{
    assert(A < B && activeVertex[A] && activeVertex[B]);
    const AssetLODVertex Left = vertices[A], Right = vertices[B];
    BlendVertex(vertices[A], Left, Right, Position);
    quadrics[A] = Combined;
    activeVertex[B] = false;

    for (const std::uint32_t Index : onEdge) {
        Triangle& T = triangles[Index];
        const std::uint32_t Third = T.a != A && T.a != B ? T.a : (T.b != A && T.b != B ? T.b : T.c);
        Erase(incident[Third], Index);
        T.active = false;
        --activeTriangles;
    }
    SmallSet& Fan = incident[A];
    Fan.clear();
    for (const std::uint32_t Index : around) {
        Triangle& T = triangles[Index];
        T.a = T.a == B ? A : T.a;
        T.b = T.b == B ? A : T.b;
        T.c = T.c == B ? A : T.c;
        Fan.push_back(Index);
    }
    SmallSet& Neighbours = adjacency[A];
    Erase(Neighbours, B);
    for (const std::uint32_t Neighbour : adjacency[B]) {
        if (Neighbour == A)
            continue;
        SmallSet& Links = adjacency[Neighbour];
        if (!Contains(Neighbours, Neighbour)) {
            Replace(Links, B, A);
            Neighbours.push_back(Neighbour);
            continue;
        }
        Erase(Links, B);
        bool Joined = false;
        for (const std::uint32_t Index : Fan)
            Joined |= triangles[Index].Uses(Neighbour);
        if (!Joined) {
            Erase(Links, A);
            Erase(Neighbours, Neighbour);
        }
    }
    deadEntries += adjacency[B].size();
    incident[B].clear();
    adjacency[B].clear();

    // PushEdge only reads the links.
    for (std::size_t Index = 0; Index < Neighbours.size(); ++Index)
        PushEdge(A, Neighbours[Index]);
}

void Simplifier::Start()
{
    AddQuadricsAndLinks();
    for (std::uint32_t Index = 0; Index < triangles.size(); ++Index) {
        if (triangles[Index].active) {
            const Triangle& T = triangles[Index];
            incident[T.a].push_back(Index);
            incident[T.b].push_back(Index);
            incident[T.c].push_back(Index);
            ++activeTriangles;
        }
    }
    // Each edge is queued once, from its smaller end. Queuing it from both ends would add only
    // identical entries, which pop back to back and meet the same state, so the result is the
    // same with half the queue.
    queue.reserve(activeTriangles * 4);
    for (std::uint32_t Vertex = 0; Vertex < adjacency.size(); ++Vertex)
        for (const std::uint32_t Neighbour : adjacency[Vertex])
            if (Vertex < Neighbour)
                PushEdge(Vertex, Neighbour);
}

// Which collapse comes next never depends on the target, only on the state: stopping at one
// target and going on to a smaller one leaves exactly the state a run to the smaller one
// leaves.
void Simplifier::RunTo(std::uint64_t Target)
{
    while (activeTriangles > Target && !queue.empty()) {
        // Entries of vanished vertices would only be popped and dropped; clearing them in one
        // sweep when they are a quarter of the queue keeps it small (a sweep reads the queue
        // once, a pop touches a line per level), and the live entries pop in the same order.
        if (deadEntries > 1024 && deadEntries * 4 > queue.size()) {
            queue.RemoveIf([this](const Candidate& Entry) { return !activeVertex[Entry.a()] || !activeVertex[Entry.b()]; });
            deadEntries = 0;
        }
        const Candidate Top = queue.pop();
        const std::uint32_t A = Top.a(), B = Top.b();
        if (!activeVertex[A] || !activeVertex[B] || !Contains(adjacency[A], B))
            continue;

        const Quadric Combined = quadrics[A] + quadrics[B];
        const CollapsePosition Best = BestCollapsePosition(Combined, vertices[A], vertices[B]);
        if (!std::isfinite(Best.cost))
            continue;
        // Priorities are never updated in place: an entry whose cost moved since it was queued
        // goes back in with the current cost. Where the cost rose, the entry the change queued
        // (every change queues the edges of the vertex it moved) is still waiting with exactly
        // that cost, and a second copy would only pop right after it to meet the same state; an
        // edge that got cheaper has had its turn, and going back in gives it another.
        if (std::fabs(Best.cost - Top.cost()) > (std::fabs(Best.cost) + 1.0) * 1e-8) {
            if (Best.cost < Top.cost())
                queue.push(Candidate(Best.cost, A, B));
            continue;
        }
        if (CrossesSeam(vertices[A], vertices[B]))
            continue;

        // An edge of every remaining triangle (the last two faces of a closed or tube-like part)
        // would leave the primitive empty; it is refused like a flip.
        SplitFans(A, B);
        if (onEdge.size() >= activeTriangles || FlipsNeighbour(A, B, Best.position))
            continue;
        Collapse(A, B, Combined, Best.position);
    }
}

void Simplifier::Write(AssetLODPrimitive& Destination) const
{
    Destination.vertices.clear();
    Destination.indices.clear();
    // Output vertices appear in order of first use.
    std::vector<std::int32_t> Remap(vertices.size(), -1);
    for (const Triangle& T : triangles) {
        if (!T.active)
            continue;
        for (const std::uint32_t Corner : {T.a, T.b, T.c}) {
            if (Remap[Corner] < 0) {
                Remap[Corner] = static_cast<std::int32_t>(Destination.vertices.size());
                Destination.vertices.push_back(vertices[Corner]);
            }
            Destination.indices.push_back(static_cast<std::uint32_t>(Remap[Corner]));
        }
    }
}

} // namespace

bool IsSimplifiable(const AssetLODPrimitive& Primitive)
{
    // Smaller primitives cost only a copy: there is nothing worth collapsing in them.
    return Primitive.mode == 4 && Primitive.indices.size() >= 6 && Primitive.vertices.size() >= 4;
}

float EffectiveLODRatio(float ProfileRatio, std::uint64_t SourceTriangles)
{
    const float Minimum = SourceTriangles <= 100 ? 1.0f : 100.0f / static_cast<float>(SourceTriangles);
    return std::max(Minimum, ProfileRatio);
}

std::uint64_t CollapseTarget(float Ratio, std::uint64_t Triangles)
{
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::floor(double(Ratio) * double(Triangles))));
}

std::uint64_t ValidTriangleCount(const AssetLODPrimitive& Primitive)
{
    std::uint64_t Count = 0;
    for (std::size_t Index = 0; Index + 2 < Primitive.indices.size(); Index += 3) {
        const std::uint32_t A = Primitive.indices[Index], B = Primitive.indices[Index + 1],
                            C = Primitive.indices[Index + 2];
        Count += A != B && B != C && A != C;
    }
    return Count;
}

void SimplifyTrianglePrimitiveToCounts(const AssetLODPrimitive& Source, const std::vector<std::uint64_t>& Targets,
                                       const std::vector<AssetLODPrimitive*>& Destinations, std::vector<bool>& Ok)
{
    assert(Targets.size() == Destinations.size());
    Ok.assign(Targets.size(), true);
    std::vector<Triangle> Triangles;
    Triangles.reserve(Source.indices.size() / 3);
    for (std::size_t Index = 0; Index + 2 < Source.indices.size(); Index += 3) {
        const std::uint32_t A = Source.indices[Index], B = Source.indices[Index + 1], C = Source.indices[Index + 2];
        if (A != B && B != C && A != C)
            Triangles.push_back({A, B, C, true});
    }

    // Levels by falling target; those with nothing to collapse are copies of the source.
    std::vector<std::pair<std::uint64_t, std::size_t>> Order;
    for (std::size_t Index = 0; Index < Targets.size(); ++Index) {
        if (Triangles.size() > 1 && Targets[Index] < Triangles.size()) {
            Order.push_back({Targets[Index], Index});
        } else if (Destinations[Index] != &Source) {
            Destinations[Index]->vertices = Source.vertices;
            Destinations[Index]->indices = Source.indices;
        }
    }
    if (Order.empty())
        return;
    std::stable_sort(Order.begin(), Order.end(), [](const auto& L, const auto& R) { return L.first > R.first; });

    Simplifier Work(Source, std::move(Triangles));
    Work.Start();
    for (const auto& [Target, Index] : Order) {
        Work.RunTo(Target);
        Work.Write(*Destinations[Index]);
        Ok[Index] = Destinations[Index]->indices.size() >= 3;
    }
}

void SimplifyTrianglePrimitiveLevels(const AssetLODPrimitive& Source, const std::vector<float>& Ratios,
                                     const std::vector<AssetLODPrimitive*>& Destinations, std::vector<bool>& Ok)
{
    const std::uint64_t Valid = ValidTriangleCount(Source);
    std::vector<std::uint64_t> Targets;
    for (const float Ratio : Ratios)
        Targets.push_back(CollapseTarget(Ratio, Valid));
    SimplifyTrianglePrimitiveToCounts(Source, Targets, Destinations, Ok);
}

bool SimplifyTrianglePrimitive(const AssetLODPrimitive& Source, float Ratio, AssetLODPrimitive& Destination)
{
    std::vector<bool> Ok;
    SimplifyTrianglePrimitiveLevels(Source, {Ratio}, {&Destination}, Ok);
    return Ok[0];
}

// ----
// [Levels]
// ----
// GenerateAssetLODLevels.

namespace {

// Refuses what would make the simplifier read out of bounds or compute with NaN; adds the
// primitive's triangles to Triangles.
bool ValidatePrimitive(const AssetLODPrimitive& Primitive, std::uint64_t& Triangles, std::string* Error)
{
    for (const AssetLODVertex& Vertex : Primitive.vertices) {
        const float Values[12] = {Vertex.px, Vertex.py, Vertex.pz, Vertex.nx, Vertex.ny, Vertex.nz,
                                  Vertex.u,  Vertex.v,  Vertex.tx, Vertex.ty, Vertex.tz, Vertex.tw};
        for (const float Value : Values) {
            if (!std::isfinite(Value)) {
                if (Error)
                    *Error = "source primitive contains non-finite vertex data";
                return false;
            }
        }
    }
    for (const std::uint32_t Index : Primitive.indices) {
        if (Index >= Primitive.vertices.size()) {
            if (Error)
                *Error = "source primitive contains an out-of-range index";
            return false;
        }
    }
    if (Primitive.mode == 4 && Primitive.indices.size() % 3 != 0) {
        if (Error)
            *Error = "triangle primitive index count is not divisible by three";
        return false;
    }
    Triangles += TriangleCount(Primitive);
    return true;
}

} // namespace

bool GenerateAssetLODLevels(const AssetLODMesh& Source, const AssetLODProfile& Profile,
                            std::vector<AssetLODLevelData>& Levels, std::string* Error,
                            const AssetLODForEach& ForEach)
{
    if (Source.primitives.empty()) {
        if (Error)
            *Error = "source mesh contains no primitives";
        return false;
    }
    Levels.clear();
    Levels.reserve(kAssetLODLevelCount);

    std::uint64_t SourceTriangles = 0;
    for (const AssetLODPrimitive& Primitive : Source.primitives)
        if (!ValidatePrimitive(Primitive, SourceTriangles, Error))
            return false;

    std::vector<AssetLODLevelData> Made(kAssetLODLevelCount);
    std::vector<float> Ratios;
    for (int LevelIndex = 0; LevelIndex < kAssetLODLevelCount; ++LevelIndex) {
        AssetLODLevelData& Level = Made[LevelIndex];
        Level.level = LevelIndex;
        Level.targetRatio = Profile.triangleRatios[LevelIndex];
        Level.primitives.resize(Source.primitives.size());
        for (std::size_t Index = 0; Index < Source.primitives.size(); ++Index) {
            const AssetLODPrimitive& Primitive = Source.primitives[Index];
            // The simplifier writes the geometry of what it simplifies.
            if (LevelIndex == 0 || !IsSimplifiable(Primitive)) {
                Level.primitives[Index] = Primitive;
            } else {
                AssetLODPrimitive& Out = Level.primitives[Index];
                Out.mode = Primitive.mode;
                Out.sourcePrimitive = Primitive.sourcePrimitive;
                Out.nodeIndex = Primitive.nodeIndex;
                Out.meshIndex = Primitive.meshIndex;
                Out.materialSlot = Primitive.materialSlot;
            }
        }
        if (LevelIndex > 0)
            Ratios.push_back(EffectiveLODRatio(Profile.triangleRatios[LevelIndex], SourceTriangles));
    }

    // Every level of a primitive comes from one pass of the simplifier.
    // Each primitive writes only its own slots, so they may run in any order on any thread.
    std::vector<std::vector<bool>> Ok(Source.primitives.size());
    std::vector<std::size_t> Work;
    for (std::size_t Index = 0; Index < Source.primitives.size(); ++Index)
        if (IsSimplifiable(Source.primitives[Index]))
            Work.push_back(Index);
    // Spread, the largest go first, so the run does not end waiting on one big primitive.
    if (ForEach)
        std::stable_sort(Work.begin(), Work.end(), [&](std::size_t A, std::size_t B) {
            return Source.primitives[A].indices.size() > Source.primitives[B].indices.size();
        });
    const auto Simplify = [&](std::size_t Item) {
        const std::size_t Index = Work[Item];
        std::vector<AssetLODPrimitive*> Destinations(Ratios.size());
        for (std::size_t Level = 0; Level < Ratios.size(); ++Level)
            Destinations[Level] = &Made[Level + 1].primitives[Index];
        SimplifyTrianglePrimitiveLevels(Source.primitives[Index], Ratios, Destinations, Ok[Index]);
    };
    if (ForEach && Work.size() > 1) {
        ForEach(Work.size(), Simplify);
    } else {
        for (std::size_t Item = 0; Item < Work.size(); ++Item)
            Simplify(Item);
    }

    // The first failure in level order is the one reported; the levels before it are kept.
    for (int LevelIndex = 0; LevelIndex < kAssetLODLevelCount; ++LevelIndex) {
        for (std::size_t Index = 0; LevelIndex > 0 && Index < Source.primitives.size(); ++Index) {
            if (Ok[Index].empty() || Ok[Index][LevelIndex - 1])
                continue;
            if (Error)
                *Error = "simplifier could not produce valid geometry for primitive " +
                         std::to_string(Source.primitives[Index].sourcePrimitive);
            return false;
        }
        CountLevel(Made[LevelIndex]);
        Levels.push_back(std::move(Made[LevelIndex]));
    }
    return true;
}

} // namespace tarvik::asset_library
