// Sections, in order: [Settings], [Formation], [Drawing helpers], [Frame history], [Throughput]
#include "asset_benchmark.h"

#include <algorithm>
#include <cmath>

#include "asset_frame_limiter.h"

namespace tarvik::asset_library {
namespace {

constexpr std::int64_t kMaximumInstances = 25000;
constexpr float kDefaultSpacing = 1.5f;
constexpr double kPauseFrameMilliseconds = 250.0;
constexpr std::size_t kFrameHistoryLength = 600;
constexpr double kThroughputWindowMilliseconds = 10000.0;
// 4 pi and the golden angle (pi (3 - sqrt 5)) as 32-bit floats; the formation follows
// these exact values.
constexpr float kFourPi = 12.566371f;
constexpr float kGoldenAngle = 2.39996314f;
// Below this a plane normal is degenerate (FLT_EPSILON).
constexpr float kPlaneEpsilon = 1.1920929e-7f;

double FpsOf(double milliseconds)
{
    // A zero or negative time gives 0 instead of a division by zero; 16 ms gives 62.5.
    return milliseconds > 0.0 ? 1000.0 / milliseconds : 0.0;
}

bool IsUsableFrameTime(double milliseconds)
{
    // Both histories filter their input here. A single infinity or NaN in a running total could
    // never be subtracted out again, and the later division by a sample's time relies on it being
    // positive.
    return std::isfinite(milliseconds) && milliseconds > 0.0;
}

} // namespace

// ----
// [Settings]
// ----

std::int64_t ClampBenchmarkInstanceCount(std::int64_t count)
{
    return std::clamp<std::int64_t>(count, 1, kMaximumInstances);
}

float ClampBenchmarkSpacing(float scale)
{
    // The test comes before the clamp because comparisons with NaN are false, so std::clamp would
    // hand NaN back unchanged. Infinity takes the default as well, not the upper limit.
    if (!std::isfinite(scale))
        return kDefaultSpacing;
    return std::clamp(scale, 1.0f, 3.0f);
}

AssetBenchmarkSettings ValidateBenchmarkSettings(const AssetBenchmarkSettings& settings)
{
    AssetBenchmarkSettings result = settings;
    // The 32-bit count widens to 64 bits without loss, and the clamped value fits back into 32.
    result.instanceCount = static_cast<std::uint32_t>(ClampBenchmarkInstanceCount(settings.instanceCount));
    result.spacingScale = ClampBenchmarkSpacing(settings.spacingScale);
    result.targetFps = ClampAssetFpsLimit(settings.targetFps);
    result.formation = BenchmarkFormation::SphereSurface;
    return result;
}

bool BenchmarkFrameShouldPause(double milliseconds)
{
    return std::isfinite(milliseconds) && milliseconds >= kPauseFrameMilliseconds;
}

// ----
// [Formation]
// ----

BenchmarkBounds ComputeBenchmarkBounds(const BenchmarkVec3& minimum, const BenchmarkVec3& maximum)
{
    BenchmarkBounds bounds;
    bounds.minimum = minimum;
    bounds.maximum = maximum;
    float squaredHalfDiagonal = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        bounds.center[axis] = (minimum[axis] + maximum[axis]) * 0.5f;
        const float half = (maximum[axis] - minimum[axis]) * 0.5f;
        squaredHalfDiagonal += half * half;
    }
    // This is the sphere around the centre that passes through the box corners, so it encloses the
    // model however it is turned. A 2 x 2 x 2 box gives sqrt(3), about 1.73.
    bounds.radius = std::sqrt(squaredHalfDiagonal);
    return bounds;
}

float CalculateBenchmarkFormationRadius(float modelRadius, std::uint32_t instanceCount, float spacingScale)
{
    // Written as a negated comparison so that a NaN radius also ends here.
    if (instanceCount <= 1 || !(modelRadius > 0.0f))
        return 0.0f;
    const float modelDiameter = 2.0f * modelRadius;
    // A sphere of radius s has the area 4 pi s^2, so s growing with sqrt(n / 4 pi) keeps the area
    // per copy constant. The factor is 0.96 for 8 copies and is raised to 1, 1.02 for 9 and about
    // 10.7 for 1000; with a model radius of 1 and spacing 1.5, 1000 copies give a formation radius
    // of about 32.1.
    const float distributionScale =
        std::max(1.0f, 1.2f * std::sqrt(static_cast<float>(instanceCount) / kFourPi));
    return distributionScale * modelDiameter * ClampBenchmarkSpacing(spacingScale);
}

