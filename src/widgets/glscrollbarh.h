#pragma once
// GLScrollBarH: the horizontal scroll bar (GLScrollBarCore). A press on the track jumps the
// thumb's centre to the pointer and drags; drags report their start and end.

#include "widgets/glscrollbar_core.h"

class GLScrollBarH : public GLScrollBarCore
{
public:
    GLScrollBarH();
    explicit GLScrollBarH(int iChildWindowID);
    ~GLScrollBarH() override;

    // Pointer x minus the thumb's left edge when the drag began.
    double DragOffsetX = 0.0;
    Signal<double> SignalDragStart;
    Signal<double> SignalDragEnd;

protected:
    double& DragOffset() override { return DragOffsetX; }
    void EmitDragStart(double V) override { SignalDragStart.emit(V); }
    void EmitDragEnd(double V) override { SignalDragEnd.emit(V); }
};
