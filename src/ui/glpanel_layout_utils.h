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

} // namespace GLPanelLayout
