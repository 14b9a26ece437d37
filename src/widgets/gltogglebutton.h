#pragma once
// GLToggleButton: a GLButton with an on and an off state. For now only the fields the
// theme's toggle palette uses; the toggle's state and drawing are completed in place here.

#include "widgets/glbutton.h"

class GLToggleButton : public GLButton
{
public:
    explicit GLToggleButton(int iChildWindowID);

    // Creates the on and off fills after the button's colours; Destroy deletes them.
    bool Init() override;
    void Destroy() override;

    // ---- Fields --------------------------------------------------------------------------
    // Owned; null until Init.
    GLColor* pButtonColorOn = nullptr;
    GLColor* pButtonColorOff = nullptr;
};
