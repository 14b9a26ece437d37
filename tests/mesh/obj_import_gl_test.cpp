// OBJ import: the line parser as tables through the GL-free parse, and LoadFile on a
// headless context for what involves textures, the importer's state and real files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "mesh/objimporter.h"
#include "mesh/objimporter_internal.h"
#include "temp_dir.h"

namespace {

using namespace OBJImporterInternal;
using tarvik_test::HeadlessGL;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

// Absolute paths of an installed sample package. AssimpSampleModels asserts that both folders
// exist, so a machine without them gets a failure with a hint and not a silent pass.
const char* const kAssimpObj = "/usr/share/assimp/models/OBJ";
const char* const kAssimpInvalid = "/usr/share/assimp/models/invalid";

// One context for the suite, made current as it starts: a test run alone, all in one process
// or shuffled among the contexts of other suites alike.
HeadlessGL* gSuiteGL = nullptr;

// Valid only between SetUpTestSuite and TearDownTestSuite of the fixture below, since the pointer
// is null outside that span and is dereferenced here unchecked.
HeadlessGL& SharedGL()
{
    return *gSuiteGL;
}

// Result is kept even when Ok is false, because several tests check what a failed parse leaves
// behind.
struct Parsed
{
    bool Ok = false;
    std::string Error;
    OBJParseResult Result;
};

// Libraries come from the map by the path the parser asks for (relative to "models").
Parsed Parse(const std::string& Text, const OBJFilters& Filters = {},
             const std::map<std::string, std::string>& Libraries = {})
{
    Parsed Out;
    std::istringstream In(Text);
    // The lambda captures the map by reference and is used only during the ParseOBJ call below, so
    // it never outlives the map.
    const LibraryLoader Loader = [&](const std::string& Path) {
        const auto Found = Libraries.find(Path);
        // A path the map lacks yields an empty library, which is also what LoadMTL returns for a
        // file it cannot open. A missing library is therefore no parse error.
        if (Found == Libraries.end())
            return MaterialLibrary();
        std::istringstream Library(Found->second);
        // Texture names inside a library are joined to the library's own folder: "models/a.mtl"
        // passes "models".
        return ParseMTL(Library, ParentDir(Path));
    };
    // The base directory "models" is what turns "mtllib a.mtl" into a request for "models/a.mtl",
    // the form of the map keys used by the tests.
    Out.Ok = ParseOBJ(In, "models", Filters, Loader, Out.Result, &Out.Error);
    return Out;
}

// The position of every index of a primitive, in index order.
std::vector<std::vector<float>> TrianglePositions(const OBJPrimitive& Primitive)
{
    // Going through the indices makes the result independent of how vertices are shared: a quad
    // stored as 4 vertices and 6 indices gives 6 entries, three for each triangle.
    std::vector<std::vector<float>> Out;
    for (std::size_t I = 0; I < Primitive.Indices.size(); ++I) {
        const OBJVertex& V = Primitive.Vertices[Primitive.Indices[I]];
        Out.push_back({V.PX, V.PY, V.PZ});
    }
    return Out;
}

// Five positions, the last being (0, 2). The text ends in a newline, so a test can append a face
// line directly.
const std::string kFourVertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\n";

// A polygon is split into a fan around its first corner. The quad 1 2 3 4 becomes 1 2 3 and 1 3 4,
// so x reads 0 1 1 then 0 1 0; the five-corner face adds 1 4 5, which gives x 0 0 0 and y 0 1 2.
TEST(obj_import, FanTriangulationAndIndexForms)
{
    struct Case
    {
        const char* Face;
        std::vector<float> ExpectedX; // x of each corner in index order
        std::vector<float> ExpectedY;
    };
    // Vertices: 1 (0,0) 2 (1,0) 3 (1,1) 4 (0,1) 5 (0,2).
    const Case Cases[] = {
        {"f 1 2 3 4", {0, 1, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 1}},
        {"f 1 2 3 4 5", {0, 1, 1, 0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 1, 1, 0, 1, 2}},
        // Negative indices count back from the last vertex read (five here): 5, 4, 3.
        {"f -1 -2 -3", {0, 0, 1}, {2, 1, 1}},
        {"f 1/1 2/1 3/1", {0, 1, 1}, {0, 0, 1}},
        {"f 1//1 2//1 3//1", {0, 1, 1}, {0, 0, 1}},
        {"f 1/1/1 2/1/1 3/1/1", {0, 1, 1}, {0, 0, 1}},
        {"f 1x 2 3", {0, 1, 1}, {0, 0, 1}}, // digits then anything reads the digits
    };
    for (const Case& C : Cases) {
        // The single vt and vn lines give the forms with slashes something to refer to. No usemtl
        // appears, so all triangles land in one primitive.
        const Parsed P = Parse(kFourVertices + "vt 0 0\nvn 0 0 1\n" + C.Face + "\n");
        ASSERT_TRUE(P.Ok) << C.Face << ": " << P.Error;
        ASSERT_EQ(P.Result.Primitives.size(), 1u) << C.Face;
        const auto Corners = TrianglePositions(P.Result.Primitives[0]);
        // The sizes must match before the loop, which indexes the expected arrays by corner.
        ASSERT_EQ(Corners.size(), C.ExpectedX.size()) << C.Face;
        for (std::size_t I = 0; I < Corners.size(); ++I) {
            EXPECT_EQ(Corners[I][0], C.ExpectedX[I]) << C.Face << " corner " << I;
            EXPECT_EQ(Corners[I][1], C.ExpectedY[I]) << C.Face << " corner " << I;
        }
    }
}

// With four vertices read, -1 resolves to vertex 4, -2 to 3 and -3 to 2. Each x equals the vertex
// number, so an offset of one would show at once.
TEST(obj_import, NegativeIndicesAfterFourVertices)
{
    const Parsed P = Parse("v 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nf -1 -2 -3\n");
    ASSERT_TRUE(P.Ok);
    const auto Corners = TrianglePositions(P.Result.Primitives.at(0));
    ASSERT_EQ(Corners.size(), 3u);
    EXPECT_EQ(Corners[0][0], 4.0f);
    EXPECT_EQ(Corners[1][0], 3.0f);
    EXPECT_EQ(Corners[2][0], 2.0f);
}

// Index 9 lies past the three vertices and 0 is not valid because indices start at 1. Both are
// readable numbers, so the parse succeeds and only the faces are lost, yet both are counted for
// "Thing".
TEST(obj_import, UnusableCornersDropTheFaceButCountIt)
{
    const Parsed P = Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\no Thing\nf 1 2 9\nf 0 1 2\n");
    // Success does not promise geometry here: an empty result is refused later, by LoadFile, as
    // FailuresLeaveTheImporterCleared shows.
    ASSERT_TRUE(P.Ok);
    EXPECT_TRUE(P.Result.Primitives.empty());
    ASSERT_EQ(P.Result.ObjectStats.size(), 1u);
    EXPECT_EQ(P.Result.ObjectStats[0].Name, "Thing");
    EXPECT_EQ(P.Result.ObjectStats[0].FaceCount, 2);
}

// A slot that is filled must begin with a number that fits a signed 32-bit integer. The middle
// slot of "1//1" may be empty, but "/1", "1/x" and a lone "-" have no digits where some are
// needed, and 2147483648 is one past the largest value.
TEST(obj_import, MalformedFaceTokensFailTheParse)
{
    const char* const Faces[] = {
        "f /1 2 3", "f 1 2 /3/3", "f a 2 3", "f 1/x 2 3", "f 1//y 2 3", "f 2147483648 2 3", "f -2147483649 1 2",
        "f 99999999999999999999 1 2", "f - 1 2",
    };
    for (const char* Face : Faces) {
        const Parsed P = Parse(kFourVertices + Face + "\n");
        EXPECT_FALSE(P.Ok) << Face;
        EXPECT_FALSE(P.Error.empty()) << Face;
        // No face before the bad one exists in this text; the load test with bad.obj covers a good
        // face followed by a bad one.
        EXPECT_TRUE(P.Result.Primitives.empty()) << Face;
    }
    // The edge of the range is still an index (out of range here, so the face is dropped).
    EXPECT_TRUE(Parse(kFourVertices + "f 2147483647 1 2\nf -2147483648 1 2\n").Ok);
}

TEST(obj_import, KeywordsNeedOneSpaceAndTheirCase)
{
    const Parsed P = Parse("v 0 0 0\nv\t5 5 5\nV 6 6 6\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_TRUE(P.Ok);
    ASSERT_EQ(P.Result.Primitives.size(), 1u);
    // Only three vertices were read: index 3 is (0, 1, 0), not (1, 0, 0) or the ignored ones.
    const auto Corners = TrianglePositions(P.Result.Primitives[0]);
    EXPECT_EQ(Corners[2], (std::vector<float>{0, 1, 0}));
    // The bounds tell whether a skipped line leaked in: had "v\t5 5 5" or "V 6 6 6" been read, the
    // maximum x would be 5 or 6 and not 1.
    EXPECT_EQ(P.Result.BoundsMax[0], 1.0f);
}

// Normals are scaled to unit length, and components missing from the line keep their initial
// values of 0, 0 and 1. A zero normal stays zero, with no division by its length.
TEST(obj_import, NormalAndTextureCoordinateLines)
{
    struct Case
    {
        const char* Line;
        float N[3];
    };
    // "vn 0.25" is read as (0.25, 0, 1), whose length is sqrt(1.0625), about 1.031. The stored
    // normal is therefore about (0.243, 0, 0.970).
    const float Inv = 1.0f / std::sqrt(0.25f * 0.25f + 1.0f);
    const Case Cases[] = {
        {"vn 0 0 0", {0, 0, 0}},
        {"vn 0 0 2", {0, 0, 1}},
        {"vn 0.25", {0.25f * Inv, 0, Inv}},
        // Reading stops at "abc" (stored 0); z keeps its initial 1.
        {"vn 1 abc 5", {std::sqrt(0.5f), 0, std::sqrt(0.5f)}},
    };
    for (const Case& C : Cases) {
        const Parsed P = Parse(std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.1\n") + C.Line +
                               "\nf 1/1/1 2/1/1 3/1/1\n");
        ASSERT_TRUE(P.Ok) << C.Line;
        const OBJVertex& V = P.Result.Primitives.at(0).Vertices.at(0);
        EXPECT_NEAR(V.NX, C.N[0], 1e-6f) << C.Line;
        EXPECT_NEAR(V.NY, C.N[1], 1e-6f) << C.Line;
        EXPECT_NEAR(V.NZ, C.N[2], 1e-6f) << C.Line;
        EXPECT_FLOAT_EQ(V.U, 0.25f);
        // The vertical texture coordinate is flipped while reading: 0.1 in the file is stored as 1
        // - 0.1 = 0.9. The horizontal one is kept.
        EXPECT_FLOAT_EQ(V.V, 0.9f);
    }
}

// Two corners share a vertex when they repeat the same position/uv/normal triple under the same
// material. Each primitive owns its vertices, so nothing is shared across a material change.
TEST(obj_import, CornersSharedWithinAMaterialAndCopiedAcross)
{
    const std::string Geometry = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 0 0 1\n"
                                 "vn 0 0 1\n";
    // The first face adds three vertices. The second repeats 3/3/3 and 1/1/1 and adds only 4/1/1,
    // which makes 4 vertices for 6 indices.
    const Parsed Same = Parse(Geometry + "f 1/1/1 2/2/2 3/3/3\nf 3/3/3 4/1/1 1/1/1\n");
    ASSERT_TRUE(Same.Ok);
    ASSERT_EQ(Same.Result.Primitives.size(), 1u);
    EXPECT_EQ(Same.Result.Primitives[0].Vertices.size(), 4u); // 3/3/3 and 1/1/1 shared
    EXPECT_EQ(Same.Result.Primitives[0].Indices.size(), 6u);

    // The same two faces under two materials need 3 + 3 vertices, because B cannot refer to the
    // copies held by A.
    const Parsed Split = Parse(Geometry + "usemtl A\nf 1/1/1 2/2/2 3/3/3\nusemtl B\nf 3/3/3 4/1/1 1/1/1\n");
    ASSERT_TRUE(Split.Ok);
    ASSERT_EQ(Split.Result.Primitives.size(), 2u);
    EXPECT_EQ(Split.Result.Primitives[0].Vertices.size(), 3u);
    EXPECT_EQ(Split.Result.Primitives[1].Vertices.size(), 3u);
}

// Without vn lines the normals are computed from the faces. For the first triangle the edges (1,
// 0, 0) and (1, 1, 0) have the cross product (0, 0, 1), so counter-clockwise faces point towards
// +z.
TEST(obj_import, SmoothNormalOfACounterClockwiseQuad)
{
    const Parsed P = Parse("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    ASSERT_TRUE(P.Ok);
    const auto& Vertices = P.Result.Primitives.at(0).Vertices;
    // The two triangles of the quad share the corners on the diagonal even though the face names
    // no uv or normal.
    ASSERT_EQ(Vertices.size(), 4u);
    for (const OBJVertex& V : Vertices) {
        EXPECT_NEAR(V.NX, 0.0f, 1e-6f);
        EXPECT_NEAR(V.NY, 0.0f, 1e-6f);
        EXPECT_NEAR(V.NZ, 1.0f, 1e-6f);
    }
}

// When two libraries define the same name, the one read first is kept: Paint stays at 0.1 0.5 0.9.
// Names that only the second has are still added, so Paint and Other make two materials.
TEST(obj_import, MaterialsDefaultsAndFirstLibraryWins)
{
    const std::map<std::string, std::string> Libraries = {
        {"models/first.mtl", "newmtl Paint\nKd 0.1 0.5 0.9\n"},
        {"models/second.mtl", "newmtl Paint\nKd 0.9 0.5 0.1\nnewmtl Other\nKd 0.2 0.6 0.3\n"},
    };
    const Parsed P = Parse("mtllib first.mtl\nmtllib second.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                           "usemtl Nowhere\nf 1 2 3\nusemtl Paint\nf 1 2 3\n",
                           {}, Libraries);
    ASSERT_TRUE(P.Ok);
    ASSERT_EQ(P.Result.Materials.size(), 2u);
    EXPECT_FLOAT_EQ(P.Result.Materials.at("Paint").Diffuse[0], 0.1f);
    ASSERT_EQ(P.Result.Primitives.size(), 3u);
    // Matching by group name keeps the test free of any assumption about the order of the
    // primitives. PrimitiveGroup runs parallel to Primitives, one name for each.
    for (std::size_t I = 0; I < P.Result.Primitives.size(); ++I) {
        const OBJMaterial& M = P.Result.Primitives[I].Material;
        const std::string& Group = P.Result.PrimitiveGroup[I];
        if (Group == "Paint") {
            EXPECT_FLOAT_EQ(M.Diffuse[0], 0.1f);
            EXPECT_FLOAT_EQ(M.Diffuse[2], 0.9f);
        } else {
            // Before any usemtl, and a name no library defines: the default grey.
            EXPECT_TRUE(Group.empty() || Group == "Nowhere") << Group;
            EXPECT_EQ(std::vector<float>(M.Diffuse, M.Diffuse + 4), (std::vector<float>{0.8f, 0.8f, 0.8f, 1.0f}));
            // Zero means no texture: the parse itself touches no GL, and names are filled in only
            // by LoadFile.
            EXPECT_EQ(M.DiffuseTextureID, 0u);
        }
    }
}

TEST(obj_import, ObjectNamesAndStatistics)
{
    const std::string Tri = "f 1 2 3\n";
    const std::string Verts = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    {
        // An "o" name wins over a later "g": both triangles count for Tree and Trunk gets no
        // entry.
        const Parsed P = Parse(Verts + "o Tree\ng Trunk\n" + Tri + Tri);
        ASSERT_EQ(P.Result.ObjectStats.size(), 1u);
        EXPECT_EQ(P.Result.ObjectStats[0].Name, "Tree");
        EXPECT_EQ(P.Result.ObjectStats[0].FaceCount, 2);
    }
    {
        // A "g" line names the object only while it has no name. The first face is counted as
        // "(unnamed)", "g A" takes effect and "g B" does not, so A gets 1 + 2 = 3 faces. Larger
        // counts come first.
        const Parsed P = Parse(Verts + Tri + "g A\n" + Tri + "g B\n" + Tri + Tri);
        ASSERT_EQ(P.Result.ObjectStats.size(), 2u);
        EXPECT_EQ(P.Result.ObjectStats[0].Name, "A");
        EXPECT_EQ(P.Result.ObjectStats[0].FaceCount, 3);
        EXPECT_EQ(P.Result.ObjectStats[1].Name, "(unnamed)");
        EXPECT_EQ(P.Result.ObjectStats[1].FaceCount, 1);
    }
    {
        // Equal counts sort by name in byte order.
        const Parsed P = Parse(Verts + "o b\n" + Tri + "o B\n" + Tri + "o a\n" + Tri);
        ASSERT_EQ(P.Result.ObjectStats.size(), 3u);
        // File order is b, B, a, but 'B' is 66, 'a' is 97 and 'b' is 98 in ASCII, so the capital
        // leads.
        EXPECT_EQ(P.Result.ObjectStats[0].Name, "B");
        EXPECT_EQ(P.Result.ObjectStats[1].Name, "a");
        EXPECT_EQ(P.Result.ObjectStats[2].Name, "b");
    }
}

// Roof ends with a malformed face, which works as a probe: the parse fails only if Roof's faces
// are really read. A filtered object has its faces counted without looking at their tokens.
TEST(obj_import, IncludeAndExcludeFilters)
{
    const std::string Text = "v 0 0 0\nv 1 0 0\nv 0 1 0\no OuterWall\nf 1 2 3\no wall_02\nf 1 2 3\n"
                             "o Roof\nf 1 2 3\nf /bad 2 3\n";
    struct Case
    {
        const char* Name;
        OBJFilters Filters;
        std::size_t Indices; // triangles kept x 3
        bool Ok;
    };
    // The filter values are the include switch and terms, then the exclude switch and terms. Terms
    // match any part of the name regardless of case, so "Wall" keeps OuterWall and wall_02, giving
    // 2 x 3 = 6 indices. An empty term matches nothing, while an empty include list lets every
    // object through.
    const Case Cases[] = {
        {"exclude WALL", {false, {}, true, {"WALL"}}, 3, false}, // Roof kept: its bad face is parsed
        {"exclude WALL and roof", {false, {}, true, {"WALL", "roof"}}, 0, true},
        {"include two empty terms", {true, {"", ""}, false, {}}, 0, true},
        {"include empty list", {true, {}, false, {}}, 3, false},
        {"include wall", {true, {"Wall"}, false, {}}, 6, true},
    };
    for (const Case& C : Cases) {
        const Parsed P = Parse(Text, C.Filters);
        EXPECT_EQ(P.Ok, C.Ok) << C.Name;
        std::size_t Indices = 0;
        for (const OBJPrimitive& Primitive : P.Result.Primitives)
            Indices += Primitive.Indices.size();
        // A failed parse must leave no primitives, so the Indices column counts only for the cases
        // that succeed.
        EXPECT_EQ(Indices, C.Ok ? C.Indices : 0u) << C.Name;
        if (C.Ok) {
            // Dropped faces still count.
            ASSERT_EQ(P.Result.ObjectStats.size(), 3u) << C.Name;
            // Roof has two faces against one each for the walls, so it sorts first, and its
            // malformed face is part of the two.
            EXPECT_EQ(P.Result.ObjectStats[0].Name, "Roof") << C.Name;
            EXPECT_EQ(P.Result.ObjectStats[0].FaceCount, 2) << C.Name;
        }
    }
    const Parsed Empty = Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1 2 3\n", {true, {}, false, {}});
    ASSERT_TRUE(Empty.Ok);
    // The filter warning is the last one added. This text also has no library, so the warning
    // about missing materials stands before it.
    EXPECT_EQ(Empty.Result.Warnings.back(), "Object include filter enabled but empty: this may hide all geometry.");
}

TEST(obj_import, WarningsInOrder)
{
    const Parsed Bare = Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_EQ(Bare.Result.Warnings,
              (std::vector<std::string>{"OBJ has no UV coordinates (vt): textures cannot map correctly.",
                                        "No MTL materials were loaded: rendering will use fallback colors."}));

    // The vt line and the loaded library silence the two warnings of the bare file, which leaves
    // those about the materials themselves.
    const Parsed Grey = Parse("mtllib a.mtl\nvt 0 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", {},
                              {{"models/a.mtl", "newmtl Plain\nKd 0.5 0.5 0.5\n"}});
    EXPECT_EQ(Grey.Result.Warnings,
              (std::vector<std::string>{
                  "MTL has no map_Kd textures; Blender node materials likely not baked/exported.",
                  "MTL diffuse colors are mostly grayscale; scene may look flat unless textures are baked."}));

    // A name heuristic colours the material before the test; a map_Kd counts even unloaded.
    const Parsed Coloured = Parse("mtllib a.mtl\nvt 0 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", {},
                                  {{"models/a.mtl", "newmtl Sky\nKd 0.5 0.5 0.5\nnewmtl T\nmap_Kd none.png\n"}});
    // T keeps the default grey beside the coloured Sky, and that pair does not count as mostly
    // grayscale.
    EXPECT_TRUE(Coloured.Result.Warnings.empty());
}

// A carriage return left on a line would become part of a name: "M\r" would miss the library and
// fall back to grey. The checks on material, group and object name would each catch that.
TEST(obj_import, CrlfEqualsLf)
{
    const std::string Lf = "# box\nmtllib a.mtl\no Box\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.5 0.5\n"
                           "usemtl M\nf 1/1 2/1 3/1 4/1\n";
    std::string Crlf;
    for (const char C : Lf)
        Crlf += C == '\n' ? std::string("\r\n") : std::string(1, C);
    // The library has CRLF endings in both runs, so A also covers an LF model with a CRLF library.
    const std::map<std::string, std::string> Libraries = {{"models/a.mtl", "newmtl M\r\nKd 0.1 0.2 0.3\r\n"}};
    const Parsed A = Parse(Lf, {}, Libraries);
    const Parsed B = Parse(Crlf, {}, Libraries);
    ASSERT_TRUE(A.Ok && B.Ok);
    ASSERT_EQ(A.Result.Primitives.size(), 1u);
    ASSERT_EQ(B.Result.Primitives.size(), 1u);
    const OBJPrimitive& PA = A.Result.Primitives[0];
    const OBJPrimitive& PB = B.Result.Primitives[0];
    EXPECT_EQ(PA.Indices, PB.Indices);
    ASSERT_EQ(PA.Vertices.size(), PB.Vertices.size());
    // Both runs do the same arithmetic on the same numbers, so the vertices must agree bit for
    // bit. The sizes are compared first to keep memcmp inside both arrays.
    EXPECT_EQ(0, std::memcmp(PA.Vertices.data(), PB.Vertices.data(), PA.Vertices.size() * sizeof(OBJVertex)));
    EXPECT_FLOAT_EQ(PB.Material.Diffuse[2], 0.3f);
    EXPECT_EQ(B.Result.PrimitiveGroup[0], "M");
    EXPECT_EQ(B.Result.ObjectStats.at(0).Name, "Box");
}

//-----------------------------------------------------------------------------------------
// LoadFile on a GL context
//-----------------------------------------------------------------------------------------

class ObjImportGL : public testing::Test
{
protected:
    static void SetUpTestSuite() { gSuiteGL = new HeadlessGL(3, 3, 64, 64); }
    static void TearDownTestSuite()
    {
        delete gSuiteGL;
        gSuiteGL = nullptr;
    }
    // This runs before each test, so a context that could not be created fails the test with its
    // message before any GL call is made.
    void SetUp() override { ASSERT_TRUE(SharedGL().Ok()) << SharedGL().ErrorText(); }
    TempDir Dir{"obj-import"};
};

using obj_import_load = ObjImportGL;

// Each successful load raises the revision by one. OBJRenderer compares it with the revision it
// cached, so reloading the same path must still change the number.
TEST_F(obj_import_load, RevisionStateAndTextures)
{
    WriteFile(Dir / "a.mtl", "newmtl M\nKd 1 0 0\n");
    WriteFile(Dir / "m.obj", "mtllib a.mtl\nv 0 0 0\nv 2 0 0\nv 0 1 -1\nusemtl M\nf 1 2 3\n");
    OBJImporter Importer;
    ASSERT_TRUE(Importer.LoadFile(Dir / "m.obj")) << Importer.GetLastError();
    EXPECT_TRUE(Importer.IsLoaded());
    EXPECT_EQ(Importer.GetLoadRevision(), 1u);
    EXPECT_EQ(Importer.GetSourcePath(), Dir / "m.obj");
    // The box encloses (0, 0, 0), (2, 0, 0) and (0, 1, -1), so each axis takes its extremes from
    // different vertices.
    EXPECT_EQ(std::vector<float>(Importer.BoundsMin, Importer.BoundsMin + 3), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(std::vector<float>(Importer.BoundsMax, Importer.BoundsMax + 3), (std::vector<float>{2, 1, 0}));
    const std::uint32_t Texture = Importer.GetPrimitives().at(0).Material.DiffuseTextureID;
    // The material has no map_Kd and still gets a real texture from LoadFile.
    EXPECT_TRUE(glIsTexture(Texture));

    ASSERT_TRUE(Importer.LoadFile(Dir / "m.obj"));
    EXPECT_EQ(Importer.GetLoadRevision(), 2u);
    EXPECT_FALSE(glIsTexture(Texture)); // the reload's Clear deleted the first texture

    Importer.Clear();
    // Clear empties the geometry and bounds but keeps the revision. Starting again at 1 could make
    // a later load look like one a renderer has already cached.
    EXPECT_EQ(Importer.GetLoadRevision(), 2u);
    EXPECT_FALSE(Importer.IsLoaded());
    EXPECT_TRUE(Importer.GetPrimitives().empty());
    EXPECT_EQ(Importer.BoundsMax[0], 0.0f);
}

TEST_F(obj_import_load, FailuresLeaveTheImporterCleared)
{
    WriteFile(Dir / "a.mtl", "newmtl M\nKd 1 0 0\n");
    // The good face comes before the malformed one, so the test shows that triangles already
    // parsed are thrown away too.
    WriteFile(Dir / "bad.obj", "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf /1 2 3\n");
    WriteFile(Dir / "none.obj", "mtllib a.mtl\nv 0 0 0\nv 1 0 0\no Lonely\nf 1 2\n");

    OBJImporter Importer;
    // Two probe names bracket the failed load: if they are consecutive, no name was generated
    // between them. This relies on the driver handing out names in sequence, and Before must stay
    // alive until After exists.
    GLuint Before = 0;
    glGenTextures(1, &Before);
    EXPECT_FALSE(Importer.LoadFile(Dir / "bad.obj"));
    EXPECT_FALSE(Importer.IsLoaded());
    EXPECT_FALSE(Importer.GetLastError().empty());
    // The path is recorded even for a load that fails.
    EXPECT_EQ(Importer.GetSourcePath(), Dir / "bad.obj");
    EXPECT_TRUE(Importer.GetPrimitives().empty());
    EXPECT_TRUE(Importer.GetObjectStats().empty());
    GLuint After = 0;
    glGenTextures(1, &After);
    EXPECT_EQ(After, Before + 1); // no texture was made in between
    glDeleteTextures(1, &Before);
    glDeleteTextures(1, &After);

    // This file parses, but a face of two corners yields no triangle. Unlike after a syntax error,
    // the object statistics survive here, so a caller can still list what the file contained.
    EXPECT_FALSE(Importer.LoadFile(Dir / "none.obj"));
    EXPECT_EQ(Importer.GetLastError(), "No renderable geometry parsed from OBJ");
    ASSERT_EQ(Importer.GetObjectStats().size(), 1u);
    EXPECT_EQ(Importer.GetObjectStats()[0].Name, "Lonely");
    // Failed loads do not count: the revision is still 0 after two attempts.
    EXPECT_EQ(Importer.GetLoadRevision(), 0u);

    EXPECT_FALSE(Importer.LoadFile(Dir / "missing.obj"));
    EXPECT_EQ(Importer.GetLastError(), "Failed to open OBJ: " + (Dir / "missing.obj"));
    Importer.Clear();
}

TEST_F(obj_import_load, LibraryThatIsADeviceIsNoLibrary)
{
    // A library that never ends must not hang the load.
    WriteFile(Dir / "m.obj", "mtllib /dev/zero\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The absolute path is used as it stands and not joined to the model's folder, so the importer
    // really meets the device. The model itself then loads without materials.
    OBJImporter Importer;
    ASSERT_TRUE(Importer.LoadFile(Dir / "m.obj"));
    EXPECT_EQ(Importer.GetPreflightWarnings().back(),
              "No MTL materials were loaded: rendering will use fallback colors.");
    Importer.Clear();
}

// Every OBJ file of the sample models loads or fails with a message; none crashes.
TEST_F(obj_import_load, AssimpSampleModels)
{
    ASSERT_TRUE(std::filesystem::is_directory(kAssimpObj)) << "install assimp-testmodels";
    ASSERT_TRUE(std::filesystem::is_directory(kAssimpInvalid)) << "install assimp-testmodels";
    int Loaded = 0;
    for (const char* Folder : {kAssimpObj, kAssimpInvalid}) {
        for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
            // The comparison is case-sensitive, and files of other formats in these folders are
            // skipped.
            if (Entry.path().extension() != ".obj")
                continue;
            OBJImporter Importer;
            const bool Ok = Importer.LoadFile(Entry.path().string());
            // A fresh importer for each file means that the return value and IsLoaded cannot agree
            // through leftovers of the file before.
            EXPECT_EQ(Ok, Importer.IsLoaded()) << Entry.path();
            if (Ok) {
                ++Loaded;
                for (const OBJPrimitive& Primitive : Importer.GetPrimitives())
                    for (const std::uint32_t Index : Primitive.Indices)
                        ASSERT_LT(Index, Primitive.Vertices.size()) << Entry.path();
            } else {
                EXPECT_FALSE(Importer.GetLastError().empty()) << Entry.path();
            }
            // Clear runs while the context is current, so the textures of one file are gone before
            // the next is loaded.
            Importer.Clear();
        }
    }
    // Without a minimum, an importer that refused every file with a message would pass.
    EXPECT_GT(Loaded, 10);

    OBJImporter Box;
    ASSERT_TRUE(Box.LoadFile(std::string(kAssimpObj) + "/box.obj")) << Box.GetLastError();
    ASSERT_EQ(Box.GetPrimitives().size(), 1u);
    // A box has 6 sides of 2 triangles, so 6 x 2 x 3 = 36 indices, and sharing brings the vertices
    // down to its 8 corners.
    EXPECT_EQ(Box.GetPrimitives()[0].Indices.size(), 36u);
    EXPECT_EQ(Box.GetPrimitives()[0].Vertices.size(), 8u);
    Box.Clear();
}

} // namespace
