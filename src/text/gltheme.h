#pragma once
// GLTheme: the look of the whole desktop in one place. Shared colour roles, the semantic
// tones, the UI and text scales with the pixel-scaling functions every widget sizes itself
// through, and default sizes. The style functions that write these colours into widgets are
// in widgets/gltheme_styles.h, above the widgets they style.
//
// Static members only. The scales are plain values (GUI thread); the colour roles are built
// on first use, safely against concurrent first calls, and live until exit: copy one before
// changing it.

#include <cstdint>

#include "text/glcolor.h"

class GLTheme
{
public:
    enum SemanticTone : std::uint32_t
    {
        ToneNeutral = 0,
        ToneInfo = 1,
        ToneSuccess = 2,
        ToneWarning = 3,
        ToneDanger = 4,
    };

    // ---- Constants (pixels, frames per second, factors) ----------------------------------
    static constexpr double DefaultBorderWidth = 5.0;
    static constexpr double DefaultResizeHandlePx = 8.0;
    static constexpr double DefaultStatusBarHeightPx = 22.0;
    static constexpr double DefaultTextScale = 1.0;
    static constexpr double MinUIScale = 0.2;
    static constexpr double MaxUIScale = 3.0;
    static constexpr double DefaultFrameRate = 75.0;
    static constexpr double DefaultCaptureFrameRate = 75.0;

    // ---- Colour roles: one shared object each ----------------------------------------------
    static const GLColor& DefaultBorderColor();
    static const GLColor& FocusBorderColor();
    static const GLColor& PrimaryTextColor();
    static const GLColor& MutedTextColor();
    static const GLColor& OverlaySurfaceColor();
    static const GLColor& OverlayBorderColor();
    static const GLColor& OverlayHoverColor();
    static const GLColor& OverlayDisabledTextColor();
    // Behind selected text, translucent so the text shows through.
    static const GLColor& TextSelectionColor();

    // ---- Semantic tones: a new colour each call; unknown tones are neutral -----------------
    static GLColor SemanticAccent(SemanticTone Tone);
    static GLColor SemanticFill(SemanticTone Tone);

    // ---- Scales: clamped, never refused ---------------------------------------------------
    static double GetUIScale();
    static void SetUIScale(double Scale);       // 0.2 to 3.0
    static double GetTextScale();
    static void SetTextScale(double Scale);     // 0.25 to 4.0

    // Font sizes in pixels, rounded half away from zero; the floor is 1 even for MinPx 0, and
    // a MaxPx below the floor is raised to it. FixedScaleTextPx ignores the UI scale.
    static int ScaleTextPx(int PixelPx, int MinPx, int MaxPx);
    static int FixedScaleTextPx(int PixelPx, int MinPx, int MaxPx);
    // Lengths in pixels, not rounded; MinPx wins over a smaller MaxPx; 0 is allowed.
    // FixedScalePx only clamps.
    static double ScalePx(double PixelValue, double MinPx, double MaxPx);
    static double FixedScalePx(double PixelValue, double MinPx, double MaxPx);

    // Widgets call it while drawing their borders; the theme has nothing to change there.
    static void ApplyBorderColor(const GLColor* pNormalBorderColor, bool bFocused);
};
