// GLImage: construction, image loading, input and saved state. Geometry and drawing are in
// glimage_view.cpp.
//
// Sections, in order: [Input], [Saved state]
#include "widgets/glimage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "gfx/image_decode.h"
#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltexture_upload.h"

namespace {

// With 0.0 as the first argument of max, a NaN loses the comparison and comes out as 0.
double Clamp01(double V)
{
    return std::min(1.0, std::max(0.0, V));
}

// An integer of saved state, read as 64 bits and clamped before narrowing; a boolean reads
// as 0 or 1, a float is cut toward zero (NaN as 0). False for other types.
bool ReadInt(const nlohmann::json& V, int& Out)
{
    if (V.is_boolean()) {
        Out = V.get<bool>() ? 1 : 0;
    } else if (V.is_number_unsigned()) {
        // The unsigned case has to come before the integer one, which the library also reports for
        // unsigned values: reading 2^64 - 1 as signed 64 bits would give -1 instead of INT_MAX.
        const auto U = V.get<std::uint64_t>();
        Out = U > std::uint64_t(INT_MAX) ? INT_MAX : int(U);
    } else if (V.is_number_integer()) {
        Out = int(std::clamp<std::int64_t>(V.get<std::int64_t>(), INT_MIN, INT_MAX));
    } else if (V.is_number_float()) {
        const double D = V.get<double>();
        Out = std::isnan(D) ? 0 : (D >= double(INT_MAX) ? INT_MAX : (D <= double(INT_MIN) ? INT_MIN : int(D)));
    } else {
        return false;
    }
    return true;
}

// Takes the pointer by reference and nulls it, so a repeated Destroy deletes null, which does
// nothing.
void DeleteColour(GLColor*& C)
{
    delete C;
    C = nullptr;
}

} // namespace

GLImage::GLImage() = default;

GLImage::GLImage(int iChildWindowID) : GLChildWindow(iChildWindowID) {}

GLImage::~GLImage() = default;

// Allocates the five colours that Destroy frees. A path set before Init is loaded here, and a
// failed load is logged but does not make Init fail.
bool GLImage::Init()
{
    if (!GLChildWindow::Init())
        return false;
    const GLColor& Primary = GLTheme::PrimaryTextColor();
    const GLColor Accent = GLTheme::SemanticAccent(GLTheme::ToneInfo);
    pBackgroundColor = new GLColor(0.05f, 0.05f, 0.05f, 1.0f);
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pMiniMapBackColor = new GLColor(0.03f, 0.03f, 0.03f, 0.65f);
    pMiniMapBorderColor = new GLColor(Primary.R, Primary.G, Primary.B, 0.95f);
    pMiniMapViewColor = new GLColor(Accent.R, Accent.G, Accent.B, 0.55f);
    Zoom = std::min(MaxZoom, std::max(MinZoom, Zoom));
    ClampView();
    if (!sImagePath.empty()) {
        const std::string Path = sImagePath;
        SetImage(Path);
    }
    return true;
}

void GLImage::Destroy()
{
    // Also resets bImageLoaded, so ComputeMiniMap returns false from here on and RenderMiniMap
    // does not reach the colours deleted below.
    ClearImage();
    GLChildWindow::Destroy();
    DeleteColour(pBackgroundColor);
    DeleteColour(pBorderColor);
    DeleteColour(pMiniMapBackColor);
    DeleteColour(pMiniMapBorderColor);
    DeleteColour(pMiniMapViewColor);
}

bool GLImage::SetImage(const std::string& ImagePath)
{
    const std::string Path = ImagePath; // the argument may be sImagePath itself
    // The old image goes first, so a failed load leaves the widget empty. ClearImage does not
    // clamp the pans, which lets them survive a change of image.
    ClearImage();
    if (Path.empty())
        return false;
    std::vector<std::uint8_t> Pixels;
    int W = 0, H = 0;
    std::string Error;
    if (LoadImageRGBAFromFile(Path, Pixels, W, H, &Error))
        ImageTexID = GLTextureUpload::Upload(Pixels, W, H, bImageLinearFilter, Error);
    if (ImageTexID == 0) {
        Core::Info("<Error> GLImage::SetImage() - Could not load image '%s' (%s)\n", Path.c_str(), Error.c_str());
        return false;
    }
    // Size and bImageLoaded must be set before ClampView, because the pan limits come from the
    // drawn size, which falls back to the bare area without them.
    ImageWidth = W;
    ImageHeight = H;
    sImagePath = Path;
    bImageLoaded = true;
    ClampView();
    return true;
}