std::vector<BenchmarkVec3> GenerateFibonacciSphere(std::uint32_t instanceCount, float radius)
{
    std::vector<BenchmarkVec3> points;
    if (instanceCount == 0)
        return points;
    // The general formula would put a single point at (radius, 0, 0), not at the origin.
    if (instanceCount == 1)
        return {BenchmarkVec3{0.0f, 0.0f, 0.0f}};
    points.reserve(instanceCount);
    const float count = static_cast<float>(instanceCount);
    for (std::uint32_t i = 0; i < instanceCount; ++i) {
        // Heights are the midpoints of n equal slices, and slices of equal height cut equal areas
        // from a sphere. Four points lie at 0.75, 0.25, -0.25 and -0.75, so none sits on a pole.
        const float y = 1.0f - (static_cast<float>(i) + 0.5f) * 2.0f / count;
        // The radius of the horizontal circle at height y. The max keeps rounding from passing a
        // negative number to sqrt, which would give NaN.
        const float planarRadius = std::sqrt(std::max(1.0f - y * y, 0.0f));
        // Turning by the golden angle per step keeps points on successive slices from lining up in
        // columns.
        const float theta = kGoldenAngle * static_cast<float>(i);
        points.push_back({std::cos(theta) * planarRadius * radius, y * radius,
                          std::sin(theta) * planarRadius * radius});
    }
    return points;
}

BenchmarkMatrix MakeBenchmarkInstanceMatrix(const BenchmarkVec3& position, const BenchmarkVec3& modelCenter)
{
    BenchmarkMatrix matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Elements 12 to 14 are the translation column. With the model centre at (0, 1, 0), position
    // (5, 5, 5) gives the translation (5, 4, 5).
    for (int axis = 0; axis < 3; ++axis)
        matrix[12 + axis] = position[axis] - modelCenter[axis];
    return matrix;
}

BenchmarkSceneData BuildBenchmarkScene(const BenchmarkVec3& minimum, const BenchmarkVec3& maximum,
                                       const AssetBenchmarkSettings& rawSettings)
{
    // Validating first guarantees 1 to 25000 copies, which bounds the allocations below and leaves
    // at least one instance. The steps after it depend on each other: bounds, formation radius,
    // positions, matrices.
    const AssetBenchmarkSettings settings = ValidateBenchmarkSettings(rawSettings);
    BenchmarkSceneData scene;
    scene.modelBounds = ComputeBenchmarkBounds(minimum, maximum);
    scene.formationRadius = CalculateBenchmarkFormationRadius(scene.modelBounds.radius, settings.instanceCount,
                                                              settings.spacingScale);
    const std::vector<BenchmarkVec3> positions = GenerateFibonacciSphere(settings.instanceCount, scene.formationRadius);
    scene.instances.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        BenchmarkInstance instance;
        // The id equals the index in instances, so ids run from the top of the sphere to its
        // bottom.
        instance.id = static_cast<std::uint32_t>(i);
        instance.position = positions[i];
        instance.matrix = MakeBenchmarkInstanceMatrix(positions[i], scene.modelBounds.center);
        // Each copy starts at LOD0 whatever settings.lod asks for; that setting is not applied
        // here.
        instance.currentLod = AssetLODLevel::LOD0;
        scene.instances.push_back(instance);
    }
    return scene;
}

// ----
// [Drawing helpers]
// ----

bool BenchmarkSphereVisible(const BenchmarkMatrix& viewProjection, const BenchmarkVec3& center, float radius)
{
    // Row i of a column-major matrix is elements i, 4 + i, 8 + i, 12 + i.
    const auto row = [&](int i) {
        return std::array<float, 4>{viewProjection[i], viewProjection[4 + i], viewProjection[8 + i],
                                    viewProjection[12 + i]};
    };
    const std::array<float, 4> rows[4] = {row(0), row(1), row(2), row(3)};
    // Left, right, bottom, top, near, far: R3 + R0, R3 - R0, R3 + R1, ...
    for (int plane = 0; plane < 6; ++plane) {
        // plane / 2 picks the axis and the parity picks the side. Plane 3 is row 3 minus row 1,
        // which is w - y >= 0, the top. The normals point into the view volume.
        const float sign = plane % 2 == 0 ? 1.0f : -1.0f;
        const std::array<float, 4>& other = rows[plane / 2];
        const float a = rows[3][0] + sign * other[0];
        const float b = rows[3][1] + sign * other[1];
        const float c = rows[3][2] + sign * other[2];
        const float d = rows[3][3] + sign * other[3];
        const float length = std::sqrt(a * a + b * b + c * c);
        // A plane without a direction cannot reject anything, and dividing by its length would
        // blow up the distance. Skipping it leaves the decision to the other planes.
        if (length <= kPlaneEpsilon)
            continue;
        // Dividing by the normal's length turns the plane value into a distance in the units of
        // radius.
        const float distance = (a * center[0] + b * center[1] + c * center[2] + d) / length;
        // Being fully behind one plane is enough to reject. A sphere just outside a corner of the
        // volume may still pass all six tests, so true means possibly visible.
        if (distance < -radius)
            return false;
    }
    return true;
}

