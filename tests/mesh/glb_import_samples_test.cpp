// Real models from Debian's assimp-testmodels: GLB files as shipped, and .gltf files packed
// into GLB by the test builder. A missing sample is a failure, not a skip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "glb_builder.h"
#include "mesh/glbimporter.h"
#include "temp_dir.h"

namespace {

// The trailing slash matters: callers append a relative path directly, without a separator.
const std::string kModels = "/usr/share/assimp/models/";

// Loads a shipped sample; the file must exist.
bool LoadSample(GLBImporter& Importer, const std::string& Relative)
{
    // EXPECT is used here because ASSERT macros need a function returning void. A missing sample
    // therefore records its failure and the load still runs, so the caller gets the result of that
    // attempt too.
    const std::string Path = kModels + Relative;
    EXPECT_TRUE(std::filesystem::is_regular_file(Path)) << "missing sample (assimp-testmodels): " << Path;
    return Importer.LoadFileCpu(Path);
}

// Packs a .gltf sample into a GLB file in Dir and loads it.
bool LoadPacked(GLBImporter& Importer, const tarvik_test::TempDir& Dir, const std::string& Relative)
{
    const std::string Path = kModels + Relative;
    EXPECT_TRUE(std::filesystem::is_regular_file(Path)) << "missing sample (assimp-testmodels): " << Path;
    std::string Bytes, Err;
    EXPECT_TRUE(tarvik_test::PackGLTF(Path, Bytes, Err)) << Relative << ": " << Err;
    // Only the last path component is kept, so Mesh_PrimitiveMode_03.gltf becomes
    // Mesh_PrimitiveMode_03.glb in Dir. Two samples with the same file name would share one
    // output, which works because each is loaded right after it is written.
    const std::string Out = Dir / std::filesystem::path(Relative).filename().replace_extension(".glb").string();
    tarvik_test::WriteFile(Out, Bytes);
    return Importer.LoadFileCpu(Out);
}

// Counts triangles from the index count and the glTF mode: 4 is a list, 5 a strip and 6 a fan,
// while points and lines count as zero. 36 indices give 12 triangles as a list, and 5 indices give
// 3 as a strip. The N >= 3 test keeps the unsigned subtraction from wrapping on shorter input.
std::uint64_t Triangles(const GLBPrimitive& P)
{
    const std::uint64_t N = P.Indices.size();
    switch (P.Mode) {
    case 4: return N / 3;
    case 5:
    case 6: return N >= 3 ? N - 2 : 0;
    default: return 0;
    }
}

} // namespace

TEST(glb_import_samples, TwoCylinderEngine)
{
    GLBImporter Importer;
    ASSERT_TRUE(LoadSample(Importer, "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb")) << Importer.GetLastError();
    std::uint64_t Vertices = 0, Tris = 0;
    // Sets collapse repeats, so they count distinct nodes and meshes, whereas the two sums above
    // count an instanced mesh once per node that uses it. That is how 115 primitives can come from
    // only 29 meshes.
    std::set<int> Nodes, Meshes;
    for (const GLBPrimitive& P : Importer.GetPrimitives()) {
        Vertices += P.Vertices.size();
        Tris += Triangles(P);
        Nodes.insert(P.NodeIndex);
        Meshes.insert(P.MeshIndex);
    }
    EXPECT_EQ(Importer.GetPrimitives().size(), 115u);
    EXPECT_EQ(Vertices, 84657u);
    EXPECT_EQ(Tris, 121496u);
    EXPECT_EQ(Nodes.size(), 67u);
    EXPECT_EQ(Meshes.size(), 29u);
    // A strict comparison also rejects bounds left at zero on both sides.
    EXPECT_LT(Importer.BoundsMin[0], Importer.BoundsMax[0]);
}

