// The quadric edge-collapse simplifier on small synthetic meshes: level targets, what is
// copied instead of simplified, input validation, the seam and flip guards, degenerate
// triangles, the collapse position and the failure of a primitive that collapses away.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_lod.h"
#include "assets/asset_lod_simplify.h"
#include "lod_fixtures.h"

namespace al = tarvik::asset_library;
using al::AssetLODLevelData;
using al::AssetLODMesh;
using al::AssetLODPrimitive;
using al::AssetLODVertex;
using lod_test::Grid;
using lod_test::Sphere;
using lod_test::UnitQuad;
using lod_test::Vertex;

namespace {

// Exercises the simplifier on small meshes built in memory, where the expected counts can be
// worked out by hand. Generate runs the full level chain with the default profile and expects
// success and seven levels, but its checks are non-fatal, so many tests assert the size again
// before indexing. Tests of refusals call GenerateAssetLODLevels directly to see the error text
// and what is left in the level list. The guard tests call SimplifyTrianglePrimitive with one
// ratio, and the last tests work on the quadric functions alone. The comparison helpers are exact,
// so a copied primitive has to match float for float.
std::vector<AssetLODLevelData> Generate(const AssetLODMesh& Mesh)
{
    std::vector<AssetLODLevelData> Levels;
    std::string Error;
    EXPECT_TRUE(al::GenerateAssetLODLevels(Mesh, al::DefaultAssetLODProfile(), Levels, &Error)) << Error;
    EXPECT_EQ(Levels.size(), 7u);
    return Levels;
}

// The list order becomes the primitive order in the levels, which the tests rely on when they look
// up a result by position.
AssetLODMesh MeshOf(std::vector<AssetLODPrimitive> Primitives)
{
    AssetLODMesh Mesh;
    Mesh.primitives = std::move(Primitives);
    return Mesh;
}

// Plain float equality over all twelve attributes: a NaN never matches, and -0 equals +0. Where
// the bytes themselves matter, memcmp is used instead.
bool SameVertex(const AssetLODVertex& L, const AssetLODVertex& R)
{
    return L.px == R.px && L.py == R.py && L.pz == R.pz && L.nx == R.nx && L.ny == R.ny && L.nz == R.nz &&
           L.u == R.u && L.v == R.v && L.tx == R.tx && L.ty == R.ty && L.tz == R.tz && L.tw == R.tw;
}

// Looks at indices and vertices only; mode, source numbers and material slot have to be checked by
// the caller. The size test comes first so that the loop can index both arrays.
bool SameGeometry(const AssetLODPrimitive& L, const AssetLODPrimitive& R)
{
    if (L.indices != R.indices || L.vertices.size() != R.vertices.size())
        return false;
    for (std::size_t Index = 0; Index < L.vertices.size(); ++Index)
        if (!SameVertex(L.vertices[Index], R.vertices[Index]))
            return false;
    return true;
}

// Length of the cross product of two edges, where First is the position of a triangle's first
// index, a multiple of three. The corners (0,0,0), (1,0,0), (0,1,0) give 1; collinear corners or a
// repeated index give 0.
double TwiceArea(const AssetLODPrimitive& P, std::size_t First)
{
    const AssetLODVertex& A = P.vertices[P.indices[First]];
    const AssetLODVertex& B = P.vertices[P.indices[First + 1]];
    const AssetLODVertex& C = P.vertices[P.indices[First + 2]];
    const double Ux = B.px - A.px, Uy = B.py - A.py, Uz = B.pz - A.pz;
    const double Vx = C.px - A.px, Vy = C.py - A.py, Vz = C.pz - A.pz;
    return std::hypot(Uy * Vz - Uz * Vy, Uz * Vx - Ux * Vz, Ux * Vy - Uy * Vx);
}

// Signed z of the triangle's normal: > 0 while a flat mesh keeps facing +z.
double FacingZ(const AssetLODPrimitive& P, std::size_t First)
{
    const AssetLODVertex& A = P.vertices[P.indices[First]];
    const AssetLODVertex& B = P.vertices[P.indices[First + 1]];
    const AssetLODVertex& C = P.vertices[P.indices[First + 2]];
    // Only x and y enter. The corners (0,0), (1,0), (0,1) give 1 * 1 - 0 * 0 = 1, and swapping the
    // last two gives -1.
    return double(B.px - A.px) * (C.py - A.py) - double(B.py - A.py) * (C.px - A.px);
}

// Exact match in x and y, with z ignored, so a vertex that moved at all counts as gone. It
// searches the vertex array rather than the indices, so an unused vertex left in the output would
// still be found.
bool HasVertexAt(const AssetLODPrimitive& P, float X, float Y)
{
    for (const AssetLODVertex& V : P.vertices)
        if (V.px == X && V.py == Y)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Targets

TEST(simplify, LevelTargetsFollowTheProfileInSinglePrecision)
{
    // A closed sphere loses exactly two triangles per collapse, so each level ends at the
    // largest even count not above its target: 0.03 and 0.01 times 10000 lie just below 300
    // and 100 in single precision, giving targets 299 and 99.
    const std::vector<AssetLODLevelData> Levels = Generate(MeshOf({Sphere(100, 51)}));
    ASSERT_EQ(Levels.size(), 7u);
    // Levels 5 and 6 are equal because the ratio has a floor that keeps the whole model near 100
    // triangles: 0.003 would aim at 30, but 100 / 10000 holds it at 0.01, hence target 99 and 98
    // triangles again.
    const std::uint64_t Expected[] = {10000, 5000, 2500, 1000, 298, 98, 98};
    const float Ratios[] = {1.0f, 0.5f, 0.25f, 0.1f, 0.03f, 0.01f, 0.003f};
    for (int Index = 0; Index < 7; ++Index) {
        EXPECT_EQ(Levels[Index].level, Index);
        EXPECT_EQ(Levels[Index].targetRatio, Ratios[Index]) << "the profile's ratio, not the effective one";
        EXPECT_EQ(Levels[Index].triangles, Expected[Index]) << "level " << Index;
    }
}

TEST(simplify, SmallModelsNeverAimBelowAHundredTriangles)
{
    // 300 + 700 triangles: the minimum useful ratio 0.1 holds levels 3 to 6 at 30 and 70.
    const std::vector<AssetLODLevelData> Levels = Generate(MeshOf({Sphere(15, 11), Sphere(25, 15)}));
    ASSERT_EQ(Levels.size(), 7u);
    // At level 2 the targets are 300 * 0.25 = 75 and 700 * 0.25 = 175, and losing triangles in
    // pairs ends at 74 and 174. The floor applies to the model, not to a primitive: 30 + 70 makes
    // the hundred.
    const std::uint64_t First[] = {300, 150, 74, 30, 30, 30, 30};
    const std::uint64_t Second[] = {700, 350, 174, 70, 70, 70, 70};
    for (int Index = 0; Index < 7; ++Index) {
        ASSERT_EQ(Levels[Index].primitives.size(), 2u);
        EXPECT_EQ(al::TriangleCount(Levels[Index].primitives[0]), First[Index]) << "level " << Index;
        EXPECT_EQ(al::TriangleCount(Levels[Index].primitives[1]), Second[Index]) << "level " << Index;
        EXPECT_EQ(Levels[Index].triangles, First[Index] + Second[Index]);
    }
}

TEST(simplify, ModelsOfAHundredTrianglesOrFewerAreCopiedIntoEveryLevel)
{
    AssetLODPrimitive Left = Grid(5, 5), Right = Grid(5, 5); // 50 + 50 triangles
    // Values that differ between the two primitives, so that swapped or dropped bookkeeping fields
    // would show in the comparison below.
    Left.sourcePrimitive = 4;
    Left.nodeIndex = 2;
    Left.meshIndex = 1;
    Right.materialSlot = 1;
    const AssetLODMesh Mesh = MeshOf({Left, Right});
    const std::vector<AssetLODLevelData> Levels = Generate(Mesh);
    for (const AssetLODLevelData& Level : Levels) {
        ASSERT_EQ(Level.primitives.size(), 2u);
        // Exactly 100 still counts as small; the strip test further down shows a model of 104
        // being simplified.
        EXPECT_EQ(Level.triangles, 100u);
        // A 5 by 5 grid has 6 * 6 = 36 vertices, and the two grids share none.
        EXPECT_EQ(Level.vertices, 72u);
        for (int Index = 0; Index < 2; ++Index) {
            EXPECT_TRUE(SameGeometry(Level.primitives[Index], Mesh.primitives[Index])) << "level " << Level.level;
            EXPECT_EQ(Level.primitives[Index].sourcePrimitive, Mesh.primitives[Index].sourcePrimitive);
            EXPECT_EQ(Level.primitives[Index].nodeIndex, Mesh.primitives[Index].nodeIndex);
            EXPECT_EQ(Level.primitives[Index].meshIndex, Mesh.primitives[Index].meshIndex);
            EXPECT_EQ(Level.primitives[Index].materialSlot, Mesh.primitives[Index].materialSlot);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// What is copied

TEST(simplify, PrimitivesOtherThanIndexedTriangleListsAreCopiedUnchanged)
{
    // Spreads the vertices over a small lattice by index, for example index 4 at (1, 1, 0). The
    // shape is irrelevant, as the cases are only compared with their copies.
    auto Make = [](int Mode, std::uint32_t VertexCount, std::vector<std::uint32_t> Indices) {
        AssetLODPrimitive P;
        P.mode = Mode;
        for (std::uint32_t Index = 0; Index < VertexCount; ++Index)
            P.vertices.push_back(Vertex(float(Index % 3), float(Index / 3), float(Index % 2)));
        P.indices = std::move(Indices);
        return P;
    };
    struct Case
    {
        const char* Name;
        AssetLODPrimitive Primitive;
        // What TriangleCount must report for the primitive, at the source and at every level.
        std::uint64_t Triangles;
    };
    // Triangles are counted from indices, so the non-indexed list of 12 vertices counts 0. The
    // last two cases are indexed lists, but with just three indices or three vertices, and either
    // is enough to have them copied.
    const std::vector<Case> Cases = {
        {"points", Make(0, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}), 0},
        {"lines", Make(1, 9, {0, 1, 2, 3, 4, 5, 6, 7}), 0},
        {"line strip", Make(3, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}), 0},
        {"triangle strip of 10 indices", Make(5, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 8},
        {"triangle fan", Make(6, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}), 7},
        {"non-indexed triangle list", Make(4, 12, {}), 0},
        {"three indices", Make(4, 9, {0, 1, 4}), 1},
        {"three vertices", Make(4, 3, {0, 1, 2, 2, 1, 0}), 2},
    };
    // A large grid beside them makes every level simplify.
    const AssetLODPrimitive Big = Grid(20, 20); // 800 triangles
    // The grid goes first, so case number Index sits at position Index + 1 in each level.
    AssetLODMesh Mesh = MeshOf({Big});
    // Ends at 800 + 8 + 7 + 1 + 2 = 818.
    std::uint64_t Expected = 800;
    for (const Case& C : Cases) {
        Mesh.primitives.push_back(C.Primitive);
        Expected += C.Triangles;
    }
    const std::vector<AssetLODLevelData> Levels = Generate(Mesh);
    ASSERT_EQ(Levels.size(), 7u);
    EXPECT_EQ(Levels[0].triangles, Expected) << "strips and fans count n - 2";
    // The cases keep their counts, so any drop has to come from the grid.
    EXPECT_LT(Levels[1].triangles, Expected);
    for (const AssetLODLevelData& Level : Levels) {
        ASSERT_EQ(Level.primitives.size(), Cases.size() + 1);
        for (std::size_t Index = 0; Index < Cases.size(); ++Index) {
            EXPECT_TRUE(SameGeometry(Level.primitives[Index + 1], Cases[Index].Primitive))
                << Cases[Index].Name << " at level " << Level.level;
            // SameGeometry ignores the mode; for strips and fans this count depends on it.
            EXPECT_EQ(al::TriangleCount(Level.primitives[Index + 1]), Cases[Index].Triangles) << Cases[Index].Name;
        }
    }
}

TEST(simplify, StripTrianglesCountTowardTheModelSize)
{
    // 96 listed triangles alone are copied; a strip of 10 indices adds 8 and lifts the model
    // past 100, so the list gets simplified.
    AssetLODPrimitive Strip;
    Strip.mode = 5;
    for (std::uint32_t Index = 0; Index < 10; ++Index) {
        // Zigzags between two rows, for example index 5 at (2, 1), so consecutive index triples
        // form real triangles.
        Strip.vertices.push_back(Vertex(float(Index / 2), float(Index % 2), 5.0f));
        Strip.indices.push_back(Index);
    }
    // The level's ratio of 0.5 would aim at 48, so an unchanged 96 shows that the list was copied.
    EXPECT_EQ(Generate(MeshOf({Grid(8, 6)}))[1].triangles, 96u);
    const std::vector<AssetLODLevelData> Levels = Generate(MeshOf({Grid(8, 6), Strip}));
    ASSERT_EQ(Levels.size(), 7u);
    EXPECT_EQ(Levels[0].triangles, 104u);
    // The floor is now 100 / 104, about 0.96, so the list aims at roughly 92 triangles rather than
    // 48. The check therefore asks for no more than a drop below 96.
    EXPECT_LT(al::TriangleCount(Levels[1].primitives[0]), 96u);
    EXPECT_TRUE(SameGeometry(Levels[1].primitives[1], Strip));
}

// ---------------------------------------------------------------------------------------------
// Validation

TEST(simplify, BadInputIsRefusedBeforeAnyWork)
{
    const float Inf = std::numeric_limits<float>::infinity();
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* Name;
        // A plain function pointer, so the lambdas cannot capture; infinity and NaN are handed in
        // as the second and third arguments.
        void (*Spoil)(AssetLODPrimitive&, float, float);
        const char* Error; // nullptr: accepted
    };
    // The cases sit on the edges of the rules. A 2 by 2 grid has 9 vertices, so index 9 is the
    // first one out of range. Seven indices leave a remainder of 1 in a triangle list but are
    // legal in a strip, and an empty index list is accepted.
    const Case Cases[] = {
        {"NaN handedness", [](AssetLODPrimitive& P, float, float N) { P.vertices[3].tw = N; },
         "source primitive contains non-finite vertex data"},
        {"infinite position", [](AssetLODPrimitive& P, float I, float) { P.vertices[0].px = I; },
         "source primitive contains non-finite vertex data"},
        {"infinite texture coordinate", [](AssetLODPrimitive& P, float I, float) { P.vertices[5].v = -I; },
         "source primitive contains non-finite vertex data"},
        {"index equal to the vertex count",
         [](AssetLODPrimitive& P, float, float) { P.indices[4] = std::uint32_t(P.vertices.size()); },
         "source primitive contains an out-of-range index"},
        {"seven indices", [](AssetLODPrimitive& P, float, float) { P.indices.resize(7); },
         "triangle primitive index count is not divisible by three"},
        {"no indices", [](AssetLODPrimitive& P, float, float) { P.indices.clear(); }, nullptr},
        {"strip of seven indices",
         [](AssetLODPrimitive& P, float, float) {
             P.mode = 5;
             P.indices.resize(7);
         },
         nullptr},
    };
    for (const Case& C : Cases) {
        AssetLODPrimitive Bad = Grid(2, 2);
        C.Spoil(Bad, Inf, NaN);
        // The faulty primitive comes second: validation covers every primitive.
        const AssetLODMesh Mesh = MeshOf({Grid(2, 2), Bad});
        // Starts with three stale entries, so an empty list after a refusal shows that the call
        // cleared it.
        std::vector<AssetLODLevelData> Levels(3);
        std::string Error;
        const bool Ok = al::GenerateAssetLODLevels(Mesh, al::DefaultAssetLODProfile(), Levels, &Error);
        if (C.Error) {
            EXPECT_FALSE(Ok) << C.Name;
            EXPECT_EQ(Error, C.Error) << C.Name;
            EXPECT_TRUE(Levels.empty()) << C.Name;
        } else {
            EXPECT_TRUE(Ok) << C.Name << ": " << Error;
            EXPECT_EQ(Levels.size(), 7u) << C.Name;
        }
        // The error text is optional.
        EXPECT_EQ(al::GenerateAssetLODLevels(Mesh, al::DefaultAssetLODProfile(), Levels), C.Error == nullptr);
    }

    std::vector<AssetLODLevelData> Levels(2);
    std::string Error;
    // The check for an empty mesh comes before the list is cleared, unlike the validation failures
    // above, so the two old entries survive.
    EXPECT_FALSE(al::GenerateAssetLODLevels(AssetLODMesh{}, al::DefaultAssetLODProfile(), Levels, &Error));
    EXPECT_EQ(Error, "source mesh contains no primitives");
    EXPECT_EQ(Levels.size(), 2u) << "an empty mesh leaves the levels untouched";
}

TEST(simplify, APrimitiveLeftWithoutTrianglesFailsNamingItsSourcePrimitive)
{
    // Two triangles over four collinear points: both have zero area, so nothing survives.
    AssetLODPrimitive Flat;
    Flat.vertices = {Vertex(0, 0), Vertex(1, 0), Vertex(2, 0), Vertex(3, 0)};
    Flat.indices = {0, 1, 2, 1, 2, 3};
    // The primitive sits at position 1 in the mesh, so the number 3 in the message can only come
    // from this field.
    Flat.sourcePrimitive = 3;
    // 200 + 2 triangles: level 1 aims at half of each primitive.
    const AssetLODMesh Mesh = MeshOf({Grid(10, 10), Flat});
    std::vector<AssetLODLevelData> Levels;
    std::string Error;
    EXPECT_FALSE(al::GenerateAssetLODLevels(Mesh, al::DefaultAssetLODProfile(), Levels, &Error));
    EXPECT_EQ(Error, "simplifier could not produce valid geometry for primitive 3")
        << "names the source primitive, not the list position";
    // Level 0 is a plain copy and was finished before level 1 failed. A caller that gets false may
    // thus hold a partial list here, while a validation failure leaves an empty one.
    EXPECT_EQ(Levels.size(), 1u) << "levels finished before the failure stay";
}

// Collapsing the edge that every remaining triangle shares would empty the primitive and fail
// the whole model (open tubes of real models end this way); that collapse is refused instead.
TEST(simplify, TheLastTrianglesOfAClosedPartAreKept)
{
    AssetLODPrimitive Tetrahedron;
    Tetrahedron.vertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0), Vertex(0, 0, 1)};
    // Closed surface: each of the six edges is shared by exactly two of the four triangles.
    Tetrahedron.indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    Tetrahedron.sourcePrimitive = 3;
    AssetLODPrimitive Out = Tetrahedron;
    // The target is 4 * 0.25 = 1. The first collapse takes two triangles and leaves 2; another
    // would take both, so it is refused. The call still returns true, so success does not mean
    // that the target was reached.
    ASSERT_TRUE(al::SimplifyTrianglePrimitive(Tetrahedron, 0.25f, Out));
    EXPECT_EQ(al::TriangleCount(Out), 2u);

