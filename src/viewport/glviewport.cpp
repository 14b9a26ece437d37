// GLViewport: construction, Init and Destroy, the two key hooks, the debug outline, the local
// coordinates, the controllable vehicle list and the rainbow texture.
#include "viewport/glviewport.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/tarvik.h"
#include "gfx/gl_release_hooks.h"
#include "gfx/immediate_batch.h"
#include "gfx/immediate_tex_batch.h"
#include "platform/sdl_compat_keys.h"
#include "services/json_file_utils.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "ui/glwindow.h"
#include "widgets/gltogglebutton.h"

using namespace sdl_compat;

namespace {

// The function-local static is built on the first call and lives until the program ends, longer
// than a GL context may. Its GL objects are therefore freed by an explicit Destroy in the release
// hook, not left to the static's destructor.
ImmediateBatch& ViewportSceneBatch()
{
    static ImmediateBatch Batch;
    return Batch;
}

ImmediateTexBatch& ViewportSceneTexBatch()
{
    static ImmediateTexBatch Batch;
    return Batch;
}

// Run by the renderer while its context is still current.
void ReleaseViewportBatches()
{
    // These calls use the plain accessors, because the public getters would initialise a batch
    // that is not ready in the middle of the teardown. One run covers both batches, whichever of
    // them registered the hook.
    ViewportSceneBatch().Destroy();
    ViewportSceneTexBatch().Destroy();
}

} // namespace

ImmediateBatch& GetViewportImmBatch()
{
    ImmediateBatch& Batch = ViewportSceneBatch();
    // The hook is registered only after a successful Init. A failed Init still returns the batch,
    // not ready, and the next call tries again, so the current context must be the one the batch
    // is meant to live in.
    if (!Batch.IsReady() && Batch.Init())
        GLReleaseHooks::Add(ReleaseViewportBatches);
    return Batch;
}

ImmediateTexBatch& GetViewportImmTexBatch()
{
    ImmediateTexBatch& Batch = ViewportSceneTexBatch();
    if (!Batch.IsReady() && Batch.Init())
        GLReleaseHooks::Add(ReleaseViewportBatches);
    return Batch;
}

GLViewport::GLViewport() = default;

GLViewport::GLViewport(int ID)
{
    // The ID is sign-extended before it becomes unsigned: -1 turns into 2^64 - 1, not into a
    // 32-bit value.
    ChildWindowID = std::uint64_t(std::int64_t(ID));
}

GLViewport::~GLViewport() = default;

bool GLViewport::Init()
{
    GLChildWindow::Init();
    pBackColor = new GLColor(0.05f, 0.06f, 0.1f, 1.0f);
    const GLColor& Border = GLTheme::OverlayBorderColor();
    // The theme hands out a reference, so its four components are copied into a colour this widget
    // owns. Destroy deletes it, which must not happen to the theme's own object.
    pBorderColor = new GLColor(Border.R, Border.G, Border.B, Border.Alpha);
    OBJModelRenderer.bEnableLighting = true;
    OBJModelRenderer.bEnableNormalize = true;
    OBJModelRenderer.bWireframeOverlay = false;
    OBJModelRenderer.bAutoFitToUnit = true;
    OBJModelRenderer.UniformScale = 1.0;
    pAutoRotateToggle = std::make_unique<GLToggleButton>(kAutoRotateToggleId);
    pAutoRotateToggle->pParentGLWindow = pParentGLWindow;
    pAutoRotateToggle->Init();
    pAutoRotateToggle->bAutoText = false;
    pAutoRotateToggle->sText = pAutoRotateToggle->sTextOn = pAutoRotateToggle->sTextOff = "Rotate";
    pAutoRotateToggle->IndicatorRatio = 0.24;
    pAutoRotateToggle->FontPx = 10;
    // The toggle starts from the member, so a state applied before Init, when no toggle existed
    // yet, still reaches it here.
    pAutoRotateToggle->SetChecked(bAutoRotateSpringMap, false);
    BuildRainbowTexture();
    return true;
}

