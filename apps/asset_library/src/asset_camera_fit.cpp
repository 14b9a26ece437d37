/*
 * Works out how far a preview camera must stand from a model's bounding box, and carries the main
 * viewport's zoom over to other viewports. The fit replaces unusable lens values, builds the
 * camera axes from yaw and pitch, and takes the largest distance that one of the box corners
 * demands. The zoom function then scales such a fitted distance by a ratio. Neither keeps state,
 * so a fit must be computed again when the box, the angles or the aspect ratio change.
 */
#include "asset_camera_fit.h"

#include <algorithm>
#include <cmath>

namespace tarvik::asset_library {
namespace {

using Vec3 = std::array<float, 3>;

constexpr float kMinimumDistance = 0.01f;
// tan(0.36): half of the default 0.72-radian field of view.
constexpr float kDefaultTangent = 0.376402855f;
constexpr float kMinimumTangent = 0.001f;
// Vectors this short are left as they are instead of normalised (FLT_EPSILON).
constexpr float kNormalizeEpsilon = 1.1920929e-7f;

float Dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 Normalize(const Vec3& v)
{
    const float length = std::sqrt(Dot(v, v));
    if (length <= kNormalizeEpsilon)
        return v;
    return {v[0] / length, v[1] / length, v[2] / length};
}

bool IsUsable(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

} // namespace

float FitAssetBoundsDistance(const Vec3& minimum, const Vec3& maximum, float yaw, float pitch,
                             float verticalFovRadians, float aspectRatio, float padding)
{
    float tangentVertical = std::isfinite(verticalFovRadians) && verticalFovRadians > 0.01f
                                ? std::tan(verticalFovRadians * 0.5f)
                                : kDefaultTangent;
    // Also catches the negative tangent of a field of view above pi: 4 radians gives tan(2), about
    // -2.19. The floor keeps the divisions below finite and positive.
    if (tangentVertical <= kMinimumTangent)
        tangentVertical = kMinimumTangent;
    if (!(std::isfinite(aspectRatio) && aspectRatio > 0.01f))
        aspectRatio = 1.0f;
    padding = std::isfinite(padding) ? std::max(1.0f, padding) : 1.0f;
    const float tangentHorizontal = std::max(kMinimumTangent, aspectRatio * tangentVertical);

    const Vec3 cameraDirection{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const Vec3 forward{-cameraDirection[0], -cameraDirection[1], -cameraDirection[2]};
    const Vec3 right = Normalize(Cross(forward, Vec3{0.0f, 1.0f, 0.0f}));
    const Vec3 up = Normalize(Cross(right, forward));
    const Vec3 center{(minimum[0] + maximum[0]) * 0.5f, (minimum[1] + maximum[1]) * 0.5f,
                      (minimum[2] + maximum[2]) * 0.5f};

    float distance = kMinimumDistance;
    for (int corner = 0; corner < 8; ++corner) {
        // Bit 2 picks x, bit 1 y, bit 0 z: minimum before maximum on each axis.
        const Vec3 point{(corner & 4) ? maximum[0] : minimum[0], (corner & 2) ? maximum[1] : minimum[1],
                         (corner & 1) ? maximum[2] : minimum[2]};
        const Vec3 rel{point[0] - center[0], point[1] - center[1], point[2] - center[2]};
        const float towardCamera = Dot(rel, cameraDirection);
        // A corner t toward the camera and s off the axis has the depth D - t and is in view when
        // |s| <= (D - t) * tangent, so D >= t + |s| / tangent. For a cube of half size 1 seen
        // head-on with the default field of view and aspect 1, the near corners need 1 + 1 /
        // 0.376, about 3.66.
        distance = std::max({distance, towardCamera + std::fabs(Dot(rel, up)) / tangentVertical,
                             towardCamera + std::fabs(Dot(rel, right)) / tangentHorizontal});
    }
    return std::max(kMinimumDistance, distance * padding);
}

float ApplyAssetViewportZoom(float fittedDistance, float primaryFittedDistance, float primaryCurrentDistance)
{
    if (!IsUsable(fittedDistance))
        return kMinimumDistance;
    // The main viewport's fitted distance is the divisor below, so it has to be positive.
    if (!IsUsable(primaryFittedDistance) || !IsUsable(primaryCurrentDistance))
        return fittedDistance;
    // If the main view went from 10 to 5, a fitted distance of 4 becomes 2.
    return std::max(kMinimumDistance, fittedDistance * primaryCurrentDistance / primaryFittedDistance);
}

} // namespace tarvik::asset_library
