#pragma once
// GLContextMenu: a popup menu widget. For now only the field the panel layout reads; the
// menu's items, popup and drawing are completed in place here.

#include "ui/glchildwindow.h"

class GLContextMenu : public GLChildWindow
{
public:
    explicit GLContextMenu(int iChildWindowID);

    bool TakesLinearLayoutPlace() const override { return bRenderTrigger; }

    // ---- Fields --------------------------------------------------------------------------
    // Draws its trigger button in place; only then does a linear layout give it a place.
    bool bRenderTrigger = false;
};