// The order matters: route jobs are cut off before the map they were planned for goes away, and
// the GL objects are deleted while the context still has to be current. Handles and pointers are
// emptied on the way, so a repeated call finds nothing of them to free twice.
void GLViewport::Destroy()
{
    // Route jobs still running see the token go false and drop their results.
    if (VehicleRouteLifetimeToken)
        *VehicleRouteLifetimeToken = false;
    // Only this reference is dropped. A job holding its own shared_ptr keeps the flag alive and
    // can still read the false written above.
    VehicleRouteLifetimeToken.reset();
    // Also moves the route serial on and drops the pending and queued plans.
    ClearSpringMap();
    ReleaseSceneMeshes();
    DestroyJetPostProcess();
    GLChildWindow::Destroy();
    for (GLuint* Texture : {&RainbowTextureID, &PlasmaSpriteTexture, &FlameSpriteTexture, &KrogBeamTexture,
                            &AbsolutorBeamTexture, &LaserFlareTexture, &KrogPlasmaImpactTexture,
                            &KrogPlasmaImpactRingTexture})
        if (*Texture) {
            // Each handle goes back to 0 after deletion, because 0 is what BuildRainbowTexture
            // tests to decide whether it has to build.
            glDeleteTextures(1, Texture);
            *Texture = 0;
        }
    if (pAutoRotateToggle) {
        pAutoRotateToggle->Destroy();
        pAutoRotateToggle.reset();
    }
    delete pBackColor;
    delete pBorderColor;
    pBackColor = pBorderColor = nullptr;
}

// ---- Keys ----

bool GLViewport::WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const
{
    (void)AltMod;
    // Only Ctrl+Shift+E asks for priority, and only with air units enabled and the host window
    // focused. This merely answers the question; HandleGlobalKey does the toggling.
    return bEnableSpringMapAirUnits && IsHostWindowFocused() && KeySym == SDLK_E && ControlMod && ShiftMod;
}

// True means the key is claimed. Apart from E, no key changes anything here: Ctrl+Shift+L returns
// true and plain L returns false, both without effect. With air units off or the host unfocused
// every key is left to others.
bool GLViewport::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)AltMod;
    if (!IsHostWindowFocused() || !bEnableSpringMapAirUnits)
        return false;
    const bool bCtrlShift = ControlMod && ShiftMod;
    switch (KeySym) {
    case SDLK_E:
        if (!bCtrlShift)
            return false;
        // One press toggles once: the frame step polls the same key with the same flag.
        if (!bJetPanelToggleKeyHeld) {
            // Key repeat arrives here as further presses. The held flag, set below even when
            // nothing was toggled, keeps a long press from flipping the panel back and forth. This
            // method never clears the flag.
            bShowJetEffectsPanel = !bShowJetEffectsPanel;
            pParentGLWindow->SetStatusBarText(bShowJetEffectsPanel ? "Ostrel effects panel shown."
                                                                    : "Ostrel effects panel hidden.");
        }
        bJetPanelToggleKeyHeld = true;
        return true;
    case SDLK_L:
    case SDLK_R: return bCtrlShift;
    case SDLK_COMMA:
    case SDLK_MINUS:
    case SDLK_PERIOD:
    case SDLK_EQUALS:
    case SDLK_LEFTBRACKET:
    case SDLK_RIGHTBRACKET: return true;
    case SDLK_1:
    case SDLK_2:
    case SDLK_3: return ControlMod;
    case SDLK_F6:
    case SDLK_F7:
    case SDLK_F8: return true;
    default: return false;
    }
}

void GLViewport::RenderDebugOverlay(double X1, double Y1, double X2, double Y2, double DeltaX, double DeltaY) const
{
    if (bEnableSpringMapAirUnits)
        return;
    GLChildWindow::RenderDebugOverlay(X1, Y1, X2, Y2, DeltaX, DeltaY);
}

// ---- Saved state ----