// Without an image both pan limits are 0, so a later ClampView, which Render reaches too, sets the
// pans to 0.
void GLImage::ClearImage()
{
    GLTextureUpload::Delete(ImageTexID);
    ImageWidth = ImageHeight = 0;
    bImageLoaded = false;
    sImagePath.clear();
}

void GLImage::AttachScrollBars(GLScrollBarH* h, GLScrollBarV* v)
{
    pScrollH = h;
    pScrollV = v;
    SyncScrollBarsFromView();
    EmitViewChanged(true);
}

// The pans are kept as distances, so an image larger than the area grows right and down from its
// top left corner, unlike in ZoomAt.
void GLImage::SetZoom(double NewZoom)
{
    Zoom = std::min(MaxZoom, std::max(MinZoom, NewZoom));
    ClampView();
    SyncScrollBarsFromView();
    EmitViewChanged(false);
}

// Finds which fraction U, V of the image lies under the anchor, changes the zoom, then solves for
// the pans that put the same fraction back there. With an area from -1 to 1, stretch fit, no pan
// and the anchor at 0.75, AX is 0.5 and U is 0.75; zooming from 1 to 2 makes the image 4 wide, and
// PanX = -1 + 4 * 0.75 - 0.5 = 1.5.
void GLImage::ZoomAt(double NewZoom, double AnchorX01, double AnchorY01)
{
    const double W = std::max(LX2 - LX1, 1e-9), H = std::max(LY1 - LY2, 1e-9);
    double OX1 = 0, OTop = 0, OX2 = 0, OBottom = 0;
    ComputeDrawRect(LX1, LY1, LX2, LY2, OX1, OTop, OX2, OBottom);
    const double AX = LX1 + Clamp01(AnchorX01) * W;
    const double AY = LY1 - Clamp01(AnchorY01) * H;
    // An anchor in the margin beside a smaller image counts as its nearest edge.
    const double U = Clamp01((AX - OX1) / std::max(OX2 - OX1, 1e-9));
    const double V = Clamp01((OTop - AY) / std::max(OTop - OBottom, 1e-9));
    Zoom = std::min(MaxZoom, std::max(MinZoom, NewZoom));
    double NX1 = 0, NTop = 0, NX2 = 0, NBottom = 0;
    // Run again for the new size, which does not depend on the pans still holding their old
    // values.
    ComputeDrawRect(LX1, LY1, LX2, LY2, NX1, NTop, NX2, NBottom);
    const double NW = std::max(NX2 - NX1, 1e-9), NH = std::max(NTop - NBottom, 1e-9);
    const double OffX = W > NW ? (W - NW) / 2.0 : 0.0;
    const double OffY = H > NH ? (H - NH) / 2.0 : 0.0;
    PanX = LX1 + OffX + NW * U - AX;
    PanY = AY - LY1 + OffY + NH * V;
    ClampView();
    SyncScrollBarsFromView();
    EmitViewChanged(false);
}

void GLImage::ResetView()
{
    Zoom = std::min(MinZoom, MaxZoom);
    PanX = PanY = 0.0;
    ClampView();
    SyncScrollBarsFromView();
    EmitViewChanged(true);
}

// Zoom is clamped first because the pan limits are computed from it. While the stored area is
// empty the limits are 0 and both pans become 0.
void GLImage::ClampView()
{
    Zoom = std::min(MaxZoom, std::max(MinZoom, Zoom));
    PanX = std::min(MaxPanX(), std::max(0.0, PanX));
    PanY = std::min(MaxPanY(), std::max(0.0, PanY));
}

