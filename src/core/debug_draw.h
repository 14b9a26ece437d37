#pragma once
// DebugDraw: the process-wide 3D debug overlay (lines, arrows, crosses, circles, spheres,
// boxes, paths and text per category), reached through these free functions from the main
// thread. Scene code submits items while it builds a frame; the view that owns the camera
// hands its frame camera to SetCamera and then calls Render.
//
// The functions forward to one installed Backend (the desktop installs DebugDrawOverlay of
// src/viewport once its GL context exists). While none is installed every call does nothing
// and the getters answer the defaults below, so simulations can submit without a display.
//
// Points are world positions (Y up), sizes world units, lifetimes seconds: 0 = drawn by the
// next Render only (one-frame), above 0 = kept that long (timed).

#include <cstddef>
#include <string>
#include <vector>

#include "math/math3d.h"

class GLColor;

namespace DebugDraw {

enum Category : unsigned
{
    General = 1,
    Gameplay = 2,
    Rendering = 4,
    AI = 8,
    Pathfinding = 16,
    Selection = 32,
    Terrain = 64,
    Networking = 128,
    Aircraft = 256,
};
inline constexpr int kCategoryCount = 9;

struct Stats
{
    std::size_t LineCount = 0;
    std::size_t TextCount = 0;
    std::size_t OneFrameLineCount = 0;
    std::size_t OneFrameTextCount = 0;
    std::size_t TimedLineCount = 0;
    std::size_t TimedTextCount = 0;
    std::size_t ChannelCount = 0;
    std::size_t DisabledChannelCount = 0;
};

inline constexpr float kDefaultLineWidth = 1.0f;
inline constexpr int kDefaultCircleSegments = 24;

// What an overlay implements; every call carries its category explicitly. Segments 0 and
// width 0 mean the global setting.
class Backend
{
public:
    virtual ~Backend() = default;
    virtual void Line(const Vec3D& From, const Vec3D& To, const GLColor& Color, float Lifetime, bool bFlag,
                      Category Cat) = 0;
    virtual void Arrow(const Vec3D& From, const Vec3D& To, const GLColor& Color, float Lifetime, bool bFlag,
                       Category Cat) = 0;
    virtual void Cross(const Vec3D& Centre, double Size, const GLColor& Color, float Lifetime, bool bFlag,
                       Category Cat) = 0;
    virtual void Circle(const Vec3D& Centre, double Radius, const GLColor& Color, int Segments, float Lifetime,
                        bool bFlag, Category Cat) = 0;
    virtual void Sphere(const Vec3D& Centre, double Radius, const GLColor& Color, float Lifetime, bool bFlag,
                        Category Cat) = 0;
    virtual void Box(const Vec3D& Min, const Vec3D& Max, const GLColor& Color, float Lifetime, bool bFlag,
                     Category Cat) = 0;
    virtual void Path(const std::vector<Vec3D>& Points, const GLColor& Color, float Width, float Lifetime, bool bFlag,
                      Category Cat) = 0;
    virtual void Text(const Vec3D& Position, const std::string& Text, const GLColor& Color, float Lifetime,
                      bool bFlag, Category Cat) = 0;
    virtual void SetCamera(const float* Projection, const float* View, int X, int Y, int Width, int Height) = 0;
    virtual void Render(bool bDirect) = 0;
    virtual void Clear() = 0;
    virtual void SubmitDemo(const Vec3D& Centre, double Size, float Lifetime) = 0;
    virtual void SetEnabled(bool bEnabled) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetCategoryEnabled(Category Cat, bool bEnabled) = 0;
    virtual bool IsCategoryEnabled(Category Cat) const = 0;
    virtual float GetLineWidth() const = 0;
    virtual void SetLineWidth(float Width) = 0;
    virtual int GetCircleSegments() const = 0;
    virtual void SetCircleSegments(int Segments) = 0;
    virtual Stats GetStats() const = 0;
};

// ---- Installation ------------------------------------------------------------------------
// Not owned; null uninstalls. The installed overlay outlives every call made through here.
void Install(Backend* Overlay);
Backend* Installed();

// ---- Scope --------------------------------------------------------------------------------
// The category that calls without one take: General outside any Scope.
Category ScopeCategory();
// While alive, calls without a category take Cat; the previous category returns after it.
class Scope
{
public:
    explicit Scope(Category Cat);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Category Previous;
};

// ---- Submission -----------------------------------------------------------------------------
void Line(const Vec3D& From, const Vec3D& To, const GLColor& Color, float Lifetime, bool bFlag);
// The head sits at To.
void Arrow(const Vec3D& From, const Vec3D& To, const GLColor& Color, float Lifetime, bool bFlag);
void Cross(const Vec3D& Centre, double Size, const GLColor& Color, float Lifetime, bool bFlag,
           Category Cat = ScopeCategory());
// A horizontal ring with the global segment count, or with Segments of its own.
void Circle(const Vec3D& Centre, double Radius, const GLColor& Color, float Lifetime, bool bFlag);
void Circle(const Vec3D& Centre, double Radius, const GLColor& Color, int Segments, float Lifetime, bool bFlag,
            Category Cat);
void Sphere(const Vec3D& Centre, double Radius, const GLColor& Color, float Lifetime, bool bFlag);
void Box(const Vec3D& Min, const Vec3D& Max, const GLColor& Color, float Lifetime, bool bFlag, Category Cat);
// An open polyline in point order.
void Path(const std::vector<Vec3D>& Points, const GLColor& Color, float Lifetime, bool bFlag, Category Cat);
void PathWidth(const std::vector<Vec3D>& Points, const GLColor& Color, float Width, float Lifetime, bool bFlag);
void Text(const Vec3D& Position, const std::string& Text, const GLColor& Color, float Lifetime, bool bFlag,
          Category Cat = ScopeCategory());

// ---- Drawing --------------------------------------------------------------------------------
// The view's frame camera (16 column-major floats each) and its pixel rectangle in GL window
// coordinates; Render draws with it.
void SetCamera(const float* Projection, const float* View, int X, int Y, int Width, int Height);
// bDirect: the view's own pass into the window (text too); false: the effects pipeline.
void Render(bool bDirect);
void Clear();
void SubmitDemo(const Vec3D& Centre, double Size, float Lifetime);

// ---- Settings -----------------------------------------------------------------------------
void SetEnabled(bool bEnabled);
// False while no overlay is installed.
bool IsEnabled();
void SetCategoryEnabled(Category Cat, bool bEnabled);
bool IsCategoryEnabled(Category Cat);
float GetLineWidth();
void SetLineWidth(float Width);
int GetCircleSegments();
void SetCircleSegments(int Segments);
Stats GetStats();

} // namespace DebugDraw