namespace {

// Key's value as T, Fallback when missing, null or of a type that does not convert; only a
// JSON boolean converts to bool.
template <class T> T ViewportGetOr(const nlohmann::json& State, const char* Key, const T& Fallback)
{
    if (!State.is_object())
        return Fallback;
    // A missing key gives end(), which must not be dereferenced, so it is tested before the null
    // check.
    const auto It = State.find(Key);
    if (It == State.end() || It->is_null())
        return Fallback;
    try {
        if constexpr (std::is_same_v<T, bool>) {
            if (!It->is_boolean())
                return Fallback;
        }
        // The library throws when the stored type cannot become T, for example a string where a
        // double is wanted. The catch turns that into the fallback, so one bad entry does not stop
        // the remaining settings from loading.
        return It->get<T>();
    } catch (const nlohmann::json::exception&) {
        return Fallback;
    }
}

// 0 to 2 from a boolean, an integer's low 32 bits or a float clamped before it is truncated
// (a huge float has no integer value); Current for anything else.
int ViewportQuality(const nlohmann::json& State, int Current)
{
    // The current value is brought up to 0 here and down to 2 at the end, so the result is in
    // range even when State holds nothing usable.
    int Value = std::max(Current, 0);
    const auto It = State.is_object() ? State.find("ostrel_effects_quality") : State.end();
    // The library counts unsigned numbers as integers too, hence the unsigned test before the
    // general one. Traced: 7 gives 2, -1 gives 0, 4294967297 keeps its low 32 bits and gives 1,
    // 4294967295 becomes -1 and gives 0, 1.9 gives 1, 1e300 gives 2.
    if (State.is_object() && It != State.end() && !It->is_null()) {
        if (It->is_boolean())
            Value = It->get<bool>() ? 1 : 0;
        else if (It->is_number_unsigned())
            Value = std::max(0, int(std::int32_t(std::uint32_t(It->get<std::uint64_t>()))));
        else if (It->is_number_integer())
            Value = std::max(0, int(std::int32_t(std::uint32_t(std::uint64_t(It->get<std::int64_t>())))));
        else if (It->is_number_float()) {
            const double D = It->get<double>();
            // NaN is caught first because clamp would pass it through, and converting it to int is
            // undefined.
            Value = std::isnan(D) ? 0 : int(std::clamp(D, 0.0, 2.0));
        }
    }
    return std::min(Value, 2);
}

} // namespace

// The keys must match those in ApplyExtraState letter for letter, since a key not found there
// silently keeps the current value. Quality is stored as its enum number, so renumbering the enum
// changes what saved states mean.
void GLViewport::SerializeExtraState(json& State) const
{
    const JetExhaustDebugSettings& S = JetExhausts.Debug();
    State["show_nav_widget"] = bShowNavWidget;
    State["nav_widget_size01"] = NavWidgetSize01;
    State["nav_widget_margin01"] = NavWidgetMargin01;
    State["spring_map_auto_rotate"] = bAutoRotateSpringMap;
    State["ostrel_effects_render_scale"] = double(JetPostProcessRenderScale);
    State["ostrel_effects_quality"] = int(S.Quality);
    State["ostrel_effects_enabled"] = S.Enabled;
    State["ostrel_effects_shimmer"] = S.ShimmerEnabled;
    State["ostrel_effects_bloom"] = S.BloomEnabled;
    State["ostrel_effects_fog"] = S.DepthFogEnabled;
    State["ostrel_effects_contrails"] = S.ContrailsEnabled;
    State["ostrel_effects_fog_strength"] = double(S.DepthFogStrength);
    State["ostrel_effects_budget_ms"] = JetFrameBudgetMs;
}