    // 200 + 4 triangles: from level 2 on the tetrahedron aims at one triangle.
    const std::vector<AssetLODLevelData> Levels = Generate(MeshOf({Grid(10, 10), Tetrahedron}));
    ASSERT_EQ(Levels.size(), 7u);
    // Level 0 is left out because it still holds all four triangles.
    for (int Index = 1; Index < 7; ++Index)
        EXPECT_EQ(al::TriangleCount(Levels[Index].primitives[1]), 2u) << "level " << Index;
}

// One pass to several targets leaves each level as its own run would, whatever order the
// ratios come in (repeats, rises, a target at or above the source count).
TEST(simplify, LevelsInOnePassMatchSeparateRuns)
{
    const AssetLODPrimitive Source = lod_test::Icosphere(3).primitives[0];
    // The sphere has 20 * 4 * 4 * 4 = 1280 triangles, so the targets are 128, 640, 320, 640, 1280
    // and 25. A pass that followed the list order literally could not go back up from 128 to 640.
    const std::vector<float> Ratios = {0.1f, 0.5f, 0.25f, 0.5f, 1.0f, 0.02f};
    // Sized once before the addresses are taken; growing the vector later would leave the
    // destination pointers dangling. Destination and ratio belong together by position.
    std::vector<AssetLODPrimitive> Together(Ratios.size());
    std::vector<AssetLODPrimitive*> Destinations;
    for (AssetLODPrimitive& Out : Together)
        Destinations.push_back(&Out);
    // Handed over empty; the call must leave one result per ratio, which the next check confirms
    // before the loop indexes it.
    std::vector<bool> Ok;
    al::SimplifyTrianglePrimitiveLevels(Source, Ratios, Destinations, Ok);
    ASSERT_EQ(Ok.size(), Ratios.size());
    for (std::size_t Index = 0; Index < Ratios.size(); ++Index) {
        AssetLODPrimitive Alone = Source;
        EXPECT_EQ(al::SimplifyTrianglePrimitive(Source, Ratios[Index], Alone), Ok[Index]) << Ratios[Index];
        EXPECT_EQ(Together[Index].indices, Alone.indices) << Ratios[Index];
        ASSERT_EQ(Together[Index].vertices.size(), Alone.vertices.size()) << Ratios[Index];
        // Compares bytes, so even -0 against +0 would count as a difference.
        for (std::size_t V = 0; V < Alone.vertices.size(); ++V)
            EXPECT_EQ(std::memcmp(&Together[Index].vertices[V], &Alone.vertices[V], sizeof(AssetLODVertex)), 0);
    }
    // Ratio 1.0 comes after smaller ones in the list and must still give the untouched source.
    EXPECT_EQ(Together[4].indices, Source.indices);
    EXPECT_LT(al::TriangleCount(Together[5]), al::TriangleCount(Together[0]));
}

