// GLViewport's frame: placement in the host window, the pixel rectangle, the one camera of the
// frame handed to every renderer, the scene source, the debug overlay, the frame-rate text and
// the border; and the demonstration tetrahedron. A frame is drawn directly into the current
// framebuffer, or through the Ostrel post-process (glviewport_post) into its scene target and
// composited back.
#include "viewport/glviewport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <GL/gl.h>

#include "core/core.h"
#include "core/debug_draw.h"
#include "core/raw_gl_scope.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "spring/airsim.h"
#include "spring/airsim_debug.h"
#include "gfx/gl_proc_loader.h"
#include "gfx/immediate_batch.h"
#include "gfx/immediate_tex_batch.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glwindow.h"
#include "widgets/ndc_draw.h"

namespace {

// Clamps while the value is still a double, so a far-off coordinate cannot overflow the conversion
// to int. The fraction is then cut off, so callers round with floor or ceil first. Hi must not be
// negative; the callers pass a width or height of at least 1.
int VpViewClampInt(double V, int Hi)
{
    return int(std::clamp(V, 0.0, double(Hi)));
}

void BindJetFramebuffer(GLuint Framebuffer)
{
    using BindFn = void (*)(GLenum, GLuint);
    // Looked up once, on the first call, so a GL context must be current by then. If the lookup
    // gives null, it stays null and later calls bind nothing.
    static const BindFn Bind = reinterpret_cast<BindFn>(TarvikGetGLProcAddress("glBindFramebuffer"));
    if (Bind)
        Bind(GL_FRAMEBUFFER, Framebuffer);
}

// Elapsed CPU time in milliseconds since a counter reading: 25,000 ticks at 10,000,000 ticks a
// second give 2.5. It covers the issuing of GL commands, not their execution on the GPU. The
// divisor is held at 1 or more against a zero frequency.
double VpSpanMs(std::uint64_t Start)
{
    return double(sdl_compat::SDL_GetPerformanceCounter() - Start) * 1000.0 /
           double(std::max<std::uint64_t>(1, sdl_compat::SDL_GetPerformanceFrequency()));
}

} // namespace

// Picks the rectangle and passes it to the six-argument overload. Without a parent window the last
// stored rectangle is used again; with one, the rectangle is worked out anew for this frame.
void GLViewport::Render(double DeltaX, double DeltaY)
{
    if (!bVisible)
        return;
    if (!pParentGLWindow) {
        Render(LX1, LY1, LX2, LY2, DeltaX, DeltaY);
        return;
    }
    GLdouble Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
    GetRenderedViewportRect(Left, Top, Right, Bottom);
    // Coordinates run from -1 to 1 with y upwards, so a usable rectangle has Top above Bottom. An
    // empty or inverted one draws nothing and leaves the stored LX1 to LY2 as they were.
    if (Right > Left && Top > Bottom)
        Render(Left, Top, Right, Bottom, DeltaX, DeltaY);
}

// Fills FrameCamera with both the projection and the view. It reads FrameTimeSec, so the frame's
// time must be set before the call. A loaded model ranks above a loaded map, the same order in
// which Render picks between those two scenes.
void GLViewport::SetPerspective(double Fov, double Aspect, double ZNear, double ZFar) const
{
    FrameCamera.SetPerspective(Fov, Aspect, ZNear, ZFar);
    const double T = FrameTimeSec;
    const bool bOBJ = bRenderOBJModel && ImportedOBJ.IsLoaded();
    const bool bMap = !bOBJ && bRenderSpringMap && SpringMap.IsLoaded();
    if (bOBJ) {
        // The automatic turn is added to the user's yaw and is not stored back: a yaw of 30 with
        // 20 degrees a second at T = 3 gives 90. Switching rotation off therefore returns the view
        // to OrbitYawDeg.
        const double Yaw = OrbitYawDeg + (bAutoRotateOBJ ? T * RotationSpeedDegPerSec : 0.0);
        FrameCamera.SetOrbitView(PanOffsetX, PanOffsetY, CameraDistance, OrbitPitchDeg, Yaw);
    } else if (bMap) {
        BuildSpringMapCamera(FrameCamera, Aspect, T);
    } else {
        // The tetrahedron (and a listener's scene): its spin is a model matrix.
        FrameCamera.SetOrbitView(PanOffsetX, PanOffsetY, CameraDistance, 0.0, 0.0);
    }
}

