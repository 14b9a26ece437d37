#pragma once
// The file-free half of GLSVG::Load: path data and curve flattening (glsvg_path.cpp), the tag
// scanner, style cascade, colours, transforms and shapes (glsvg_parse.cpp); and the drawing's
// GL-free parts: the fit, the tessellation and where fills go (glsvg_view.cpp). Only the
// widget, its tests, fuzzers and benchmark include this.
//
// Sections, in order: [Path data], [Document], [Drawing]

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "widgets/glsvg.h"

namespace GLSVGInternal {

// Flattened points one document may produce; a crafted file could otherwise ask for
// gigabytes (about 12 bytes of arc data give 96 points).
constexpr std::size_t kMaxDocumentPoints = 4194304;

// Bézier segments flatten to 10..72 points, arcs to 8..96.
constexpr int kMinCurveSteps = 10;
constexpr int kMaxCurveSteps = 72;
constexpr int kMinArcSteps = 8;
constexpr int kMaxArcSteps = 96;
// Points of a circle or ellipse before its closing point.
constexpr int kEllipsePoints = 96;

struct Pt
{
    double X = 0.0;
    double Y = 0.0;
};

// Space, tab, LF, VT, FF or CR: isspace of the classic locale, whatever the process's is.
inline bool IsSpace(char C)
{
    return C == ' ' || (C >= '\t' && C <= '\r');
}

// An ASCII letter, whatever the process's locale.
inline bool IsLetter(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

// ----
// [Path data]
// ----

// The flattened Bézier points after p0, for t = i/steps, i = 1..steps (the end included).
void Quad(Pt P0, Pt P1, Pt P2, int Steps, std::vector<Pt>& Out);
void Cubic(Pt P0, Pt P1, Pt P2, Pt P3, int Steps, std::vector<Pt>& Out);
// The flattened elliptical arc after P0 (endpoint to centre parameterisation); a zero radius
// or coincident end points give the single end point.
void ArcTo(Pt P0, double Rx, double Ry, double XAxisRotationDeg, bool bLargeArc, bool bSweep, Pt P1,
           std::vector<Pt>& Out);

// One parse of SVG path data into contours in the path's own coordinates. Binds the text by
// reference: the parser must not outlive it.
class PathParser
{
public:
    // MaxPoints bounds every point the parse appends, dropped subpaths included.
    explicit PathParser(const std::string& Text, std::size_t MaxPoints = kMaxDocumentPoints);
    // A temporary would leave the parser reading freed text.
    explicit PathParser(std::string&& Text, std::size_t MaxPoints = kMaxDocumentPoints) = delete;

    // Appends the contours; false when the data ended in an error (the subpath being built
    // is dropped, contours flushed before remain) or passed MaxPoints.
    bool Parse(std::vector<GLSVG::Contour>& Out);
    // Segment count of a Bézier segment: its chord / 18 rounded up, within 10..72.
    static int CurveSteps(Pt From, Pt To);

    // Points the parse appended so far.
    std::size_t PointCount() const { return Emitted; }
    // The parse stopped at MaxPoints.
    bool OverBudget() const { return bOverBudget; }

private:
    bool ApplyCommand(char Command, std::vector<GLSVG::Contour>& Out);
    // Ends the subpath being built; false only when its closing point passes MaxPoints.
    bool Flush(std::vector<GLSVG::Contour>& Out);
    bool MoveTo(Pt P, std::vector<GLSVG::Contour>& Out);
    bool LineTo(Pt P);
    // Appends Scratch (a segment's points), moves to End and forgets the last controls.
    bool EndSegment(Pt End);
    // Appends flattened points; false (and OverBudget) past MaxPoints.
    bool Append(const std::vector<Pt>& Points);
    void SkipSep();
    bool HasNumberAhead();
    // A finite number; false when none can be read here.
    bool Num(double& Out);
    // Two numbers as a point, offset by Base.
    bool Pair(Pt Base, Pt& Out);
    // An arc flag: a single "0" or "1", else any number (true when not zero).
    bool Flag(bool& Out);

    const std::string& S;
    std::size_t Pos = 0;
    Pt Cur;
    Pt Start;
    Pt LastCubic;
    Pt LastQuad;
    bool HasCubic = false;
    bool HasQuad = false;
    std::vector<Pt> Current;
    bool CurrentClosed = false;
    std::size_t MaxPoints;
    std::size_t Emitted = 0;
    bool bOverBudget = false;
    std::vector<Pt> Scratch;
};

// ----
// [Document]
// ----

// Affine transform: (x, y) -> (A·x + C·y + E, B·x + D·y + F).
struct Mat
{
    double A = 1.0, B = 0.0, C = 0.0, D = 1.0, E = 0.0, F = 0.0;
    Pt Apply(Pt P) const { return {A * P.X + C * P.Y + E, B * P.X + D * P.Y + F}; }
};
// L·R: applies R first, then L.
Mat Mul(const Mat& L, const Mat& R);

// The inheritable paint state.
struct Style
{
    GLColor Fill;
    GLColor Stroke;
    double StrokeWidth = 1.0;
    // Each within 0..1.
    double Opacity = 1.0;
    double FillOpacity = 1.0;
    double StrokeOpacity = 1.0;
    bool bHasFill = true;
    bool bHasStroke = false;
    // No fill colour given yet: the widget's FillColor fills the shape.
    bool bForceWidgetFill = true;
};

struct Tag
{
    // Lower case.
    std::string Name;
    // Lower-case names; values exactly as written.
    std::map<std::string, std::string> Attrs;
    bool bClosing = false;
    bool bSelfClosing = false;
    // Just past the closing ">": where the next scan starts.
    std::size_t End = 0;
};

// Without leading and trailing white space.
std::string Trim(std::string Text);
std::string Lower(std::string Text);

// Finds Name="..." or Name='...' anywhere in the raw text (comments too); case-sensitive,
// no white space around "=".
bool ExtractAttribute(const std::string& Text, const std::string& Name, std::string& Out);
// The next element tag at or after Start, past comments, processing instructions and
// declarations; false when there is none or it is unterminated.
bool NextTag(const std::string& Text, std::size_t Start, Tag& Out);
bool Attr(const Tag& T, const std::string& Name, std::string& Out);
// The attribute's leading number; Fallback when missing, not a number or not finite.
double AttrDouble(const Tag& T, const std::string& Name, double Fallback);

Style StyleForTag(const Tag& T, Style Base);
void ApplyStyleProperty(Style& S, const std::string& Key, const std::string& Value);

// On success writes Color and returns true; otherwise leaves it alone.
bool ParseColor(const std::string& Text, GLColor& Color);
bool ParseHexByte(const std::string& Text, std::size_t Pos, int Count, float& Out);
// Transforms composed left to right; unreadable parts contribute the identity.
Mat ParseTransform(const std::string& Text);
// Numbers separated by white space or commas; false at the first unreadable or non-finite
// one (the numbers before it remain) or when there is none.
bool ParseNumberList(const std::string& Text, std::vector<double>& Out);
std::vector<Pt> ParsePoints(const std::string& Text);

std::vector<GLSVG::Contour> ContourFromPoints(const std::vector<Pt>& Points, bool bClosed);
std::vector<GLSVG::Contour> RectContours(double X, double Y, double W, double H);
std::vector<GLSVG::Contour> EllipseContours(double Cx, double Cy, double Rx, double Ry);
// Maps the contours and appends one shape with the opacities folded into its colours;
// nothing when there are no contours or a point is not finite after its transform.
void AddTransformedShape(std::vector<GLSVG::Shape>& Shapes, std::vector<GLSVG::Contour>&& Contours,
                         const Style& S, const Mat& M, const GLColor& WidgetFill);

// Steps 3 to 6 of GLSVG::Load on document text: view box, shapes, bLoaded and the error line.
// A document past MaxPoints flattened points fails as a whole.
bool LoadDocument(GLSVG& Widget, const std::string& Text, std::size_t MaxPoints = kMaxDocumentPoints);

// Files GLSVG::Load has read, process-wide.
std::size_t FileReads();

// ----
// [Drawing]
// ----

// The drawing fitted into a widget rectangle: one scale in pixels for both axes (the aspect
// holds on any screen), the view box centred, the drawing's downward y turned upward.
struct Fit
{
    // NDC per drawing unit on each axis, and pixels per drawing unit.
    double SX = 0.0, SY = 0.0, PxPerUnit = 0.0;
    // NDC of the view box's bottom-left corner.
    double OX = 0.0, OY = 0.0;
    double ViewX = 0.0, ViewY = 0.0, ViewH = 1.0;

    double X(double DrawingX) const { return (DrawingX - ViewX) * SX + OX; }
    double Y(double DrawingY) const { return (ViewH - (DrawingY - ViewY)) * SY + OY; }
    // Pixels handed to the renderer for a stroke of Width drawing units: at least 1.
    double StrokePx(double Width) const;
};
// Rectangle (x1, top, x2, bottom) in NDC on a screen of ScreenW x ScreenH pixels.
Fit ComputeFit(double X1, double YTop, double X2, double YBottom, double ScreenW, double ScreenH, const GLSVG& Widget);

using Vertex3 = std::array<double, 3>;

// One tessellation's output (the GLU polygon data).
struct TessState
{
    // Vertices the combine callback made; owned here, freed with the state.
    std::vector<std::unique_ptr<Vertex3>> Alloc;
    // Three per triangle.
    std::vector<Vertex3> Triangles;
    GLenum CurrentType = 0;
    std::vector<Vertex3> CurrentPrim;
};

// GLU tessellator callbacks (polygon data: the TessState).
void TessBeginData(GLenum Type, void* PolygonData);
void TessVertexData(void* VertexData, void* PolygonData);
// Strips and fans become triangles with their winding kept; other types are dropped.
void TessEndData(void* PolygonData);
void TessCombineData(GLdouble Coords[3], void* NeighbourData[4], GLfloat Weights[4], void** OutData,
                     void* PolygonData);

// The shape's closed contours of at least three points, mapped by F, as one nonzero-winding
// polygon into State.Triangles. False when no tessellator could be made. Counts toward
// Tessellations().
bool TessellateFill(const GLSVG::Shape& Shape, const Fit& F, TessState& State);
// Removes triangles of zero area (the tessellator makes them at a contour's repeated closing
// point). They cover no pixel, and llvmpipe loses a whole triangle list holding one.
void DropEmptyTriangles(std::vector<Vertex3>& Triangles);
// Fills tessellated so far, process-wide.
std::size_t Tessellations();

// Where a draw's fills go. The widget brackets all its drawing of one frame with Begin and
// End, and hands every non-empty fill to Fill.
class FillTarget
{
public:
    virtual ~FillTarget() = default;
    virtual void Begin() = 0;
    virtual void Fill(const std::vector<Vertex3>& Triangles, const GLColor& Colour) = 0;
    virtual void End() = 0;
};
// The target of following draws; null restores the GL one (the shared fill batch).
void SetFillTarget(FillTarget* Target);
// The shared fill batch holds GL objects (released by the renderer's release hooks).
bool FillBatchReady();

} // namespace GLSVGInternal
