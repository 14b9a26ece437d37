// Drawing of GLSVG: placement, fit, backdrop, tessellated fills into the shared immediate
// batch and strokes through the renderer's polylines.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <atomic>
#include <deque>

#include "core/core.h"
#include "core/rend.h"
#include "gfx/gl_release_hooks.h"
#include "gfx/immediate_batch.h"
#include "ui/glwindow.h"
#include "widgets/glsvg.h"
#include "widgets/glsvg_internal.h"
#include "widgets/glwidget_draw.h"

namespace GLSVGInternal {

namespace {

// Only a running count that orders no other data, so relaxed atomic access is enough.
std::atomic<std::size_t> gTessellations{0};

// Null while there is no application object or it has no renderer; callers test the result before
// using it.
Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

// The shared fill batch, made on first use. Its GL objects belong to the context it was
// made in: the renderer releases them (release hook) before that context goes, and the next
// fill in a new context makes them again.
ImmediateBatch& FillBatch()
{
    static ImmediateBatch fillBatch;
    // The initialiser of this static runs on the first call only, so one hook is registered
    // however many fills are drawn. The hook reaches the batch through FillBatch() again, by which
    // time both statics exist.
    static const bool bHooked = [] {
        GLReleaseHooks::Add([] { FillBatch().Destroy(); });
        return true;
    }();
    (void)bHooked;
    return fillBatch;
}

// Fills drawn by the shared batch, the points already in NDC; blending on and the depth test
// off around the widget's drawing, both as found afterwards.
class GLFillTarget final : public FillTarget
{
public:
    void Begin() override
    {
        Rend* R = Renderer();
        // Whatever the renderer has queued goes out first, before depth and blend are changed
        // underneath it.
        if (R)
            R->flushFrame();
        bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        bBlendWasOn = glIsEnabled(GL_BLEND) == GL_TRUE;
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    void Fill(const std::vector<Vertex3>& Triangles, const GLColor& Colour) override
    {
        ImmediateBatch& Batch = FillBatch();
        if (!Batch.IsReady()) {
            const bool bMade = Batch.Init();
            // Init leaves no vertex array and no array buffer bound.
            if (Rend* R = Renderer())
                R->invalidateGLStateCache();
            // A failed Init skips this fill only: backdrop and strokes are still drawn, and the
            // next fill tries Init again because the batch is still not ready.
            if (!bMade)
                return;
        }
        // A core context has no fixed-function matrices: the points are NDC already.
        static const ImmediateBatch::Matrix4x4 Identity;
        Batch.SetProjection(Identity.m);
        Batch.SetView(Identity.m);
        Batch.LoadIdentity();
        Batch.Begin(ImmediateBatch::PrimitiveType::Triangles);
        Batch.Color(Colour.R, Colour.G, Colour.B, Colour.Alpha);
        for (const Vertex3& V : Triangles)
            Batch.Vertex(float(V[0]), float(V[1]), float(V[2]));
        Batch.End();
    }

    // The order matters: strokes queued since Begin are flushed while depth is off and blending
    // on, then the flags go back, and last the renderer is told that its cached idea of the GL
    // state no longer holds.
    void End() override
    {
        Rend* R = Renderer();
        if (R)
            R->flushFrame();
        // Begin left depth off and blending on, so each flag needs a call only where the recorded
        // state was the opposite.
        if (bDepthWasOn)
            glEnable(GL_DEPTH_TEST);
        if (!bBlendWasOn)
            glDisable(GL_BLEND);
        if (R)
            R->invalidateGLStateCache();
    }

private:
    bool bDepthWasOn = false;
    bool bBlendWasOn = false;
};

GLFillTarget gGLTarget;
// Never null, because SetFillTarget turns null into the built-in target; the drawing code
// dereferences it unchecked.
FillTarget* gTarget = &gGLTarget;

using TessCallback = void(GLAPIENTRY*)();

} // namespace

double Fit::StrokePx(double Width) const
{
    // Thin lines are held at one pixel: at 0.25 px per unit a width of 2 would give 0.5 px and is
    // drawn at 1.
    return std::max(PxPerUnit * Width, 1.0);
}

// Scales the view box evenly into the rectangle and centres it. Example: the full NDC square on an
// 800x600 screen with a 100x100 view box and VisualScale 1 gives min(8, 6) = 6 px per unit, SX =
// 0.015, SY = 0.02, OX = -0.75 and OY = -1, so the spare width is split evenly left and right.
Fit ComputeFit(double X1, double YTop, double X2, double YBottom, double ScreenW, double ScreenH, const GLSVG& Widget)
{
    Fit F;
    const double W = X2 - X1, H = YTop - YBottom;
    // NDC runs from -1 to 1, two units across the screen, hence the half.
    const double PxW = W * ScreenW * 0.5, PxH = H * ScreenH * 0.5;
    F.PxPerUnit = std::min(PxW / Widget.ViewW, PxH / Widget.ViewH) * Widget.VisualScale;
    F.SX = F.PxPerUnit * 2.0 / ScreenW;
    F.SY = F.PxPerUnit * 2.0 / ScreenH;
    // With a VisualScale above 1 the bracket can turn negative; the picture then overhangs both
    // sides by the same amount.
    F.OX = X1 + (W - Widget.ViewW * F.SX) / 2.0;
    F.OY = YBottom + (H - Widget.ViewH * F.SY) / 2.0;
    F.ViewX = Widget.ViewX;
    F.ViewY = Widget.ViewY;
    F.ViewH = Widget.ViewH;
    return F;
}

// PolygonData is the TessState that TessellateFill hands to gluTessBeginPolygon. One polygon can
// yield several primitives, so each starts with an empty point list.
void TessBeginData(GLenum Type, void* PolygonData)
{
    TessState& S = *static_cast<TessState*>(PolygonData);
    S.CurrentType = Type;
    S.CurrentPrim.clear();
}

// VertexData points either into TessellateFill's Store or at a point made by TessCombineData. The
// coordinates are copied, so the triangles outlive both.
void TessVertexData(void* VertexData, void* PolygonData)
{
    const double* V = static_cast<const double*>(VertexData);
    static_cast<TessState*>(PolygonData)->CurrentPrim.push_back({V[0], V[1], V[2]});
}

// Reduces the three primitive kinds to separate triangles, so that a fill is one plain list for
// FillTarget::Fill. Strips and fans of fewer than three points add nothing, since the loops start
// at index 2.
void TessEndData(void* PolygonData)
{
    TessState& S = *static_cast<TessState*>(PolygonData);
    const std::vector<Vertex3>& P = S.CurrentPrim;
    const std::size_t N = P.size();
    switch (S.CurrentType) {
    case GL_TRIANGLES:
        S.Triangles.insert(S.Triangles.end(), P.begin(), P.end());
        break;
    case GL_TRIANGLE_STRIP:
        // Points a b c d become a b c and then, at I = 3, b d c.
        for (std::size_t I = 2; I < N; ++I) {
            // Every other triangle of a strip turns the other way; swapping keeps the winding.
            S.Triangles.push_back(P[I - 2]);
            S.Triangles.push_back(I % 2 == 0 ? P[I - 1] : P[I]);
            S.Triangles.push_back(I % 2 == 0 ? P[I] : P[I - 1]);
        }
        break;
    case GL_TRIANGLE_FAN:
        // Points a b c d become a b c and a c d, all sharing the first point.
        for (std::size_t I = 2; I < N; ++I) {
            S.Triangles.push_back(P[0]);
            S.Triangles.push_back(P[I - 1]);
            S.Triangles.push_back(P[I]);
        }
        break;
    default:
        break;
    }
    S.CurrentPrim.clear();
}

// Called where edges cross or points coincide and a new vertex is needed. The neighbours and
// weights go unused because a vertex carries nothing but its position.
void TessCombineData(GLdouble Coords[3], void* NeighbourData[4], GLfloat Weights[4], void** OutData,
                     void* PolygonData)
{
    (void)NeighbourData;
    (void)Weights;
    TessState& S = *static_cast<TessState*>(PolygonData);
    // GLU keeps this address until the polygon ends. Each point has its own allocation, so growth
    // of Alloc moves the pointers but not the points.
    S.Alloc.push_back(std::make_unique<Vertex3>(Vertex3{Coords[0], Coords[1], Coords[2]}));
    *OutData = S.Alloc.back()->data();
}

// True means that the tessellator ran, not that it produced triangles; the caller still has to
// test for an empty list. Triangles are appended to State, so it should come in fresh.
bool TessellateFill(const GLSVG::Shape& Shape, const Fit& F, TessState& State)
{
    GLUtesselator* Tess = gluNewTess();
    if (!Tess)
        return false;
    gTessellations.fetch_add(1, std::memory_order_relaxed);
    gluTessCallback(Tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(&TessBeginData));
    gluTessCallback(Tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(&TessVertexData));
    gluTessCallback(Tess, GLU_TESS_END_DATA, reinterpret_cast<TessCallback>(&TessEndData));
    gluTessCallback(Tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(&TessCombineData));
    // Under the nonzero rule an inner contour cuts a hole only if it winds against the outer one;
    // wound the same way, it stays filled.
    gluTessProperty(Tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // The tessellator keeps the addresses until the polygon ends: a deque never moves them.
    std::deque<Vertex3> Store;
    gluTessBeginPolygon(Tess, &State);
    for (const GLSVG::Contour& Contour : Shape.Contours) {
        // Open contours and those with under three points take no part in the fill, though they
        // can still be stroked.
        if (!Contour.bClosed || Contour.Points.size() < 3)
            continue;
        gluTessBeginContour(Tess);
        for (const auto& [X, Y] : Contour.Points) {
            // The same address serves as the coordinates to tessellate and as the data that
            // TessVertexData gets back.
            Vertex3& V = Store.emplace_back(Vertex3{F.X(X), F.Y(Y), 0.0});
            gluTessVertex(Tess, V.data(), V.data());
        }
        gluTessEndContour(Tess);
    }
    gluTessEndPolygon(Tess);
    gluDeleteTess(Tess);
    return true;
}

void DropEmptyTriangles(std::vector<Vertex3>& Triangles)
{
    std::size_t Kept = 0;
    for (std::size_t I = 0; I + 2 < Triangles.size(); I += 3) {
        const Vertex3& A = Triangles[I];
        const Vertex3& B = Triangles[I + 1];
        const Vertex3& C = Triangles[I + 2];
        // This is twice the signed area, compared exactly: (0,0), (1,1), (2,2) gives 1*2 - 2*1 = 0
        // and is dropped, while a very thin sliver stays.
        if ((B[0] - A[0]) * (C[1] - A[1]) - (C[0] - A[0]) * (B[1] - A[1]) == 0.0)
            continue;
        Triangles[Kept++] = A;
        Triangles[Kept++] = B;
        Triangles[Kept++] = C;
    }
    Triangles.resize(Kept);
}

std::size_t Tessellations()
{
    return gTessellations.load(std::memory_order_relaxed);
}

// The target is not owned and must stay alive until another is set; null brings back the GL one.
void SetFillTarget(FillTarget* Target)
{
    gTarget = Target ? Target : &gGLTarget;
}

// Does not call Init, but a first call does construct the batch object and register its release
// hook.
bool FillBatchReady()
{
    return FillBatch().IsReady();
}

} // namespace GLSVGInternal

void GLSVG::Render(double DeltaX, double DeltaY)
{
    if (!bVisible || !pParentGLWindow)
        return;
    const GLWindow& Win = *pParentGLWindow;
    const double X1 = Win.X1 + (Win.X2 - Win.X1) * SX1;
    const double X2 = Win.X1 + (Win.X2 - Win.X1) * SX2;
    // The title bar lowers only the top edge. If it takes up the widget's whole height, the test
    // below fails and nothing is drawn.
    const double YTop = Win.Y1 + (Win.Y2 - Win.Y1) * SY1 - (Win.bHasTitleBar ? Win.TitleBarHeight : 0.0);
    const double YBottom = Win.Y1 + (Win.Y2 - Win.Y1) * SY2;
    if (X1 < X2 && YTop > YBottom)
        RenderWithPreviewDelta(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLSVG::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    RenderWithPreviewDelta(RX1, RY1, RX2, RY2, DeltaX, DeltaY);
}

void GLSVG::RenderWithPreviewDelta(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    using namespace GLSVGInternal;
    // Stored before any early return and without the preview offset, so the bounds follow the last
    // requested rectangle even when nothing is drawn.
    LX1 = RX1;
    LY1 = RY1;
    LX2 = RX2;
    LY2 = RY2;
    // Load comes last, so a hidden widget or an empty rectangle does not trigger it. The negated
    // comparisons also turn away NaN edges.
    if (!bVisible || !(RX1 < RX2) || !(RY1 > RY2) || !Load())
        return;

    double DX = DeltaX, DY = DeltaY;
    // The window's drag offset is fetched only when the caller passed none; otherwise the two
    // would compete.
    if (DX == 0.0 && DY == 0.0 && pParentGLWindow && pParentGLWindow->bMoving)
        GetActiveWindowPreviewDelta(DX, DY);
    const double X1 = RX1 + DX, YTop = RY1 + DY, X2 = RX2 + DX, YBottom = RY2 + DY;

    Rend* R = p ? p->pRend : nullptr;
    FillTarget& Target = *gTarget;
    // Begin changes GL state that End puts back, so no path between the two may return early.
    Target.Begin();
    if (R && R->beginFrame()) {
        R->drawRect(float(X1), float(YTop), float(X2), float(YBottom), BackdropColor);
        R->endFrame();
    }

    double ScreenW = 1.0, ScreenH = 1.0;
    GLWidgetDraw::ScreenSize(ScreenW, ScreenH);
    const Fit F = ComputeFit(X1, YTop, X2, YBottom, ScreenW, ScreenH, *this);
    std::vector<float> Points;
    // Shapes are painted in list order, each fill before its own stroke, so the outline lies over
    // the edge of the fill.
    for (const Shape& S : Shapes) {
        if (S.bHasFill && S.Fill.Alpha > 0.0f) {
            // One state per shape: its triangles and combined points are freed before the next
            // shape starts.
            TessState State;
            if (TessellateFill(S, F, State)) {
                DropEmptyTriangles(State.Triangles);
                if (!State.Triangles.empty())
                    Target.Fill(State.Triangles, S.Fill);
            }
        }
        if (S.bHasStroke && S.Stroke.Alpha > 0.0f && R && R->beginFrame()) {
            const float Width = float(F.StrokePx(S.StrokeWidth));
            for (const Contour& C : S.Contours) {
                if (C.Points.size() < 2)
                    continue;
                Points.clear();
                for (const auto& [X, Y] : C.Points) {
                    Points.push_back(float(F.X(X)));
                    Points.push_back(float(F.Y(Y)));
                }
                R->drawPolyline(Points, S.Stroke, Width, C.bClosed);
            }
            R->endFrame();
        }
    }
    Target.End();
}
