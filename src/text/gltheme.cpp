/*
 * Holds the desktop's shared colours and two scale factors, and turns design sizes into screen
 * sizes. The setters clamp a factor into its range and keep it in a file-level variable; the
 * functions that scale read it on every call, so a new factor shows the next time a size is asked
 * for. Sizes end in one of two clamps, a rounding one for text and an unrounded one for lengths.
 * Tones are looked up in a table and handed out as copies, while the colour roles are shared
 * objects returned by reference.
 */
#include "text/gltheme.h"

#include <algorithm>
#include <cmath>

namespace
{
double UIScale = 1.0;
double TextScale = 1.0;

struct ToneRow
{
    GLColor Accent;
    GLColor Fill;
};

// Indexed by SemanticTone; anything outside 1..4 reads row 0.
const ToneRow ToneRows[] = {
    {{0.7f, 0.76f, 0.9f, 1.0f}, {0.16f, 0.2f, 0.3f, 0.98f}},
    {{0.42f, 0.82f, 0.98f, 1.0f}, {0.08f, 0.12f, 0.18f, 0.98f}},
    {{0.34f, 0.92f, 0.56f, 1.0f}, {0.08f, 0.16f, 0.12f, 0.98f}},
    {{1.0f, 0.82f, 0.28f, 1.0f}, {0.18f, 0.12f, 0.05f, 0.98f}},
    {{1.0f, 0.44f, 0.44f, 1.0f}, {0.19f, 0.08f, 0.08f, 0.98f}},
};

// SemanticTone is unsigned, so one upper comparison covers everything outside the table: a tone
// cast from -1 becomes 4294967295 and reads the neutral row.
const ToneRow& Row(GLTheme::SemanticTone Tone)
{
    return Tone <= GLTheme::ToneDanger ? ToneRows[Tone] : ToneRows[GLTheme::ToneNeutral];
}

int ClampTextPx(double Scaled, int MinPx, int MaxPx)
{
    const int Lo = MinPx > 0 ? MinPx : 1;
    // MinPx 12 with MaxPx 8 makes Hi 12, so the result is 12 whatever Scaled is.
    const int Hi = MaxPx < Lo ? Lo : MaxPx;
    const int V = static_cast<int>(std::round(Scaled)); // std::round: half away from zero
    return std::min(Hi, std::max(Lo, V));
}

double ClampPx(double V, double MinPx, double MaxPx)
{
    const double Hi = std::max(MaxPx, MinPx);
    return std::min(Hi, std::max(MinPx, V));
}
} // namespace

// Function-local statics: built once on first use (thread-safe), destroyed at exit.
const GLColor& GLTheme::DefaultBorderColor() { static const GLColor C(0.75f, 0.75f, 0.8f, 1.0f); return C; }
const GLColor& GLTheme::FocusBorderColor() { static const GLColor C(1.0f, 1.0f, 0.0f, 1.0f); return C; }
const GLColor& GLTheme::PrimaryTextColor() { static const GLColor C(0.96f, 0.98f, 1.0f, 1.0f); return C; }
const GLColor& GLTheme::MutedTextColor() { static const GLColor C(0.76f, 0.82f, 0.9f, 1.0f); return C; }
const GLColor& GLTheme::OverlaySurfaceColor() { static const GLColor C(0.05f, 0.08f, 0.14f, 0.98f); return C; }
const GLColor& GLTheme::OverlayBorderColor() { static const GLColor C(0.7f, 0.78f, 0.92f, 1.0f); return C; }
const GLColor& GLTheme::OverlayHoverColor() { static const GLColor C(0.22f, 0.34f, 0.56f, 1.0f); return C; }
const GLColor& GLTheme::OverlayDisabledTextColor() { static const GLColor C(0.52f, 0.58f, 0.66f, 1.0f); return C; }
const GLColor& GLTheme::TextSelectionColor() { static const GLColor C(0.25f, 0.45f, 0.90f, 0.65f); return C; }

GLColor GLTheme::SemanticAccent(SemanticTone Tone) { return Row(Tone).Accent; }
GLColor GLTheme::SemanticFill(SemanticTone Tone) { return Row(Tone).Fill; }

double GLTheme::GetUIScale() { return UIScale; }
// A NaN ends at the minimum: std::max returns its first argument when the comparison is false, so
// the argument order matters.
void GLTheme::SetUIScale(double Scale) { UIScale = std::min(MaxUIScale, std::max(MinUIScale, Scale)); }
double GLTheme::GetTextScale() { return TextScale; }
void GLTheme::SetTextScale(double Scale) { TextScale = std::min(4.0, std::max(0.25, Scale)); }

int GLTheme::ScaleTextPx(int PixelPx, int MinPx, int MaxPx)
{
    // At text scale 1.5 and UI scale 2.0 a 12 px font asks for 36 px before the clamp.
    return ClampTextPx(TextScale * PixelPx * UIScale, MinPx, MaxPx);
}

int GLTheme::FixedScaleTextPx(int PixelPx, int MinPx, int MaxPx)
{
    return ClampTextPx(TextScale * PixelPx, MinPx, MaxPx);
}

double GLTheme::ScalePx(double PixelValue, double MinPx, double MaxPx)
{
    return ClampPx(UIScale * PixelValue, MinPx, MaxPx);
}

double GLTheme::FixedScalePx(double PixelValue, double MinPx, double MaxPx)
{
    return ClampPx(PixelValue, MinPx, MaxPx);
}

void GLTheme::ApplyBorderColor(const GLColor* pNormalBorderColor, bool bFocused)
{
    (void)pNormalBorderColor;
    (void)bFocused;
}
