// GLB import on the CPU: container, scene walk, primitives, morph targets and skinning.
// Every fixture is built in memory by the GLB builder and loaded through LoadFileCpu.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

#include "glb_builder.h"
#include "mesh/glbimporter.h"
#include "mesh/glbimporter_internal.h"
#include "temp_dir.h"

using nlohmann::json;
using tarvik_test::GLBChunk;
using tarvik_test::GLBOptions;
using tarvik_test::GLTFBuilder;

namespace {

// Loads GLB bytes through a real file, as the application does.
class GlbFile
{
public:
    // Each call overwrites the same model.glb and reuses the same Importer, so a second call on
    // one GlbFile also tests what a reload leaves behind. Tests that want independent cases create
    // a new GlbFile each time.
    bool Load(const std::string& Bytes)
    {
        const std::string Path = Dir / "model.glb";
        tarvik_test::WriteFile(Path, Bytes);
        return Importer.LoadFileCpu(Path);
    }
    const std::string& Error() const { return Importer.GetLastError(); }
    // The reference points into Importer, so it shows the result of the latest Load and should not
    // be relied on across another one.
    const std::vector<GLBPrimitive>& Prims() const { return Importer.GetPrimitives(); }

    // Dir is declared before Importer and so is destroyed after it.
    tarvik_test::TempDir Dir;
    GLBImporter Importer;
};

// A document with one triangle mesh on one node: the smallest loadable model.
GLTFBuilder OneTriangle()
{
    GLTFBuilder B;
    // The mesh is the first one added, which is why the node can name it as mesh 0. Tests rely on
    // vertex 1 being at (1, 0, 0) and on the indices 0, 1, 2.
    const json Primitive = B.TrianglePrimitive();
    B.AddMesh(json::array({Primitive}));
    B.SetScene({B.AddNode({{"mesh", 0}})});
    return B;
}

// Gives the braced list in the parser test elements of type std::string instead of raw character
// pointers.
std::string Text(const char* Raw)
{
    return std::string(Raw);
}

// Lists the node of each primitive in emission order. A node whose mesh has several primitives
// appears several times, and a node without a mesh does not appear.
std::vector<int> NodeOrder(const std::vector<GLBPrimitive>& Prims)
{
    std::vector<int> Order;
    for (const GLBPrimitive& P : Prims)
        Order.push_back(P.NodeIndex);
    return Order;
}

// Got must point at the first of three consecutive floats. Callers pass the address of PX, NX or
// TX, so these checks depend on the x, y and z members of GLBVertex lying next to each other.
void ExpectNear3(const float* Got, float X, float Y, float Z, float Tolerance = 1e-5f)
{
    EXPECT_NEAR(Got[0], X, Tolerance);
    EXPECT_NEAR(Got[1], Y, Tolerance);
    EXPECT_NEAR(Got[2], Z, Tolerance);
}

} // namespace

// ---- Container ----------------------------------------------------------------------------

TEST(glb_import_container, BrokenContainersFailWithTheirMessage)
{
    const std::string Good = OneTriangle().Build();
    const std::string Json = OneTriangle().Doc.dump();
    GLBOptions NearWrap;
    // An end computed in 32 bits would look like offset 12, well inside the file, and the chunk
    // would be accepted. The check has to be made in a wider type or by subtraction.
    NearWrap.JsonLengthField = 0xFFFFFFF8u; // 12 + 8 + length wraps to 12 in 32 bits
    GLBOptions BadMagic;
    // Differs from the glTF magic 0x46546C67 in the lowest byte only.
    BadMagic.Header.Magic = 0x46546C68;
    GLBOptions Version1;
    Version1.Header.Version = 1;
    GLBOptions LongerThanFile;
    // One byte more than the file holds, the smallest excess that must be refused.
    LongerThanFile.Header.DeclaredLength = static_cast<std::uint32_t>(Good.size() + 1);
    GLBOptions ShortLength;
    // The file header takes 12 bytes and a chunk header 8, so 19 is one byte short of holding a
    // first chunk. The file itself keeps its full size, which is why this case reports a missing
    // JSON chunk while a file cut to 19 bytes reports being too small.
    ShortLength.Header.DeclaredLength = 19;

    // The rows move from the file size through the header and chunks to the JSON content. Each
    // fixture is meant to pass the checks before its own, so a changed order of checks in the
    // importer can change which message appears.
    const struct
    {
        const char* Name;
        std::string Bytes;
        std::string Message;
    } Cases[] = {
        {"12 bytes", Good.substr(0, 12), "GLB file too small"},
        {"19 bytes", Good.substr(0, 19), "GLB file too small"},
        {"magic", OneTriangle().Build(BadMagic), "Invalid GLB magic (not glTF binary)"},
        {"version 1", OneTriangle().Build(Version1), "Only GLB version 2 is supported"},
        {"length beyond file", OneTriangle().Build(LongerThanFile), "GLB length exceeds file size"},
        {"length below 20", OneTriangle().Build(ShortLength), "GLB missing JSON chunk"},
        {"chunk length wraps", OneTriangle().Build(NearWrap), "Chunk exceeds GLB length"},
        {"chunk one byte long", tarvik_test::BuildGLBChunks({{tarvik_test::kGLBChunkJson, Json, Json.size() + 1}}),
         "Chunk exceeds GLB length"},
        {"no JSON chunk", tarvik_test::BuildGLBChunks({{tarvik_test::kGLBChunkBin, "abcd", {}}}),
         "GLB missing JSON chunk"},
        {"empty JSON chunk", tarvik_test::BuildGLBChunks({{tarvik_test::kGLBChunkJson, "", {}}}),
         "GLB missing JSON chunk"},
        {"no meshes", tarvik_test::BuildGLB(json::parse(R"({"asset": {"version": "2.0"}})"), ""),
         "No meshes found in GLB"},
        {"meshes empty", tarvik_test::BuildGLB(json::parse(R"({"meshes": []})"), ""), "No meshes found in GLB"},
        {"meshes an object", tarvik_test::BuildGLB(json::parse(R"({"meshes": {}})"), ""), "No meshes found in GLB"},
        {"document an array", tarvik_test::BuildGLB(json::parse(R"([{"meshes": [1]}])"), ""), "No meshes found in GLB"},
        {"no positions", tarvik_test::BuildGLB(json::parse(R"({"meshes": [{"primitives": [{"attributes": {}}]}]})"), ""),
         "No renderable primitives were extracted from GLB"},
        {"primitives an object",
         tarvik_test::BuildGLB(json::parse(R"({"meshes": [{"primitives": {"attributes": {"POSITION": 0}}}]})"), ""),
         "No renderable primitives were extracted from GLB"},
    };
    for (const auto& Case : Cases) {
        GlbFile File;
        EXPECT_FALSE(File.Load(Case.Bytes)) << Case.Name;
        EXPECT_EQ(File.Error(), Case.Message) << Case.Name;
        // A failed load must leave the importer unloaded, besides returning false.
        EXPECT_FALSE(File.Importer.IsLoaded()) << Case.Name;
    }
}

