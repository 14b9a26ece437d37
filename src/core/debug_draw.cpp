/*
 * Keeps two plain globals, the installed backend pointer and the current category, and turns each
 * free-function call into at most one virtual call on that backend. Submissions without a category
 * parameter read the current category at the moment of the call, so a Scope affects what is
 * submitted during its lifetime, not items already handed over. Neither global is locked, so
 * installing, scoping and submitting must stay on one thread.
 */
#include "core/debug_draw.h"

namespace DebugDraw {

namespace {

Backend* gDebugDrawOverlay = nullptr;
Category gDebugDrawScope = General;

} // namespace

void Install(Backend* Overlay)
{
    // Only the pointer changes: the previous backend is neither cleared nor deleted, and its
    // settings are not copied to the new one.
    gDebugDrawOverlay = Overlay;
}

Backend* Installed()
{
    return gDebugDrawOverlay;
}

Category ScopeCategory()
{
    return gDebugDrawScope;
}

// Previous is initialised before the body overwrites the global, which makes nesting work: from
// General, Scope(AI) saves General and an inner Scope(Terrain) saves AI.
Scope::Scope(Category Cat) : Previous(gDebugDrawScope)
{
    gDebugDrawScope = Cat;
}

// Scopes must end in reverse order of creation, as nested locals do; otherwise an older scope's
// category would come back too early.
Scope::~Scope()
{
    gDebugDrawScope = Previous;
}

void Line(const Vec3D& From, const Vec3D& To, const GLColor& Color, float Lifetime, bool bFlag)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Line(From, To, Color, Lifetime, bFlag, gDebugDrawScope);
}

void Arrow(const Vec3D& From, const Vec3D& To, const GLColor& Color, float Lifetime, bool bFlag)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Arrow(From, To, Color, Lifetime, bFlag, gDebugDrawScope);
}

// The default for Cat is evaluated at each call, so leaving it out still follows the active Scope,
// while an explicit Cat bypasses it.
void Cross(const Vec3D& Centre, double Size, const GLColor& Color, float Lifetime, bool bFlag, Category Cat)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Cross(Centre, Size, Color, Lifetime, bFlag, Cat);
}

void Circle(const Vec3D& Centre, double Radius, const GLColor& Color, float Lifetime, bool bFlag)
{
    // The literal 0 is Segments and must stay ahead of Lifetime: int and float convert implicitly,
    // so a swap would still compile.
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Circle(Centre, Radius, Color, 0, Lifetime, bFlag, gDebugDrawScope);
}

void Circle(const Vec3D& Centre, double Radius, const GLColor& Color, int Segments, float Lifetime, bool bFlag,
            Category Cat)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Circle(Centre, Radius, Color, Segments, Lifetime, bFlag, Cat);
}

void Sphere(const Vec3D& Centre, double Radius, const GLColor& Color, float Lifetime, bool bFlag)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Sphere(Centre, Radius, Color, Lifetime, bFlag, gDebugDrawScope);
}

void Box(const Vec3D& Min, const Vec3D& Max, const GLColor& Color, float Lifetime, bool bFlag, Category Cat)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Box(Min, Max, Color, Lifetime, bFlag, Cat);
}

void Path(const std::vector<Vec3D>& Points, const GLColor& Color, float Lifetime, bool bFlag, Category Cat)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Path(Points, Color, 0.0f, Lifetime, bFlag, Cat);
}

void PathWidth(const std::vector<Vec3D>& Points, const GLColor& Color, float Width, float Lifetime, bool bFlag)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Path(Points, Color, Width, Lifetime, bFlag, gDebugDrawScope);
}

void Text(const Vec3D& Position, const std::string& Text, const GLColor& Color, float Lifetime, bool bFlag,
          Category Cat)
{
    // The parameter Text hides the function of the same name here; the member call is unaffected.
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Text(Position, Text, Color, Lifetime, bFlag, Cat);
}

void SetCamera(const float* Projection, const float* View, int X, int Y, int Width, int Height)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->SetCamera(Projection, View, X, Y, Width, Height);
}

void Render(bool bDirect)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Render(bDirect);
}

void Clear()
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->Clear();
}

void SubmitDemo(const Vec3D& Centre, double Size, float Lifetime)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->SubmitDemo(Centre, Size, Lifetime);
}

// Without a backend the value is dropped, not stored for a later Install.
void SetEnabled(bool bEnabled)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->SetEnabled(bEnabled);
}

bool IsEnabled()
{
    return gDebugDrawOverlay && gDebugDrawOverlay->IsEnabled();
}

void SetCategoryEnabled(Category Cat, bool bEnabled)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->SetCategoryEnabled(Cat, bEnabled);
}

bool IsCategoryEnabled(Category Cat)
{
    return gDebugDrawOverlay && gDebugDrawOverlay->IsCategoryEnabled(Cat);
}

float GetLineWidth()
{
    // After SetLineWidth(3) with no backend, this still returns 1.
    return gDebugDrawOverlay ? gDebugDrawOverlay->GetLineWidth() : kDefaultLineWidth;
}

void SetLineWidth(float Width)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->SetLineWidth(Width);
}

int GetCircleSegments()
{
    return gDebugDrawOverlay ? gDebugDrawOverlay->GetCircleSegments() : kDefaultCircleSegments;
}

void SetCircleSegments(int Segments)
{
    if (gDebugDrawOverlay)
        gDebugDrawOverlay->SetCircleSegments(Segments);
}

Stats GetStats()
{
    return gDebugDrawOverlay ? gDebugDrawOverlay->GetStats() : Stats{};
}

} // namespace DebugDraw
