#pragma once
// GLSVG: a widget showing one SVG drawing read from a file. Load parses the file once into
// flattened shapes with a small SVG subset parser of its own (no XML library): the
// containers svg and g; path, rect, line, circle, ellipse, polyline and polygon; fill,
// stroke, opacities and transforms. The shapes are reused on every draw: fitted into the
// widget's rectangle in pixels (aspect kept, centred) over a backdrop, fills tessellated with
// GLU's tessellator (nonzero winding) into a shared immediate batch, strokes drawn as the
// renderer's polylines. No input, no saved state.

#include <string>
#include <utility>
#include <vector>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"

class GLSVG : public GLChildWindow
{
public:
    // A polyline in drawing units. A closed contour repeats its first point as its last, so
    // its closing segment is explicit; only closed contours are filled.
    struct Contour
    {
        std::vector<std::pair<double, double>> Points;
        bool bClosed = false;
    };

    // One drawable element, its points already mapped through the element's transform. The
    // colours' alpha already holds the opacities.
    struct Shape
    {
        std::vector<Contour> Contours;
        GLColor Fill;
        GLColor Stroke;
        // Drawing units; the element's transform does not scale it.
        double StrokeWidth = 1.0;
        bool bHasFill = false;
        bool bHasStroke = false;
    };

    GLSVG();
    explicit GLSVG(unsigned long InChildWindowID);

    // Visible and active, neither resizable nor draggable, at least 180 x 180 pixels.
    bool Init() override;

    // Stores the path and drops the parsed drawing; the file is read on the next Load.
    bool SetSVGPath(const std::string& Path);
    // No shapes, not loaded, view box (0, 0, 1, 1); the next Load reads the file.
    void ClearGeometry();
    // Reads and parses SVGPath into Shapes and the view box unless already loaded; true when
    // the drawing holds at least one shape. After a failed load the file is read again only
    // once its size, modification time or inode changed (or the path was set again), so a
    // broken file costs one read and one log line, not one per frame.
    bool Load();

    // Placement in the host window: the window's rectangle times SX1..SY2, only the top edge
    // moved down by the title bar.
    void Render(double DeltaX, double DeltaY) override;
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // Stores the rectangle (x1, top, x2, bottom, NDC) and draws a loaded drawing in it moved
    // by the delta (the host window's drag preview when the delta is zero). Depth test and
    // blending are left as found.
    void RenderWithPreviewDelta(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY);

    const char* GetStateType() const override { return "GLSVG"; }
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }

    // ---- Fields --------------------------------------------------------------------------
    GLColor BackdropColor{0.0f, 0.0f, 0.0f, 1.0f};
    // Fill of every shape whose document gives no fill colour; read at load time.
    GLColor FillColor{0.12f, 0.68f, 0.2f, 1.0f};
    // Share of the widget the fitted drawing may fill.
    double VisualScale = 0.92;
    std::string SVGPath;
    bool bLoaded = false;
    // View box in drawing units.
    double ViewX = 0.0, ViewY = 0.0, ViewW = 1.0, ViewH = 1.0;
    // Document order.
    std::vector<Shape> Shapes;

private:
    // What stat said of SVGPath when a load failed.
    struct FileStamp
    {
        bool bExists = false;
        long long Size = 0;
        long long ModifiedNs = 0;
        unsigned long long Inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::string& Path);

    FileStamp FailedStamp;
    bool bHaveFailedStamp = false;
};
