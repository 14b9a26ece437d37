// The simplifier on real GLB models: the level invariants the application relies on, refusal
// of damaged geometry, and output that depends on nothing but the input.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_lod.h"
#include "assets/asset_lod_simplify.h"
#include "assets/asset_lod_internal.h"
#include "lod_fixtures.h"

namespace al = tarvik::asset_library;
using al::AssetLODLevelData;
using al::AssetLODMesh;

namespace {

// Runs GenerateAssetLODLevels with the default profile on meshes that LoadCpuMesh reads from model
// files, and checks what comes out. LoadModel records a load error as a non-fatal failure and
// still returns the mesh, so the two engine tests assert that it has primitives before using it.
// One test compares the levels with the source mesh and with the level before, another expects a
// refusal with its exact text. The last flattens whole results to byte strings through
// GenerateSerialised and compares a first run with four concurrent ones.
AssetLODMesh LoadModel(const std::string& Path)
{
    std::string Error;
    AssetLODMesh Mesh = al::LoadCpuMesh(Path, Error);
    EXPECT_TRUE(Error.empty()) << Path << ": " << Error << " (assimp-testmodels)";
    return Mesh;
}

// Copies the object representation, so T must be trivially copyable and free of padding; padding
// bytes could differ between equal values.
template <typename T>
void Append(std::string& Bytes, const T& Value)
{
    Bytes.append(reinterpret_cast<const char*>(&Value), sizeof(Value));
}

// Every field of every level as raw bytes, so equal strings mean bit-identical levels.
std::string Serialise(const std::vector<AssetLODLevelData>& Levels)
{
    std::string Bytes;
    for (const AssetLODLevelData& Level : Levels) {
        Append(Bytes, Level.level);
        Append(Bytes, Level.targetRatio);
        Append(Bytes, Level.triangles);
        Append(Bytes, Level.vertices);
        for (const al::AssetLODPrimitive& P : Level.primitives) {
            Append(Bytes, P.mode);
            Append(Bytes, P.sourcePrimitive);
            Append(Bytes, P.nodeIndex);
            Append(Bytes, P.meshIndex);
            Append(Bytes, P.materialSlot);
            // The element count goes in ahead of the data, so a byte moving from the end of one
            // array to the start of the next cannot yield the same string.
            Append(Bytes, P.vertices.size());
            Bytes.append(reinterpret_cast<const char*>(P.vertices.data()), P.vertices.size() * sizeof(P.vertices[0]));
            Append(Bytes, P.indices.size());
            Bytes.append(reinterpret_cast<const char*>(P.indices.data()), P.indices.size() * sizeof(P.indices[0]));
        }
    }
    return Bytes;
}

// A failure comes back as text starting with "failed", which the caller has to test for before it
// compares results.
std::string GenerateSerialised(const AssetLODMesh& Mesh)
{
    std::vector<AssetLODLevelData> Levels;
    std::string Error;
    if (!al::GenerateAssetLODLevels(Mesh, al::DefaultAssetLODProfile(), Levels, &Error))
        return "failed: " + Error;
    return Serialise(Levels);
}

TEST(simplify, EngineLevelsKeepOnePrimitivePerSourcePrimitiveAndNeverGrow)
{
    const AssetLODMesh Mesh = LoadModel(lod_test::kTwoCylinderEngine);
    ASSERT_FALSE(Mesh.primitives.empty());
    std::vector<AssetLODLevelData> Levels;
    std::string Error;
    ASSERT_TRUE(al::GenerateAssetLODLevels(Mesh, al::DefaultAssetLODProfile(), Levels, &Error)) << Error;
    ASSERT_EQ(Levels.size(), 7u);
    // Integer division: with 121496 triangles at level 0 the limit is 12149.
    EXPECT_LT(Levels[6].triangles, Levels[0].triangles / 10) << "the coarse levels really are coarser";

    for (std::size_t L = 0; L < Levels.size(); ++L) {
        const AssetLODLevelData& Level = Levels[L];
        // Fatal, because the loop below uses the source position P to index the level's primitives
        // too.
        ASSERT_EQ(Level.primitives.size(), Mesh.primitives.size()) << "level " << L;
        std::uint64_t Triangles = 0, Vertices = 0;
        for (std::size_t P = 0; P < Mesh.primitives.size(); ++P) {
            const al::AssetLODPrimitive& Source = Mesh.primitives[P];
            const al::AssetLODPrimitive& Out = Level.primitives[P];
            EXPECT_EQ(Out.mode, Source.mode);
            EXPECT_EQ(Out.sourcePrimitive, Source.sourcePrimitive);
            EXPECT_EQ(Out.nodeIndex, Source.nodeIndex);
            EXPECT_EQ(Out.meshIndex, Source.meshIndex);
            EXPECT_EQ(Out.materialSlot, Source.materialSlot);
            // Indices refer to the primitive's own vertex array, not to one shared by the level.
            for (const std::uint32_t Index : Out.indices)
                ASSERT_LT(Index, Out.vertices.size()) << "level " << L << " primitive " << P;
            // Compared per primitive as well as per level, since a falling total could hide one
            // primitive that grew.
            if (L > 0) {
                EXPECT_LE(al::TriangleCount(Out), al::TriangleCount(Levels[L - 1].primitives[P]))
                    << "level " << L << " primitive " << P;
            }
            Triangles += al::TriangleCount(Out);
            Vertices += Out.vertices.size();
        }
        // The stored totals must equal sums recomputed from the primitives.
        EXPECT_EQ(Level.triangles, Triangles);
        EXPECT_EQ(Level.vertices, Vertices);
        if (L > 0) {
            EXPECT_LE(Level.triangles, Levels[L - 1].triangles) << "level " << L;
        }
    }
}

TEST(simplify, ModelWithInfiniteVertexDataIsRefused)
{
    const AssetLODMesh Mesh = LoadModel(lod_test::kBoxWithInfinites);
    std::vector<AssetLODLevelData> Levels;
    std::string Error;
    EXPECT_FALSE(al::GenerateAssetLODLevels(Mesh, al::DefaultAssetLODProfile(), Levels, &Error));
    // The exact text matters: a mesh that failed to load would be refused too, but for having no
    // primitives.
    EXPECT_EQ(Error, "source primitive contains non-finite vertex data");
}

// The levels are part of the cache contract: the same bytes on every run and whatever other
// thread simplifies at the same time.
TEST(simplify, EngineLevelsAreIdenticalAcrossRunsAndThreads)
{
    const AssetLODMesh Mesh = LoadModel(lod_test::kTwoCylinderEngine);
    ASSERT_FALSE(Mesh.primitives.empty());
    const std::string First = GenerateSerialised(Mesh);
    // rfind from position 0 matches only at the very start. Without this check, five runs failing
    // with the same text would count as identical.
    ASSERT_NE(First.rfind("failed", 0), 0u) << First;

    // Four more runs, at the same time.
    std::vector<std::string> Results(4);
    // Results already has its final size, so the references held by the threads stay valid, and
    // each thread writes its own element without a lock.
    std::vector<std::thread> Threads;
    for (std::string& Result : Results)
        Threads.emplace_back([&Mesh, &Result] { Result = GenerateSerialised(Mesh); });
    // Joining makes the results readable here; destroying a joinable std::thread would end the
    // process.
    for (std::thread& Thread : Threads)
        Thread.join();
    // Compared inside EXPECT_TRUE so that a mismatch does not print the whole binary strings.
    for (std::size_t Index = 0; Index < Results.size(); ++Index)
        EXPECT_TRUE(Results[Index] == First) << "thread " << Index << " differs";
}

} // namespace
