// Sections, in order: [Submission], [Settings and stats], [Drawing]
#include "viewport/debugdraw.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/core.h"
#include "core/rend.h"
#include "gfx/gl_release_hooks.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/ttf.h"

namespace {

constexpr double kDebugDrawPi = 3.14159265358979323846;
// Longer lifetimes are kept this long: any longer is "until cleared" in practice, and the
// expiry tick stays far from overflowing.
constexpr float kMaxLifetimeSeconds = 1.0e7f;

bool DDFinite(const Vec3D& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// Returns A + s * B: the factor scales B only, so s = -1 gives the difference A - B, which is how
// Arrow gets its shaft.
Vec3D DDAdd(const Vec3D& A, const Vec3D& B, double s = 1.0)
{
    return {A.X + s * B.X, A.Y + s * B.Y, A.Z + s * B.Z};
}

// The result is perpendicular to both inputs and has zero length when they are parallel; Arrow
// tests for that case before it divides by the length.
Vec3D DDCross(const Vec3D& A, const Vec3D& B)
{
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}

double DDLength(const Vec3D& V)
{
    return std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z);
}

// New items go to the back and the oldest leave from the front, so a list keeps submission order.
// The size is checked before the push: at 65536 items one goes and one comes, and the cap is never
// passed. Pass the item with std::move, since an lvalue would make the two deductions of Item
// disagree.
template <class Item> void DDPushCapped(std::deque<Item>& Items, Item&& New)
{
    if (Items.size() >= DebugDrawOverlay::kMaxItems)
        Items.pop_front();
    Items.push_back(std::move(New));
}

// Everything Render may change, restored as it was.
struct DDGLState
{
    GLint Viewport[4] = {}, Scissor[4] = {};
    GLboolean bScissor = GL_FALSE, bBlend = GL_FALSE, bDepth = GL_FALSE, bStencil = GL_FALSE, DepthMask = GL_TRUE;
    GLint DepthFunc = GL_LESS, BlendSrcRgb = GL_ONE, BlendDstRgb = GL_ZERO, BlendSrcAlpha = GL_ONE,
          BlendDstAlpha = GL_ZERO;
    GLint Program = 0, Vao = 0, ArrayBuffer = 0, ActiveUnit = GL_TEXTURE0, Texture0 = 0, TextureActive = 0;
    GLfloat LineWidth = 1.0f;

    // Needs the current GL context and must run before Render changes anything, since Restore
    // writes back exactly what was read here.
    void Save()
    {
        glGetIntegerv(GL_VIEWPORT, Viewport);
        glGetIntegerv(GL_SCISSOR_BOX, Scissor);
        bScissor = glIsEnabled(GL_SCISSOR_TEST);
        bBlend = glIsEnabled(GL_BLEND);
        bDepth = glIsEnabled(GL_DEPTH_TEST);
        bStencil = glIsEnabled(GL_STENCIL_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &DepthMask);
        glGetIntegerv(GL_DEPTH_FUNC, &DepthFunc);
        glGetIntegerv(GL_BLEND_SRC_RGB, &BlendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &BlendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &BlendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &BlendDstAlpha);
        glGetIntegerv(GL_CURRENT_PROGRAM, &Program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &Vao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &ArrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &ActiveUnit);
        // The text renderer may bind glyph pages on whichever unit is active.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &TextureActive);
        // A texture binding can only be read for the active unit, so unit 0 is made active for the
        // query and the caller's unit is put back right after.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &Texture0);
        glActiveTexture(GLenum(ActiveUnit));
        glGetFloatv(GL_LINE_WIDTH, &LineWidth);
    }

    static void Toggle(GLenum Cap, GLboolean bOn)
    {
        if (bOn)
            glEnable(Cap);
        else
            glDisable(Cap);
    }

