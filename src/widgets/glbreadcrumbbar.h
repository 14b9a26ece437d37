#pragma once
// GLBreadcrumbBar: a path shown as a row of clickable segments separated by ">" marks. Each
// segment has a shown label and a value reported when it is clicked; SetPath gives every
// part the path up to it as value (an absolute path's values keep the leading delimiter, so
// that an owner reaches the absolute folder). Segments are sized from their label's byte
// length and shrunk together when the row is too long (never grown); the gaps keep their
// size. A plain widget drawing straight to the renderer, within its caller's draw group.
// Segments are not saved. GUI thread only.
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/glgeometry.h"
#include "ui/signalslot.h"

class GLColor;

class GLBreadcrumbBar : public GLChildWindow
{
public:
    struct Segment
    {
        std::string Label;
        std::string Value;
    };

    GLBreadcrumbBar();
    explicit GLBreadcrumbBar(int iChildWindowID);
    ~GLBreadcrumbBar() override;

    bool Init() override;
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // Placed in the host window as a panel is.
    void Render(double DeltaX, double DeltaY) override;
    void EventMouseOut() override;
    // Left button: SignalSegmentActivated for the segment hit.
    void EventMouseClick(int ButtonID, double x, double y) override;
    // Hover, while visible and active.
    void MouseProcessing() override;

    // Splits at every Delimiter, skipping empty parts; a path of delimiters only is one
    // segment holding the whole path.
    void SetPath(const std::string& Path, char Delimiter);
    void SetSegments(const std::vector<Segment>& NewSegments);
    void ClearSegments();
    const std::vector<Segment>& GetSegments() const { return Segments; }
    int GetHoverIndex() const { return HoverIndex; }
    // Rectangles of the segments for the stored rectangle (recomputed).
    const std::vector<GLGeometry::Rect>& GetSegmentRects();

    // Owned; from Init to Destroy.
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pHoverColor = nullptr;
    GLColor* pSeparatorColor = nullptr;
    // Pixels.
    double BorderWidth = 5.0;
    double PaddingPx = 10.0;
    double SegmentGapPx = 10.0;
    // 0 or less: the larger of 10 and the renderer's smaller font.
    int FontPx = 0;
    bool bScaleFontWithControl = true;
    // Index and value of the clicked segment.
    Signal<int, std::string> SignalSegmentActivated;

private:
    int TextPx() const;
    void UpdateSegmentRects();
    int HitTestSegment(double X, double Y) const;

    std::vector<Segment> Segments;
    std::vector<GLGeometry::Rect> SegmentRects;
    int HoverIndex = -1;
};