// ---------------------------------------------------------------------------------------------
// Guards

// The unit quad with one attribute of vertex 1 changed. Vertex 1's edges (0-1 and 1-2) are
// among the cheapest; when a seam blocks both, vertex 1 keeps its place.
TEST(simplify, SeamGuardsKeepNormalTextureAndHandednessSeams)
{
    struct Case
    {
        const char* Name;
        void (*Change)(AssetLODVertex&);
        // Whether a vertex must still be at (1, 0) after the quad is reduced to one triangle.
        bool Kept;
    };
    // The cases bracket each limit from both sides. Texture differences are added up: 0.4 + 0.4 =
    // 0.8 exceeds 0.75, although the straight-line distance of about 0.57 would not. Exactly 0.75,
    // and a normal dot product of exactly 0.25, are still allowed.
    const Case Cases[] = {
        {"same attributes", [](AssetLODVertex&) {}, false},
        {"u differs by exactly 0.75", [](AssetLODVertex& V) { V.u = 0.75f; }, false},
        {"u differs by 0.76", [](AssetLODVertex& V) { V.u = 0.76f; }, true},
        {"v differs by 0.76", [](AssetLODVertex& V) { V.v = -0.76f; }, true},
        {"u and v differ by 0.4 each", [](AssetLODVertex& V) { V.u = V.v = 0.4f; }, true},
        {"opposite handedness", [](AssetLODVertex& V) { V.tw = -1.0f; }, true},
        {"normals with dot 0.25",
         [](AssetLODVertex& V) {
             // Keeps the normal at unit length: 0.25 squared is 0.0625, and x takes the rest. The
             // dot product with a +z normal is then simply nz.
             V.nx = std::sqrt(1.0f - 0.0625f);
             V.nz = 0.25f;
         },
         false},
        {"normals with dot 0.24",
         [](AssetLODVertex& V) {
             // Same construction with 0.24 squared = 0.0576, just beyond the limit.
             V.nx = std::sqrt(1.0f - 0.0576f);
             V.nz = 0.24f;
         },
         true},
    };
    for (const Case& C : Cases) {
        AssetLODPrimitive Quad = UnitQuad();
        C.Change(Quad.vertices[1]);
        AssetLODPrimitive Out = Quad;
        ASSERT_TRUE(al::SimplifyTrianglePrimitive(Quad, 0.5f, Out)) << C.Name;
        // Reached in every case: a blocked seam at vertex 1 still leaves another edge to collapse.
        EXPECT_EQ(Out.indices.size(), 3u) << C.Name;
        EXPECT_EQ(HasVertexAt(Out, 1.0f, 0.0f), C.Kept) << C.Name;
        // Handedness is a sign, so a blended value such as 0 between +1 and -1 would be
        // meaningless.
        for (const AssetLODVertex& V : Out.vertices)
            EXPECT_TRUE(V.tw == 1.0f || V.tw == -1.0f) << C.Name;
    }
}