// Draws one whole frame into the given rectangle. The deltas shift the drawing only and are not
// stored, so a caller that moves the view for one frame leaves its placement unchanged.
void GLViewport::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                        double DeltaY)
{
    // Stored before the visibility test, so a hidden view still remembers its placement. The
    // border below and the two-argument overload read these fields.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    if (!bVisible || OffsetX1 >= OffsetX2 || OffsetY1 <= OffsetY2)
        return;
    // The shifted corner stays unclamped because the frame-rate text is placed from it. The
    // clamped edges give the pixel rectangle, the occlusion test and the text's stencil area.
    const double X1s = OffsetX1 + DeltaX, Y1s = OffsetY1 + DeltaY;
    const double ClipX1 = std::clamp(X1s, -1.0, 1.0), ClipX2 = std::clamp(OffsetX2 + DeltaX, -1.0, 1.0);
    const double ClipTop = std::clamp(Y1s, -1.0, 1.0), ClipBottom = std::clamp(OffsetY2 + DeltaY, -1.0, 1.0);
    // A view wholly outside the screen has both edges clamped to the same side and stops here. The
    // test is negated so that an edge that is not a number, for which comparisons are false, also
    // returns.
    if (!(ClipX1 < ClipX2 && ClipBottom < ClipTop))
        return;
    // A covered view returns before its scene advances and before it asks for another animation
    // frame.
    if (p && p->pTarvik && pParentGLWindow) {
        const bool bInteractive = bHasFocus || bHasMouseOver || pParentGLWindow->bHasFocus || pParentGLWindow->bMoving;
        if (p->pTarvik->IsScreenRectOccludedByWindowsAbove(pParentGLWindow->WindowID, ClipX1, ClipTop, ClipX2,
                                                           ClipBottom, bInteractive))
            return;
    }

    // A missing core or a zero size counts as 1, because W and H are divisors for the text offsets
    // below.
    const int W = std::max(1, p && p->pCoreSDL ? p->pCoreSDL->Width : 1);
    const int H = std::max(1, p && p->pCoreSDL ? p->pCoreSDL->Height : 1);
    // The low edge is rounded down and the high edge up, so partly covered pixels belong to the
    // view. With W = 801 and edges at -0.5 and 0.5, the left is floor(200.25) = 200, the right is
    // ceil(600.75) = 601, and Vw is 401.
    const int Vx = VpViewClampInt(std::floor((ClipX1 + 1.0) / 2.0 * W), W);
    const int Vy = VpViewClampInt(std::floor((ClipBottom + 1.0) / 2.0 * H), H);
    // At least one pixel wide and high, which keeps the aspect ratio Vw / Vh finite.
    const int Vw = std::max(1, VpViewClampInt(std::ceil((ClipX2 + 1.0) / 2.0 * W), W) - Vx);
    const int Vh = std::max(1, VpViewClampInt(std::ceil((ClipTop + 1.0) / 2.0 * H), H) - Vy);

    // The post-process target: the view scaled, rounded half away from zero.
    const int Tw = std::max(1, int(std::lround(float(Vw) * JetPostProcessRenderScale)));
    // A height of 301 at a scale of 0.5 gives 150.5 and so 151. The lower limit of 1 keeps a tiny
    // view or a small scale from asking for an empty target.
    const int Th = std::max(1, int(std::lround(float(Vh) * JetPostProcessRenderScale)));

    // A reload request acts on existing targets only; it also lets a failed build try again.
    if (bJetShaderReloadPending) {
        // Cleared first, so one request is handled once, whether or not the rebuild succeeds.
        bJetShaderReloadPending = false;
        ForgetJetPostProcessFailure();
        if (JetSceneFbo != 0)
            ReloadJetPostProcessShaders();
    }
    const JetExhaustDebugSettings& Fx = JetExhausts.Debug();
    // Decided once, so that the target, the passes and the clean-up below agree for the whole
    // frame. EnsureJetPostProcess stands last in the chain: it is called only when all the other
    // conditions hold, and when it returns false the frame is drawn directly.
    const bool bUsePost = bRenderSpringMap && (bEnableSpringMapAirUnits || bEnableSpringMapUnits) &&
                          IsPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer) && Fx.Enabled &&
                          Fx.ShimmerEnabled && Fx.Quality != JetExhaustQuality::Low && EnsureJetPostProcess(Tw, Th);

    ImmediateBatch& Batch = GetViewportImmBatch();
    ImmediateTexBatch& TexBatch = GetViewportImmTexBatch();
    // Saved before the raw scope flushes the renderer, which applies its own state.
    GLint SavedViewport[4] = {0, 0, W, H}, SavedScissor[4] = {0, 0, W, H};
    // The framebuffer is queried rather than taken to be 0, so the composite goes back to whatever
    // target the caller had bound.
    GLint SavedActiveTexture = GL_TEXTURE0, SavedFramebuffer = 0, SavedProgram = 0;
    glGetIntegerv(GL_VIEWPORT, SavedViewport);
    glGetIntegerv(GL_SCISSOR_BOX, SavedScissor);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &SavedActiveTexture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &SavedFramebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &SavedProgram);
    const bool bBlendWasOn = glIsEnabled(GL_BLEND), bStencilWasOn = glIsEnabled(GL_STENCIL_TEST);
    {
        // The raw scope lasts to the end of this block; the border and the two overlays at the end
        // of the method are drawn after it has closed.
        RawGLScope Raw;

        // The scene's rectangle: the whole post-process target, or the view in the window.
        const int Rx = bUsePost ? 0 : Vx, Ry = bUsePost ? 0 : Vy, Rw = bUsePost ? Tw : Vw, Rh = bUsePost ? Th : Vh;
        if (bUsePost)
            BindJetFramebuffer(JetSceneFbo);
        glViewport(Rx, Ry, Rw, Rh);
        // glClear obeys the scissor box, so the box must be set before the clears below. Without
        // it they would wipe the rest of the window.
        glEnable(GL_SCISSOR_TEST);
        glScissor(Rx, Ry, Rw, Rh);
        if (bStencilWasOn)
            glDisable(GL_STENCIL_TEST);
        if (bBlendWasOn)
            glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);

        if (bClearColor) {
            // Without a back colour, the clear uses whichever clear colour GL already holds.
            if (pBackColor)
                glClearColor(pBackColor->R, pBackColor->G, pBackColor->B, pBackColor->Alpha);
            glClearDepth(1.0);
            glClear(GL_COLOR_BUFFER_BIT | (bClearDepth ? GL_DEPTH_BUFFER_BIT : 0));
        } else if (bClearDepth) {
            glClearDepth(1.0);
            glClear(GL_DEPTH_BUFFER_BIT);
        }

        // One time T for the whole frame; the camera and every animation read it.
        FrameTimeSec = double(sdl_compat::SDL_GetTicks()) / 1000.0;
        const double T = FrameTimeSec;
        // Two matrix levels are pushed before the scene, here and after the camera is set. Both
        // the post-processed and the direct path must pop exactly two.
        Batch.PushMatrix();
        // Must follow the setting of FrameTimeSec, which the camera reads. The aspect comes from
        // the window rectangle and not from the scaled target, so the rounding of Tw and Th does
        // not distort the picture.
        SetPerspective(FovYDeg, double(Vw) / double(Vh), NearClip, FarClip);
        // The camera keeps the rectangle in the window even when the scene goes into the
        // post-process target. DebugDraw, further down, gets the rectangle that is really drawn
        // into.
        FrameCamera.SetViewport(Vx, Vy, Vw, Vh);
        Batch.PushMatrix();
        Batch.LoadIdentity();
        const std::uint64_t SceneStart = sdl_compat::SDL_GetPerformanceCounter();
        if (bUsePost) {
            PollJetGpuTimings();
            // The slot runs 0, 1, 2, 0, so one comes round again after three post-processed
            // frames. Earlier timings are polled before the slot moves on. The passes are 0 scene,
            // 1 soft particles, 2 shimmer mask, 3 bloom and 4 composite.
            JetGpuQuerySlot = (JetGpuQuerySlot + 1) % 3;
            BeginJetGpuPass(0);
        }
        // Every renderer below receives these same two matrices. One left out would draw with an
        // old camera and drift against the rest of the scene.
        const float* Proj = FrameCamera.Projection();
        const float* View = FrameCamera.View();
        Batch.SetProjection(Proj);
        Batch.SetView(View);
        TexBatch.SetProjection(Proj);
        TexBatch.SetView(View);
        SpringMap.SetCameraMatrices(Proj, View);
        JetExhausts.SetProjectionMatrix(Proj);
        JetExhausts.SetViewMatrix(View);
        std::copy(Proj, Proj + 16, OBJModelRenderer.ProjectionMatrix);
        std::copy(View, View + 16, OBJModelRenderer.ViewMatrix);
        DebugDraw::SetCamera(Proj, View, Rx, Ry, Rw, Rh);

        bool bAnimating = false;
        // Listeners replace the built-in scenes altogether. bAnimating stays false for them, so a
        // moving scene of a listener must ask for its own redraws.
        if (!SignalRenderViewport.slots.empty()) {
            SignalRenderViewport.emit(Vw, Vh, T);
        } else if (bRenderOBJModel && ImportedOBJ.IsLoaded()) {
            OBJModelRenderer.Render(ImportedOBJ);
            bAnimating = bAutoRotateOBJ;
        } else if (bRenderSpringMap && SpringMap.IsLoaded()) {
            if (!bEnableSpringMapUnits && !bEnableSpringMapAirUnits) {
                SpringMap.Render(bSpringMapWireframe);
            } else {
                // The scene advances only in frames that are drawn.
                UpdateSpringVehicle(T);
                if (bEnableSpringMapUnits && SpringMap.bRenderWater) {
                    // The translucent water goes over the units, so those under it show through.
                    SpringMap.bRenderWater = false;
                    SpringMap.Render(bSpringMapWireframe);
                    // Put back straight after the terrain pass, because this flag is the user's
                    // setting and also selects this branch. Left false, the next frame would take
                    // the other branch and lose the water.
                    SpringMap.bRenderWater = true;
                    RenderSpringVehicle();
                    if (bEnableSpringMapAirUnits)
                        RenderSpringAircraft();
                    SpringMap.RenderWater();
                    RenderPlasmaProjectiles();
                } else {
                    // Reached with the water off, or with aircraft but no ground units. In the
                    // second case no separate water pass follows, so bRenderWater is left for
                    // Render to read.
                    SpringMap.Render(bSpringMapWireframe);
                    if (bEnableSpringMapUnits)
                        RenderSpringVehicle();
                    if (bEnableSpringMapAirUnits)
                        RenderSpringAircraft();
                    if (bEnableSpringMapUnits)
                        RenderPlasmaProjectiles();
                }
            }
            bAnimating = bAutoRotateSpringMap || bEnableSpringMapUnits || bEnableSpringMapAirUnits;
        } else if (bRenderDemoTetrahedron) {
            RenderDemoTetrahedron(T);
            bAnimating = true;
        }

        // The shapes are only submitted here; DebugDraw::Render draws them later in the frame, on
        // either path.
        if (bDebugOverlay) {
            const bool bMapReady = SpringMap.IsLoaded();
            DebugDraw::Cross(Vec3D(0, 0, 0), bRenderSpringMap ? 128.0 : 1.0, GLColor(1.0f, 0.25f, 0.18f, 1.0f), 0.0f,
                             false, DebugDraw::General);
            if (bMapReady) {
                const float Px = float(SpringMapPanX), Pz = float(SpringMapPanZ);
                // The marks are stacked above the ground at the pan point. With a terrain height
                // of 100, the circle lies at 108, the cross at 118 and the label at 144.
                const double Hp = SpringMap.GetTerrainHeight(Px, Pz);
                DebugDraw::Circle(Vec3D(Px, Hp + 8, Pz), 96.0, GLColor(0.15f, 0.9f, 1.0f, 0.95f), 48, 0.0f, true,
                                  DebugDraw::Terrain);
                DebugDraw::Cross(Vec3D(Px, Hp + 18, Pz), 48.0, GLColor(1.0f, 0.95f, 0.2f, 1.0f), 0.0f, false,
                                 DebugDraw::Terrain);
                DebugDraw::Text(Vec3D(Px, Hp + 44, Pz), "terrain sample", GLColor(0.95f, 1.0f, 0.35f, 1.0f), 0.0f,
                                false, DebugDraw::Terrain);
                SubmitSelectedVehicleDebug();
            }
            if (bEnableSpringMapAirUnits)
                SubmitAirUnitDebug();
        }

        // The navigation panel, drawn in fractions of the view's rectangle in the window: the
        // renderer's state comes back first, then the frame's viewport and scissor box over it.
        // The selection and formation overlays draw in whole-screen coordinates, so the saved
        // viewport and scissor box are back before them.
        const auto DrawNavPanel = [&] {
            if (!p || !p->pRend)
                return;
            if (bShowNavWidget) {
                p->pRend->invalidateGLStateCache();
                p->pRend->flushFrame();
                glViewport(Vx, Vy, Vw, Vh);
                glEnable(GL_SCISSOR_TEST);
                glScissor(Vx, Vy, Vw, Vh);
                RenderNavWidgetOverlay();
                // Batched drawing takes the viewport in force when it is flushed, so the panel
                // must be flushed before the viewport changes again.
                p->pRend->flushFrame();
            }
            if (bEnableSpringMapUnits) {
                p->pRend->invalidateGLStateCache();
                p->pRend->flushFrame();
                glViewport(SavedViewport[0], SavedViewport[1], SavedViewport[2], SavedViewport[3]);
                glScissor(SavedScissor[0], SavedScissor[1], SavedScissor[2], SavedScissor[3]);
                RenderUnitSelectionOverlay();
                RenderFormationOrderOverlay();
                p->pRend->flushFrame();
            }
        };
        // The order matters: particles and debug shapes go into the scene target first, then the
        // mask and bloom are made, and the composite brings the result into the caller's
        // framebuffer.
        if (bUsePost) {
            EndJetGpuPass(0);
            std::uint64_t Start = sdl_compat::SDL_GetPerformanceCounter();
            BeginJetGpuPass(1);
            RenderJetSoftParticles();
            EndJetGpuPass(1);
            JetSoftParticlesCpuMs = VpSpanMs(Start);
            DebugDraw::Render(false);
            // Measured from SceneStart, so this figure already contains the soft particles' time.
            // Adding the two would count the particles twice.
            JetSceneCpuMs = VpSpanMs(SceneStart);
            Start = sdl_compat::SDL_GetPerformanceCounter();
            BeginJetGpuPass(2);
            RenderJetShimmerMask();
            EndJetGpuPass(2);
            JetShimmerCpuMs = VpSpanMs(Start);
            Batch.PopMatrix();
            Batch.PopMatrix();
            Start = sdl_compat::SDL_GetPerformanceCounter();
            BeginJetGpuPass(3);
            RenderJetBloomPass();
            EndJetGpuPass(3);
            JetBloomCpuMs = VpSpanMs(Start);
            Start = sdl_compat::SDL_GetPerformanceCounter();
            BeginJetGpuPass(4);
            CompositeJetPostProcess(GLuint(SavedFramebuffer), Vx, Vy, Vw, Vh);
            EndJetGpuPass(4);
            JetCompositeCpuMs = VpSpanMs(Start);
            glScissor(SavedScissor[0], SavedScissor[1], SavedScissor[2], SavedScissor[3]);
            glViewport(SavedViewport[0], SavedViewport[1], SavedViewport[2], SavedViewport[3]);
            // The caller's framebuffer and program must be bound again before the panel is drawn,
            // or it could land in a post-process target.
            BindJetFramebuffer(GLuint(SavedFramebuffer));
            BindJetProgram(GLuint(SavedProgram));
            glActiveTexture(GLenum(SavedActiveTexture));
            DrawNavPanel();
        } else {
            DebugDraw::Render(true);
            // The only one of these CPU times that a direct frame updates; the particle, shimmer,
            // bloom and composite times keep their values from the last post-processed frame.
            JetSceneCpuMs = VpSpanMs(SceneStart);
        }

        // A post-processed frame shows no frame-rate text.
        if (!bUsePost && bShowPerfOverlay && p && p->pRend && p->pRend->pTTF) {
            const std::uint64_t Now = sdl_compat::SDL_GetTicks();
            double Dt = 0.0;
            // Zero means no frame has been timed yet, so the first one adds no time. The step is
            // capped at 0.25 s: after a ten-second pause a single frame counts as 0.25 s, not as
            // ten.
            if (PerfLastFrameMs != 0)
                Dt = std::min(0.25, double(Now - PerfLastFrameMs) / 1000.0);
            PerfLastFrameMs = Now;
            PerfAccumSec += Dt;
            PerfFrameCounter += 1;
            // The rate is averaged over at least 0.2 s so that the text stays readable. At 17 ms a
            // frame, the sum reaches 0.204 s at the twelfth frame, and 12 / 0.204 shows as 58.8.
            if (PerfAccumSec >= 0.2) {
                PerfFPS = PerfFrameCounter / PerfAccumSec;
                PerfAccumSec = 0.0;
                PerfFrameCounter = 0;
            }
            char Text[320];
            if (bRenderOBJModel && ImportedOBJ.IsLoaded())
                std::snprintf(Text, sizeof Text, "FPS %.1f | draw %d | vis %d | culled %d | idx %zu", PerfFPS,
                              OBJModelRenderer.GetLastDrawCalls(), OBJModelRenderer.GetLastVisibleMeshes(),
                              OBJModelRenderer.GetLastCulledMeshes(), OBJModelRenderer.GetLastDrawnIndices());
            else
                std::snprintf(Text, sizeof Text, "FPS %.1f", PerfFPS);
            const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST);
            if (bDepthWasOn)
                glDisable(GL_DEPTH_TEST);
            // The renderer batches text: it draws with its state re-applied, under the stencil,
            // before the frame's own state comes back.
            p->pRend->invalidateGLStateCache();
            glEnable(GL_STENCIL_TEST);
            p->pRend->DefineStencil(float(ClipX1), float(ClipTop), float(ClipX2), float(ClipBottom));
            // The screen is 2 units wide, so ten pixels are 10 * 2 / W, or 0.025 at a width of
            // 800. The text starts from the unclamped corner: it slides out with a partly hidden
            // view, and the stencil cuts it at the visible edge.
            p->pRend->pTTF->Text3DL(Text, float(X1s + 10.0 * 2.0 / W), float(Y1s - 14.0 * 2.0 / H), 0.02f,
                                    std::max(8, p->pRend->FontSmallerPx), GLColor(0.95f, 0.98f, 1.0f, 1.0f));
            p->pRend->flushFrame();
            glDisable(GL_STENCIL_TEST);
            if (bDepthWasOn)
                glEnable(GL_DEPTH_TEST);
        }

        // The panel comes after the text here, and the two matrix levels pushed before the scene
        // are taken back. The post-processed path has done both already.
        if (!bUsePost) {
            DrawNavPanel();
            Batch.PopMatrix();
            Batch.PopMatrix();
        }
        // Needed on both paths, since DrawNavPanel can leave the view's own rectangle set even
        // after the post-processed path restored the saved one.
        glScissor(SavedScissor[0], SavedScissor[1], SavedScissor[2], SavedScissor[3]);
        glViewport(SavedViewport[0], SavedViewport[1], SavedViewport[2], SavedViewport[3]);
        glActiveTexture(GLenum(SavedActiveTexture));
        // The frame leaves depth and scissor tests on, blending and stencil off.
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);

        // An active navigation button keeps frames coming even over a still scene. Each animated
        // frame requests the next, so the chain ends with the first frame that has nothing moving.
        bAnimating = bAnimating || ActiveNavButton > 0;
        if (bAnimating && p && p->pRend)
            p->pRend->invalidateFullFrame(RenderDamageReason::Animation);
    }

    // Uses the unclamped rectangle with the deltas added again, so the border of a partly hidden
    // view runs off the screen and does not follow the visible edge.
    if (bHasBorder && pBorderColor) {
        const float BX1 = float(LX1 + DeltaX), BX2 = float(LX2 + DeltaX);
        const float BYT = float(LY1 + DeltaY), BYB = float(LY2 + DeltaY);
        GLTheme::ApplyBorderColor(pBorderColor, bHasFocus);
        const float Wd = float(BorderWidth);
        DrawLineNdc(BX1, BYT, BX2, BYT, *pBorderColor, Wd);
        DrawLineNdc(BX2, BYT, BX2, BYB, *pBorderColor, Wd);
        DrawLineNdc(BX2, BYB, BX1, BYB, *pBorderColor, Wd);
        DrawLineNdc(BX1, BYB, BX1, BYT, *pBorderColor, Wd);
    }
    RenderAutoRotateToggleOverlay();
    RenderJetEffectsOverlay();
}

