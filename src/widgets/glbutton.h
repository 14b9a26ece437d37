#pragma once
// GLButton: a push button. For now only the fields the theme's button styles use; the
// button's drawing, input and signals are completed in place here.

#include "ui/glchildwindow.h"

class GLColor;

class GLButton : public GLChildWindow
{
public:
    explicit GLButton(int iChildWindowID);

    // Creates the button's colours after the base's; Destroy deletes them.
    bool Init() override;
    void Destroy() override;

    // ---- Fields --------------------------------------------------------------------------
    // Owned; null until Init.
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderColorFocussed = nullptr;
    GLColor* pBorderColorClicked = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pButtonColor = nullptr;
    GLColor* pButtonColorClicked = nullptr;
    GLColor* pButtonColorFocussed = nullptr;
    GLColor* pBevelHighlightColor = nullptr;
    GLColor* pBevelShadowColor = nullptr;
    // Pixels.
    double BorderWidth = 2.0;
};
