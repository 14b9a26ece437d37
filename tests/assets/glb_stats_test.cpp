// GLB inspection: the container rules and their messages, counts per primitive mode, bounds
// from accessor min/max, members of unexpected types, and real files from assimp-testmodels.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assets/asset_library.h"
#include "glb_builder.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
namespace al = tarvik::asset_library;
using nlohmann::json;
using tarvik_test::BuildGLB;
using tarvik_test::BuildGLBChunks;
using tarvik_test::GLBChunk;
using tarvik_test::GLBHeader;
using tarvik_test::kGLBChunkBin;
using tarvik_test::kGLBChunkJson;

namespace {

// Runs InspectGLB over files, most of them built in memory, and checks the AssetStats record and
// the error text it hands back. The fixture writes each byte string to its own temporary file
// first, because InspectGLB takes a path. The tests move from the container (header, chunk
// lengths, chunk order) to the JSON inside it (primitives, counts, bounds, member types), and end
// with builder models and the installed sample models. Many tables pair a malformed input with its
// exact outcome, so changing a rule in the inspection means changing the matching row here.
const fs::path kModels = "/usr/share/assimp/models";

class inspect : public testing::Test
{
protected:
    // Writes Bytes to a file and inspects it; Error gets the message of a failure.
    bool Inspect(const std::string& Bytes, al::AssetStats& Stats, std::string& Error)
    {
        // The counter gives each call its own name, case0.glb, case1.glb and so on, so no case
        // reads bytes left by an earlier one. GoogleTest makes a new fixture for each test, so the
        // count restarts in a new directory.
        const std::string File = Dir / ("case" + std::to_string(Counter++) + ".glb");
        tarvik_test::WriteFile(File, Bytes);
        Stats.nodes = 99; // must be reset
        // Cleared so that a message seen after the call must come from this inspection and not
        // from the row before it.
        Error.clear();
        return al::InspectGLB(File, Stats, &Error);
    }

    // Uses EXPECT_TRUE because GoogleTest's fatal assertions can only be used in functions
    // returning void. When an inspection fails, the test therefore goes on with the record it got,
    // and its own count checks are likely to fail as well.
    al::AssetStats InspectDocument(const json& Document)
    {
        al::AssetStats Stats;
        std::string Error;
        EXPECT_TRUE(Inspect(BuildGLB(Document, ""), Stats, Error)) << Error;
        return Stats;
    }