void GLImage::EmitViewChanged(bool bForce)
{
    if (!bForce && std::fabs(Zoom - LastEmitZoom) <= 1e-12 && std::fabs(PanX - LastEmitPanX) <= 1e-12 &&
        std::fabs(PanY - LastEmitPanY) <= 1e-12)
        return;
    // Stored before the emission, so a slot that calls back into this object is compared with the
    // values being sent.
    LastEmitZoom = Zoom;
    LastEmitPanX = PanX;
    LastEmitPanY = PanY;
    // Copies: a slot that moves the view must not change what the later slots receive.
    const double Z = Zoom, X = PanX, Y = PanY;
    SignalViewChanged.emit(Z, X, Y);
}

// Fills in the bars from the view: at zoom 4 with stretch fit a quarter is visible, giving a thumb
// of 0.25 and a page step of 0.225. A bar the user holds keeps its Value, since
// SyncViewFromScrollBars reads the view from it.
void GLImage::SyncScrollBarsFromView()
{
    if (pScrollH) {
        const double F = VisibleFracX();
        pScrollH->ThumbRatio = std::min(1.0, std::max(0.02, F));
        pScrollH->PageStep = std::min(1.0, std::max(0.01, 0.9 * F));
        if (!pScrollH->bDragging && !pScrollH->bLeftDown) {
            const double Max = MaxPanX();
            pScrollH->Value = Max > 0.0 ? PanX / Max : 0.0;
            pScrollH->ClampValue();
        }
    }
    if (pScrollV) {
        const double F = VisibleFracY();
        pScrollV->ThumbRatio = std::min(1.0, std::max(0.02, F));
        pScrollV->PageStep = std::min(1.0, std::max(0.01, 0.9 * F));
        if (!pScrollV->bDragging && !pScrollV->bLeftDown) {
            const double Max = MaxPanY();
            // The vertical bar runs the other way from PanY: Value 1 is the top of the image,
            // where PanY is 0.
            pScrollV->Value = Max > 0.0 ? 1.0 - PanY / Max : 1.0;
            pScrollV->ClampValue();
        }
    }
}

void GLImage::SyncViewFromScrollBars()
{
    const double OldX = PanX, OldY = PanY;
    if (pScrollH && (pScrollH->bDragging || pScrollH->bLeftDown))
        PanX = Clamp01(pScrollH->Value) * MaxPanX();
    if (pScrollV && (pScrollV->bDragging || pScrollV->bLeftDown))
        PanY = (1.0 - Clamp01(pScrollV->Value)) * MaxPanY();
    ClampView();
    if (std::fabs(PanX - OldX) > 1e-12 || std::fabs(PanY - OldY) > 1e-12)
        EmitViewChanged(false);
}

// ----
// [Input]
// ----

