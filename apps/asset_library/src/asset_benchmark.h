#pragma once
// The benchmark mode's arithmetic: settings and their clamps, a formation of model copies on
// a sphere with one matrix per copy, the frustum test and ground height used while drawing
// it, and two rolling statistics (frame rates over the last 600 frames, triangle throughput
// over the last 10 seconds). Pure values and plain containers; the application draws.
//
// Sections, in order: [Settings], [Formation], [Drawing helpers], [Statistics]

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "assets/asset_lod.h"

namespace tarvik::asset_library {

using BenchmarkVec3 = std::array<float, 3>;
using BenchmarkMatrix = std::array<float, 16>; // column-major, as OpenGL takes it

enum class BenchmarkFormation : std::uint8_t
{
    SphereSurface = 0,
};

struct AssetBenchmarkSettings
{
    bool enabled = false;
    std::uint32_t instanceCount = 1000; // 1..25000
    AssetLODLevel lod = AssetLODLevel::Auto;
    float spacingScale = 1.5f; // 1..3
    bool autoRotate = true;
    bool frustumCulling = true;
    bool showStats = true;
    std::uint32_t targetFps = 120; // 1..1000
    BenchmarkFormation formation = BenchmarkFormation::SphereSurface;
};

struct BenchmarkBounds
{
    BenchmarkVec3 minimum{};
    BenchmarkVec3 maximum{};
    BenchmarkVec3 center{};
    float radius = 0.0f; // half the diagonal
};

struct BenchmarkInstance
{
    std::uint32_t id = 0;
    BenchmarkVec3 position{};
    BenchmarkMatrix matrix{};
    AssetLODLevel currentLod = AssetLODLevel::LOD0;
};

struct BenchmarkSceneData
{
    BenchmarkBounds modelBounds;
    float formationRadius = 0.0f;
    std::vector<BenchmarkInstance> instances;
};

// ----
// [Settings]
// ----
std::int64_t ClampBenchmarkInstanceCount(std::int64_t count); // 1..25000
float ClampBenchmarkSpacing(float scale);                     // 1..3, not finite gives 1.5
// Counts, spacing and frame rate clamped, formation SphereSurface; the rest unchanged.
AssetBenchmarkSettings ValidateBenchmarkSettings(const AssetBenchmarkSettings& settings);
// A frame of 250 ms or more (finite): the application pauses the workload.
bool BenchmarkFrameShouldPause(double milliseconds);

// ----
// [Formation]
// ----
BenchmarkBounds ComputeBenchmarkBounds(const BenchmarkVec3& minimum, const BenchmarkVec3& maximum);
// One spaced model diameter up to 8 copies; beyond that the sphere's area grows with the
// count. 0 for a single copy or a model without size.
float CalculateBenchmarkFormationRadius(float modelRadius, std::uint32_t instanceCount,
                                        float spacingScale);
// instanceCount points spread evenly over a sphere of radius around the origin, from its top
// to its bottom; one copy sits at the origin.
std::vector<BenchmarkVec3> GenerateFibonacciSphere(std::uint32_t instanceCount, float radius);
// Moves the model's bounds centre onto position.
BenchmarkMatrix MakeBenchmarkInstanceMatrix(const BenchmarkVec3& position, const BenchmarkVec3& modelCenter);
BenchmarkSceneData BuildBenchmarkScene(const BenchmarkVec3& minimum, const BenchmarkVec3& maximum,
                                       const AssetBenchmarkSettings& rawSettings);

// ----
// [Drawing helpers]
// ----
// Whether a bounding sphere is inside or touches all six planes of a view-projection matrix.
bool BenchmarkSphereVisible(const BenchmarkMatrix& viewProjection, const BenchmarkVec3& center,
                            float radius);
// Height of the formation's lowest model point, where the ground grid goes.
float BenchmarkRenderedGround(const BenchmarkSceneData& scene);

// ----
// [Statistics]
// ----

// Frame times of the last 600 frames. A time t gives the frame rate 1000 / t.
struct BenchmarkFrameHistory
{
    std::deque<double> samples; // milliseconds, oldest first

    void Reset();
    // Ignores times that are not finite or not positive.
    void AddFrameMilliseconds(double milliseconds);
    std::size_t Size() const { return samples.size(); }

    // Each 0 while empty.
    double CurrentFps() const;
    // The rate of the mean frame time, not the mean of the rates.
    double AverageFps() const;
    double MinimumFps() const;
    double MaximumFps() const;
    // The rate at index floor(0.01 (n - 1)) of the ascending rates; sorts a copy (n <= 600).
    double OnePercentLowFps() const;
};

// Triangles drawn over the last 10 seconds of frame time; the oldest frame is cut
// proportionally so the window is exactly 10 s once that much time has passed.
struct BenchmarkThroughputHistory
{
    struct Sample
    {
        double milliseconds = 0.0;
        double triangles = 0.0;
    };

    std::deque<Sample> samples; // oldest first
    double totalMilliseconds = 0.0;
    double totalTriangles = 0.0;

    void Reset();
    // Ignores times that are not finite or not positive.
    void AddFrame(double milliseconds, std::uint64_t triangles);
    double AverageTrianglesPerSecond() const;
    double DurationMilliseconds() const { return totalMilliseconds; }
};

} // namespace tarvik::asset_library