// Draws four coloured faces and then the dark edges over them. The angles are computed from
// absolute time, not accumulated, so skipped frames do not slow the spin.
void GLViewport::RenderDemoTetrahedron(double TSec)
{
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (bUseRainbowTexture && RainbowTextureID != 0)
        glBindTexture(GL_TEXTURE_2D, RainbowTextureID);
    ImmediateBatch& Batch = GetViewportImmBatch();
    Batch.PushMatrix();
    Batch.Rotate(float(OrbitPitchDeg), 1.0f, 0.0f, 0.0f);
    Batch.Rotate(float(OrbitYawDeg + TSec * RotationSpeedDegPerSec), 0.0f, 1.0f, 0.0f);
    // A slower second turn makes the solid tumble. At 20 degrees a second and T = 10, the yaw has
    // moved 200 degrees and this turn 74.
    Batch.Rotate(float(TSec * RotationSpeedDegPerSec * 0.37), 1.0f, 0.0f, 0.0f);

    struct VpTetCorner
    {
        float X, Y, Z, R, G, B;
    };
    // Every other corner of a cube with half-side 0.95, which makes all six edges equally long.
    static constexpr VpTetCorner Corners[4] = {{0.95f, 0.95f, 0.95f, 1.0f, 0.2f, 0.2f},
                                               {-0.95f, -0.95f, 0.95f, 0.98f, 0.86f, 0.18f},
                                               {-0.95f, 0.95f, -0.95f, 0.2f, 0.98f, 0.4f},
                                               {0.95f, -0.95f, -0.95f, 0.28f, 0.62f, 1.0f}};
    // Each three indices form one face, and each face leaves out one corner: 3, 2, 1 and 0 in
    // turn.
    static constexpr int Faces[12] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
    // Index pairs, naming each of the six edges once.
    static constexpr int Edges[12] = {0, 1, 0, 2, 0, 3, 1, 2, 2, 3, 3, 1};
    Batch.Begin(ImmediateBatch::PrimitiveType::Triangles);
    for (int I : Faces) {
        const VpTetCorner& C = Corners[I];
        Batch.VertexColor(C.X, C.Y, C.Z, C.R, C.G, C.B, 1.0f);
    }
    Batch.End();
    glLineWidth(1.4f);
    Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
    Batch.Color(0.05f, 0.06f, 0.08f, 1.0f);
    for (int I : Edges)
        Batch.Vertex(Corners[I].X, Corners[I].Y, Corners[I].Z);
    Batch.End();
    Batch.PopMatrix();
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Marks the selected ground vehicles and their routes. It samples the terrain for every point, and
// Render calls it only when the map is loaded.
void GLViewport::SubmitSelectedVehicleDebug() const
{
    const GLColor SelectColor(0.24f, 0.9f, 0.82f, 1.0f), BoxColor(0.24f, 0.9f, 0.82f, 0.85f);
    const GLColor LabelColor(0.78f, 1.0f, 0.94f, 1.0f), RouteColor(1.0f, 0.82f, 0.16f, 1.0f);
    // Replaces the point's own height with the terrain height plus an offset, so marks sit on the
    // ground whatever Y the unit or waypoint carries.
    const auto Ground = [this](const Vec3D& P, double Above) {
        return Vec3D{P.X, double(SpringMap.GetTerrainHeight(float(P.X), float(P.Z))) + Above, P.Z};
    };
    const std::vector<const VehicleUnit*> Vehicles = GetControllableVehicles();
    // The vehicle list and the selection flags are matched by index. Stopping at the shorter one
    // leaves vehicles without a flag unmarked.
    for (std::size_t I = 0; I < Vehicles.size() && I < SelectedVehicles.size(); ++I) {
        const VehicleUnit* Vehicle = Vehicles[I];
        if (!SelectedVehicles[I] || !Vehicle)
            continue;
        const double R = Vehicle->Radius;
        const Vec3D Base = Ground(Vehicle->Position, 0.0);
        const double X = Base.X, Hv = Base.Y, Z = Base.Z;
        // Minimum sizes keep small units visible. A radius of 2 gives a circle of 4, a box 18 high
        // and a label at 28; a radius of 20 gives 20, 20 and 32. The box's footprint keeps the
        // true radius.
        DebugDraw::Circle(Vec3D{X, Hv + 1.5, Z}, std::max(R, 4.0), SelectColor, 32, 0.0f, false, DebugDraw::Selection);
        DebugDraw::Box(Vec3D{X - R, Hv, Z - R}, Vec3D{X + R, Hv + std::max(R, 18.0), Z + R}, BoxColor, 0.0f, false,
                       DebugDraw::Selection);
        DebugDraw::Text(Vec3D{X, Hv + std::max(1.6 * R, 28.0), Z}, "selected", LabelColor, 0.0f, false,
                        DebugDraw::Selection);
        if (!Vehicle->bHasTarget)
            continue;
        std::vector<Vec3D> Route;
        // Room for the vehicle's position and its current target besides the queue. The points
        // must go in travel order, because the path joins them as listed.
        Route.reserve(Vehicle->WaypointQueue.size() + 2);
        Route.push_back(Ground(Vehicle->Position, 4.0));
        Route.push_back(Ground(Vehicle->Target, 4.0));
        for (const Vec3D& Waypoint : Vehicle->WaypointQueue)
            Route.push_back(Ground(Waypoint, 4.0));
        DebugDraw::Path(Route, RouteColor, 0.0f, true, DebugDraw::Pathfinding);
        DebugDraw::Cross(Ground(Vehicle->Target, 16.0), std::max(R, 12.0), RouteColor, 0.0f, false,
                         DebugDraw::Pathfinding);
    }
}

// Submits every air unit. There is a single selection flag for all of them, so either each one
// gets the selection circle and label or none does.
void GLViewport::SubmitAirUnitDebug() const
{
    for (const std::unique_ptr<AirUnit>& Unit : AirSimulation.Units()) {
        if (!Unit)
            continue;
        AirDebugRenderer::Submit(*Unit, true, bSelectedAirUnit);
        if (!bSelectedAirUnit)
            continue;
        // The marks follow the aircraft's own height and need no terrain sample, so this also
        // works without a loaded map.
        const Vec3D& P = Unit->Aircraft.Position;
        DebugDraw::Circle(P, 18.0, GLColor(0.24f, 0.9f, 0.82f, 1.0f), 32, 0.0f, false, DebugDraw::Selection);
        DebugDraw::Text(Vec3D{P.X, P.Y + 24.0, P.Z}, "selected air unit", GLColor(0.78f, 1.0f, 0.94f, 1.0f), 0.0f,
                        false, DebugDraw::Selection);
    }
}
