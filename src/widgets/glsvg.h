#pragma once
// GLSVG: a widget showing one SVG drawing read from a file. Load parses the file once into
// flattened shapes with a small SVG subset parser of its own (no XML library): the
// containers svg and g; path, rect, line, circle, ellipse, polyline and polygon; fill,
// stroke, opacities and transforms. The shapes are reused on every draw.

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
    // No shapes, not loaded, view box (0, 0, 1, 1).
    void ClearGeometry();
    // Reads and parses SVGPath into Shapes and the view box unless already loaded; true when
    // the drawing holds at least one shape. A failed load is tried again on the next call.
    bool Load();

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
};