// A flat fan whose rim edges are texture seams, so only collapses into the centre remain.
// Around a convex rim they are fine; around a five-pointed star every one of them would turn
// a far triangle over, so the star keeps all its triangles although the target is half.
TEST(simplify, FlipGuardRefusesCollapsesThatTurnATriangleOver)
{
    // With 1.0 all ten rim points lie on one circle and the rim is convex; with 0.3 every second
    // point is pulled inwards, which makes the star.
    for (const float Inner : {1.0f, 0.3f}) {
        AssetLODPrimitive Fan;
        AssetLODVertex Centre = Vertex(0, 0);
        // Halfway between the rim values 0 and 1. Centre to rim differs by 0.5 and passes the seam
        // limit of 0.75, while neighbours on the rim differ by 1 and are blocked.
        Centre.u = 0.5f;
        Fan.vertices.push_back(Centre);
        for (int Index = 0; Index < 10; ++Index) {
            const double Angle = Index * 2.0 * 3.14159265358979 / 10.0;
            const float Radius = Index % 2 ? Inner : 1.0f;
            AssetLODVertex Rim = Vertex(float(Radius * std::cos(Angle)), float(Radius * std::sin(Angle)));
            Rim.u = float(Index % 2);
            Fan.vertices.push_back(Rim);
        }
        // The modulo closes the fan: the last triangle is 0, 10, 1. All ten run counter-clockwise
        // and so face +z.
        for (std::uint32_t Index = 0; Index < 10; ++Index)
            Fan.indices.insert(Fan.indices.end(), {0, 1 + Index, 1 + (Index + 1) % 10});

        AssetLODPrimitive Out = Fan;
        ASSERT_TRUE(al::SimplifyTrianglePrimitive(Fan, 0.5f, Out));
        if (Inner == 1.0f) {
            // At most rather than exactly 5, because one collapse can remove more than one
            // triangle and step past the target.
            EXPECT_LE(al::TriangleCount(Out), 5u) << "convex rim";
        } else {
            // Refusing every collapse is still a success: the call returns true and the output
            // equals the input.
            EXPECT_TRUE(SameGeometry(Out, Fan)) << "star: every candidate flips a triangle";
        }
        for (std::size_t First = 0; First < Out.indices.size(); First += 3)
            EXPECT_GT(FacingZ(Out, First), 0.0) << "rim " << Inner;
    }
}