void GLImage::MouseProcessing()
{
    if (!bActive || !bVisible || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    double DX = 0.0, DY = 0.0;
    // The rectangle is stored without this shift, so it is added for the hit test.
    GetActiveWindowPreviewDelta(DX, DY);
    if (M.X3D >= LX1 + DX && M.X3D <= LX2 + DX && M.Y3D >= LY2 + DY && M.Y3D <= LY1 + DY)
        bHasMouseOver = true;
    if (bDragging) {
        if (p->pTarvik)
            p->pTarvik->MarkChildWindowProcessed();
        if (!M.pButton[0]) {
            bDragging = false;
        } else {
            PanX -= ((M.X3D - LastDragMouseX) / std::max(LX2 - LX1, 1e-9)) * VisibleFracX();
            PanY -= ((LastDragMouseY - M.Y3D) / std::max(LY1 - LY2, 1e-9)) * VisibleFracY();
            ClampView();
            SyncScrollBarsFromView();
            EmitViewChanged(false);
            LastDragMouseX = M.X3D;
            LastDragMouseY = M.Y3D;
        }
    }
    if (!M.pButton[0])
        bDragging = false;
}

void GLImage::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID == 0) {
        GLChildWindow::EventMouseClick(ButtonID, x, y);
        if (bEnableDragPan) {
            bDragging = true;
            LastDragMouseX = x;
            LastDragMouseY = y;
        }
        return;
    }
    if (ButtonID != 3 && ButtonID != 4)
        return;
    if (!bEnableWheelZoom)
        return;
    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    if (!(x >= LX1 + DX && x <= LX2 + DX && y >= LY2 + DY && y <= LY1 + DY))
        return;
    // Taken from the shifted rectangle, so the shift cancels and ZoomAt can work in the stored
    // one.
    const double FX = Clamp01((x - (LX1 + DX)) / std::max(LX2 - LX1, 1e-9));
    const double FY = Clamp01(((LY1 + DY) - y) / std::max(LY1 - LY2, 1e-9));
    // One step in multiplies by 1.15 with the default step and one step out divides by it, so they
    // cancel unless a limit is hit.
    if (ButtonID == 3)
        ZoomAt(Zoom * (1.0 + WheelZoomStep), FX, FY);
    else
        ZoomAt(Zoom / (1.0 + WheelZoomStep), FX, FY);
    SyncScrollBarsFromView();
    if (p && p->pTarvik)
        p->pTarvik->MarkChildWindowProcessed();
}

void GLImage::EventMouseRelease(int ButtonID, double x, double y)
{
    (void)x;
    (void)y;
    if (ButtonID == 0)
        bDragging = false;
}

void GLImage::EventMouseOut()
{
    bHasMouseOver = false;
}

bool GLImage::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)ShiftMod;
    if (!bActive || !bVisible || !bHasFocus || AltMod)
        return false;
    if (ControlMod) {
        if (KeySym == sdl_compat::SDLK_0 || KeySym == sdl_compat::SDLK_KP_0) {
            ResetView();
            return true;
        }
        return false;
    }
    switch (KeySym) {
    // Changing the fit changes the pan limits; the pans are clamped at the next Render through
    // SyncViewFromScrollBars, which also signals if they moved.
    case sdl_compat::SDLK_1: FitMode = FitStretch; return true;
    case sdl_compat::SDLK_2: FitMode = FitContain; return true;
    case sdl_compat::SDLK_3: FitMode = FitCover; return true;
    case sdl_compat::SDLK_M:
        if (!bEnableMiniMapToggle)
            return false;
        bShowMiniMap = !bShowMiniMap;
        return true;
    case sdl_compat::SDLK_R:
    case sdl_compat::SDLK_HOME: ResetView(); return true;
    case sdl_compat::SDLK_LEFT: SignalNavigateRelative.emit(-1); return true;
    case sdl_compat::SDLK_RIGHT: SignalNavigateRelative.emit(1); return true;
    default: return false;
    }
}

// ----
// [Saved state]
// ----

void GLImage::SerializeExtraState(nlohmann::json& j) const
{
    j["zoom"] = Zoom;
    j["pan_x"] = PanX;
    j["pan_y"] = PanY;
    j["fit_mode"] = int(FitMode);
    j["show_minimap"] = bShowMiniMap;
}

void GLImage::ApplyExtraState(const nlohmann::json& j)
{
    if (!j.is_object())
        return;
    const auto Number = [&](const char* Key, double& Field) {
        const auto It = j.find(Key);
        if (It != j.end() && It->is_number())
            Field = It->get<double>();
    };
    Number("zoom", Zoom);
    Number("pan_x", PanX);
    Number("pan_y", PanY);
    if (const auto It = j.find("fit_mode"); It != j.end()) {
        int Mode = 0;
        // Stored without a range check; an unknown mode draws as stretch.
        if (ReadInt(*It, Mode))
            FitMode = static_cast<ImageFitMode>(Mode);
    }
    if (const auto It = j.find("show_minimap"); It != j.end() && It->is_boolean())
        bShowMiniMap = It->get<bool>();
    // Brings loaded values into range, a zoom of 50 to 12 with the default limits. No signal is
    // sent, and the bars follow at the next Render.
    ClampView();
}