    void Restore() const
    {
        glViewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
        glScissor(Scissor[0], Scissor[1], Scissor[2], Scissor[3]);
        Toggle(GL_SCISSOR_TEST, bScissor);
        Toggle(GL_BLEND, bBlend);
        Toggle(GL_DEPTH_TEST, bDepth);
        Toggle(GL_STENCIL_TEST, bStencil);
        glDepthMask(DepthMask);
        glDepthFunc(GLenum(DepthFunc));
        glBlendFuncSeparate(GLenum(BlendSrcRgb), GLenum(BlendDstRgb), GLenum(BlendSrcAlpha), GLenum(BlendDstAlpha));
        glUseProgram(GLuint(Program));
        glBindVertexArray(GLuint(Vao));
        // The GL_ARRAY_BUFFER binding is not part of a vertex array object, so binding the old Vao
        // does not bring it back; it needs its own call.
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(ArrayBuffer));
        // Unit 0 comes first and the formerly active unit last, so the active unit also ends up as
        // it was. If that unit was 0, both binds name the same texture.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, GLuint(Texture0));
        glActiveTexture(GLenum(ActiveUnit));
        glBindTexture(GL_TEXTURE_2D, GLuint(TextureActive));
        glLineWidth(LineWidth);
    }
};

// A plain function for the release hook. It looks up the backend at the time of the call; the cast
// gives null when none is installed or it is of another type, and then nothing is released.
void DDReleaseShared()
{
    if (auto* Overlay = dynamic_cast<DebugDrawOverlay*>(DebugDraw::Installed()))
        Overlay->ReleaseGL();
}

} // namespace

// Uninstalls only itself: DebugDraw must not keep a pointer to a dead overlay, but a backend that
// was installed in its place stays.
DebugDrawOverlay::~DebugDrawOverlay()
{
    if (DebugDraw::Installed() == this)
        DebugDraw::Install(nullptr);
}

// The static object is built once, but Install runs on every call, so calling this again puts the
// overlay back after another backend took its place.
DebugDrawOverlay& DebugDrawOverlay::InstallShared()
{
    static DebugDrawOverlay Shared;
    DebugDraw::Install(&Shared);
    GLReleaseHooks::Add(&DDReleaseShared);
    return Shared;
}

// Only the batch is torn down. Queued items, camera and settings stay, so timed items that have
// not run out are still there for the next Render.
void DebugDrawOverlay::ReleaseGL()
{
    Batch.Destroy();
}

// ----
// [Submission]
// ----

DebugDrawOverlay::Style DebugDrawOverlay::MakeStyle(const GLColor& Color, float Width, float Lifetime, bool bFlag,
                                                    DebugDraw::Category Cat) const
{
    // ExpireMs starts at 0, the mark of a one-frame item. For a timed item the milliseconds are
    // rounded up, so a tiny lifetime still counts: 0.0005 s is 0.5 ms and becomes 1 ms. An
    // infinite lifetime is cut to kMaxLifetimeSeconds before the conversion to an integer, which
    // would be undefined for infinity.
    Style S{{Color.R, Color.G, Color.B, Color.Alpha}, Width, 0, bFlag, unsigned(Cat)};
    // NaN and negative lifetimes are one-frame items.
    if (Lifetime > 0.0f)
        S.ExpireMs = sdl_compat::SDL_GetTicks() +
                     std::uint64_t(std::ceil(double(std::min(Lifetime, kMaxLifetimeSeconds)) * 1000.0));
    return S;
}

// Every line of every shape passes through here, so this is the one place that keeps non-finite
// coordinates out of the line lists and picks the list by lifetime.
void DebugDrawOverlay::AddSegment(const Vec3D& A, const Vec3D& B, const Style& S)
{
    if (!DDFinite(A) || !DDFinite(B))
        return;
    LineItem Item{{float(A.X), float(A.Y), float(A.Z)},
                  {float(B.X), float(B.Y), float(B.Z)},
                  {S.Color[0], S.Color[1], S.Color[2], S.Color[3]},
                  S.Width,
                  S.ExpireMs,
                  S.bDepth,
                  S.Cat};
    // A coordinate beyond float's range became infinite on the way.
    for (float V : {Item.A[0], Item.A[1], Item.A[2], Item.B[0], Item.B[1], Item.B[2]})
        if (!std::isfinite(V))
            return;
    // A tick of 0 means one frame only; any other value sends the line to the timed list, which
    // DropExpired prunes.
    DDPushCapped(S.ExpireMs ? TimedLines : FrameLines, std::move(Item));
}