void GLViewport::ApplyExtraState(const json& State)
{
    JetExhaustDebugSettings& S = JetExhausts.Debug();
    bShowNavWidget = ViewportGetOr(State, "show_nav_widget", bShowNavWidget);
    NavWidgetSize01 = ViewportGetOr(State, "nav_widget_size01", NavWidgetSize01);
    NavWidgetMargin01 = ViewportGetOr(State, "nav_widget_margin01", NavWidgetMargin01);
    // The limit stands first in max on purpose: std::max returns its first argument when the
    // comparison fails, so a NaN ends up as 0.5. With the arguments swapped it would pass through.
    // The other clamps here follow the same pattern.
    JetPostProcessRenderScale =
        std::min(1.0f, std::max(0.5f, ViewportGetOr(State, "ostrel_effects_render_scale", JetPostProcessRenderScale)));
    S.Quality = JetExhaustQuality(ViewportQuality(State, int(S.Quality)));
    S.Enabled = ViewportGetOr(State, "ostrel_effects_enabled", S.Enabled);
    S.ShimmerEnabled = ViewportGetOr(State, "ostrel_effects_shimmer", S.ShimmerEnabled);
    S.BloomEnabled = ViewportGetOr(State, "ostrel_effects_bloom", S.BloomEnabled);
    S.DepthFogEnabled = ViewportGetOr(State, "ostrel_effects_fog", S.DepthFogEnabled);
    S.ContrailsEnabled = false;
    S.DepthFogStrength =
        std::min(1.0f, std::max(0.0f, ViewportGetOr(State, "ostrel_effects_fog_strength", S.DepthFogStrength)));
    JetFrameBudgetMs = std::min(100.0, std::max(1.0, ViewportGetOr(State, "ostrel_effects_budget_ms", JetFrameBudgetMs)));
    // With the toggle hidden the result is false whatever was saved, so
    // bShowSpringMapAutoRotateToggle has to be set before the state is applied.
    bAutoRotateSpringMap =
        bShowSpringMapAutoRotateToggle && ViewportGetOr(State, "spring_map_auto_rotate", bAutoRotateSpringMap);
    // The clamp runs on the member after reading, so it also corrects a value that was already out
    // of range and had no key. A saved size of 0.9 becomes 0.48.
    NavWidgetSize01 = std::min(0.48, std::max(0.18, NavWidgetSize01));
    NavWidgetMargin01 = std::min(0.2, std::max(0.0, NavWidgetMargin01));
    // The toggle exists only between Init and Destroy.
    if (pAutoRotateToggle)
        pAutoRotateToggle->SetChecked(bAutoRotateSpringMap, false);
}

// ---- OBJ model mode ----

void GLViewport::ClearOBJModel()
{
    // The importer's data and the renderer's cache go together, otherwise the renderer could keep
    // geometry of a model that is no longer there. The path is kept, since ReloadOBJModel needs
    // it.
    ImportedOBJ.Clear();
    OBJModelRenderer.InvalidateCache();
    bRenderOBJModel = false;
}

bool GLViewport::LoadOBJModel(const std::string& FilePath)
{
    ClearOBJModel();
    // Stored before the outcome is known, which is what lets ReloadOBJModel retry a file that
    // failed. The filters are copied next because the importer needs them before LoadFile runs.
    LoadedOBJModelPath = FilePath;
    ImportedOBJ.bEnableObjectNameFilter = bFilterOBJByObjectName;
    ImportedOBJ.ObjectNameContainsFilter = OBJObjectNameContainsFilter;
    ImportedOBJ.bEnableObjectNameExcludeFilter = bExcludeOBJByObjectName;
    ImportedOBJ.ObjectNameExcludeFilter = OBJObjectNameExcludeFilter;
    bRenderOBJModel = ImportedOBJ.LoadFile(FilePath);
    return bRenderOBJModel;
}

void GLViewport::ShowOBJModelAsNew()
{
    // The check comes before anything is cleared, so after a failed import the map on screen
    // stays. ClearSpringMap leaves bRenderOBJModel alone, so the model remains the scene.
    if (!bRenderOBJModel || !ImportedOBJ.IsLoaded())
        return;
    ClearSpringMap();
    bRenderDemoTetrahedron = false;
    // The renderer fits the model to an extent of 2 around the origin; a new camera frames that.
    RotationSpeedDegPerSec = kNewRotationSpeedDegPerSec;
    CameraDistance = kNewCameraDistance;
    NearClip = kNewNearClip, FarClip = kNewFarClip;
    OrbitYawDeg = kNewOrbitYawDeg, OrbitPitchDeg = kNewOrbitPitchDeg;
    ZoomStep = kNewZoomStep;
    MinCameraDistance = kNewMinCameraDistance, MaxCameraDistance = kNewMaxCameraDistance;
    PanOffsetX = PanOffsetY = SpringMapPanX = SpringMapPanZ = 0.0;
    // Gestures begun on the map end with it.
    bUnitSelectionDragging = bFormationOrderDragging = bFormationOrderDragMoved = false;
    bPatrolCommandMode = bPatrolRoutePlaced = false;
}