TEST(simplify, ZeroAreaTrianglesLeaveSimplifiedLevelsAndStayInLevelZero)
{
    AssetLODPrimitive Mesh = Grid(10, 10); // 200 triangles over vertices 0..120
    // A sliver along the bottom row (three collinear grid points) and a repeated index.
    Mesh.indices.insert(Mesh.indices.end(), {0, 1, 2, 5, 5, 6});
    const std::vector<AssetLODLevelData> Levels = Generate(MeshOf({Mesh}));
    ASSERT_EQ(Levels.size(), 7u);
    // Level 0 is a copy, so the degenerate triangles stay and are counted: 200 + 2.
    EXPECT_TRUE(SameGeometry(Levels[0].primitives[0], Mesh));
    EXPECT_EQ(Levels[0].triangles, 202u);
    for (int Index = 1; Index < 7; ++Index) {
        const AssetLODPrimitive& P = Levels[Index].primitives[0];
        // Without this check an empty level would pass, since the loop below would have nothing to
        // test.
        ASSERT_GE(P.indices.size(), 3u);
        for (std::size_t First = 0; First < P.indices.size(); First += 3) {
            EXPECT_GT(TwiceArea(P, First), 0.0) << "level " << Index;
            EXPECT_GT(FacingZ(P, First), 0.0) << "level " << Index;
        }
        for (std::uint32_t I : P.indices)
            EXPECT_LT(I, P.vertices.size());
    }
}