TEST(glb_import_samples, ShippedGlbFiles)
{
    const struct
    {
        const char* File;
        const char* Error; // empty: loads
    } Cases[] = {
        {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", ""},
        {"glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb", ""},
        {"glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", ""},
        {"glTF/BoxTextured-glTF-Binary/BoxTextured.glb", "Only GLB version 2 is supported"},
    };
    for (const auto& Case : Cases) {
        // A new importer per case keeps the error text of one sample from reaching the next.
        GLBImporter Importer;
        const bool bLoaded = LoadSample(Importer, Case.File);
        EXPECT_EQ(Importer.GetLastError(), Case.Error) << Case.File;
        // The return value must agree with the message: an empty expected error means the load has
        // to return true.
        EXPECT_EQ(bLoaded, *Case.Error == '\0') << Case.File;
    }
}

TEST(glb_import_samples, PackedIndexOutOfRangeFails)
{
    tarvik_test::TempDir Dir;
    for (const char* File : {"glTF2/IndexOutOfRange/IndexOutOfRange.gltf", "glTF2/IndexOutOfRange/AllIndicesOutOfRange.gltf"}) {
        GLBImporter Importer;
        EXPECT_FALSE(LoadPacked(Importer, Dir, File)) << File;
        // rfind with position 0 is a prefix test. Together with the find below it pins the text on
        // both sides of the offending index, whose value may differ between the two samples.
        EXPECT_EQ(Importer.GetLastError().rfind("Index ", 0), 0u) << File << ": " << Importer.GetLastError();
        EXPECT_NE(Importer.GetLastError().find("out of range in mesh 0 primitive 0 (24 vertices)"), std::string::npos)
            << Importer.GetLastError();
    }
}

TEST(glb_import_samples, PackedModelsKeepTheirStoredModes)
{
    tarvik_test::TempDir Dir;
    std::vector<std::string> Files = {"glTF2/simple_skin/simple_skin.gltf",
                                      "glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf"};
    // Adds the sixteen files numbered 00 to 15; %02d supplies the leading zero that the sample
    // names carry.
    for (int I = 0; I < 16; ++I) {
        char Name[128];
        std::snprintf(Name, sizeof Name, "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_%02d.gltf", I);
        Files.push_back(Name);
    }
    for (const std::string& File : Files) {
        GLBImporter Importer;
        ASSERT_TRUE(LoadPacked(Importer, Dir, File)) << File << ": " << Importer.GetLastError();
        // The expectation comes from the source .gltf rather than from the packed file, so a mode
        // changed during packing would show up as well.
        std::ifstream Stream(kModels + File);
        const nlohmann::json Doc = nlohmann::json::parse(Stream);
        // Modes are gathered per node, not per mesh, because the importer emits a primitive for
        // each instance. A primitive without a mode counts as 4, the glTF default. Nodes are
        // visited in array order, so a sample whose scene order differs could not be compared this
        // way.
        std::vector<int> Stored;
        for (const auto& Node : Doc["nodes"])
            if (Node.contains("mesh"))
                for (const auto& Primitive : Doc["meshes"][Node["mesh"].get<int>()]["primitives"])
                    Stored.push_back(Primitive.value("mode", 4));
        std::vector<int> Loaded;
        for (const GLBPrimitive& P : Importer.GetPrimitives())
            Loaded.push_back(P.Mode);
        EXPECT_EQ(Loaded, Stored) << File;
    }
}

TEST(glb_import_samples, SkinAndMorphSamplesAreDeformed)
{
    tarvik_test::TempDir Dir;
    // simple_skin: joint 1 sits one unit up; its rest pose leaves the mesh where it was built.
    GLBImporter Skin;
    ASSERT_TRUE(LoadPacked(Skin, Dir, "glTF2/simple_skin/simple_skin.gltf")) << Skin.GetLastError();
    ASSERT_EQ(Skin.GetPrimitives().size(), 1u);
    EXPECT_EQ(Skin.GetPrimitives()[0].Vertices.size(), 10u);
    // With joint 1 at its rest pose the strip still spans y from 0 to 2; a joint offset applied
    // twice would push the top beyond 2.
    EXPECT_NEAR(Skin.BoundsMax[1], 2.0f, 1e-5);
    EXPECT_NEAR(Skin.BoundsMin[1], 0.0f, 1e-5);

    // AnimatedMorphCube stores zero weights: the cube stays at its base shape.
    GLBImporter Morph;
    ASSERT_TRUE(LoadPacked(Morph, Dir, "glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf"))
        << Morph.GetLastError();
    ASSERT_EQ(Morph.GetPrimitives().size(), 1u);
    EXPECT_TRUE(Morph.GetPrimitives()[0].bHasTangents);
    // Twelve triangles, two for each face of the cube.
    EXPECT_EQ(Morph.GetPrimitives()[0].Indices.size(), 36u);
}

TEST(glb_import_samples, PackedEdgeFiles)
{
    const struct
    {
        const char* File;
        const char* Error; // empty: loads
    } Cases[] = {
        {"glTF2/TestNoRootNode/NoScene.gltf", "No meshes found in GLB"},
        {"glTF2/TestNoRootNode/SceneWithoutNodes.gltf", "No meshes found in GLB"},
        {"glTF2/wrongTypes/badArray.gltf", "No renderable primitives were extracted from GLB"},
    };
    tarvik_test::TempDir Dir;
    for (const auto& Case : Cases) {
        GLBImporter Importer;
        const bool bLoaded = LoadPacked(Importer, Dir, Case.File);
        // The first two files stop at the check for meshes. The third gets past it and fails
        // later, when no primitive could be extracted, hence its different message.
        EXPECT_EQ(Importer.GetLastError(), Case.Error) << Case.File;
        EXPECT_EQ(bLoaded, *Case.Error == '\0') << Case.File;
    }
}