TEST(glb_import_container, JsonThatDoesNotParseNamesTheParserError)
{
    // The bodies are a truncated document, a comment, which the parser rejects by default, and a
    // number too large for a double. nlohmann::json reports the last as an out_of_range exception
    // rather than a parse_error, so catching parse_error alone would not cover it.
    for (const std::string& Body : {Text("{\"meshes\": ["), Text("{\"a\": 1 /* comment */}"), Text("[1e999]")}) {
        GlbFile File;
        EXPECT_FALSE(File.Load(tarvik_test::BuildGLBChunks({{tarvik_test::kGLBChunkJson, Body, {}}})));
        EXPECT_EQ(File.Error().rfind("Failed parsing glTF JSON: ", 0), 0u) << File.Error();
        // Text must follow the prefix, so the parser's own explanation is not lost.
        EXPECT_GT(File.Error().size(), std::string("Failed parsing glTF JSON: ").size());
    }
}

TEST(glb_import_container, FileThatCannotBeReadNamesThePath)
{
    tarvik_test::TempDir Dir;
    GLBImporter Importer;
    const std::string Missing = Dir / "missing.glb";
    EXPECT_FALSE(Importer.LoadFileCpu(Missing));
    EXPECT_EQ(Importer.GetLastError(), "Failed to open GLB file: " + Missing);
    // The source path is recorded even though the load failed.
    EXPECT_EQ(Importer.GetSourcePath(), Missing);
    // On Linux a directory can be opened for reading although reading from it fails. Testing only
    // whether the open succeeded is therefore not enough to produce this message.
    EXPECT_FALSE(Importer.LoadFileCpu(Dir.Path()));
    EXPECT_EQ(Importer.GetLastError(), "Failed to open GLB file: " + Dir.Path());
}

TEST(glb_import_container, ChunkLayoutsThatStillLoad)
{
    // Each variant keeps one valid triangle; the container around it differs.
    GLTFBuilder Base = OneTriangle();
    const std::string Json = Base.Doc.dump();
    GLBOptions Unknown;
    // The payload is eight bytes long, which keeps the following chunk on the four-byte boundary
    // that GLB asks for.
    Unknown.ChunksBetween = {{0x12345678u, "skip me!", {}}};
    GLBOptions BinFirst;
    BinFirst.bBinFirst = true;
    GLBOptions TwoJson; // the second document has no meshes: only the first may be read
    TwoJson.ChunksAfter = {{tarvik_test::kGLBChunkJson, json{{"asset", {{"version", "2.0"}}}}.dump(), {}}};
    // Build has already written the declared length, so the appended text lies outside the
    // container and must not be parsed as another chunk.
    std::string Trailing = Base.Build() + "trailing bytes past the declared length";

    // In the case with two BIN chunks, the first has the same size as the real one but is filled
    // with 0x7f. Reading it would not run past the end of the data; it would give wrong values,
    // which the vertex and index checks below would notice.
    const struct
    {
        const char* Name;
        std::string Bytes;
    } Cases[] = {
        {"unknown chunk between", Base.Build(Unknown)},
        {"BIN before JSON", Base.Build(BinFirst)},
        {"second JSON ignored", Base.Build(TwoJson)},
        {"last BIN wins", tarvik_test::BuildGLBChunks({{tarvik_test::kGLBChunkBin, std::string(Base.Bin.size(), '\x7f'), {}},
                                                       {tarvik_test::kGLBChunkJson, Json, {}},
                                                       {tarvik_test::kGLBChunkBin, Base.Bin, {}}})},
        {"trailing bytes", Trailing},
    };
    for (const auto& Case : Cases) {
        GlbFile File;
        ASSERT_TRUE(File.Load(Case.Bytes)) << Case.Name << ": " << File.Error();
        ASSERT_EQ(File.Prims().size(), 1u) << Case.Name;
        // Vertex 1 is checked because its x is nonzero, so a zeroed buffer would not pass.
        ExpectNear3(&File.Prims()[0].Vertices[1].PX, 1, 0, 0);
        EXPECT_EQ(File.Prims()[0].Indices, (std::vector<std::uint32_t>{0, 1, 2})) << Case.Name;
    }
}

// ---- Importer state -----------------------------------------------------------------------

TEST(glb_import_model, LoadedModelHasBoundsSourceAndNoError)
{
    GLTFBuilder B;
    // Vertices 0 and 1 are opposite corners of the expected box, (-1, -2, -3) and (4, 5, 6), while
    // vertex 2 lies far outside it.
    const int Pos = B.AddFloats({-1, -2, -3, 4, 5, 6, 100, 100, 100}, "VEC3");
    // Vertex 2 is referenced by no index, so it does not widen the box.
    B.AddMesh(json::array({{{"attributes", {{"POSITION", Pos}}}, {"indices", B.AddIndices({0, 1, 0})}}}));
    B.SetScene({B.AddNode({{"mesh", 0}})});
    GlbFile File;
    ASSERT_TRUE(File.Load(B.Build())) << File.Error();
    EXPECT_TRUE(File.Importer.IsLoaded());
    EXPECT_EQ(File.Error(), "");
    EXPECT_EQ(File.Importer.GetSourcePath(), File.Dir / "model.glb");
    ExpectNear3(File.Importer.BoundsMin, -1, -2, -3);
    ExpectNear3(File.Importer.BoundsMax, 4, 5, 6);

    // A failed load afterwards starts from scratch and reports the new error.
    EXPECT_FALSE(File.Load("not a glb file at all, but long enough"));
    // That text is longer than 20 bytes, so it passes the size check and is refused for its magic.
    // The model from the first load must be gone by then: no primitives and zero bounds.
    EXPECT_FALSE(File.Importer.IsLoaded());
    EXPECT_TRUE(File.Prims().empty());
    ExpectNear3(File.Importer.BoundsMax, 0, 0, 0);

    // Bounds follow primitives swapped in by the caller; indices past the end are ignored.
    GLBImporter Importer;
    // Two vertices exist, so in the index list {1, 5} only the 1 counts, and x reaches 7.
    GLBPrimitive P;
    P.Vertices.resize(2);
    P.Vertices[1].PX = 7.0f;
    P.Indices = {1, 5};
    Importer.GetPrimitivesMutable().push_back(P);
    Importer.RecalculateBounds();
    EXPECT_EQ(Importer.BoundsMax[0], 7.0f);
    // Now no index is valid. The bounds must fall back to zero, neither keeping the earlier 7 nor
    // exposing the extreme start values of a min/max search.
    Importer.GetPrimitivesMutable()[0].Indices = {2, 3};
    Importer.RecalculateBounds();
    EXPECT_EQ(Importer.BoundsMin[0], 0.0f);
    EXPECT_EQ(Importer.BoundsMax[0], 0.0f);
}

