#pragma once
// Camera framing of the preview viewports. The camera orbits the bounds centre at a distance
// D; with yaw and pitch in radians the eye lies along cameraDirection = (sin yaw cos pitch,
// sin pitch, cos yaw cos pitch) and looks back along its negative, world up (0, 1, 0).

#include <array>

namespace tarvik::asset_library {

// The eye distance from the bounds centre at which all eight corners of the box lie inside
// a perspective view of the given vertical field of view and aspect ratio, times padding
// (at least 1). A field of view that is not finite or not above 0.01 counts as 0.72 radians;
// the result is at least 0.01.
float FitAssetBoundsDistance(const std::array<float, 3>& minimum, const std::array<float, 3>& maximum,
                             float yaw, float pitch, float verticalFovRadians, float aspectRatio,
                             float padding);

// The distance of another viewport after the main one was zoomed from its fitted distance to
// its current one: fittedDistance scaled by the same ratio, at least 0.01. Without a usable
// main zoom the fitted distance stays.
float ApplyAssetViewportZoom(float fittedDistance, float primaryFittedDistance, float primaryCurrentDistance);

} // namespace tarvik::asset_library