bool GLViewport::ReloadOBJModel()
{
    if (LoadedOBJModelPath.empty())
        return false;
    // A copy, because LoadOBJModel takes its path by reference and assigns to this very member.
    const std::string Path = LoadedOBJModelPath;
    return LoadOBJModel(Path);
}

void GLViewport::SetOBJObjectNameFilter(const std::vector<std::string>& ContainsList, bool bEnable)
{
    OBJObjectNameContainsFilter = ContainsList;
    bFilterOBJByObjectName = bEnable;
}

void GLViewport::SetOBJObjectExcludeFilter(const std::vector<std::string>& ExcludeList, bool bEnable)
{
    OBJObjectNameExcludeFilter = ExcludeList;
    bExcludeOBJByObjectName = bEnable;
}

namespace {

std::string ViewportLower(std::string Text)
{
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (char& C : Text)
        C = char(std::tolower(static_cast<unsigned char>(C)));
    return Text;
}

} // namespace

bool GLViewport::IsOBJObjectExcluded(const std::string& ObjectName) const
{
    if (!bExcludeOBJByObjectName || OBJObjectNameExcludeFilter.empty())
        return false;
    const std::string Name = ViewportLower(ObjectName);
    // The match is a substring test: the entry "Wheel" excludes "front_wheel_01". Empty entries
    // are skipped because find reports an empty string in every name, which would exclude the
    // whole model.
    for (const std::string& Entry : OBJObjectNameExcludeFilter)
        if (!Entry.empty() && Name.find(ViewportLower(Entry)) != std::string::npos)
            return true;
    return false;
}

bool GLViewport::SaveOBJFilterPreset(const std::string& FilePath) const
{
    // The text format is one keyword, one space and the rest of the line as the value.
    // LoadOBJFilterPreset compares the same prefixes by length, so keyword and space must be
    // changed in both places.
    std::string Text = "# GLViewport OBJ filter preset v1\n";
    Text += std::string("include_enabled ") + (bFilterOBJByObjectName ? "1" : "0") + "\n";
    for (const std::string& Entry : OBJObjectNameContainsFilter)
        Text += "include " + Entry + "\n";
    Text += std::string("exclude_enabled ") + (bExcludeOBJByObjectName ? "1" : "0") + "\n";
    for (const std::string& Entry : OBJObjectNameExcludeFilter)
        Text += "exclude " + Entry + "\n";
    return tarvik_io::WriteFileAtomically(FilePath, Text.data(), Text.size());
}

bool GLViewport::LoadOBJFilterPreset(const std::string& FilePath)
{
    // Binary mode hands over line ends unchanged on every platform, so the "\r" handling below
    // behaves the same everywhere.
    std::ifstream In(FilePath, std::ios::binary);
    if (!In)
        return false;
    bool bInclude = false, bExclude = false;
    std::vector<std::string> Includes, Excludes;
    std::string Line;
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (Line.empty() || Line[0] == '#')
            continue;
        // The lengths count the trailing space. "include_enabled 1" cannot be taken for an
        // "include " entry, as the eighth character is "_" and not a space. Only an exact "1"
        // switches a filter on; a missing switch line leaves it off, and unknown lines are
        // ignored.
        if (Line.size() >= 16 && Line.compare(0, 16, "include_enabled ") == 0)
            bInclude = Line.compare(16, std::string::npos, "1") == 0;
        else if (Line.size() >= 16 && Line.compare(0, 16, "exclude_enabled ") == 0)
            bExclude = Line.compare(16, std::string::npos, "1") == 0;
        else if (Line.size() >= 8 && Line.compare(0, 8, "include ") == 0)
            Includes.push_back(Line.substr(8));
        else if (Line.size() >= 8 && Line.compare(0, 8, "exclude ") == 0)
            Excludes.push_back(Line.substr(8));
    }
    // Both filters are replaced only after the whole file has been read, so an unreadable file
    // leaves the current ones in place.
    SetOBJObjectNameFilter(Includes, bInclude);
    SetOBJObjectExcludeFilter(Excludes, bExclude);
    return true;
}