// Point i lies at Centre + Radius * (cos a * U + sin a * V) with a = 360° * i / Segments. With 4
// segments the points after the start are at 90, 180, 270 and 360 degrees, so the last one closes
// the ring up to rounding. A count of 0 or less adds nothing; the callers pass at least 3.
void DebugDrawOverlay::AddRing(const Vec3D& Centre, double Radius, const Vec3D& U, const Vec3D& V, int Segments,
                               const Style& S)
{
    if (!DDFinite(Centre) || !std::isfinite(Radius))
        return;
    Vec3D Previous = DDAdd(Centre, U, Radius);
    for (int i = 1; i <= Segments; ++i) {
        const double a = 2.0 * kDebugDrawPi * i / Segments;
        const Vec3D Next = DDAdd(DDAdd(Centre, U, Radius * std::cos(a)), V, Radius * std::sin(a));
        AddSegment(Previous, Next, S);
        Previous = Next;
    }
}

void DebugDrawOverlay::Line(const Vec3D& From, const Vec3D& To, const GLColor& Color, float Lifetime, bool bFlag,
                            DebugDraw::Category Cat)
{
    AddSegment(From, To, MakeStyle(Color, 0.0f, Lifetime, bFlag, Cat));
}

// From (0,0,0) to (10,0,0): Dir is (1,0,0), Side is (0,0,1) and Back is (8,0,0), so the head's two
// lines run from the tip to (8,0,1) and (8,0,-1).
void DebugDrawOverlay::Arrow(const Vec3D& From, const Vec3D& To, const GLColor& Color, float Lifetime, bool bFlag,
                             DebugDraw::Category Cat)
{
    if (!DDFinite(From) || !DDFinite(To))
        return;
    const Style S = MakeStyle(Color, 0.0f, Lifetime, bFlag, Cat);
    AddSegment(From, To, S);
    const Vec3D Shaft = DDAdd(To, From, -1.0);
    const double Length = DDLength(Shaft);
    // An arrow without length has no direction to divide by, so it keeps only the segment already
    // added. The negated test also stops a NaN length.
    if (!(Length > 0.0))
        return;
    // The head: a fifth of the shaft long, opening in the plane of the shaft and the up axis
    // (the X axis for a vertical arrow).
    const Vec3D Dir{Shaft.X / Length, Shaft.Y / Length, Shaft.Z / Length};
    // Side is perpendicular to both the shaft and the up axis, so the head of a horizontal arrow
    // lies flat.
    Vec3D Side = DDCross(Dir, Vec3D{0, 1, 0});
    // The length of Side is the sine of the angle between the shaft and the up axis. Near 0 the
    // division below would blow up, so a vertical shaft is crossed with X instead, which turns its
    // head along Z.
    if (DDLength(Side) < 1e-6)
        Side = DDCross(Dir, Vec3D{1, 0, 0});
    const double SideLength = DDLength(Side);
    Side = {Side.X / SideLength, Side.Y / SideLength, Side.Z / SideLength};
    const Vec3D Back = DDAdd(To, Dir, -0.2 * Length);
    AddSegment(To, DDAdd(Back, Side, 0.1 * Length), S);
    AddSegment(To, DDAdd(Back, Side, -0.1 * Length), S);
}

// Size is the full length of a line, so the arms reach half of it from the centre: Size 2 runs
// from -1 to +1 on each axis.
void DebugDrawOverlay::Cross(const Vec3D& Centre, double Size, const GLColor& Color, float Lifetime, bool bFlag,
                             DebugDraw::Category Cat)
{
    if (!DDFinite(Centre) || !std::isfinite(Size))
        return;
    const Style S = MakeStyle(Color, 0.0f, Lifetime, bFlag, Cat);
    const double h = 0.5 * Size;
    AddSegment(DDAdd(Centre, {-h, 0, 0}), DDAdd(Centre, {h, 0, 0}), S);
    AddSegment(DDAdd(Centre, {0, -h, 0}), DDAdd(Centre, {0, h, 0}), S);
    AddSegment(DDAdd(Centre, {0, 0, -h}), DDAdd(Centre, {0, 0, h}), S);
}

void DebugDrawOverlay::Circle(const Vec3D& Centre, double Radius, const GLColor& Color, int Segments, float Lifetime,
                              bool bFlag, DebugDraw::Category Cat)
{
    // A count of 0 or less selects the global setting. A given count is clamped: 2 becomes 3, and
    // 5000 becomes 1024.
    const int Count = Segments > 0 ? std::clamp(Segments, 3, kMaxCircleSegments) : CircleSegments;
    AddRing(Centre, Radius, {1, 0, 0}, {0, 0, 1}, Count, MakeStyle(Color, 0.0f, Lifetime, bFlag, Cat));
}