TEST(glb_import_model, PrimitiveCopiesOwnTheirArrays)
{
    GlbFile File;
    ASSERT_TRUE(File.Load(OneTriangle().Build()));
    GLBPrimitive Copy = File.Prims()[0];
    // Both arrays are changed in the copy and then compared with the original. Sharing storage
    // would let a caller's edit alter the loaded model.
    Copy.Vertices[0].PX = 42.0f;
    Copy.Indices[0] = 2;
    EXPECT_EQ(File.Prims()[0].Vertices[0].PX, 0.0f);
    EXPECT_EQ(File.Prims()[0].Indices[0], 0u);
    EXPECT_NE(Copy.Vertices.data(), File.Prims()[0].Vertices.data());
    // Without materials every primitive keeps the default, non-PBR one.
    EXPECT_FALSE(Copy.Material.bPBR);
    // -1 stands for no texture.
    EXPECT_EQ(Copy.Material.BaseColorTextureSource, -1);
}

// ---- Scene --------------------------------------------------------------------------------

namespace {

// Five meshes of one triangle each; mesh m sits at x offset 10 * m before node transforms.
GLTFBuilder FiveMeshes()
{
    // Neither nodes nor a scene are set, so each test supplies its own graph, or none. The x
    // offset shows which mesh a vertex came from: mesh 3 starts at (30, 0, 0).
    GLTFBuilder B;
    for (int M = 0; M < 5; ++M) {
        const float X = 10.0f * M;
        const int Pos = B.AddFloats({X, 0, 0, X + 1, 0, 0, X, 1, 0}, "VEC3");
        B.AddMesh(json::array({{{"attributes", {{"POSITION", Pos}}}}}));
    }
    return B;
}

} // namespace

TEST(glb_import_scene, EmitsPreOrderThenNodesOutsideTheScene)
{
    GLTFBuilder B = FiveMeshes();
    B.Doc["nodes"] = json::array({
        {{"children", {1, 2}}},                                  // 0: scene root
        {{"mesh", 0}, {"children", {3}}},                        // 1
        {{"mesh", 1}},                                           // 2
        {{"mesh", 2}},                                           // 3
        {{"mesh", 3}},                                           // 4: outside the scene, child of 5
        {{"translation", {0, 0, 7}}, {"children", {4}}},         // 5: outside the scene
        {{"mesh", 4}, {"translation", {0, 0, 3}}},               // 6: outside, no parent
    });
    B.SetScene({0});
    GlbFile File;
    ASSERT_TRUE(File.Load(B.Build())) << File.Error();
    // The scene root 0 has no mesh and emits nothing. Its child 1 comes next, then 3 below it, and
    // only then the sibling 2. Nodes the scene does not reach follow, with 5 absent because it has
    // no mesh either.
    EXPECT_EQ(NodeOrder(File.Prims()), (std::vector<int>{1, 3, 2, 4, 6}));
    // Node 4 takes its matrix from its own parent; node 6 from the identity.
    ExpectNear3(&File.Prims()[3].Vertices[0].PX, 30, 0, 7);
    // Mesh 4 starts at x 40, and the node's own translation adds the 3 in z.
    ExpectNear3(&File.Prims()[4].Vertices[0].PX, 40, 0, 3);
}

TEST(glb_import_scene, RootsFallBackToEveryNode)
{
    const struct
    {
        const char* Name;
        // Null in these two fields means that the keys are left out of the document altogether.
        json Scenes;
        json Scene;
    } Cases[] = {
        {"scene index out of range", json::array({{{"nodes", {0}}}}), 3},
        {"scene without nodes", json::array({json::object()}), 0},
        {"no scenes", nullptr, nullptr},
    };
    for (const auto& Case : Cases) {
        GLTFBuilder B = FiveMeshes();
        // Node 0 is the child of node 1: it must still end up under its parent's matrix.
        B.Doc["nodes"] = json::array({{{"mesh", 0}}, {{"mesh", 1}, {"translation", {0, 5, 0}}, {"children", {0}}}});
        if (!Case.Scenes.is_null()) {
            B.Doc["scenes"] = Case.Scenes;
            B.Doc["scene"] = Case.Scene;
        }
        GlbFile File;
        ASSERT_TRUE(File.Load(B.Build())) << Case.Name << ": " << File.Error();
        // Node 0 is both a node of the file and a child of node 1. Exactly two primitives prove
        // that falling back to every node does not emit it a second time.
        ASSERT_EQ(File.Prims().size(), 2u) << Case.Name;
        // Node 1 gets y 5 from its own translation and node 0 inherits it. Had node 0 been walked
        // as a root first, it would stay at y 0.
        for (const GLBPrimitive& P : File.Prims())
            EXPECT_NEAR(P.Vertices[0].PY, 5.0f, 1e-6) << Case.Name << " node " << P.NodeIndex;
    }
}

TEST(glb_import_scene, MeshOnlyFileYieldsEveryMeshUntransformed)
{
    GLTFBuilder B = FiveMeshes();
    GlbFile File;
    ASSERT_TRUE(File.Load(B.Build())) << File.Error();
    ASSERT_EQ(File.Prims().size(), 5u);
    for (int M = 0; M < 5; ++M) {
        // -1 marks a primitive that belongs to no node.
        EXPECT_EQ(File.Prims()[M].NodeIndex, -1);
        EXPECT_EQ(File.Prims()[M].MeshIndex, M);
        // Exact equality is fine here because no matrix touches the positions and 10 * M has an
        // exact float value.
        EXPECT_EQ(File.Prims()[M].Vertices[0].PX, 10.0f * M);
    }
}