// ---------------------------------------------------------------------------------------------
// Quadrics and the collapse position

TEST(simplify, PlaneQuadricMeasuresWeightedSquaredDistance)
{
    // The arguments are a unit normal, the plane offset and a weight: 0.6y + 0.8z - 2 = 0,
    // weighted by 3.
    const al::Quadric Plane = al::PlaneQuadric(0.0, 0.6, 0.8, -2.0, 3.0);
    // On the plane, as 0.8 * 2.5 - 2 = 0; x has no influence.
    EXPECT_NEAR(al::Evaluate(Plane, 5.0, 0.0, 2.5), 0.0, 1e-12);
    // The distance is 0.36 + 2.64 - 2 = 1, so the cost is 3 * 1 * 1.
    EXPECT_NEAR(al::Evaluate(Plane, 1.0, 0.6, 3.3), 3.0, 1e-12);
    // Adding quadrics adds their costs. The second plane is x = 0 with weight 1, so x = 2
    // contributes 4, while the first plane still gives 3.
    const al::Quadric Sum = Plane + al::PlaneQuadric(1.0, 0.0, 0.0, 0.0, 1.0);
    EXPECT_NEAR(al::Evaluate(Sum, 2.0, 0.6, 3.3), 3.0 + 4.0, 1e-12);
}