// The three rings lie in the XZ, XY and YZ planes and share one Style, so they expire on the same
// tick. With 24 segments a sphere takes 72 entries of the line list.
void DebugDrawOverlay::Sphere(const Vec3D& Centre, double Radius, const GLColor& Color, float Lifetime, bool bFlag,
                              DebugDraw::Category Cat)
{
    const Style S = MakeStyle(Color, 0.0f, Lifetime, bFlag, Cat);
    AddRing(Centre, Radius, {1, 0, 0}, {0, 0, 1}, CircleSegments, S);
    AddRing(Centre, Radius, {1, 0, 0}, {0, 1, 0}, CircleSegments, S);
    AddRing(Centre, Radius, {0, 1, 0}, {0, 0, 1}, CircleSegments, S);
}

void DebugDrawOverlay::Box(const Vec3D& Min, const Vec3D& Max, const GLColor& Color, float Lifetime, bool bFlag,
                           DebugDraw::Category Cat)
{
    if (!DDFinite(Min) || !DDFinite(Max))
        return;
    const Style S = MakeStyle(Color, 0.0f, Lifetime, bFlag, Cat);
    // Bit 1 picks X, bit 2 picks Y and bit 4 picks Z: corner 5 (1 + 4) is (Max.X, Min.Y, Max.Z).
    // The loop below starts an edge only where the bit is clear, so each of the twelve edges is
    // added once: corner 0 starts three and corner 7 none.
    auto Corner = [&](int i) { return Vec3D{(i & 1) ? Max.X : Min.X, (i & 2) ? Max.Y : Min.Y, (i & 4) ? Max.Z : Min.Z}; };
    // Corners numbered by bits (x, y, z): an edge joins two corners one bit apart.
    for (int i = 0; i < 8; ++i)
        for (int Bit : {1, 2, 4})
            if (!(i & Bit))
                AddSegment(Corner(i), Corner(i | Bit), S);
}

void DebugDrawOverlay::Path(const std::vector<Vec3D>& Points, const GLColor& Color, float Width, float Lifetime,
                            bool bFlag, DebugDraw::Category Cat)
{
    // A NaN, infinite, zero or negative width becomes 0, which DrawLines reads as the global line
    // width.
    const float PathWidth = std::isfinite(Width) && Width > 0.0f ? Width : 0.0f;
    // Of five points with a NaN in the third, segments 1-2 and 4-5 remain. The loop starts at 1,
    // so an empty or one-point path adds nothing and size() - 1 is never formed.
    const Style S = MakeStyle(Color, PathWidth, Lifetime, bFlag, Cat);
    for (size_t i = 1; i < Points.size(); ++i)
        AddSegment(Points[i - 1], Points[i], S);
}

void DebugDrawOverlay::Text(const Vec3D& Position, const std::string& Text, const GLColor& Color, float Lifetime,
                            bool bFlag, DebugDraw::Category Cat)
{
    if (!DDFinite(Position))
        return;
    const Style S = MakeStyle(Color, 0.0f, Lifetime, bFlag, Cat);
    TextItem Item{{float(Position.X), float(Position.Y), float(Position.Z)},
                  Text,
                  {S.Color[0], S.Color[1], S.Color[2], S.Color[3]},
                  S.ExpireMs,
                  S.bDepth,
                  S.Cat};
    // As for lines, a finite double can be too large for a float, so the check is repeated on the
    // stored values.
    for (float V : Item.Position)
        if (!std::isfinite(V))
            return;
    DDPushCapped(S.ExpireMs ? TimedTexts : FrameTexts, std::move(Item));
}

