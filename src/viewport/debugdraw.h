#pragma once
// DebugDrawOverlay: the DebugDraw contract of core/debug_draw.h, drawn with ImmediateBatch and
// the renderer's text. The choices the contract leaves open:
//
// - Lifetimes: a one-frame item (lifetime 0) is drawn by the first Render after its submission
//   and then dropped; a timed one by every Render until its lifetime, counted on
//   sdl_compat::SDL_GetTicks, has run out. Two views rendering in one frame each draw the
//   one-frame items submitted right before their own Render.
// - The item flag selects depth testing: true hides the item behind nearer scene geometry
//   (depth test on, depth writes off), false draws it over the scene.
// - Render(true), the view's direct pass, also draws the text items at their projected
//   positions through the renderer's text, clipped to the view; Render(false), the effects
//   pipeline's offscreen pass, draws geometry only and drops that frame's text. Text is 2D
//   and always drawn over the scene, whatever its flag.
// - The camera is the one a view hands to SetCamera every frame (the one-camera rule of
//   gfx/scene_camera.h); before any, the identity.
// - Shapes become line segments at submission: an arrow is its shaft and a two-line head,
//   a cross three axis lines of length Size through the centre, a circle a horizontal ring of
//   the segment count (global default 24, at least 3, at most 1024), a sphere three great
//   circles, a box its twelve edges, a path an open polyline (PathWidth with a width of its
//   own, the rest with the global line width). The stats count these segments as lines.
// - Channels are the nine categories: ChannelCount 9, DisabledChannelCount the disabled ones.
//   Items of a disabled category are kept but not drawn.
// - SubmitDemo: three axis arrows (red X, green Y, blue Z), a circle, a sphere, a box, a path
//   and a text label around the centre, category General.
// - Input: a point with a NaN or infinite coordinate never reaches the GPU: a shape that
//   needs it is dropped, a path loses the segments that touch it. Each item list (one-frame
//   lines, one-frame texts, timed lines, timed texts) holds at most kMaxItems; beyond that
//   the oldest go first, so a caller submitting every frame cannot grow memory without bound.
// - Render restores every GL state it changes (depth test, function and mask, blending and
//   its function, line width; with text also what the renderer touched).
// Main thread only.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/debug_draw.h"
#include "gfx/immediate_batch.h"

class DebugDrawOverlay : public DebugDraw::Backend
{
public:
    static constexpr std::size_t kMaxItems = 65536;
    static constexpr int kMaxCircleSegments = 1024;

    DebugDrawOverlay() = default;
    ~DebugDrawOverlay() override;

    // The desktop's overlay: created on first call, installed into DebugDraw, its GL objects
    // released through GLReleaseHooks before the context goes.
    static DebugDrawOverlay& InstallShared();
    // Deletes the batch's GL objects; the next Render makes them again.
    void ReleaseGL();

    // ---- DebugDraw::Backend ----------------------------------------------------------------
    void Line(const Vec3D& From, const Vec3D& To, const GLColor& Color, float Lifetime, bool bFlag,
              DebugDraw::Category Cat) override;
    void Arrow(const Vec3D& From, const Vec3D& To, const GLColor& Color, float Lifetime, bool bFlag,
               DebugDraw::Category Cat) override;
    void Cross(const Vec3D& Centre, double Size, const GLColor& Color, float Lifetime, bool bFlag,
               DebugDraw::Category Cat) override;
    void Circle(const Vec3D& Centre, double Radius, const GLColor& Color, int Segments, float Lifetime, bool bFlag,
                DebugDraw::Category Cat) override;
    void Sphere(const Vec3D& Centre, double Radius, const GLColor& Color, float Lifetime, bool bFlag,
                DebugDraw::Category Cat) override;
    void Box(const Vec3D& Min, const Vec3D& Max, const GLColor& Color, float Lifetime, bool bFlag,
             DebugDraw::Category Cat) override;
    void Path(const std::vector<Vec3D>& Points, const GLColor& Color, float Width, float Lifetime, bool bFlag,
              DebugDraw::Category Cat) override;
    void Text(const Vec3D& Position, const std::string& Text, const GLColor& Color, float Lifetime, bool bFlag,
              DebugDraw::Category Cat) override;
    void SetCamera(const float* Projection, const float* View, int X, int Y, int Width, int Height) override;
    void Render(bool bDirect) override;
    void Clear() override;
    void SubmitDemo(const Vec3D& Centre, double Size, float Lifetime) override;
    void SetEnabled(bool bEnabled) override { bOverlayEnabled = bEnabled; }
    bool IsEnabled() const override { return bOverlayEnabled; }
    void SetCategoryEnabled(DebugDraw::Category Cat, bool bEnabled) override;
    bool IsCategoryEnabled(DebugDraw::Category Cat) const override;
    float GetLineWidth() const override { return LineWidth; }
    // Finite widths above 0 are taken; anything else is ignored.
    void SetLineWidth(float Width) override;
    int GetCircleSegments() const override { return CircleSegments; }
    // Clamped to 3 .. kMaxCircleSegments.
    void SetCircleSegments(int Segments) override;
    DebugDraw::Stats GetStats() const override;

private:
    friend struct DebugDrawOverlayTestAccess;

    struct LineItem
    {
        float A[3], B[3];
        float Color[4];
        // 0: the global line width.
        float Width;
        // Tick at which a timed item dies; 0 for one-frame items.
        std::uint64_t ExpireMs;
        bool bDepth;
        unsigned Cat;
    };
    struct TextItem
    {
        float Position[3];
        std::string Text;
        float Color[4];
        std::uint64_t ExpireMs;
        bool bDepth;
        unsigned Cat;
    };
    // What one submission shares among its segments.
    struct Style
    {
        float Color[4];
        float Width;
        std::uint64_t ExpireMs;
        bool bDepth;
        unsigned Cat;
    };

    Style MakeStyle(const GLColor& Color, float Width, float Lifetime, bool bFlag, DebugDraw::Category Cat) const;
    void AddSegment(const Vec3D& A, const Vec3D& B, const Style& S);
    // A ring of Segments about Centre in the plane of the two unit axes U and V.
    void AddRing(const Vec3D& Centre, double Radius, const Vec3D& U, const Vec3D& V, int Segments, const Style& S);
    void DropExpired(std::uint64_t NowMs);
    bool Visible(unsigned Cat) const { return (Cat & EnabledMask) != 0; }
    void DrawLines(bool bDepthPass);
    void DrawTexts();

    std::deque<LineItem> FrameLines, TimedLines;
    std::deque<TextItem> FrameTexts, TimedTexts;
    bool bOverlayEnabled = true;
    unsigned EnabledMask = 0x1ff;
    float LineWidth = DebugDraw::kDefaultLineWidth;
    int CircleSegments = DebugDraw::kDefaultCircleSegments;
    float Projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float View[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int ViewX = 0, ViewY = 0, ViewWidth = 1, ViewHeight = 1;
    ImmediateBatch Batch;
    std::vector<float> Widths;
};
