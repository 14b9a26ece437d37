#pragma once
// Helpers of the composite widgets (panels that own, restyle and place their children every
// frame): placement fractions, the panel's own dress, and a button's four colours written as
// red, green and blue only (alphas kept), as composites restyle their children.
#include <string>

#include "text/glcolor.h"

class GLButton;
class GLChildWindow;
class GLPanel;
class GLSpinBox;

namespace GLComposite {

// SX1..SY2 of a child; null is skipped.
void Place(GLChildWindow* Child, double X1, double Y1, double X2, double Y2);
// Background and border on, the given padding and clipping, no gap, and both colours copied
// with all four channels (panel surfaces take their alpha too).
void Dress(GLPanel& Panel, const GLColor& Background, const GLColor& Border, double PaddingPx, bool bClipChildren);
// Background and border on, no clipping, the given padding and gap, and the theme's overlay
// surface (both colours, all four channels).
void DressOverlay(GLPanel& Panel, double PaddingPx, double GapPx);
// Body, pressed, border and text colours of a button, red, green and blue only; a null
// button or colour is skipped.
void ButtonColours(GLButton* Button, const GLColor& Body, const GLColor& Pressed, const GLColor& Border,
                   const GLColor& Text);

// The inspectors' spin box: 4 px outline and its six colours, red, green and blue only. Null
// is skipped.
void InspectorSpinBox(GLSpinBox* Spin);
// Text matching without case: ASCII letters folded byte by byte (as tolower in the C
// locale); every other byte, UTF-8 sequences included, kept as it is.
std::string FoldAscii(const std::string& Text);
void FoldAsciiInPlace(std::string& Text);

} // namespace GLComposite