    tarvik_test::TempDir Dir{"tarvik-inspect"};
    int Counter = 0;
};

// Builds a file with no chunks at all, only the 12-byte header. Length is written as declared and
// not worked out from the content, which lets a row claim 20 bytes, the header plus one 8-byte
// chunk header, or 19, one too few to hold any chunk.
std::string Header(std::uint32_t Magic, std::uint32_t Version, std::uint32_t Length)
{
    return BuildGLBChunks({}, GLBHeader{Magic, Version, Length});
}

TEST_F(inspect, ContainerErrorTable)
{
    // A valid document with one node. Rows that use it must fail because of the container around
    // it, and if it were read after all, the node count would be 1 and not 0.
    const std::string Object = R"({"nodes":[{}]})";
    // Used by two rows around the same limit. A BIN chunk of 101 bytes would end at 12 + 8 + 101 =
    // 121, past 100, and is refused by its length. A JSON chunk of 80 ends exactly at 100 and
    // passes that check, so the failure comes later, when the file runs out of bytes.
    GLBHeader Declared100;
    Declared100.DeclaredLength = 100;
    // 200 MiB leaves room for a chunk of 128 MiB plus one byte, so the row fails on the chunk size
    // limit and not on the declared length. The file itself stays tiny, as only the length fields
    // claim these sizes.
    GLBHeader Declared200M;
    Declared200M.DeclaredLength = 200u << 20;
    struct Case
    {
        const char* Label;
        std::string Bytes;
        const char* Message; // whole message, or the prefix when it ends in ": "
    };
    // The chunk length 0xFFFFFFF8 guards against 32-bit wrapping: 20 + 0xFFFFFFF8 would wrap to 12
    // and look as if it fitted. In the last row the declared length is 12 for the header, 16 for
    // the BIN chunk and 4 more, which cuts the next 8-byte chunk header in half, so the JSON chunk
    // behind it does not count.
    const Case Cases[] = {
        {"header only, length 20", Header(tarvik_test::kGLBMagic, 2, 20), "GLB has no JSON chunk"},
        {"header only, length 19", Header(tarvik_test::kGLBMagic, 2, 19), "invalid GLB header"},
        {"eleven bytes", Header(tarvik_test::kGLBMagic, 2, 20).substr(0, 11), "invalid GLB header"},
        {"empty file", "", "invalid GLB header"},
        {"wrong magic", Header(0x46546C68, 2, 20), "invalid GLB header"},
        {"version 1", Header(tarvik_test::kGLBMagic, 1, 20), "invalid GLB header"},
        {"version 3", Header(tarvik_test::kGLBMagic, 3, 20), "invalid GLB header"},
        {"JSON chunk of length 0", BuildGLBChunks({GLBChunk{kGLBChunkJson, ""}}), "invalid GLB JSON: "},
        {"JSON with a comment", BuildGLBChunks({GLBChunk{kGLBChunkJson, "{/*c*/}"}}), "invalid GLB JSON: "},
        {"JSON not an object", BuildGLBChunks({GLBChunk{kGLBChunkJson, "[1,2]"}}), "GLB has no JSON chunk"},
        {"only a BIN chunk", BuildGLBChunks({GLBChunk{kGLBChunkBin, "1234"}}), "GLB has no JSON chunk"},
        {"chunk beyond 128 MiB", BuildGLBChunks({GLBChunk{kGLBChunkJson, Object, (128u << 20) + 1}}, Declared200M),
         "GLB JSON chunk is too large"},
        {"BIN chunk beyond the declared length",
         BuildGLBChunks({GLBChunk{kGLBChunkBin, "1234", 101}, GLBChunk{kGLBChunkJson, Object}}, Declared100),
         "GLB JSON chunk is too large"},
        {"chunk length near 2^32", BuildGLBChunks({GLBChunk{kGLBChunkJson, Object, 0xFFFFFFF8u}}),
         "GLB JSON chunk is too large"},
        {"file ends inside the JSON", BuildGLBChunks({GLBChunk{kGLBChunkJson, Object, 80}}, Declared100),
         "truncated GLB JSON chunk"},
        {"JSON chunk header past the declared length",
         BuildGLBChunks({GLBChunk{kGLBChunkBin, "12345678"}, GLBChunk{kGLBChunkJson, Object}},
                        GLBHeader{tarvik_test::kGLBMagic, 2, 12 + 16 + 4}),
         "GLB has no JSON chunk"},
    };
    for (const Case& C : Cases) {
        al::AssetStats Stats;
        std::string Error;
        EXPECT_FALSE(Inspect(C.Bytes, Stats, Error)) << C.Label;
        const std::string Expected = C.Message;
        // A message ending in ": " is followed by text from the JSON parser, which is not pinned
        // here. The size is tested first because size() - 2 is unsigned and would wrap for a
        // shorter string, making substr throw.
        if (Expected.size() > 2 && Expected.substr(Expected.size() - 2) == ": ") {
            // rfind with position 0 can match only at the start, so this is a test for the prefix.
            EXPECT_EQ(Error.rfind(Expected, 0), 0u) << C.Label << ": " << Error;
            EXPECT_GT(Error.size(), Expected.size()) << C.Label << ": the parser's message follows";
        } else {
            EXPECT_EQ(Error, Expected) << C.Label;
        }
        // Inspect put 99 into nodes before the call, so these two checks prove that a failure
        // resets the record and does not merely leave it untouched.
        EXPECT_FALSE(Stats.valid) << C.Label;
        EXPECT_EQ(Stats.nodes, 0u) << C.Label << ": a failure leaves the default record";
    }

    al::AssetStats Stats;
    const fs::path Missing = fs::path(Dir.Path()) / "missing.glb";
    std::string Error;
    // Called once without an error pointer: the argument is optional, and a failure must still
    // come back as false without it.
    EXPECT_FALSE(al::InspectGLB(Missing, Stats));
    EXPECT_FALSE(al::InspectGLB(Missing, Stats, &Error));
    EXPECT_EQ(Error, "could not open " + Missing.string());
}

TEST_F(inspect, OnlyTheFirstJSONChunkCounts)
{
    // The two documents differ in their node count, so the result tells which chunk was read: 1
    // for the first, 3 for the second.
    const std::string One = R"({"nodes":[{}]})";
    const std::string Three = R"({"nodes":[{},{},{}]})";
    struct Case
    {
        const char* Label;
        std::vector<GLBChunk> Chunks;
        bool Valid;
        std::uint64_t Nodes;
    };
    const Case Cases[] = {
        {"BIN before JSON is skipped", {{kGLBChunkBin, "abcdefgh"}, {kGLBChunkJson, One}}, true, 1},
        {"unknown chunk before JSON is skipped", {{0x12345678, "x"}, {kGLBChunkJson, One}}, true, 1},
        {"a second JSON chunk is never read", {{kGLBChunkJson, One}, {kGLBChunkJson, Three}}, true, 1},
        {"a broken second JSON chunk is never read", {{kGLBChunkJson, One}, {kGLBChunkJson, "{"}}, true, 1},
        {"a broken first JSON chunk fails", {{kGLBChunkJson, "{"}, {kGLBChunkJson, Three}}, false, 0},
    };
    for (const Case& C : Cases) {
        al::AssetStats Stats;
        std::string Error;
        // The message is printed on a mismatch but not compared, since this table is about which
        // chunk is chosen. The failing row ends with 0 nodes, which also shows there is no
        // fallback to the intact second chunk.
        EXPECT_EQ(Inspect(BuildGLBChunks(C.Chunks), Stats, Error), C.Valid) << C.Label << ": " << Error;
        EXPECT_EQ(Stats.nodes, C.Nodes) << C.Label;
    }

    // The declared length is not compared with the file size: a longer declaration still reads.
    GLBHeader Longer;
    Longer.DeclaredLength = 4096;
    al::AssetStats Stats;
    std::string Error;
    EXPECT_TRUE(Inspect(BuildGLBChunks({{kGLBChunkJson, One}}, Longer), Stats, Error)) << Error;
}

TEST_F(inspect, TrianglesPerPrimitiveMode)
{
    // Accessor 0: 8 positions; 1: 36 indices; 2: 4 indices; 3: 1 index; 4: 9 positions.
    const json Accessors = json::array({{{"count", 8}, {"type", "VEC3"}},
                                        {{"count", 36}, {"type", "SCALAR"}},
                                        {{"count", 4}, {"type", "SCALAR"}},
                                        {{"count", 1}, {"type", "SCALAR"}},
                                        {{"count", 9}, {"type", "VEC3"}},
                                        {{"type", "SCALAR"}}});
    struct Case
    {
        const char* Label;
        json Primitive;
        // Comes from the POSITION accessor alone, whatever the indices say. Without a usable
        // POSITION it is 0, while the triangles can still be counted from the indices.
        std::uint64_t Vertices;
        // Taken from the index count when the index accessor is usable, else from the POSITION
        // count. A triangle list gives n / 3, so 36 indices make 12. A strip or fan gives n - 2,
        // so 9 vertices make 7, and a fan of 1 must give 0 and not wrap below zero. Points, lines
        // and unknown modes give 0.
        std::uint64_t Triangles;
    };
    const Case Cases[] = {
        {"no mode: triangles", {{"attributes", {{"POSITION", 0}}}, {"indices", 1}}, 8, 12},
        {"strip of 4", {{"attributes", {{"POSITION", 0}}}, {"indices", 2}, {"mode", 5}}, 8, 2},
        {"fan of 1", {{"attributes", {{"POSITION", 0}}}, {"indices", 3}, {"mode", 6}}, 8, 0},
        {"strip without indices", {{"attributes", {{"POSITION", 4}}}, {"mode", 5}}, 9, 7},
        {"lines", {{"attributes", {{"POSITION", 0}}}, {"indices", 1}, {"mode", 1}}, 8, 0},
        {"points", {{"attributes", {{"POSITION", 4}}}, {"mode", 0}}, 9, 0},
        {"unknown mode 7", {{"attributes", {{"POSITION", 4}}}, {"mode", 7}}, 9, 0},
        {"no indices: from POSITION", {{"attributes", {{"POSITION", 4}}}}, 9, 3},
        {"indices as a float: from POSITION", {{"attributes", {{"POSITION", 4}}}, {"indices", 1.0}}, 9, 3},
        {"indices beyond the list: from POSITION", {{"attributes", {{"POSITION", 4}}}, {"indices", 6}}, 9, 3},
        {"negative indices: from POSITION", {{"attributes", {{"POSITION", 4}}}, {"indices", -1}}, 9, 3},
        {"index accessor without count: from POSITION", {{"attributes", {{"POSITION", 4}}}, {"indices", 5}}, 9, 3},
        {"POSITION beyond the accessors", {{"attributes", {{"POSITION", 99}}}, {"indices", 1}}, 0, 12},
        {"no attributes", {{"indices", 1}}, 0, 12},
        {"attributes as an array", {{"attributes", json::array({0})}, {"indices", 2}, {"mode", 5}}, 0, 2},
    };
    for (const Case& C : Cases) {
        // json::array is spelled out because nlohmann::json turns a brace list made up of pairs
        // with a string first into an object, and the inspection expects arrays here.
        const json Document = {{"accessors", Accessors}, {"meshes", json::array({{{"primitives", json::array({C.Primitive})}}})}};
        const al::AssetStats Stats = InspectDocument(Document);
        EXPECT_EQ(Stats.primitives, 1u) << C.Label;
        EXPECT_EQ(Stats.vertices, C.Vertices) << C.Label;
        EXPECT_EQ(Stats.triangles, C.Triangles) << C.Label;
    }
}

TEST_F(inspect, CountsWalkMeshesAndTopLevelArrays)
{
    const json Triangle = {{"attributes", {{"POSITION", 0}}}};
    // The meshes hold three good primitives, two in the first and one in the last, mixed with a
    // number among the primitives, a text in place of the list and a number in place of a mesh.
    // Each good one uses accessor 0 with 6 positions, giving 3 * 6 = 18 vertices and 3 * (6 / 3) =
    // 6 triangles.
    const json Document = {
        {"nodes", json::array({{}, {}, {}})},
        {"meshes", json::array({{{"primitives", {Triangle, 5, Triangle}}}, {{"primitives", "x"}}, 3,
                                {{"primitives", json::array({Triangle})}}})},
        {"accessors", json::array({{{"count", 6}}})},
        {"materials", json::array({{}, {}})},
        {"textures", json::array({{}})},
        {"animations", json::object()},
        {"skins", json::array({{}, {}, {}, {}})},
    };
    const al::AssetStats Stats = InspectDocument(Document);
    EXPECT_TRUE(Stats.valid);
    EXPECT_EQ(Stats.nodes, 3u);
    // The length of the array, so the entry that is the number 3 counts as a mesh too, unlike the
    // primitives, where only objects count.
    EXPECT_EQ(Stats.meshes, 4u);
    EXPECT_EQ(Stats.primitives, 3u) << "elements that are not objects are passed over";
    EXPECT_EQ(Stats.vertices, 18u);
    EXPECT_EQ(Stats.triangles, 6u);
    EXPECT_EQ(Stats.materials, 2u);
    EXPECT_EQ(Stats.textures, 1u);
    EXPECT_EQ(Stats.animations, 0u) << "not an array";
    EXPECT_EQ(Stats.skins, 4u);
    // The accessor has a count but no type, min or max, so there is nothing to take bounds from.
    EXPECT_FALSE(Stats.hasBounds);

    // "meshes" as an object: nothing of the meshes counts, but the bounds are still gathered.
    const json ObjectMeshes = {
        {"meshes", {{"primitives", json::array({Triangle})}}},
        {"accessors", json::array({{{"count", 6}, {"type", "VEC3"}, {"min", {0, 0, 0}}, {"max", {1, 1, 1}}}})},
    };
    const al::AssetStats Object = InspectDocument(ObjectMeshes);
    // These are counts that cannot be negative, so a sum of 0 shows that each of them is 0.
    EXPECT_EQ(Object.meshes + Object.primitives + Object.vertices + Object.triangles, 0u);
    EXPECT_TRUE(Object.hasBounds);
}

TEST_F(inspect, BoundsCoverEveryVec3AccessorWithMinAndMax)
{
    auto Accessor = [](const char* Type, json Min, json Max) {
        return json{{"type", Type}, {"count", 1}, {"min", std::move(Min)}, {"max", std::move(Max)}};
    };
    // Two accessors count: 0..1 on each axis, and (-1, 0.5, 0) to (0.5, 2, 0.5). The others reach
    // out to 9 or -9 and must be passed over for a wrong type, a min with two elements, a missing
    // max or not being an object, so one that slipped in would be plain in the result.
    const json Document = {{"accessors", json::array({
                                             Accessor("VEC3", {0, 0, 0}, {1, 1, 1}),
                                             Accessor("VEC2", {-9, -9}, {9, 9}),
                                             Accessor("SCALAR", {-9}, {9}),
                                             Accessor("VEC3", {-9, -9}, {9, 9, 9}),
                                             Accessor("VEC4", {-9, -9, -9, -9}, {9, 9, 9, 9}),
                                             Accessor("VEC3", {-1, 0.5, 0}, {0.5, 2, 0.5}),
                                             json{{"type", "VEC3"}, {"min", {-9, -9, -9}}},
                                             "not an object",
                                         })}};
    const al::AssetStats Stats = InspectDocument(Document);
    ASSERT_TRUE(Stats.hasBounds);
    // Smallest and largest value per axis over both accessors: x starts at -1 from the second and
    // ends at 1 from the first, y ends at 2 from the second. Copying into vectors compares all
    // three axes at once and prints them on a mismatch.
    EXPECT_EQ(std::vector<float>(Stats.boundsMin, Stats.boundsMin + 3), (std::vector<float>{-1, 0, 0}));
    EXPECT_EQ(std::vector<float>(Stats.boundsMax, Stats.boundsMax + 3), (std::vector<float>{1, 2, 1}));

    // Values beyond the float range saturate instead of being converted with undefined results.
    const al::AssetStats Huge = InspectDocument({{"accessors", json::array({Accessor("VEC3", {-1e300, 0, 0}, {1e300, 0, 0})})}});
    // 1e300 is a finite double, but the largest float is about 3.4e38, so the bound becomes
    // infinite with its sign kept.
    EXPECT_EQ(Huge.boundsMin[0], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(Huge.boundsMax[0], std::numeric_limits<float>::infinity());
}

// Members of unexpected types at the places the inspection reads fail with a message rather
// than throwing out of InspectGLB; members it does not read may be anything.
TEST_F(inspect, UnexpectedMemberTypesFailWithAMessage)
{
    const json Position = {{"count", 3}, {"type", "VEC3"}};
    // Wraps one primitive in a list holding a single mesh, so that a row shows only the member it
    // is about.
    auto Mesh = [](json Primitive) { return json::array({{{"primitives", json::array({std::move(Primitive)})}}}); };
    struct Case
    {
        const char* Label;
        json Document;
        bool Valid;
    };
    // How strict the inspection is depends on the member. A float mode fails here, while a float
    // "indices" in TrianglesPerPrimitiveMode only falls back to POSITION. "accessors" as an object
    // fails only once a POSITION points into it. An index of UINT64_MAX is merely out of range and
    // counts nothing; it must not wrap or be taken as negative.
    const Case Cases[] = {
        {"mode as text", {{"accessors", json::array({Position})}, {"meshes", Mesh({{"mode", "4"}})}}, false},
        {"mode as a float", {{"accessors", json::array({Position})}, {"meshes", Mesh({{"mode", 4.0}})}}, false},
        {"POSITION as text", {{"accessors", json::array({Position})}, {"meshes", Mesh({{"attributes", {{"POSITION", "0"}}}})}}, false},
        {"count as text",
         {{"accessors", json::array({{{"count", "3"}}})}, {"meshes", Mesh({{"attributes", {{"POSITION", 0}}}})}},
         false},
        {"negative count",
         {{"accessors", json::array({{{"count", -3}}})}, {"meshes", Mesh({{"attributes", {{"POSITION", 0}}}})}},
         false},
        {"accessors as an object while POSITION points into it",
         {{"accessors", {{"0", Position}}}, {"meshes", Mesh({{"attributes", {{"POSITION", 0}}}})}},
         false},
        {"accessor not an object at the index",
         {{"accessors", json::array({7})}, {"meshes", Mesh({{"attributes", {{"POSITION", 0}}}})}},
         false},
        {"type as a number", {{"accessors", json::array({{{"type", 3}, {"min", {0, 0, 0}}, {"max", {1, 1, 1}}}})}}, false},
        {"min element as text",
         {{"accessors", json::array({{{"type", "VEC3"}, {"min", {0, "0", 0}}, {"max", {1, 1, 1}}}})}},
         false},
        {"accessors as an object, no index into it", {{"accessors", {{"0", Position}}}, {"meshes", Mesh(json::object())}}, true},
        {"huge POSITION index", {{"accessors", json::array({Position})}, {"meshes", Mesh({{"attributes", {{"POSITION", UINT64_MAX}}}})}}, true},
        {"unread members of any type", {{"asset", 5}, {"scenes", "x"}, {"buffers", nullptr}}, true},
    };
    for (const Case& C : Cases) {
        al::AssetStats Stats;
        std::string Error;
        EXPECT_EQ(Inspect(BuildGLB(C.Document, ""), Stats, Error), C.Valid) << C.Label;
        EXPECT_EQ(Stats.valid, C.Valid) << C.Label;
        if (!C.Valid) {
            // Only the start of the message is fixed; the wording after it may change without
            // breaking this test.
            EXPECT_EQ(Error.rfind("GLB JSON member has an unexpected type: ", 0), 0u) << C.Label << ": " << Error;
        }
    }
}

TEST_F(inspect, BuilderModelsMatchTheirDocuments)
{
    tarvik_test::GLTFBuilder Builder;
    // Each of the two primitives is one triangle with 3 positions, whichever flag it is built
    // with, hence 6 vertices and 2 triangles in one mesh.
    Builder.AddMesh({Builder.TrianglePrimitive(true), Builder.TrianglePrimitive(false)});
    Builder.AddNode({{"mesh", 0}});
    Builder.SetScene({0});
    al::AssetStats Stats;
    std::string Error;
    ASSERT_TRUE(Inspect(Builder.Build(), Stats, Error)) << Error;
    EXPECT_EQ(Stats.nodes, 1u);
    EXPECT_EQ(Stats.meshes, 1u);
    EXPECT_EQ(Stats.primitives, 2u);
    EXPECT_EQ(Stats.vertices, 6u);
    EXPECT_EQ(Stats.triangles, 2u);

    // A grid of 10 by 4 cells has two triangles per cell, 10 * 4 * 2 = 80, and shared corners, 11
    // * 5 = 55. Stats is reused, so counts added to the previous model's would show as well.
    ASSERT_TRUE(Inspect(tarvik_test::BuildGridGLB(10, 4), Stats, Error)) << Error;
    EXPECT_EQ(Stats.triangles, 80u);
    EXPECT_EQ(Stats.vertices, 55u);
}

// Real files; a missing assimp-testmodels package fails these tests rather than skipping them.
TEST_F(inspect, AssimpTestModels)
{
    const fs::path Engine = kModels / "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
    const fs::path Box2 = kModels / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
    const fs::path Box1 = kModels / "glTF/BoxTextured-glTF-Binary/BoxTextured.glb";
    // All three files are checked before any is inspected, so a missing package is reported as
    // such and not as a failed inspection.
    for (const fs::path& File : {Engine, Box2, Box1})
        ASSERT_TRUE(fs::is_regular_file(File)) << File << " is missing: install assimp-testmodels";

    al::AssetStats Stats;
    std::string Error;
    ASSERT_TRUE(al::InspectGLB(Engine, Stats, &Error)) << Error;
    EXPECT_EQ(Stats.nodes, 82u);
    EXPECT_EQ(Stats.meshes, 29u);
    EXPECT_EQ(Stats.primitives, 34u);
    EXPECT_EQ(Stats.materials, 34u);
    EXPECT_EQ(Stats.textures, 0u);
    EXPECT_EQ(Stats.vertices, 55843u);
    EXPECT_EQ(Stats.triangles, 75730u);
    EXPECT_TRUE(Stats.hasBounds);

    ASSERT_TRUE(al::InspectGLB(Box2, Stats, &Error)) << Error;
    EXPECT_EQ(Stats.textures, 1u);

    // The same model from the glTF directory is refused at the header, with the message that the
    // version 1 row of ContainerErrorTable expects. The call comes after two successes on the same
    // Stats and Error.
    EXPECT_FALSE(al::InspectGLB(Box1, Stats, &Error));
    EXPECT_EQ(Error, "invalid GLB header");
}

} // namespace
