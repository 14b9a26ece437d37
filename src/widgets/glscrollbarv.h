#pragma once
// GLScrollBarV: the vertical scroll bar (GLScrollBarCore). Value 0 puts the thumb at the
// bottom, 1 at the top; a press on the track pages by PageStep towards the pointer.

#include "widgets/glscrollbar_core.h"

class GLScrollBarV : public GLScrollBarCore
{
public:
    GLScrollBarV();
    explicit GLScrollBarV(int iChildWindowID);
    ~GLScrollBarV() override;

    // The inner track (left, top, right, bottom), 3 pixels in all round.
    void GetTrackBounds(double& X1, double& Y1, double& X2, double& Y2) const { GetInnerTrack(X1, Y1, X2, Y2); }

    // Pointer y minus the thumb's bottom edge when the drag began.
    double DragOffsetY = 0.0;

protected:
    double& DragOffset() override { return DragOffsetY; }
};