// Goes through the public shape calls, so the demo items meet the same caps, lifetimes and
// category mask as any other submission.
void DebugDrawOverlay::SubmitDemo(const Vec3D& Centre, double Size, float Lifetime)
{
    using DebugDraw::General;
    Arrow(Centre, DDAdd(Centre, {Size, 0, 0}), GLColor(1.0f, 0.2f, 0.2f, 1.0f), Lifetime, false, General);
    Arrow(Centre, DDAdd(Centre, {0, Size, 0}), GLColor(0.2f, 1.0f, 0.2f, 1.0f), Lifetime, false, General);
    Arrow(Centre, DDAdd(Centre, {0, 0, Size}), GLColor(0.3f, 0.45f, 1.0f, 1.0f), Lifetime, false, General);
    Circle(Centre, Size, GLColor(1.0f, 0.85f, 0.2f, 1.0f), 0, Lifetime, false, General);
    Sphere(DDAdd(Centre, {-0.5 * Size, 0.5 * Size, 0}), 0.35 * Size, GLColor(0.3f, 0.9f, 1.0f, 1.0f), Lifetime,
           false, General);
    // With Size 12, b is 3: the box spans X 3 to 9, Y 0 to 6 and Z -3 to 3 relative to Centre.
    const double b = 0.25 * Size;
    Box(DDAdd(Centre, {0.5 * Size - b, 0, -b}), DDAdd(Centre, {0.5 * Size + b, 2 * b, b}),
        GLColor(1.0f, 0.5f, 0.9f, 1.0f), Lifetime, false, General);
    // With Size 12 the five points have X -12, -6, 0, 6, 12 and Y 0, 1.2, 0, 1.2, 0, all at Z
    // -9.6.
    std::vector<Vec3D> Zigzag;
    for (int i = 0; i <= 4; ++i)
        Zigzag.push_back(DDAdd(Centre, {-Size + 0.5 * Size * i, 0.1 * Size * (i % 2), -0.8 * Size}));
    Path(Zigzag, GLColor(0.9f, 0.9f, 0.9f, 1.0f), 0.0f, Lifetime, false, General);
    Text(DDAdd(Centre, {0, 1.2 * Size, 0}), "DebugDraw demo", GLColor(1.0f, 1.0f, 1.0f, 1.0f), Lifetime, false,
         General);
}

// ----
// [Settings and stats]
// ----

void DebugDrawOverlay::SetCategoryEnabled(DebugDraw::Category Cat, bool bEnabled)
{
    if (bEnabled)
        EnabledMask |= unsigned(Cat);
    else
        EnabledMask &= ~unsigned(Cat);
    // Keeps the mask to the nine category bits, whatever other bits Cat brings in.
    EnabledMask &= 0x1ffu;
}

bool DebugDrawOverlay::IsCategoryEnabled(DebugDraw::Category Cat) const
{
    // For a Cat with several bits, all of them must be enabled, and 0 never counts as enabled.
    // Visible is looser: it shows an item when any of its bits is on.
    return (EnabledMask & unsigned(Cat)) == unsigned(Cat) && unsigned(Cat) != 0;
}

void DebugDrawOverlay::SetLineWidth(float Width)
{
    if (std::isfinite(Width) && Width > 0.0f)
        LineWidth = Width;
}

void DebugDrawOverlay::SetCircleSegments(int Segments)
{
    // Affects only shapes submitted later, because rings are split into lines at submission. The
    // global line width is read while drawing and so also changes queued items.
    CircleSegments = std::clamp(Segments, 3, kMaxCircleSegments);
}

DebugDraw::Stats DebugDrawOverlay::GetStats() const
{
    // The test ExpireMs > Now is the exact opposite of the one in DropExpired, so an item counts
    // as live here just when a Render at the same tick would keep it. Items of disabled categories
    // are counted too.
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    DebugDraw::Stats S;
    S.OneFrameLineCount = FrameLines.size();
    S.OneFrameTextCount = FrameTexts.size();
    // Expired items may still wait for the next Render to be dropped: not counted.
    for (const LineItem& Item : TimedLines)
        S.TimedLineCount += Item.ExpireMs > Now;
    for (const TextItem& Item : TimedTexts)
        S.TimedTextCount += Item.ExpireMs > Now;
    S.LineCount = S.OneFrameLineCount + S.TimedLineCount;
    S.TextCount = S.OneFrameTextCount + S.TimedTextCount;
    S.ChannelCount = DebugDraw::kCategoryCount;
    // Category i is bit i of the mask: 0x1fe has only bit 0 clear and gives a count of 1.
    for (int i = 0; i < DebugDraw::kCategoryCount; ++i)
        S.DisabledChannelCount += !(EnabledMask & (1u << i));
    return S;
}

