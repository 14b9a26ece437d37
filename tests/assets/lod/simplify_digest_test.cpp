// The levels the simplifier makes of the bench's two inputs, 2CylinderEngine.glb and the
// icosphere, pinned by a digest of every level's vertex and index bytes: the
// collapses, their order and the output layout are part of the LOD cache contract, so any
// change to them (a faster queue or adjacency that collapses in another order) fails here.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_lod.h"
#include "assets/asset_lod_internal.h"
#include "lod_fixtures.h"

namespace {

namespace al = tarvik::asset_library;

// FNV-1a, 64 bits, over the bytes of every primitive's vertices and indices in order.
std::uint64_t Digest(const al::AssetLODLevelData& Level)
{
    std::uint64_t Hash = 1469598103934665603ull;
    const auto Feed = [&Hash](const void* Data, std::size_t Size) {
        const auto* Bytes = static_cast<const unsigned char*>(Data);
        for (std::size_t i = 0; i < Size; ++i) {
            Hash ^= Bytes[i];
            Hash *= 1099511628211ull;
        }
    };
    for (const al::AssetLODPrimitive& P : Level.primitives) {
        const std::uint64_t Counts[2] = {P.vertices.size(), P.indices.size()};
        Feed(Counts, sizeof Counts);
        Feed(P.vertices.data(), P.vertices.size() * sizeof(al::AssetLODVertex));
        Feed(P.indices.data(), P.indices.size() * sizeof(std::uint32_t));
    }
    return Hash;
}

std::vector<std::string> Digests(const al::AssetLODMesh& Mesh, const al::AssetLODForEach& ForEach = {})
{
    std::vector<al::AssetLODLevelData> Levels;
    std::string Error;
    EXPECT_TRUE(al::GenerateAssetLODLevels(Mesh, al::DefaultAssetLODProfile(), Levels, &Error, ForEach)) << Error;
    std::vector<std::string> Out;
    for (const al::AssetLODLevelData& Level : Levels) {
        char Text[64];
        std::snprintf(Text, sizeof Text, "%llu:%016llx", static_cast<unsigned long long>(Level.triangles),
                      static_cast<unsigned long long>(Digest(Level)));
        Out.push_back(Text);
    }
    return Out;
}

TEST(simplify, TwoCylinderEngineLevelsKeepTheirBytes)
{
    static_assert(sizeof(al::AssetLODVertex) == 12 * sizeof(float), "the digest reads vertices as bytes");
    std::string Error;
    const al::AssetLODMesh Mesh = al::LoadCpuMesh(lod_test::kTwoCylinderEngine, Error);
    ASSERT_FALSE(Mesh.primitives.empty()) << Error;
    EXPECT_EQ(Digests(Mesh), (std::vector<std::string>{"121496:cfa6900d7a8e39ee", "55122:873edf5e57766b98", "27542:8e59321984a92a77", "10945:cfe4e0a2e6f3e2cb", "3230:f0c34a5a9de7748e", "1076:166da2e3dd6fa143", "389:0ff4ed1c3637f912"}));
}

// Primitives spread over threads, last first: the same bytes as one thread in order.
TEST(simplify, TwoCylinderEngineLevelsDoNotDependOnHowPrimitivesAreSpread)
{
    std::string Error;
    const al::AssetLODMesh Mesh = al::LoadCpuMesh(lod_test::kTwoCylinderEngine, Error);
    ASSERT_FALSE(Mesh.primitives.empty()) << Error;
    std::size_t Calls = 0;
    const al::AssetLODForEach Spread = [&](std::size_t Count, const std::function<void(std::size_t)>& Body) {
        ++Calls;
        std::vector<std::thread> Threads;
        for (std::size_t Start = 0; Start < 4; ++Start)
            Threads.emplace_back([&, Start] {
                for (std::size_t Item = Count; Item-- > 0;)
                    if (Item % 4 == Start)
                        Body(Item);
            });
        for (std::thread& Thread : Threads)
            Thread.join();
    };
    EXPECT_EQ(Digests(Mesh, Spread), Digests(Mesh));
    EXPECT_EQ(Calls, 1u);
}

// The bench's sphere has 8 subdivisions (1.3M triangles); its levels take minutes under the
// sanitizers, so the digest is of the same sphere at 6 (82k triangles, the same code paths).
TEST(simplify, IcosphereLevelsKeepTheirBytes)
{
    EXPECT_EQ(Digests(lod_test::Icosphere(6)), (std::vector<std::string>{"81920:7a4583fab2e52436", "40960:fd210eb24803b78a", "20480:a971bb76ad742ce5", "8192:8199f011d7a6cee6", "2456:2bd06da7aa24b5c3", "818:e883397a975580f7", "244:1ead7203526ce95d"}));
}

} // namespace
