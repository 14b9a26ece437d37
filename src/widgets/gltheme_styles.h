#pragma once
// The theme's style functions: they write GLTheme's colours and sizes into the colour objects
// a widget created in its Init, so they are applied after Init. A null widget is a no-op.
// Above the widgets and the panel they style, so that the theme itself stays below them.

class GLColor;
class GLPanel;
class GLLabel;
class GLButton;
class GLToggleButton;
class GLTextInput;

namespace GLThemeStyles
{
void ApplyOverlayPanelSurface(GLPanel* pPanel);
void ApplyEditorPanelSurface(GLPanel* pPanel);
// bHeader wins over bStatus.
void ApplyEditorLabelStyle(GLLabel* pLabel, bool bHeader, bool bStatus, int BodyFontPx);
// Keeps the alpha of every colour but the selection.
void ApplyEditorTextInputStyle(GLTextInput* pInput);
// Null border / text take GLTheme::OverlayBorderColor() / GLTheme::PrimaryTextColor().
void ApplyButtonPalette(GLButton* pButton, const GLColor& Fill, const GLColor& Pressed, const GLColor* pBorder,
                        const GLColor* pText);
void ApplyEditorButtonStyle(GLButton* pButton);
void ApplyTogglePalette(GLToggleButton* pToggle, const GLColor& OnFill, const GLColor& OffFill,
                        const GLColor* pBorder);
} // namespace GLThemeStyles