void GLViewport::CycleOBJShadingMode()
{
    // The modulo brings mode 2 back to 0 and relies on the three enum values being 0, 1 and 2.
    OBJModelRenderer.RenderShadingMode = OBJRenderer::ShadingMode((int(OBJModelRenderer.RenderShadingMode) + 1) % 3);
}

// ---- Local coordinates ----

void GLViewport::GetRenderedViewportRect(GLdouble& X1, GLdouble& Y1, GLdouble& X2, GLdouble& Y2) const
{
    // The rectangle the host lays the widget out in (inside its border, above its status
    // bar), so that the pointer meets the view and its overlays where they are drawn.
    if (!pParentGLWindow) {
        X1 = LX1, Y1 = LY1, X2 = LX2, Y2 = LY2;
        return;
    }
    const GLWindow& W = *pParentGLWindow;
    W.GetChildRectScaling(this, X1, Y1, X2, Y2);
    // The content rectangle reaches into the inner half of the window's frame, which the title
    // and status bars keep clear of; so does the cleared view.
    if (W.bInsetChildContentByBorder && p && p->pCoreSDL) {
        // Half the border in pixels times 2 / Width, the NDC size of a pixel, leaves border /
        // Width. A 10 pixel border in a 1000 pixel wide window gives 0.01, which is 5 pixels. Only
        // the left and right sides move.
        const double Inner = W.GetScaledBorderWidthPx() / std::max(1, p->pCoreSDL->Width);
        X1 = std::max(X1, W.X1 + Inner);
        X2 = std::min(X2, W.X2 - Inner);
    }
}

void GLViewport::GetActiveWindowPreviewDelta(double& OutDeltaX, double& OutDeltaY) const
{
    OutDeltaX = OutDeltaY = 0.0;
    if (pParentGLWindow && pParentGLWindow->bMoving && p && p->pTarvik)
        p->pTarvik->GetDragPreviewOffset(pParentGLWindow->WindowID, OutDeltaX, OutDeltaY);
}

// The return value judges the unclamped position while the outputs are clamped, so a drag that
// leaves the view still gets the nearest edge point along with false. V is measured from the top:
// with T = 0.8 and B = -0.2, a Y of 0.3 gives 0.5. An empty rectangle gives (0, 0) and false.
bool GLViewport::GlobalToLocal01(double GlobalX3D, double GlobalY3D, double& OutX01, double& OutY01) const
{
    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    GLdouble X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    GetRenderedViewportRect(X1, Y1, X2, Y2);
    // While the window is dragged the view is drawn at the preview offset, so the pointer has to
    // be compared with the moved rectangle.
    const double L = X1 + DX, R = X2 + DX, T = Y1 + DY, B = Y2 + DY;
    if (R <= L || T <= B) {
        OutX01 = OutY01 = 0.0;
        return false;
    }
    const double U = (GlobalX3D - L) / std::max(R - L, 1e-9);
    const double V = (T - GlobalY3D) / std::max(T - B, 1e-9);
    OutX01 = std::clamp(U, 0.0, 1.0);
    OutY01 = std::clamp(V, 0.0, 1.0);
    return U >= 0.0 && U <= 1.0 && V >= 0.0 && V <= 1.0;
}

