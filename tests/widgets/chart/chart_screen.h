#pragma once
// The widget fixture's screen in pixels, and one pixel of it in NDC.
inline constexpr double kW = 1000.0, kH = 500.0;
inline constexpr double PxW = 2.0 / kW, PxH = 2.0 / kH;