float BenchmarkRenderedGround(const BenchmarkSceneData& scene)
{
    // The offset from a copy's position to its lowest point, as the matrices put the model's
    // centre on the position. For a model from y = 0 to 2 it is -1, so a lowest copy at -10 puts
    // the ground at -11.
    const float localGround = scene.modelBounds.minimum[1] - scene.modelBounds.center[1];
    if (scene.instances.empty())
        return localGround;
    float lowest = scene.instances.front().position[1];
    for (const BenchmarkInstance& instance : scene.instances)
        lowest = std::min(lowest, instance.position[1]);
    return lowest + localGround;
}

// ----
// [Frame history]
// ----

void BenchmarkFrameHistory::Reset()
{
    samples.clear();
}

void BenchmarkFrameHistory::AddFrameMilliseconds(double milliseconds)
{
    if (!IsUsableFrameTime(milliseconds))
        return;
    samples.push_back(milliseconds);
    while (samples.size() > kFrameHistoryLength)
        samples.pop_front();
}

double BenchmarkFrameHistory::CurrentFps() const
{
    return samples.empty() ? 0.0 : FpsOf(samples.back());
}

double BenchmarkFrameHistory::AverageFps() const
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (double milliseconds : samples)
        sum += milliseconds;
    // Averaging times weights long frames by their duration: 10 ms and 30 ms give 50 fps, where
    // the mean of the two rates would be 66.7.
    const double mean = sum / static_cast<double>(samples.size());
    return mean > 0.0 ? 1000.0 / mean : 0.0;
}

double BenchmarkFrameHistory::MinimumFps() const
{
    // The lowest rate is the longest frame.
    return samples.empty() ? 0.0 : FpsOf(*std::max_element(samples.begin(), samples.end()));
}

double BenchmarkFrameHistory::MaximumFps() const
{
    return samples.empty() ? 0.0 : FpsOf(*std::min_element(samples.begin(), samples.end()));
}

double BenchmarkFrameHistory::OnePercentLowFps() const
{
    if (samples.empty())
        return 0.0;
    std::vector<double> rates;
    rates.reserve(samples.size());
    for (double milliseconds : samples)
        rates.push_back(FpsOf(milliseconds));
    std::sort(rates.begin(), rates.end());
    const std::size_t last = rates.size() - 1;
    // With 600 samples the index is floor(5.99) = 5, the sixth lowest rate. With 100 samples or
    // fewer it is 0, the same value as MinimumFps.
    const auto index = static_cast<std::size_t>(std::floor(0.01 * static_cast<double>(last)));
    return rates[std::min(last, index)];
}

// ----
// [Throughput]
// ----

void BenchmarkThroughputHistory::Reset()
{
    samples.clear();
    // The totals are kept incrementally by AddFrame, so they must be cleared together with the
    // samples.
    totalMilliseconds = 0.0;
    totalTriangles = 0.0;
}

void BenchmarkThroughputHistory::AddFrame(double milliseconds, std::uint64_t triangles)
{
    if (!IsUsableFrameTime(milliseconds))
        return;
    const Sample added{milliseconds, static_cast<double>(triangles)};
    // The frame is added before trimming, so one longer than the window is cut as well: 12000 ms
    // with 6000 triangles ends as 10000 ms with 5000.
    samples.push_back(added);
    totalMilliseconds += added.milliseconds;
    totalTriangles += added.triangles;

    // Drop whole frames that lie entirely outside the window...
    while (!samples.empty() && totalMilliseconds - samples.front().milliseconds >= kThroughputWindowMilliseconds) {
        totalMilliseconds -= samples.front().milliseconds;
        totalTriangles -= samples.front().triangles;
        samples.pop_front();
    }
    // ...then cut the oldest one to the part inside it, its triangles in proportion.
    if (!samples.empty() && totalMilliseconds > kThroughputWindowMilliseconds) {
        Sample& oldest = samples.front();
        // The loop has left less than a full window after the oldest frame, so the trim is shorter
        // than that frame and its retained part stays positive.
        const double trimMilliseconds = totalMilliseconds - kThroughputWindowMilliseconds;
        const double oldMilliseconds = oldest.milliseconds;
        oldest.milliseconds = oldMilliseconds - trimMilliseconds;
        const double retainedRatio = oldest.milliseconds / oldMilliseconds;
        totalTriangles -= (1.0 - retainedRatio) * oldest.triangles;
        oldest.triangles *= retainedRatio;
        // Assigned, not subtracted, so that rounding errors do not build up in the total.
        totalMilliseconds = kThroughputWindowMilliseconds;
    }
}

double BenchmarkThroughputHistory::AverageTrianglesPerSecond() const
{
    return totalMilliseconds > 0.0 ? 1000.0 * totalTriangles / totalMilliseconds : 0.0;
}

} // namespace tarvik::asset_library