TEST(simplify, BestCollapsePositionPicksTheCheapestCandidate)
{
    const AssetLODVertex L = Vertex(1, 2, 1), R = Vertex(3, 0, 2);

    // Zero quadric: every candidate costs 0; the left endpoint comes first.
    al::CollapsePosition Zero = al::BestCollapsePosition(al::Quadric{}, L, R);
    // Ties go to the earlier candidate, which keeps the choice deterministic when the costs are
    // equal.
    EXPECT_EQ(Zero.cost, 0.0);
    EXPECT_EQ(Zero.position.x, 1.0);
    EXPECT_EQ(Zero.position.y, 2.0);
    EXPECT_EQ(Zero.position.z, 1.0);

    // One plane z = 0 is singular: its zero set is never offered, only L (1), R (4) and the
    // midpoint (2.25).
    const al::CollapsePosition Singular = al::BestCollapsePosition(al::PlaneQuadric(0, 0, 1, 0, 1), L, R);
    EXPECT_EQ(Singular.cost, 1.0);
    EXPECT_EQ(Singular.position.z, 1.0);

    // Three planes meeting at (0.5, 0.5, 0.5): the optimum wins.
    const al::Quadric Corner = al::PlaneQuadric(1, 0, 0, -0.5, 1) + al::PlaneQuadric(0, 1, 0, -0.5, 1) +
                               al::PlaneQuadric(0, 0, 1, -0.5, 1);
    // The endpoints cost 2.75 and 8.75 and the midpoint 3.5, so the solved point with cost 0 wins,
    // although it does not lie on the edge between L and R.
    const al::CollapsePosition Optimum = al::BestCollapsePosition(Corner, L, R);
    EXPECT_NEAR(Optimum.cost, 0.0, 1e-12);
    EXPECT_NEAR(Optimum.position.x, 0.5, 1e-12);
    EXPECT_NEAR(Optimum.position.y, 0.5, 1e-12);
    EXPECT_NEAR(Optimum.position.z, 0.5, 1e-12);

    // Infinite costs are no candidates.
    al::Quadric Huge;
    Huge.values[9] = std::numeric_limits<double>::infinity();
    // With no finite candidate the returned cost stays infinite, which is how a caller can tell
    // that there is no usable position.
    EXPECT_TRUE(std::isinf(al::BestCollapsePosition(Huge, L, R).cost));
}

} // namespace
