#pragma once
// Sizes of the asset library's interface that several of the app's sources lay out by.

namespace tarvik::asset_library_app {

// The inspector column at the right edge, in pixels: its heading row holds "INSPECTOR" and
// the whole "Delete selected" and "Benchmark*" buttons.
inline constexpr float kInspectorWidth = 360.0f;
// A thumbnail card of kCardHeight pixels and its gap.
inline constexpr float kCardStep = 150.0f;
inline constexpr float kCardHeight = 142.0f;

} // namespace tarvik::asset_library_app