void DebugDrawOverlay::Clear()
{
    FrameLines.clear();
    TimedLines.clear();
    FrameTexts.clear();
    TimedTexts.clear();
}

// ----
// [Drawing]
// ----

void DebugDrawOverlay::SetCamera(const float* ProjectionMatrix, const float* ViewMatrix, int X, int Y, int Width,
                                 int Height)
{
    // Both matrices are copied, 16 floats each in column-major order, so the caller's arrays need
    // not outlive the call.
    std::copy(ProjectionMatrix, ProjectionMatrix + 16, Projection);
    std::copy(ViewMatrix, ViewMatrix + 16, View);
    ViewX = X;
    ViewY = Y;
    ViewWidth = std::max(Width, 1);
    ViewHeight = std::max(Height, 1);
}

// Items stand in submission order and not by expiry, so the whole list must be scanned. remove_if
// keeps the order of the rest, which the cap relies on to drop the oldest first.
void DebugDrawOverlay::DropExpired(std::uint64_t NowMs)
{
    auto LineGone = [NowMs](const LineItem& Item) { return Item.ExpireMs <= NowMs; };
    auto TextGone = [NowMs](const TextItem& Item) { return Item.ExpireMs <= NowMs; };
    TimedLines.erase(std::remove_if(TimedLines.begin(), TimedLines.end(), LineGone), TimedLines.end());
    TimedTexts.erase(std::remove_if(TimedTexts.begin(), TimedTexts.end(), TextGone), TimedTexts.end());
}

// Expired items go first, then what is left is drawn between Save and Restore. The one-frame lists
// are emptied on every way out, even when the overlay is disabled, so hidden frames do not pile up
// and appear all at once later.
void DebugDrawOverlay::Render(bool bDirect)
{
    DropExpired(sdl_compat::SDL_GetTicks());
    const bool bAnyLines = !FrameLines.empty() || !TimedLines.empty();
    const bool bAnyTexts = bDirect && (!FrameTexts.empty() || !TimedTexts.empty());
    if (bOverlayEnabled && (bAnyLines || bAnyTexts)) {
        // Saved first: the batch's first Init leaves its own bindings cleared.
        DDGLState Saved;
        Saved.Save();
        // Without a usable batch nothing is drawn: the GL state is put back and the one-frame
        // items are dropped, while timed items wait for a later Render.
        if (!Batch.Init()) {
            Saved.Restore();
            FrameLines.clear();
            FrameTexts.clear();
            return;
        }
        glEnable(GL_BLEND);
        // Alpha has its own factors so that the target's coverage adds up: 0.5 drawn over 0.5
        // gives 0.5 + 0.5 * 0.5 = 0.75, where the colour factors would give only 0.5.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        Batch.SetProjection(Projection);
        Batch.SetView(View);
        Batch.LoadIdentity();
        // Depth-tested lines go first, so the lines meant to lie over the scene also lie over
        // them; text comes last and covers both.
        DrawLines(true);
        DrawLines(false);
        if (bAnyTexts)
            DrawTexts();
        Saved.Restore();
    }
    FrameLines.clear();
    FrameTexts.clear();
}

void DebugDrawOverlay::DrawLines(bool bDepthPass)
{
    if (bDepthPass) {
        glEnable(GL_DEPTH_TEST);
        // GL_LEQUAL lets a line pass at the same depth as the surface it lies on. With depth
        // writes off, lines neither hide one another nor anything drawn later.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // One draw per line width in use.
    Widths.clear();
    // The line width cannot change inside a batch, so the distinct widths among the visible lines
    // of this pass are gathered first. The exact float comparison works because both loops derive
    // the width by the same expression.
    for (const std::deque<LineItem>* List : {&FrameLines, &TimedLines})
        for (const LineItem& Item : *List) {
            const float W = Item.Width > 0.0f ? Item.Width : LineWidth;
            if (Item.bDepth == bDepthPass && Visible(Item.Cat) && std::find(Widths.begin(), Widths.end(), W) == Widths.end())
                Widths.push_back(W);
        }
    GLfloat Range[2] = {1.0f, 1.0f};
    if (!Widths.empty())
        glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, Range);
    for (float W : Widths) {
        // Only the value given to GL is clamped to the driver's range; lines are still matched by
        // the width asked for. The inner max keeps the upper bound from falling below the lower
        // one, which std::clamp does not allow.
        glLineWidth(std::clamp(W, Range[0], std::max(Range[0], Range[1])));
        Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
        for (const std::deque<LineItem>* List : {&FrameLines, &TimedLines})
            for (const LineItem& Item : *List) {
                const float ItemWidth = Item.Width > 0.0f ? Item.Width : LineWidth;
                if (Item.bDepth != bDepthPass || !Visible(Item.Cat) || ItemWidth != W)
                    continue;
                Batch.VertexColor(Item.A[0], Item.A[1], Item.A[2], Item.Color[0], Item.Color[1], Item.Color[2],
                                  Item.Color[3]);
                Batch.VertexColor(Item.B[0], Item.B[1], Item.B[2], Item.Color[0], Item.Color[1], Item.Color[2],
                                  Item.Color[3]);
            }
        Batch.End();
    }
}

