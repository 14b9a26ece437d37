#pragma once
// Rows built from panels: the building block of most application screens.

#include "ui/glpanel.h"

namespace GLPanelLayout {

// A horizontal, auto-laid-out panel without background under Key in Parent (initialised;
// border, clipping and colours keep the panel defaults). Null Parent gives null.
inline GLPanel* EmplaceRow(GLPanel* Parent, int Key, int ChildWindowID, double GapPx, double PaddingPx)
{
    if (!Parent)
        return nullptr;
    GLPanel* Row = Parent->EmplaceChild<GLPanel>(Key, ChildWindowID);
    Row->Layout = GLPanel::LayoutHorizontal;
    Row->bHasBackground = false;
    Row->bAutoLayout = true;
    Row->GapPx = GapPx;
    Row->PaddingPx = PaddingPx;
    return Row;
}

// The root column of an application screen: vertical automatic layout filling its parent
// (placement 0..1), background and a 4 px border shown. Callers adjust the rest.
inline void ConfigureRootColumn(GLPanel* Panel, double GapPx, double PaddingPx)
{
    if (!Panel)
        return;
    Panel->SX1 = 0.0, Panel->SY1 = 0.0, Panel->SX2 = 1.0, Panel->SY2 = 1.0;
    Panel->Layout = GLPanel::LayoutVertical;
    Panel->bAutoLayout = true;
    Panel->bHasBackground = true;
    Panel->bHasBorder = true;
    Panel->BorderWidth = 4.0;
    Panel->GapPx = GapPx;
    Panel->PaddingPx = PaddingPx;
}

// An automatic layout in Mode without background; border and colours keep their defaults.
inline void ConfigureLinearPanel(GLPanel* Panel, GLPanel::LayoutMode Mode, double GapPx, double PaddingPx)
{
    if (!Panel)
        return;
    Panel->Layout = Mode;
    Panel->bAutoLayout = true;
    Panel->bHasBackground = false;
    Panel->GapPx = GapPx;
    Panel->PaddingPx = PaddingPx;
}

} // namespace GLPanelLayout