bool GLViewport::GlobalToLocalPixels(double GlobalX3D, double GlobalY3D, int& OutXPx, int& OutYPx) const
{
    double U = 0.0, V = 0.0;
    const bool bInside = GlobalToLocal01(GlobalX3D, GlobalY3D, U, V);
    GLdouble X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    GetRenderedViewportRect(X1, Y1, X2, Y2);
    const double Width = p && p->pCoreSDL ? p->pCoreSDL->Width : 1, Height = p && p->pCoreSDL ? p->pCoreSDL->Height : 1;
    // NDC spans 2 across the window, hence the factor 0.5. A view 1.0 wide in a 1920 pixel window
    // is 960 pixels, so MX is 959 and U = 0.5 gives pixel 480. The drag offset is left out because
    // it does not change the size.
    const long W = std::lround((X2 - X1) * Width * 0.5), H = std::lround((Y1 - Y2) * Height * 0.5);
    // At least one pixel is assumed, so the clamp below never gets an upper bound under 0.
    const long MX = std::max(W, 1L) - 1, MY = std::max(H, 1L) - 1;
    OutXPx = int(std::clamp(std::lround(MX * U), 0L, MX));
    OutYPx = int(std::clamp(std::lround(MY * V), 0L, MY));
    return bInside;
}

// ---- Scene ----

std::vector<VehicleUnit*> GLViewport::GetControllableVehicles()
{
    // The order is a contract: goals, flags and selections are matched to vehicles by index, with
    // raider N at 5 + N. The pointers reach into RaiderVehicles, so a list kept across a change of
    // that vector's size may dangle.
    std::vector<VehicleUnit*> Out;
    Out.reserve(RaiderVehicles.size() + 5);
    for (VehicleUnit* V : {&MapVehicle, &EscortVehicles[0], &EscortVehicles[1], &KrogVehicle, &PyroVehicle})
        Out.push_back(V);
    for (VehicleUnit& V : RaiderVehicles)
        Out.push_back(&V);
    return Out;
}

std::vector<const VehicleUnit*> GLViewport::GetControllableVehicles() const
{
    // The const_cast shares one definition of the order. The other overload only collects
    // addresses, and they leave here as pointers to const.
    const std::vector<VehicleUnit*> All = const_cast<GLViewport*>(this)->GetControllableVehicles();
    return {All.begin(), All.end()};
}

