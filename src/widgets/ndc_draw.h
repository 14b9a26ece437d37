#pragma once
// The small NDC drawing functions that the video, timeline and deck widgets share: each opens a
// renderer group of its own (beginFrame), draws, and closes it (endFrame); nothing is drawn
// without the core, its renderer, or when beginFrame refuses. GUI thread only.

#include <utility>
#include <vector>

class GLColor;

// One drawRect.
void DrawRectNdc(float X1, float Y1, float X2, float Y2, const GLColor& Colour);
// One drawTriangles with the three points.
void DrawTriangleNdc(float X1, float Y1, float X2, float Y2, float X3, float Y3, const GLColor& Colour);
// One drawTriangles of a flat (x, y) list, three points a triangle; nothing for fewer than
// three points.
void DrawTrianglesNdc(const std::vector<float>& Points, const GLColor& Colour);
// Four drawLine calls of that width in one group: top, right, bottom, left.
void DrawOutlineNdc(float X1, float Y1, float X2, float Y2, const GLColor& Colour, float WidthPx);
// One drawLine.
void DrawLineNdc(float X1, float Y1, float X2, float Y2, const GLColor& Colour, float WidthPx);
// The band of a strip whose points alternate upper, lower, upper, lower from left to right:
// one drawTriangles, two triangles per step from pair (a, b) to the next pair (c, d):
// (a, b, c) and (c, b, d). Nothing for fewer than four points or an odd count.
void DrawStripFillNdc(const std::vector<std::pair<float, float>>& TopBottomPairs, const GLColor& Colour);
// One open drawPolyline through the points; nothing for fewer than two.
void DrawPolylineNdc(const std::vector<std::pair<float, float>>& Points, const GLColor& Colour, float WidthPx);
// A filled square SizePx pixels wide centred on (X, Y), through DrawRectNdc.
void DrawPointNdc(float X, float Y, const GLColor& Colour, float SizePx);