void DebugDrawOverlay::DrawTexts()
{
    Rend* R = p ? p->pRend : nullptr;
    if (!R || !R->pTTF)
        return;
    // Text is placed in coordinates of the whole screen, not of the view. Without a core to ask,
    // the view's right and top edges stand in for the screen size.
    const int ScreenW = p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : ViewX + ViewWidth;
    const int ScreenH = p->pCoreSDL ? std::max(p->pCoreSDL->Height, 1) : ViewY + ViewHeight;
    // Maps a pixel to -1..1 across the screen: 480 of 1920 gives -0.5. Y is counted from the
    // bottom, as in a GL viewport.
    auto NdcX = [ScreenW](double Px) { return float(Px / ScreenW * 2.0 - 1.0); };
    auto NdcY = [ScreenH](double Py) { return float(Py / ScreenH * 2.0 - 1.0); };
    // Projection * View in column-major order, element [c * 4 + r] being column c and row r. It is
    // computed once in double and used for all labels.
    double VP[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double Sum = 0.0;
            for (int k = 0; k < 4; ++k)
                Sum += double(Projection[k * 4 + r]) * View[c * 4 + k];
            VP[c * 4 + r] = Sum;
        }
    const int FontPx = std::max(8, R->FontSmallerPx);
    // The renderer knows nothing of the 3D pass's GL state; it sets all of its own again.
    R->invalidateGLStateCache();
    if (!R->beginFrame())
        return;
    const bool bClipped =
        R->PushScissor(NdcX(ViewX), NdcY(ViewY + ViewHeight), NdcX(ViewX + ViewWidth), NdcY(ViewY));
    for (const std::deque<TextItem>* List : {&FrameTexts, &TimedTexts})
        for (const TextItem& Item : *List) {
            if (!Visible(Item.Cat))
                continue;
            double Clip[4];
            for (int r = 0; r < 4; ++r)
                Clip[r] = VP[r] * Item.Position[0] + VP[4 + r] * Item.Position[1] + VP[8 + r] * Item.Position[2] +
                          VP[12 + r];
            // With w at 0 or below the point is not in front of the camera, and the division would
            // mirror it into the view. The negated test rejects a NaN as well.
            if (!(Clip[3] > 0.0))
                continue;
            // From -1..1 to view pixels: a view at X 100 that is 800 wide puts the ratio 0 at 100
            // + 0.5 * 800 = 500.
            const double Px = ViewX + (Clip[0] / Clip[3] + 1.0) * 0.5 * ViewWidth;
            const double Py = ViewY + (Clip[1] / Clip[3] + 1.0) * 0.5 * ViewHeight;
            // A label is skipped when its anchor lies outside the view; one anchored inside that
            // runs over the edge is left to the scissor.
            if (Px < ViewX || Px > ViewX + ViewWidth || Py < ViewY || Py > ViewY + ViewHeight)
                continue;
            R->pTTF->Text3DC(Item.Text.c_str(), NdcX(Px), NdcY(Py), 0.0f, FontPx,
                             GLColor(Item.Color[0], Item.Color[1], Item.Color[2], Item.Color[3]));
        }
    if (bClipped)
        R->PopScissor();
    R->endFrame();
    // Render restores the saved GL state right after this, unseen by the renderer, so what its
    // cache holds must not be relied on in the next frame.
    R->invalidateGLStateCache();
}
