#pragma once
// GLTextInput: a single-line text field. For now only the fields the theme's text input style
// uses; editing, caret, selection and drawing are completed in place here.

#include "ui/glchildwindow.h"

class GLColor;

class GLTextInput : public GLChildWindow
{
public:
    explicit GLTextInput(int iChildWindowID);

    // Creates the input's colours after the base's; Destroy deletes them.
    bool Init() override;
    void Destroy() override;

    // ---- Fields --------------------------------------------------------------------------
    // Owned; null until Init.
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderFocusColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pPlaceholderColor = nullptr;
    GLColor* pCaretColor = nullptr;
    GLColor* pSelectionColor = nullptr;
    // Pixels.
    double BorderWidth = 2.0;
    double PaddingPx = 4.0;
};
