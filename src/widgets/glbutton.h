#pragma once
// GLButton: the toolkit's push button. Draws a body, an optional image, an outline, an
// optional bevel in one of six styles and fitted lines of text; reports presses, releases,
// right and double clicks and hover through six signals. Return, Space and keypad Enter
// activate a focused button. Keeps no saved state. The toggle, multi-state toggle and key
// capture buttons derive from it and reuse its drawing.
//
// NDC throughout (y up); W x H is the screen in pixels. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

// Text lines of buttons and labels: cut at every "\n", empty lines kept ("" gives one empty
// line). Nothing else is done.
std::vector<std::string> SplitLabelLines(const std::string& Text);
// Appends the pieces of one line wrapped at MaxChars bytes: a line that fits is kept as it
// is; a longer one is cut before the last space within the limit, whitespace at the start of
// a piece skipped, else hard-cut at the last UTF-8 character boundary within the limit (one
// character at least). A line of only whitespace longer than the limit gives no piece.
void WrapLabelLine(const std::string& Line, int MaxChars, std::vector<std::string>& Out);
// Every line of the text wrapped; one empty line when wrapping leaves none.
std::vector<std::string> WrapLabelLines(const std::string& Text, int MaxChars);

class GLButton : public GLChildWindow
{
public:
    // Without a set font size, a one-line caption of at most 10 bytes is this share of the
    // button's height (a longer one a little less).
    static constexpr double kShortCaptionHeightShare = 0.56;
    enum TextAlign : std::int32_t
    {
        TextAlignCenter = 0,
        TextAlignLeft = 1,
    };
    enum BevelStyle : std::int32_t
    {
        BevelStyleRaised = 0,
        BevelStyleInset = 1,
        BevelStyleSplit = 2,
        BevelStyleDiagonal = 3,
        BevelStyleFrame = 4,
        BevelStyleEdgeOnly = 5,
    };
    enum ImageFitMode : std::int32_t
    {
        ImageFitStretch = 0,
        ImageFitContain = 1,
        ImageFitCover = 2,
    };
    enum ImagePlacement : std::int32_t
    {
        ImagePlacementFill = 0,
        ImagePlacementLeft = 1,
    };

    GLButton();
    explicit GLButton(int iChildWindowID);
    // Releases strings and signals only; Destroy frees the texture and palette.
    ~GLButton() override;

    // Palette, "ButtonID = <id>", and the image named before Init.
    bool Init() override;
    // The image (when owned), the base, then the palette.
    void Destroy() override;

    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;

    void EventMouseOver() override;
    void EventMouseOut() override;
    // Button 0 left, 2 right.
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseRelease(int ButtonID, double x, double y) override;
    void EventMouseDoubleClick(int ButtonID) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }
    // Return, Space or keypad Enter.
    static bool IsActivationKey(int KeySym);
    // The theme's smallest text: a caption that does not fit shrinks no further, and is
    // elided there.
    static int SmallestCaptionPx();
    // The least width (pixels) that shows each line of the caption whole at
    // SmallestCaptionPx; 0 without a text renderer.
    double MinCaptionWidthPx() const;

    // Decodes the file into a texture the button owns; false (logged, text drawn instead)
    // when it cannot be loaded or uploaded. An empty path only clears the image.
    bool SetImage(const std::string& ImagePath);
    // Shows a texture somebody else owns and keeps alive; never deleted by the button.
    void SetSharedImageTexture(unsigned TextureID, int Width, int Height, const std::string& ImagePath);
    void ClearImage();
    void SetImageFitMode(ImageFitMode Mode) { ImageFit = Mode; }
    void SetImagePlacement(ImagePlacement Placement) { ImagePosition = Placement; }

    // ---- Fields --------------------------------------------------------------------------
    // Owned; from Init to Destroy.
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderColorFocussed = nullptr;
    GLColor* pBorderColorClicked = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pButtonColor = nullptr;
    GLColor* pButtonColorFocussed = nullptr;
    GLColor* pButtonColorClicked = nullptr;
    GLColor* pBevelHighlightColor = nullptr;
    GLColor* pBevelShadowColor = nullptr;
    // "\n" separates lines.
    std::string sText;
    bool bUseImage = false;
    bool bImageLoaded = false;
    bool bOwnsImageTexture = true;
    bool bImageLinearFilter = true;
    ImageFitMode ImageFit = ImageFitStretch;
    ImagePlacement ImagePosition = ImagePlacementFill;
    // Pixels; negative counts as 0.
    double ImagePaddingPx = 0.0;
    double TextLeadingInsetPx = 0.0;
    unsigned ImageTexID = 0;
    int ImageWidth = 0;
    int ImageHeight = 0;
    // Loaded by Init when set before it.
    std::string sImagePath;
    Signal<> SignalButtonClick;
    Signal<> SignalButtonRightClick;
    Signal<> SignalButtonRelease;
    Signal<> SignalButtonDoubleClick;
    Signal<> SignalButtonMouseOver;
    Signal<> SignalButtonMouseOut;
    // Outline width in pixels; 0 or less draws none.
    double BorderWidth = 5.0;
    double TextPaddingPx = 8.0;
    // Text size in pixels; 0 or less fits it to the height.
    int FontPx = 0;
    bool bScaleFontWithControl = true;
    bool bWrapText = false;
    // Centre even when the longest line is longer than 16 bytes.
    bool bCenterLongText = false;
    // 0 or less: as many as fit.
    int MaxVisibleLines = 0;
    TextAlign Alignment = TextAlignCenter;
    bool bUseCustomHoverButtonColor = false;
    bool bDrawButtonBackground = true;
    bool bUseBevel = false;
    BevelStyle ButtonBevelStyle = BevelStyleRaised;
    // Pixels.
    double BevelInsetPx = 2.0;
    double BevelLineWidth = 2.0;
    // Pressed: set by a left press, cleared by the left release and by leaving.
    bool bClicked = false;

protected:
    // Active, visible, focused, neither Control nor Alt held, and an activation key.
    bool TakesActivationKey(int KeySym, bool ControlMod, bool AltMod) const;
    // Body, image, outline and bevel without the label (derived widgets draw their own).
    void RenderWithoutText(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY);

private:
    void DrawImage(double X1, double Y1, double X2, double Y2, double DeltaX, double DeltaY) const;
    void DrawBevel(double X1, double Y1, double X2, double Y2, double DeltaX, double DeltaY) const;
    void DrawText(double X1, double Y1, double X2, double Y2, double DeltaX, double DeltaY) const;
};
