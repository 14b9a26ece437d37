#pragma once
// Helpers of the composite widgets (panels that own, restyle and place their children every
// frame): placement fractions, the panel's own dress, and a button's four colours written as
// red, green and blue only (alphas kept), as composites restyle their children.
#include "text/glcolor.h"

class GLButton;
class GLChildWindow;
class GLPanel;

namespace GLComposite {

// SX1..SY2 of a child; null is skipped.
void Place(GLChildWindow* Child, double X1, double Y1, double X2, double Y2);
// Background and border on, the given padding and clipping, no gap, and both colours copied
// with all four channels (panel surfaces take their alpha too).
void Dress(GLPanel& Panel, const GLColor& Background, const GLColor& Border, double PaddingPx, bool bClipChildren);
// Body, pressed, border and text colours of a button, red, green and blue only; a null
// button or colour is skipped.
void ButtonColours(GLButton* Button, const GLColor& Body, const GLColor& Pressed, const GLColor& Border,
                   const GLColor& Text);

} // namespace GLComposite