TEST(glb_import_scene, NodeMatrices)
{
    // The quaternion (0, 0, Half, Half) is a turn of 90 degrees about z.
    const float Half = std::sqrt(0.5f);
    const struct
    {
        const char* Name;
        json Node;
        // For T, R and S together, (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved
        // to (1, 2, 0). The quaternion (0, 0, 1, 1) goes into the matrix formula as stored: x
        // becomes 1 - 2 = -1 and y becomes 2, where a normalised one would give (0, 1, 0).
        float X, Y, Z; // where the vertex (1, 0, 0) lands
    } Cases[] = {
        {"matrix of 16 in stored column-major order", {{"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}}}, 5, 5, 6},
        {"matrix of 12 ignored for TRS",
         {{"matrix", {2, 0, 0, 0, 2, 0, 0, 0, 2, 9, 9, 9}}, {"translation", {1, 2, 3}}}, 2, 2, 3},
        {"T then R then S", {{"translation", {1, 0, 0}}, {"rotation", {0, 0, Half, Half}}, {"scale", {2, 2, 2}}}, 1, 2, 0},
        {"quaternion not normalised", {{"rotation", {0, 0, 1, 1}}}, -1, 2, 0},
        {"short arrays ignored", {{"translation", {1, 2}}, {"scale", {3}}}, 1, 0, 0},
    };
    for (const auto& Case : Cases) {
        GLTFBuilder B;
        // All three vertices are the same point. The triangle has no area, but it loads, and only
        // the place where the point lands matters.
        const int Pos = B.AddFloats({1, 0, 0, 1, 0, 0, 1, 0, 0}, "VEC3");
        B.AddMesh(json::array({{{"attributes", {{"POSITION", Pos}}}}}));
        // The case is const, so the mesh reference goes into a copy.
        json Node = Case.Node;
        Node["mesh"] = 0;
        B.SetScene({B.AddNode(Node)});
        GlbFile File;
        ASSERT_TRUE(File.Load(B.Build())) << Case.Name << ": " << File.Error();
        ExpectNear3(&File.Prims()[0].Vertices[0].PX, Case.X, Case.Y, Case.Z);
    }
}

TEST(glb_import_scene, NodeReachedTwiceIsEmittedOnce)
{
    GLTFBuilder B = FiveMeshes();
    // Node 1 is listed twice by the scene and twice by node 0; node 2 has two parents.
    B.Doc["nodes"] = json::array({{{"children", {1, 1, 2}}}, {{"mesh", 0}, {"children", {2}}}, {{"mesh", 1}}});
    B.Doc["scene"] = 0;
    B.Doc["scenes"] = json::array({{{"nodes", {1, 0, 1}}}});
    GlbFile File;
    ASSERT_TRUE(File.Load(B.Build())) << File.Error();
    // The scene names node 1 first, so it is emitted and then its child 2. Node 0 has no mesh, and
    // its children are already done. Reaching a finished node again must be skipped quietly and
    // not be reported as a cycle, which needs an ancestor to be reached again.
    EXPECT_EQ(NodeOrder(File.Prims()), (std::vector<int>{1, 2}));
}

TEST(glb_import_scene, SharedChildrenStayLinear)
{
    // 64 nodes, each listing its child twice: 2^64 paths, each node emitted once.
    GLTFBuilder B = FiveMeshes();
    json Nodes = json::array();
    for (int I = 0; I < 64; ++I) {
        // The remainder keeps the mesh index within the five that exist. A z step of 1 per node
        // makes the depth of each node readable from its position.
        json Node = {{"mesh", I % 5}, {"translation", {0, 0, 1}}};
        if (I + 1 < 64)
            Node["children"] = {I + 1, I + 1};
        Nodes.push_back(Node);
    }
    B.Doc["nodes"] = Nodes;
    B.SetScene({0});
    GlbFile File;
    ASSERT_TRUE(File.Load(B.Build())) << File.Error();
    ASSERT_EQ(File.Prims().size(), 64u);
    // The last node sits below 63 others and adds its own step, giving 64. The walk must remember
    // visited nodes to get here at all in reasonable time.
    EXPECT_NEAR(File.Prims().back().Vertices[0].PZ, 64.0f, 1e-4);
}

TEST(glb_import_scene, DeepChainLoadsWithoutRecursion)
{
    // A walk that calls itself once per level would need 100000 stack frames here and could
    // overflow the stack.
    constexpr int Depth = 100000;
    GLTFBuilder B = FiveMeshes();
    json Nodes = json::array();
    for (int I = 0; I < Depth; ++I) {
        // Halves add up exactly in binary floating point, so even 100000 steps bring no rounding
        // drift into the expected z of 50000.
        json Node = {{"translation", {0, 0, 0.5}}};
        if (I + 1 < Depth)
            Node["children"] = {I + 1};
        else
            Node["mesh"] = 0;
        Nodes.push_back(std::move(Node));
    }
    // Moving avoids a deep copy of the large array.
    B.Doc["nodes"] = std::move(Nodes);
    B.SetScene({0});
    GlbFile File;
    ASSERT_TRUE(File.Load(B.Build())) << File.Error();
    ASSERT_EQ(File.Prims().size(), 1u);
    // Only the deepest node carries a mesh, so a single primitive comes out, and it holds the
    // whole chain of translations.
    EXPECT_EQ(File.Prims()[0].NodeIndex, Depth - 1);
    EXPECT_NEAR(File.Prims()[0].Vertices[0].PZ, Depth * 0.5f, 1e-3);
}

TEST(glb_import_scene, BadNodeGraphsFail)
{
    // Cycle messages name the node that is reached again while still being walked: for 0, 1, 2 and
    // back to 1 that is node 1, not the root. Text such as "0" or "1" would be a valid index if
    // converted, so those rows prove that no conversion happens. The 0.0 row does the same for
    // floats.
    const struct
    {
        const char* Name;
        json Nodes;
        json SceneNodes;
        std::string Message;
    } Cases[] = {
        {"two-node cycle", json::array({{{"children", {1}}}, {{"mesh", 0}, {"children", {0}}}}), {0},
         "Node graph contains a cycle (node 0)"},
        {"self cycle", json::array({{{"mesh", 0}, {"children", {0}}}}), {0}, "Node graph contains a cycle (node 0)"},
        {"cycle below a root", json::array({{{"children", {1}}}, {{"children", {2}}}, {{"mesh", 0}, {"children", {1}}}}),
         {0}, "Node graph contains a cycle (node 1)"},
        {"child out of range", json::array({{{"mesh", 0}, {"children", {5}}}}), {0}, "Node index out of range"},
        {"negative child", json::array({{{"mesh", 0}, {"children", {-1}}}}), {0}, "Node index out of range"},
        {"scene node out of range", json::array({{{"mesh", 0}}}), {1}, "Node index out of range"},
        {"mesh out of range", json::array({{{"mesh", 9}}}), {0}, "Mesh index out of range"},
        {"mesh as text", json::array({{{"mesh", "0"}}}), {0}, "Wrong JSON type for nodes[0].mesh"},
        {"mesh as float", json::array({{{"mesh", 0.0}}}), {0}, "Wrong JSON type for nodes[0].mesh"},
        {"child as text", json::array({{{"mesh", 0}, {"children", {"1"}}}, json::object()}), {0},
         "Wrong JSON type for nodes[0].children"},
        {"node not an object", json::array({{{"mesh", 0}}, 7}), {0}, "Wrong JSON type for nodes[1]"},
        {"matrix element", json::array({{{"mesh", 0}, {"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, "x", 0, 0, 1}}}}),
         {0}, "Wrong JSON type for nodes[0].matrix"},
        {"translation element", json::array({{{"mesh", 0}, {"translation", {0, nullptr, 0}}}}), {0},
         "Wrong JSON type for nodes[0].translation"},
        {"rotation element", json::array({{{"mesh", 0}, {"rotation", {0, 0, 0, true}}}}), {0},
         "Wrong JSON type for nodes[0].rotation"},
        {"scale element", json::array({{{"mesh", 0}, {"scale", {1, {1}, 1}}}}), {0}, "Wrong JSON type for nodes[0].scale"},
        {"weights element", json::array({{{"mesh", 0}, {"weights", {0.5, "1"}}}}), {0},
         "Wrong JSON type for nodes[0].weights"},
        {"skin as text", json::array({{{"mesh", 0}, {"skin", "0"}}}), {0}, "Wrong JSON type for nodes[0].skin"},
        {"scene node as text", json::array({{{"mesh", 0}}}), {"0"}, "Wrong JSON type for scenes[0].nodes"},
    };
    for (const auto& Case : Cases) {
        GLTFBuilder B = FiveMeshes();
        // The five meshes stay in the document, so mesh 0 is valid in these rows and 9 is not. In
        // the row with the number 7 as a node, the scene never refers to that entry, yet the load
        // must fail.
        B.Doc["nodes"] = Case.Nodes;
        B.Doc["scene"] = 0;
        B.Doc["scenes"] = json::array({{{"nodes", Case.SceneNodes}}});
        GlbFile File;
        EXPECT_FALSE(File.Load(B.Build())) << Case.Name;
        EXPECT_EQ(File.Error(), Case.Message) << Case.Name;
    }
}

// ---- Primitives ---------------------------------------------------------------------------

TEST(glb_import_primitive, AttributesAndFallbacks)
{
    GLTFBuilder B;
    const int Pos = B.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // The fourth component is 9, so dividing by it or reading with the wrong stride would give
    // visibly wrong positions.
    const int Pos4 = B.AddFloats({0, 0, 0, 9, 1, 0, 0, 9, 0, 1, 0, 9}, "VEC4");
    const int Pos2 = B.AddFloats({0, 0, 1, 0, 0, 1}, "VEC2");
    const int Normals = B.AddFloats({0, 1, 0, 0, 1, 0, 0, 1, 0}, "VEC3");
    // One normal fewer than there are vertices, to trigger the fallback for the whole attribute.
    const int TwoNormals = B.AddFloats({0, 1, 0, 0, 1, 0}, "VEC3");
    const int UVs = B.AddFloats({0.25f, 0.75f, 1, 0, 0, 1}, "VEC2");
    // Vertex 0 has length 3 and handedness -1, vertex 1 has no direction at all, and vertex 2 has
    // length 2.
    const int Tangents = B.AddFloats({0, 3, 0, -1, 0, 0, 0, 1, 0, 2, 0, 1}, "VEC4");
    const int Tangents3 = B.AddFloats({0, 1, 0, 0, 1, 0, 0, 1, 0}, "VEC3");
    B.AddMesh(json::array({
        {{"attributes", {{"POSITION", Pos}, {"NORMAL", Normals}, {"TEXCOORD_0", UVs}, {"TANGENT", Tangents}}}},
        {{"attributes", {{"NORMAL", Normals}}}},         // no POSITION: skipped, no ordinal taken
        {{"attributes", {{"POSITION", Pos4}, {"NORMAL", TwoNormals}, {"TANGENT", Tangents3}}}, {"mode", 0}},
        json::array(),                                    // not an object: skipped
    }));
    B.AddMesh(json::array({{{"attributes", {{"POSITION", Pos2}}}}}));
    B.SetScene({B.AddNode({{"mesh", 0}, {"translation", {0, 0, 2}}})});
    GlbFile File;
    ASSERT_TRUE(File.Load(B.Build())) << File.Error();
    // Of the four entries in mesh 0, the one without positions and the one that is an array are
    // dropped.
    ASSERT_EQ(File.Prims().size(), 2u);

    const GLBPrimitive& Full = File.Prims()[0];
    EXPECT_EQ(Full.PrimitiveIndex, 0u);
    EXPECT_EQ(Full.Mode, 4);
    EXPECT_TRUE(Full.bHasTangents);
    // No indices are stored, so the importer numbers the vertices in order.
    EXPECT_EQ(Full.Indices, (std::vector<std::uint32_t>{0, 1, 2}));
    // The z of 2 comes from the node. A translation must move positions but leave the normals and
    // tangents checked below unchanged.
    ExpectNear3(&Full.Vertices[1].PX, 1, 0, 2);
    ExpectNear3(&Full.Vertices[1].NX, 0, 1, 0);
    EXPECT_EQ(Full.Vertices[0].U, 0.25f);
    EXPECT_EQ(Full.Vertices[0].V, 0.75f);
    ExpectNear3(&Full.Vertices[0].TX, 0, 1, 0); // unit length
    EXPECT_EQ(Full.Vertices[0].TW, -1.0f);
    ExpectNear3(&Full.Vertices[1].TX, 1, 0, 0); // zero-length tangent falls back
    EXPECT_EQ(Full.Vertices[1].TW, 1.0f);
    EXPECT_EQ(Full.Vertices[2].TW, 1.0f);

    const GLBPrimitive& Fallback = File.Prims()[1];
    // This primitive is third in the JSON array, but its ordinal is 1 because skipped entries do
    // not count.
    EXPECT_EQ(Fallback.PrimitiveIndex, 1u);
    EXPECT_EQ(Fallback.Mode, 0);
    // The tangent accessor is VEC3 and so lacks the handedness component. It is ignored, and the
    // default (1, 0, 0) applies.
    EXPECT_FALSE(Fallback.bHasTangents);
    EXPECT_EQ(Fallback.Indices, (std::vector<std::uint32_t>{0, 1, 2})); // whatever the mode
    ExpectNear3(&Fallback.Vertices[1].PX, 1, 0, 2);                       // first three of VEC4
    ExpectNear3(&Fallback.Vertices[1].NX, 0, 0, 1);                       // two normals for three vertices
    ExpectNear3(&Fallback.Vertices[1].TX, 1, 0, 0);
    EXPECT_EQ(Fallback.Vertices[1].U, 0.0f);

    // Mesh 1 has two-component positions, but no node instances it.
    B.Doc["nodes"][0]["mesh"] = 1;
    // The same document now fails although only the node's mesh reference changed. Together with
    // the successful load above, this shows that geometry is read through the nodes and that an
    // uninstanced mesh does not stop a load.
    GlbFile Bad;
    EXPECT_FALSE(Bad.Load(B.Build()));
    EXPECT_EQ(Bad.Error(), "POSITION accessor must be VEC3");
}

TEST(glb_import_primitive, MirroredAndScaledNodesRenormalise)
{
    GLTFBuilder B;
    const int Pos = B.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    const int Normals = B.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
    const int Tangents = B.AddFloats({1, 0, 0, 1, 1, 0, 0, -1, 1, 0, 0, 1}, "VEC4");
    B.AddMesh(json::array({{{"attributes", {{"POSITION", Pos}, {"NORMAL", Normals}, {"TANGENT", Tangents}}}}}));
    // A negative x scale mirrors the model, and the factor 3 would leave directions at the wrong
    // length without a second normalisation. The tangent (1, 0, 0) becomes (-3, 0, 0) and then
    // (-1, 0, 0).
    B.SetScene({B.AddNode({{"mesh", 0}, {"scale", {-3, 3, 3}}})});
    GlbFile File;
    ASSERT_TRUE(File.Load(B.Build())) << File.Error();
    const auto& V = File.Prims()[0].Vertices;
    ExpectNear3(&V[1].PX, -3, 0, 0);
    ExpectNear3(&V[0].NX, 0, 0, 1);
    ExpectNear3(&V[0].TX, -1, 0, 0);
    EXPECT_EQ(V[0].TW, 1.0f); // handedness as stored, not flipped by the mirror
    // Vertex 1 stores -1, so both signs are seen to survive the mirror.
    EXPECT_EQ(V[1].TW, -1.0f);
}

TEST(glb_import_primitive, IndicesMustStayBelowTheVertexCount)
{
    GLTFBuilder B;
    const int Pos = B.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    const int Good = B.AddIndices({0, 1, 2}, 5121);
    // 5121 is the glTF code for unsigned bytes. With three vertices, 3 is the lowest invalid
    // index, which catches a comparison that is off by one.
    const int Bad = B.AddIndices({0, 1, 3}, 5121);
    B.AddMesh(json::array({{{"attributes", {{"POSITION", Pos}}}, {"indices", Good}}}));
    // The bad primitive follows a good one in the second mesh, so both numbers in the message are
    // nonzero and cannot be right by default.
    B.AddMesh(json::array({{{"attributes", {{"POSITION", Pos}}}, {"indices", Good}},
                           {{"attributes", {{"POSITION", Pos}}}, {"indices", Bad}}}));
    B.SetScene({B.AddNode({{"mesh", 0}}), B.AddNode({{"mesh", 1}})});
    GlbFile File;
    EXPECT_FALSE(File.Load(B.Build()));
    EXPECT_EQ(File.Error(), "Index 3 out of range in mesh 1 primitive 1 (3 vertices)");
}

TEST(glb_import_primitive, PrimitiveReadErrorsFailTheLoad)
{
    const struct
    {
        const char* Name;
        json Attributes;
        // Further keys of the primitive next to its attributes; an empty object means none.
        json Extra;
        std::string Message;
    } Cases[] = {
        {"POSITION accessor missing", {{"POSITION", 40}}, json::object(), "Accessor index out of range"},
        {"POSITION as text", {{"POSITION", "0"}}, json::object(), "Wrong JSON type for meshes[0].primitives[0].attributes.POSITION"},
        {"NORMAL unreadable", {{"POSITION", 0}, {"NORMAL", -1}}, json::object(), "Accessor index out of range"},
        {"indices unreadable", {{"POSITION", 0}}, {{"indices", 40}}, "Index accessor out of range"},
        {"indices as text", {{"POSITION", 0}}, {{"indices", "1"}}, "Wrong JSON type for meshes[0].primitives[0].indices"},
        {"mode as text", {{"POSITION", 0}}, {{"mode", "4"}}, "Wrong JSON type for meshes[0].primitives[0]"},
        {"material as float", {{"POSITION", 0}}, {{"material", 0.5}}, "Wrong JSON type for meshes[0].primitives[0]"},
    };
    for (const auto& Case : Cases) {
        GLTFBuilder B;
        // This is the only accessor in the document, so index 0 is valid while 40 and -1 are not.
        B.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
        // Extra forms the base object and the attributes are added to it. That is why the rows
        // without extra keys hold an empty object and not null.
        json Primitive = Case.Extra;
        Primitive["attributes"] = Case.Attributes;
        B.AddMesh(json::array({Primitive}));
        B.SetScene({B.AddNode({{"mesh", 0}})});
        GlbFile File;
        EXPECT_FALSE(File.Load(B.Build())) << Case.Name;
        // An accessor index out of range has its own wording for indices. A wrong type in mode or
        // material is reported for the primitive as a whole, without the key.
        EXPECT_EQ(File.Error(), Case.Message) << Case.Name;
    }
}

// ---- Morph targets ------------------------------------------------------------------------

namespace {

// One triangle with two position targets: +X and +Y; target 1 also bends the normal.
struct MorphModel
{
    GLTFBuilder B;
    int Base = 0;

    // A null weight list leaves the key out, which is a different case from an empty array. With
    // bBrokenSecondTarget, target 1 points at accessor 99, which does not exist, so reading that
    // target is what makes a load fail.
    MorphModel(const json& MeshWeights, const json& NodeWeights, bool bBrokenSecondTarget = false)
    {
        Base = B.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
        const int Normals = B.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
        const int DX = B.AddFloats({1, 0, 0, 1, 0, 0, 1, 0, 0}, "VEC3");
        const int DY = B.AddFloats({0, 1, 0, 0, 1, 0, 0, 1, 0}, "VEC3");
        const int DN = B.AddFloats({1, 0, 0, 1, 0, 0, 1, 0, 0}, "VEC3");
        json Targets = json::array({{{"POSITION", DX}}, {{"POSITION", bBrokenSecondTarget ? 99 : DY}, {"NORMAL", DN}}});
        // Written straight into the document as mesh 0, since the weights belong to the mesh
        // object, beside its primitives.
        B.Doc["meshes"] = json::array(
            {{{"primitives", {{{"attributes", {{"POSITION", Base}, {"NORMAL", Normals}}}, {"targets", Targets}}}}}});
        if (!MeshWeights.is_null())
            B.Doc["meshes"][0]["weights"] = MeshWeights;
        json Node = {{"mesh", 0}};
        if (!NodeWeights.is_null())
            Node["weights"] = NodeWeights;
        B.SetScene({B.AddNode(Node)});
    }
};

} // namespace

TEST(glb_import_primitive, MorphWeightsBlendNodeOverMesh)
{
    // Target 1 at weight 1 adds (1, 0, 0) to the normal (0, 0, 1). The sum (1, 0, 1) is
    // normalised, which leaves the square root of one half in x and z.
    const float Bent = std::sqrt(0.5f);
    const struct
    {
        const char* Name;
        // Node weights replace mesh weights entry by entry: {0.25} over {0.5, 1.0} gives 0.25 and
        // 1.0. An empty node list therefore changes nothing, and the entry 7.0 is ignored because
        // no third target exists.
        json MeshWeights, NodeWeights;
        float DX, DY; // offset of vertex 0
        float NX, NZ; // its normal
    } Cases[] = {
        {"mesh weights", {0.5, 1.0}, nullptr, 0.5f, 1.0f, Bent, Bent},
        {"node overrides the first", {0.5, 1.0}, {0.25}, 0.25f, 1.0f, Bent, Bent},
        {"node overrides both", {0.5, 1.0}, {1.0, 0.0}, 1.0f, 0.0f, 0.0f, 1.0f},
        {"mesh list longer than targets", {0.5, 0.0, 7.0}, nullptr, 0.5f, 0.0f, 0.0f, 1.0f},
        {"negative weight", {-0.5, 0.0}, nullptr, -0.5f, 0.0f, 0.0f, 1.0f},
        {"empty node list keeps mesh weights", {0.5, 0.0}, json::array(), 0.5f, 0.0f, 0.0f, 1.0f},
        {"no weights", nullptr, nullptr, 0.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const auto& Case : Cases) {
        MorphModel Model(Case.MeshWeights, Case.NodeWeights);
        GlbFile File;
        ASSERT_TRUE(File.Load(Model.B.Build())) << Case.Name << ": " << File.Error();
        // Vertex 0 starts at the origin, so its position is the sum of the weighted offsets
        // itself.
        const GLBVertex& V = File.Prims()[0].Vertices[0];
        EXPECT_NEAR(V.PX, Case.DX, 1e-6) << Case.Name;
        EXPECT_NEAR(V.PY, Case.DY, 1e-6) << Case.Name;
        EXPECT_NEAR(V.NX, Case.NX, 1e-6) << Case.Name;
        EXPECT_NEAR(V.NZ, Case.NZ, 1e-6) << Case.Name;
    }
}

TEST(glb_import_primitive, MorphTargetsReadOnlyWhenWeighted)
{
    // The second target points at a missing accessor: harmless until its weight counts.
    for (const double Weight : {0.0, 1e-8, -5e-8}) {
        // Weights this close to zero count as none, and the negative one shows that the size
        // matters and not the sign. Testing only for exactly zero would read the broken target in
        // two of the three rounds.
        MorphModel Model(json::array({1.0, Weight}), nullptr, true);
        GlbFile File;
        EXPECT_TRUE(File.Load(Model.B.Build())) << Weight << ": " << File.Error();
    }
    // The cutoff lies somewhere above 5e-8 and below 1e-6, since this weight already forces the
    // target to be read.
    MorphModel Model(json::array({1.0, 1e-6}), nullptr, true);
    GlbFile File;
    EXPECT_FALSE(File.Load(Model.B.Build()));
    EXPECT_EQ(File.Error(), "Accessor index out of range");

    // A weighted position target of another shape.
    MorphModel Mismatch(json::array({1.0}), nullptr);
    // The new accessor has two entries while the base has three. Applying it would leave vertex 2
    // without an offset, so the load has to fail.
    Mismatch.B.Doc["meshes"][0]["primitives"][0]["targets"][0]["POSITION"] =
        Mismatch.B.AddFloats({1, 0, 0, 1, 0, 0}, "VEC3");
    GlbFile MismatchFile;
    EXPECT_FALSE(MismatchFile.Load(Mismatch.B.Build()));
    EXPECT_EQ(MismatchFile.Error(), "Morph POSITION target shape mismatch");
}

// ---- Skinning -----------------------------------------------------------------------------

namespace {

// One triangle on node 0 (translated by (0, 0, 5)) skinned by four joints, nodes 1..4, each
// translated by (joint number, 0, 0); the inverse bind matrices are identities.
struct SkinModel
{
    GLTFBuilder B;

    // Both lists hold four values per vertex, twelve in all. Joint numbers are stored as floats,
    // which lets the tests use fractional and negative ones.
    SkinModel(const std::vector<float>& Joints, const std::vector<float>& Weights, bool bInverseBind = true)
    {
        const int Pos = B.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
        const int JointsAcc = B.AddFloats(Joints, "VEC4");
        const int WeightsAcc = B.AddFloats(Weights, "VEC4");
        B.AddMesh(json::array(
            {{{"attributes", {{"POSITION", Pos}, {"JOINTS_0", JointsAcc}, {"WEIGHTS_0", WeightsAcc}}}}}));
        // This node has to be added first: the joint list below refers to nodes 1 to 4, so the
        // mesh must take index 0.
        B.AddNode({{"mesh", 0}, {"skin", 0}, {"translation", {0, 0, 5}}});
        // Joint numbers in the vertex data index this list and are not node numbers. Joint 2 is
        // node 3, which moves x by 2.
        json Skin = {{"joints", {1, 2, 3, 4}}};
        if (bInverseBind) {
            std::vector<float> Identities;
            for (int J = 0; J < 4; ++J)
                Identities.insert(Identities.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
            // Without this key the importer has to supply its own bind matrices, which is what
            // bInverseBind set to false is for.
            Skin["inverseBindMatrices"] = B.AddFloats(Identities, "MAT4");
        }
        B.Doc["skins"] = json::array({Skin});
        for (int J = 0; J < 4; ++J)
            B.AddNode({{"translation", {J, 0, 0}}});
        B.SetScene({0, 1, 2, 3, 4});
    }
};

} // namespace

TEST(glb_import_primitive, SkinningWithFourInfluences)
{
    const struct
    {
        const char* Name;
        // Weights are divided by the sum of those actually used. A lone 0.25 on joint 2 still
        // moves x by 2, and when joint 7 is skipped the 0.5 left on joint 2 does the same. If
        // nothing usable remains, the vertex keeps its rest position.
        std::vector<float> Joints, Weights;
        float X; // x of vertex 0 (rest x 0); z is always 5 from the node
    } Cases[] = {
        {"joint 2.5 rounds to 3", {2.5f, 0, 0, 0}, {1, 0, 0, 0}, 3.0f},
        {"joint 1.4 rounds to 1", {1.4f, 0, 0, 0}, {1, 0, 0, 0}, 1.0f},
        {"blend of two", {1, 3, 0, 0}, {0.5f, 0.5f, 0, 0}, 2.0f},
        {"weights renormalised", {2, 0, 0, 0}, {0.25f, 0, 0, 0}, 2.0f},
        {"all weights zero", {3, 3, 3, 3}, {0, 0, 0, 0}, 0.0f},
        {"joint out of range skipped", {7, 2, 0, 0}, {0.5f, 0.5f, 0, 0}, 2.0f},
        {"negative joint skipped", {-1, 0, 0, 0}, {1, 0, 0, 0}, 0.0f},
    };
    for (const auto& Case : Cases) {
        std::vector<float> Joints, Weights;
        // The same four influences are repeated for each of the three vertices to fill the
        // accessors.
        for (int V = 0; V < 3; ++V) {
            Joints.insert(Joints.end(), Case.Joints.begin(), Case.Joints.end());
            Weights.insert(Weights.end(), Case.Weights.begin(), Case.Weights.end());
        }
        SkinModel Model(Joints, Weights);
        GlbFile File;
        ASSERT_TRUE(File.Load(Model.B.Build())) << Case.Name << ": " << File.Error();
        ASSERT_EQ(File.Prims().size(), 1u);
        ExpectNear3(&File.Prims()[0].Vertices[0].PX, Case.X, 0, 5);
    }
}

TEST(glb_import_primitive, SkinWithoutInverseBindOrWithABadOne)
{
    // All joint slots name joint 2, but only the first slot of each vertex has a weight.
    const std::vector<float> Joints(12, 2.0f), Weights = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    SkinModel NoInverseBind(Joints, Weights, false);
    GlbFile File;
    ASSERT_TRUE(File.Load(NoInverseBind.B.Build())) << File.Error();
    // Same place as with identity matrices: x 2 from the joint and z 5 from the node.
    ExpectNear3(&File.Prims()[0].Vertices[0].PX, 2, 0, 5);

    SkinModel Short(Joints, Weights);
    // 48 floats make three matrices of 16, one fewer than the four joints need.
    Short.B.Doc["skins"][0]["inverseBindMatrices"] = Short.B.AddFloats(std::vector<float>(48, 0.0f), "MAT4");
    GlbFile ShortFile;
    EXPECT_FALSE(ShortFile.Load(Short.B.Build()));
    EXPECT_EQ(ShortFile.Error(), "Invalid inverseBindMatrices accessor");
}

// ---- Limits -------------------------------------------------------------------------------

TEST(glb_import_limits, InstancedGeometryBeyondTheBudgetFails)
{
    GLTFBuilder B = OneTriangle();
    // The new nodes are not listed in the scene. They still count, because nodes outside it are
    // emitted too, making 101 instances with the one from the fixture.
    for (int I = 0; I < 100; ++I)
        B.AddNode({{"mesh", 0}});
    const std::string Bytes = B.Build();
    GLBImporter Importer;
    // Each instance takes one primitive record, three vertices and three indices.
    const std::uint64_t PerInstance = sizeof(GLBPrimitive) + 3 * sizeof(GLBVertex) + 3 * 4;
    // A view into Bytes, which must stay alive and unchanged for both loads.
    auto* Data = reinterpret_cast<const std::uint8_t*>(Bytes.data());
    // The budget equals the exact need of 101 instances and is still accepted, so the limit is
    // inclusive. A new member in GLBPrimitive or GLBVertex changes PerInstance along with it.
    EXPECT_TRUE(GLBImporterInternal::LoadGLBBytesCpu(Importer, Data, Bytes.size(), "mem", 101 * PerInstance));
    EXPECT_EQ(Importer.GetPrimitives().size(), 101u);
    // One instance too few in the budget. The same importer is reused, so a successful load before
    // must not hide the failure.
    EXPECT_FALSE(GLBImporterInternal::LoadGLBBytesCpu(Importer, Data, Bytes.size(), "mem", 100 * PerInstance));
    EXPECT_EQ(Importer.GetLastError(), "GLB geometry exceeds the memory limit");
    // For bytes in memory, the name passed in serves as the source path.
    EXPECT_EQ(Importer.GetSourcePath(), "mem");
}
