#pragma once
// GLImage: shows one image file (any raster format the decoder reads, or SVG) as a texture
// in its rectangle: fitted by stretch, contain or cover, zoomed 1..12x about the pointer with
// the wheel, panned by dragging or through an optional pair of scroll bars, with a minimap
// of the visible region in the bottom-right corner. Keys switch the fit, reset the view,
// toggle the minimap and ask the owner for the previous or next image. Zoom, pans, fit and
// the minimap flag are saved state.
//
// Geometry is NDC, y up. PanX runs 0..MaxPanX() (0: the image's left edge at the area's left
// edge), PanY 0..MaxPanY() (0: the image's top at the area's top).

#include <string>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLScrollBarH;
class GLScrollBarV;

class GLImage : public GLChildWindow
{
public:
    enum ImageFitMode : int
    {
        FitStretch = 0,
        FitContain = 1,
        FitCover = 2,
    };

    GLImage();
    explicit GLImage(int iChildWindowID);
    ~GLImage() override;

    bool Init() override;
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    void EventMouseOut() override;
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseRelease(int ButtonID, double x, double y) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    const char* GetStateType() const override { return "image"; }
    void SerializeExtraState(nlohmann::json& j) const override;
    void ApplyExtraState(const nlohmann::json& j) override;
    void MouseProcessing() override;

    // Decodes the file into a new texture; false (logged, no image) when it cannot be decoded
    // or uploaded. An empty path only clears. Zoom and pans are kept (clamped), no signal.
    bool SetImage(const std::string& ImagePath);
    // Deletes the texture and forgets the image; the view stays, no signal.
    void ClearImage();
    // Stores the bars (either may be null; not owned), writes the view into them and signals.
    void AttachScrollBars(GLScrollBarH* h, GLScrollBarV* v);
    void SetZoom(double NewZoom);
    // Zooms keeping the image point under the anchor (fractions of the area, y from the top).
    void ZoomAt(double NewZoom, double AnchorX01, double AnchorY01);
    // Minimum zoom, no pans; always signals.
    void ResetView();
    double VisibleFracX() const;
    double VisibleFracY() const;
    double MaxPanX() const;
    double MaxPanY() const;
    void ClampView();

    // The drawn image's rectangle for an area (x1, top, x2, bottom): the input when empty or
    // no image is loaded.
    void ComputeDrawRect(double X1, double YTop, double X2, double YBottom, double& RX1, double& RYTop, double& RX2,
                         double& RYBottom) const;
    // The draw rectangle and the texture coordinates of the image part inside the area.
    void BuildRenderMapping(double X1, double YTop, double X2, double YBottom, double& RX1, double& RYTop,
                            double& RX2, double& RYBottom, float& U1, float& VTop, float& U2, float& VBottom) const;
    // Where the minimap and its view rectangle go for an area; false when none is drawn.
    struct MiniMapRects
    {
        double X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
        bool bView = false;
        double VX1 = 0, VYTop = 0, VX2 = 0, VYBottom = 0;
    };
    bool ComputeMiniMap(double X1, double YTop, double X2, double YBottom, MiniMapRects& Out) const;

    // ---- Fields ----------------------------------------------------------------------------
    GLColor* pBackgroundColor = nullptr;
    GLColor* pBorderColor = nullptr;
    bool bHasBackground = true;
    bool bHasBorder = true;
    // Pixels.
    double BorderWidth = 5.0;
    ImageFitMode FitMode = FitStretch;
    bool bShowMiniMap = false;
    // Of the area's shorter side.
    double MiniMapSizeFrac = 0.24;
    // The gap is half this many pixels (divided by the screen size, not twice it).
    double MiniMapPaddingPx = 8.0;
    GLColor* pMiniMapBackColor = nullptr;
    GLColor* pMiniMapBorderColor = nullptr;
    GLColor* pMiniMapViewColor = nullptr;
    bool bImageLoaded = false;
    // Read when a texture is made.
    bool bImageLinearFilter = true;
    unsigned ImageTexID = 0;
    int ImageWidth = 0;
    int ImageHeight = 0;
    std::string sImagePath;
    double Zoom = 1.0;
    double MinZoom = 1.0;
    double MaxZoom = 12.0;
    double PanX = 0.0;
    double PanY = 0.0;
    bool bEnableWheelZoom = true;
    double WheelZoomStep = 0.15;
    bool bEnableDragPan = true;
    bool bEnableMiniMapToggle = true;
    // Zoom, pan x, pan y; every slot of one emission gets the same values.
    Signal<double, double, double> SignalViewChanged;
    // -1 previous image, +1 next.
    Signal<int> SignalNavigateRelative;
    GLScrollBarH* pScrollH = nullptr;
    GLScrollBarV* pScrollV = nullptr;

private:
    friend struct GLImageTestAccess;

    void SyncViewFromScrollBars();
    void SyncScrollBarsFromView();
    void EmitViewChanged(bool bForce);
    void RenderMiniMap(double X1, double YTop, double X2, double YBottom) const;
    // Width and height of the draw rectangle of the stored area (each at least 1e-9); false
    // when the area is empty.
    bool DrawnSize(double& DW, double& DH) const;

    bool bDragging = false;
    double LastDragMouseX = 0.0, LastDragMouseY = 0.0;
    double LastEmitZoom = -1.0, LastEmitPanX = -1.0, LastEmitPanY = -1.0;
};