void GLViewport::BuildRainbowTexture()
{
    if (RainbowTextureID)
        return;
    constexpr int kSide = 128;
    std::vector<unsigned char> Pixels(std::size_t(kSide) * kSide * 4);
    for (int Y = 0; Y < kSide; ++Y)
        for (int X = 0; X < kSide; ++X) {
            // Hue runs once round along X and is shifted by up to 0.2 along Y. Subtracting the
            // floor wraps it: X = 127, Y = 0 gives 1.0, which becomes 0, the same red as at X = 0.
            const double Hue = X / 127.0 + 0.2 * Y / 127.0, H = Hue - std::floor(Hue);
            // C + M = 0.95 is the brightest channel and M = 0.1425 the darkest. At H = 0 the pixel
            // is (242, 36, 36). At S6 = 1.5, XC is half of C and the pixel is (139, 242, 36).
            const double C = 0.8075, M = 0.1425, S6 = 6.0 * H;
            const double XC = C * (1.0 - std::fabs(std::fmod(S6, 2.0) - 1.0));
            double R = M, G = M, B = M;
            if (S6 < 1)
                R = C + M, G = XC + M;
            else if (S6 < 2)
                R = XC + M, G = C + M;
            else if (S6 < 3)
                G = C + M, B = XC + M;
            else if (S6 < 4)
                G = XC + M, B = C + M;
            else if (S6 < 5)
                R = XC + M, B = C + M;
            else
                R = C + M, B = XC + M;
            unsigned char* Out = &Pixels[(std::size_t(Y) * kSide + X) * 4];
            Out[0] = (unsigned char)std::lround(255.0 * R);
            Out[1] = (unsigned char)std::lround(255.0 * G);
            Out[2] = (unsigned char)std::lround(255.0 * B);
            Out[3] = 255;
        }
    glGenTextures(1, &RainbowTextureID);
    glBindTexture(GL_TEXTURE_2D, RainbowTextureID);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

// ---- Spring map ----

void GLViewport::ClearSpringMap()
{
    // A route plan still running for the old map comes back with a stale serial.
    DiscardVehicleRoutePlans();
    // The next map may build the post-process where the last attempt failed.
    ForgetJetPostProcessFailure();
    SpringMap.Destroy();
    bRenderSpringMap = false;
    bVehicleModelLoaded = false;
    // A tick kept from the old map would make the first step on the next one count the time in
    // between.
    VehicleLastUpdateMs = 0;
    bKrogWalkScriptFailed = bCorakWalkScriptFailed = false;
    AirSimulation.Clear();
    bSelectedAirUnit = false;
}

bool GLViewport::LoadSpringMap(const std::string& FilePath)
{
    // The old map goes first, so a failed load leaves no map. The other scene flags change only on
    // success, so an OBJ model or the tetrahedron that was enabled before is still enabled after a
    // failure.
    ClearSpringMap();
    const bool bOk = SpringMap.LoadMap(FilePath);
    if (bOk) {
        bRenderOBJModel = false;
        bRenderDemoTetrahedron = false;
        bRenderSpringMap = true;
        // The camera is fitted from the loaded map's size and heights, so this has to follow the
        // load.
        ResetSpringMapCamera();
        if (bEnableSpringMapUnits || bEnableSpringMapAirUnits)
            SetupSpringVehicle();
    } else if (p) {
        Core::Info("(WW) Spring map load failed '%s': %s\n", FilePath.c_str(), SpringMap.GetLastError().c_str());
    }
    return bOk;
}

bool GLViewport::LoadPreparedSpringMap(SpringMapRenderer::PreparedMap&& Prepared)
{
    ClearSpringMap();
    // The prepared data is passed on as an rvalue, so the caller should treat it as used up
    // whether or not the load succeeds.
    const bool bOk = SpringMap.LoadPrepared(std::move(Prepared));
    if (bOk) {
        bRenderOBJModel = false;
        bRenderDemoTetrahedron = false;
        bRenderSpringMap = true;
        ResetSpringMapCamera();
        // As for a map path: the aircraft is set up inside, so air units alone need it too.
        if (bEnableSpringMapUnits || bEnableSpringMapAirUnits)
            SetupSpringVehicle();
    } else if (p) {
        Core::Info("(WW) Prepared Spring map load failed: %s\n", SpringMap.GetLastError().c_str());
    }
    return bOk;
}

void GLViewport::ResetSpringMapCamera()
{
    const SpringMapLoader& Map = SpringMap.GetMap();
    if (!Map.bLoaded || SpringMap.GetIndexCount() < 1)
        return;
    const double W = double(Map.MapSquaresX) * Map.SquareSize, L = double(Map.MapSquaresY) * Map.SquareSize;
    // A completely flat map still counts as 1 high.
    const double E = std::max(double(Map.MaxHeight) - double(Map.MinHeight), 1.0);
    // R is half the diagonal of the map's bounding box, and every distance below scales with it.
    // For 8192 by 8192 with a height range of 400, R is about 5796: the camera starts about 8984
    // away, with the near plane at 2.9 and the far plane at about 69553.
    const double R = 0.5 * std::sqrt(W * W + L * L + E * E);
    PanOffsetX = SpringMapPanX = SpringMapPanZ = 0.0;
    // The negated middle height: terrain from -100 to 300 gives -100.
    PanOffsetY = -double((Map.MaxHeight + Map.MinHeight) * 0.5f);
    RotationSpeedDegPerSec = 10.0;
    CameraDistance = std::max(1.55 * R, 32.0);
    ZoomStep = std::max(0.08 * R, 16.0);
    MinCameraDistance = std::max(0.04 * R, 8.0);
    NearClip = std::max(0.0005 * R, 0.1);
    FarClip = std::max(12.0 * R, 1000.0);
    // This reads CameraDistance, so it must come after it is set. Six times 1.55 R is 9.3 R; one
    // more R for the map's far side makes 10.3 R, still within the far plane at 12 R.
    MaxCameraDistance = std::max(8.0 * R, 6.0 * CameraDistance);
    OrbitYawDeg = 35.0;
    OrbitPitchDeg = 52.0;
}
