// GLButton: the text lines of buttons, labels and tooltips (cut at "\n", wrapped to a width),
// life cycle, the image (loaded or a shared texture), pointer and activation-key events, and
// drawing of the body, image, bevel and text. The toggle, multi-state toggle and key capture
// buttons derive from it and draw through these same functions.
//
// Sections, in order: [Text lines], [Life cycle], [Image], [Events], [Drawing]
#include "widgets/glbutton.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "core/core.h"
#include "core/rend.h"
#include "gfx/image_decode.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/gltexture_upload.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

namespace {

// The cast is required: std::isspace is undefined for negative values, and where char is signed
// the bytes of a multi-byte UTF-8 character are negative.
bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Bytes from Pos of the longest run of whole characters within MaxBytes; at least one
// character, so a piece is never empty and never ends inside a character.
size_t WholeCharactersWithin(const std::string& Line, size_t Pos, size_t MaxBytes)
{
    const int End = int(Line.size());
    int Index = int(Pos);
    // Steps over whole characters and stops before the one that would pass MaxBytes. With MaxBytes
    // 4 and three 2-byte characters it takes two; the third would make 6 bytes.
    while (Index < End) {
        const int Next = GLUtf8::NextIndex(Line, Index, End);
        if (size_t(Next) - Pos > MaxBytes)
            break;
        Index = Next;
    }
    // Nothing fitted, as when MaxBytes is 1 and the character has 2 bytes. Taking it anyway keeps
    // WrapLabelLine moving: a length of 0 would leave its Pos unchanged and its loop without end.
    if (size_t(Index) == Pos)
        Index = GLUtf8::NextIndex(Line, Index, End);
    return size_t(Index) - Pos;
}

} // namespace

// ----
// [Text lines]
// ----

std::vector<std::string> SplitLabelLines(const std::string& Text)
{
    std::vector<std::string> Lines;
    size_t Start = 0;
    while (true) {
        const size_t Cut = Text.find('\n', Start);
        // The part after the last "\n" is pushed even when empty, so the result has one entry more
        // than the text has "\n": "a\n" gives "a" and "".
        if (Cut == std::string::npos) {
            Lines.push_back(Text.substr(Start));
            return Lines;
        }
        Lines.push_back(Text.substr(Start, Cut - Start));
        Start = Cut + 1;
    }
}

void WrapLabelLine(const std::string& Line, int MaxChars, std::vector<std::string>& Out)
{
    const size_t Max = size_t(std::max(1, MaxChars));
    if (Line.size() <= Max) {
        Out.push_back(Line);
        return;
    }
    size_t Pos = 0;
    while (true) {
        // A cut stops in front of its space, so that space is dropped here on the next pass.
        // Reaching the end this way adds no piece, so whitespace left over after a cut makes no
        // empty line.
        while (Pos < Line.size() && IsSpace(Line[Pos]))
            ++Pos;
        if (Pos >= Line.size())
            return;
        const size_t Limit = Pos + Max;
        if (Limit >= Line.size()) {
            Out.push_back(Line.substr(Pos));
            return;
        }
        // The search starts one past the last byte allowed, because a space there means the word
        // before it just fits. "hello world" at 8 bytes: Line[8] is "r", the search goes back to
        // the space at 5 and "hello" is pushed; the next pass skips the space and pushes "world".
        size_t Space = Limit;
        while (Space > Pos && Line[Space] != ' ')
            --Space;
        const size_t Length = Space > Pos ? Space - Pos : WholeCharactersWithin(Line, Pos, Max);
        Out.push_back(Line.substr(Pos, Length));
        Pos += Length;
    }
}

std::vector<std::string> WrapLabelLines(const std::string& Text, int MaxChars)
{
    std::vector<std::string> Out;
    for (const std::string& Line : SplitLabelLines(Text))
        WrapLabelLine(Line, MaxChars, Out);
    if (Out.empty())
        Out.emplace_back();
    return Out;
}

// ----
// [Life cycle]
// ----

GLButton::GLButton() = default;

GLButton::GLButton(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLButton::~GLButton() = default;

bool GLButton::Init()
{
    GLChildWindow::Init();
    pBorderColor = new GLColor(0.5f, 0.5f, 0.5f, 1.0f);
    const GLColor& Focus = GLTheme::FocusBorderColor();
    // Copies the theme's colour into a GLColor of the button's own, since Destroy deletes every
    // palette entry. A later change of the theme's colour does not reach this copy.
    pBorderColorFocussed = new GLColor(Focus.R, Focus.G, Focus.B, Focus.Alpha);
    pBorderColorClicked = new GLColor(1.0f, 1.0f, 0.0f, 1.0f);
    pTextColor = new GLColor(0.0f, 0.0f, 0.0f, 1.0f);
    pButtonColor = new GLColor(0.6f, 0.3f, 0.0f, 1.0f);
    pButtonColorFocussed = new GLColor(0.68f, 0.38f, 0.02f, 1.0f);
    pButtonColorClicked = new GLColor(0.8f, 0.8f, 0.0f, 1.0f);
    pBevelHighlightColor = new GLColor(1.0f, 1.0f, 1.0f, 1.0f);
    pBevelShadowColor = new GLColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Overwrites whatever sText held, so a caption has to be set after Init.
    sText = "ButtonID = " + std::to_string(long(ChildWindowID));
    // The path goes in as a copy because SetImage takes a reference and starts with ClearImage,
    // which empties sImagePath. Passing the member itself would leave SetImage with an empty path
    // and no image.
    if (!sImagePath.empty())
        SetImage(std::string(sImagePath));
    return true;
}

void GLButton::Destroy()
{
    // Needs the GL context to be current, since an owned texture is deleted here. The palette
    // pointers end up null, so a later Render stops at its pButtonColor test and a second Destroy
    // deletes no colour twice.
    ClearImage();
    GLChildWindow::Destroy();
    for (GLColor** Colour : {&pBorderColor, &pBorderColorFocussed, &pBorderColorClicked, &pTextColor, &pButtonColor,
                             &pButtonColorFocussed, &pButtonColorClicked, &pBevelHighlightColor, &pBevelShadowColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Image]
// ----

bool GLButton::SetImage(const std::string& ImagePath)
{
    // The old image goes before the new one is tried, so after a failed load the button has no
    // image at all, not the previous one.
    ClearImage();
    if (ImagePath.empty())
        return false;
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    std::string Error;
    // The decoder's output is checked as well as its return value. RGBA takes 4 bytes a pixel, so
    // 64 x 32 needs at least 8192 bytes; the product is formed in size_t so that it does not
    // overflow int.
    if (!LoadImageRGBAFromFile(ImagePath, Pixels, Width, Height, &Error) || Width <= 0 || Height <= 0 ||
        Pixels.size() < size_t(Width) * size_t(Height) * 4) {
        if (Error.empty())
            Error = "decoded image has invalid dimensions";
        Core::Info("<Error> GLButton::SetImage() - Could not load image '%s' (%s)\n", ImagePath.c_str(), Error.c_str());
        bUseImage = false;
        bImageLoaded = false;
        return false;
    }
    std::string Reason;
    const unsigned Texture = GLTextureUpload::Upload(Pixels, Width, Height, bImageLinearFilter, Reason);
    const bool bValid = Texture != 0;
    ImageTexID = Texture;
    if (!bValid) {
        if (p)
            Core::Info("<Warning> GLButton::SetImage() - OpenGL rejected texture '%s' (%s); using text fallback.\n",
                       ImagePath.c_str(), Reason.c_str());
        ClearImage();
        return false;
    }
    ImageWidth = Width;
    ImageHeight = Height;
    sImagePath = ImagePath;
    bOwnsImageTexture = true;
    bUseImage = true;
    bImageLoaded = true;
    return true;
}

void GLButton::SetSharedImageTexture(unsigned TextureID, int Width, int Height, const std::string& ImagePath)
{
    // Must come first: it deletes a texture the button owned until now and sets bOwnsImageTexture
    // back to true, so the flag can only be cleared afterwards. A size or ID of 0 is stored but
    // leaves the image undrawn.
    ClearImage();
    ImageTexID = TextureID;
    ImageWidth = Width;
    ImageHeight = Height;
    sImagePath = ImagePath;
    bOwnsImageTexture = false;
    bUseImage = bImageLoaded = Width > 0 && Height > 0 && TextureID != 0;
}

void GLButton::ClearImage()
{
    if (ImageTexID != 0 && bOwnsImageTexture) {
        const GLuint Texture = ImageTexID;
        glDeleteTextures(1, &Texture);
    }
    bOwnsImageTexture = true;
    bUseImage = false;
    bImageLoaded = false;
    ImageTexID = 0;
    ImageWidth = 0;
    ImageHeight = 0;
    sImagePath.clear();
}

// ----
// [Events]
// ----

void GLButton::EventMouseOver()
{
    // Handlers run before bHasMouseOver changes and so see the old state; leaving, pressing and
    // releasing keep the same order for their flags. A handler must leave the button alive,
    // because its fields are written after the signal.
    SignalButtonMouseOver.emit();
    bHasMouseOver = true;
}

void GLButton::EventMouseOut()
{
    Core::Info("GLButton::EventMouseOut(), ChildWindowID = %ld\n", long(ChildWindowID));
    SignalButtonMouseOut.emit();
    bClicked = false;
    bHasMouseOver = false;
}

void GLButton::EventMouseClick(int ButtonID, double x, double y)
{
    Core::Info("GLButton::EventMouseClick(), ChildWindowID = %ld\n", long(ChildWindowID));
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID == 0) {
        SignalButtonClick.emit();
        bClicked = true;
    } else if (ButtonID == 2) {
        SignalButtonRightClick.emit();
    }
}

void GLButton::EventMouseRelease(int ButtonID, double x, double y)
{
    (void)x, (void)y;
    Core::Info("GLButton::EventMouseRelease(), ChildWindowID = %ld\n", long(ChildWindowID));
    // The release is reported whether or not bClicked is set, so one that arrives after
    // EventMouseOut has cleared the press still emits.
    if (ButtonID == 0) {
        SignalButtonRelease.emit();
        bClicked = false;
    }
}

void GLButton::EventMouseDoubleClick(int ButtonID)
{
    (void)ButtonID;
    Core::Info("GLButton::EventMouseDoubleClick(), ChildWindowID = %ld\n", long(ChildWindowID));
    SignalButtonDoubleClick.emit();
}

int GLButton::SmallestCaptionPx()
{
    return GLTheme::ScaleTextPx(p && p->pRend ? p->pRend->FontSmallerPx : 14, 8, 256);
}

double GLButton::MinCaptionWidthPx() const
{
    TTF* Font = Text();
    if (!Font)
        return 0.0;
    // Only the widest line counts, in display columns as in DrawText's eliding. With 10 columns,
    // 7-pixel cells, 8 pixels of padding and no inset the result is 70 + 8 + 1 = 79; DrawText then
    // has 71 pixels, room for floor(71 / 7) = 10 columns. The extra pixel keeps rounding from
    // losing the last column.
    int Cells = 0;
    for (const std::string& Line : SplitLabelLines(sText))
        Cells = std::max(Cells, GLUtf8::DisplayWidth(Line));
    // DrawText's room: the width less the padding and the leading inset.
    return double(Cells) * CellWidth(Font, std::max(8, SmallestCaptionPx())) + TextPaddingPx +
           std::max(0.0, TextLeadingInsetPx) + 1.0;
}

bool GLButton::IsActivationKey(int KeySym)
{
    const auto Key = sdl_compat::SDL_Keycode(KeySym);
    return Key == sdl_compat::SDLK_RETURN || Key == sdl_compat::SDLK_SPACE || Key == sdl_compat::SDLK_KP_ENTER;
}

bool GLButton::TakesActivationKey(int KeySym, bool ControlMod, bool AltMod) const
{
    return bActive && bVisible && bHasFocus && !ControlMod && !AltMod && IsActivationKey(KeySym);
}

bool GLButton::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)ShiftMod;
    if (!TakesActivationKey(KeySym, ControlMod, AltMod))
        return false;
    // Sends both signals at once, in the order a mouse press and release would give. bClicked is
    // left alone, so activation by key does not show the pressed colours.
    SignalButtonClick.emit();
    SignalButtonRelease.emit();
    return true;
}

// ----
// [Drawing]
// ----

void GLButton::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    // The call goes to the virtual overload, so a derived button is drawn by its own Render.
    // Nothing is drawn when no place is found.
    if (PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLButton::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                      double DeltaY)
{
    if (!bVisible)
        return;
    // The corners may come in either order; with y up, the top is the larger y. The stored
    // rectangle includes the Delta and is updated only while visible, so a hidden button keeps its
    // last one.
    const double L = std::min(OffsetX1, OffsetX2) + DeltaX, R = std::max(OffsetX1, OffsetX2) + DeltaX;
    const double T = std::max(OffsetY1, OffsetY2) + DeltaY, B = std::min(OffsetY1, OffsetY2) + DeltaY;
    LX1 = L;
    LY1 = T;
    LX2 = R;
    LY2 = B;
    if (!pButtonColor)
        return; // before Init

    const bool bHover = bHasMouseOver;
    // Pressed wins over hover, and hover over focus. With bUseCustomHoverButtonColor set, focus
    // alone leaves the body unchanged and only the outline shows it.
    GLColor Body = *pButtonColor;
    if (bClicked)
        Body = *pButtonColorClicked;
    else if (bHover)
        Body = bUseCustomHoverButtonColor ? *pButtonColorFocussed : Brighten(*pButtonColor, 0.08f);
    else if (bHasFocus && !bUseCustomHoverButtonColor)
        Body = Brighten(*pButtonColor, 0.08f);
    if (bDrawButtonBackground)
        DrawRect(L, T, R, B, Body);
    if (bUseImage && bImageLoaded && ImageTexID != 0)
        DrawImage(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);

    // The clip object lives to the end of the function, so it covers the outline, bevel and text
    // but not the body and image. Those three are drawn after the image so that it cannot hide
    // them.
    StencilClip Clip(OffsetX1 + DeltaX, OffsetY1 + DeltaY, OffsetX2 + DeltaX, OffsetY2 + DeltaY);
    const GLColor& Outline = bClicked ? *pBorderColorClicked
                                      : ((bHover || bHasFocus) ? *pBorderColorFocussed : *pBorderColor);
    if (BorderWidth > 0.0)
        DrawOutline(OffsetX1 + DeltaX, OffsetY1 + DeltaY, OffsetX2 + DeltaX, OffsetY2 + DeltaY, Outline, BorderWidth);
    if (bUseBevel && p && p->pCoreSDL)
        DrawBevel(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    DrawText(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

void GLButton::RenderWithoutText(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                 double DeltaY)
{
    // The label is swapped out for the call and back afterwards, so DrawText sees an empty string.
    // The class name in the call is needed: a derived Render that uses this function would
    // otherwise be entered again without end.
    std::string Label;
    Label.swap(sText);
    GLButton::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    sText.swap(Label);
}

void GLButton::DrawImage(double X1, double Y1, double X2, double Y2, double DeltaX, double DeltaY) const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    double AX1 = X1 + DeltaX, AY1 = Y1 + DeltaY, AX2 = X2 + DeltaX, AY2 = Y2 + DeltaY;
    // The image gets a square at the left edge, as high as the button less the padding; 2 / W is
    // one pixel in NDC. For a 40-pixel button with padding 4, Side is 32 and the square begins 4
    // pixels in. The minimum of 1 keeps its width positive when the padding uses up the height.
    if (ImagePosition == ImagePlacementLeft) {
        const double L = std::min(X1, X2) + DeltaX;
        const double T = std::max(Y1, Y2) + DeltaY, B = std::min(Y1, Y2) + DeltaY;
        const double Pad = std::max(0.0, ImagePaddingPx);
        const double HeightPx = std::fabs(Y2 - Y1) * H / 2.0;
        const double Side = std::max(1.0, HeightPx - 2.0 * Pad);
        AX1 = L + 2.0 * Pad / W;
        AX2 = AX1 + 2.0 * Side / W;
        AY1 = T - 2.0 * Pad / H;
        AY2 = B + 2.0 * Pad / H;
    }
    // Both sizes are kept above zero because they are divided by. Area is the aspect ratio in
    // pixels; the halves of the two NDC-to-pixel conversions cancel out.
    const double Wn = std::max(std::fabs(AX2 - AX1), 1e-9), Hn = std::max(std::fabs(AY2 - AY1), 1e-9);
    const double Area = (Wn * W) / (Hn * H);
    const double Image = ImageHeight > 0 ? double(ImageWidth) / double(ImageHeight) : 1.0;
    double U1 = 0.0, V1 = 0.0, U2 = 1.0, V2 = 1.0;
    // Contain shrinks the quad about its centre and keeps the whole texture: a square image in 120
    // x 40 pixels (Area 3) gets 40 x 40.
    if (ImageFit == ImageFitContain) {
        const double CX = 0.5 * (AX1 + AX2), CY = 0.5 * (AY1 + AY2);
        if (Area > Image) {
            const double Half = 0.5 * Image * Hn * H / W;
            AX1 = CX - Half;
            AX2 = CX + Half;
        } else {
            const double Half = 0.5 * (Wn / Image) * (W / H);
            AY1 = CY + Half;
            AY2 = CY - Half;
        }
    } else if (ImageFit == ImageFitCover) {
        // Cover keeps the quad and trims the texture instead: in the same 120 x 40 case V runs
        // from 1/3 to 2/3, the middle third of the image.
        if (Area > Image) {
            V1 = (1.0 - Image / Area) / 2.0;
            V2 = 1.0 - V1;
        } else {
            U1 = (1.0 - Area / Image) / 2.0;
            U2 = 1.0 - U1;
        }
    }
    DrawTexturedQuad(ImageTexID, AX1, AY1, AX2, AY2, U1, V1, U2, V2);
}

void GLButton::DrawBevel(double X1, double Y1, double X2, double Y2, double DeltaX, double DeltaY) const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double WidthPx = std::fabs(X2 - X1) * W / 2.0, HeightPx = std::fabs(Y2 - Y1) * H / 2.0;
    // Below 44 pixels on the shorter side the edge strips are at most 2 pixels thick and the
    // style's inner decoration is left out.
    const bool bLarge = std::min(WidthPx, HeightPx) >= 44.0;
    double Thick = std::max(1.0, BevelLineWidth);
    if (!bLarge)
        Thick = std::min(Thick, 2.0);
    const double UX = 2.0 * Thick / W, UY = 2.0 * Thick / H;
    const double Inset = std::max(0.5, BevelInsetPx);
    const double BL = std::min(X1, X2) + DeltaX + 2.0 * Inset / W, BR = std::max(X1, X2) + DeltaX - 2.0 * Inset / W;
    const double BT = std::max(Y1, Y2) + DeltaY - 2.0 * Inset / H, BB = std::min(Y1, Y2) + DeltaY + 2.0 * Inset / H;

    // A value outside the enum is drawn as raised.
    const int Style = (ButtonBevelStyle >= BevelStyleRaised && ButtonBevelStyle <= BevelStyleEdgeOnly)
                          ? int(ButtonBevelStyle)
                          : int(BevelStyleRaised);
    const GLColor& Light = *pBevelHighlightColor;
    const GLColor& Dark = *pBevelShadowColor;
    const bool bInset = Style == BevelStyleInset;
    const GLColor& TopLeft = bInset ? Dark : Light;
    const GLColor& BottomRight = bInset ? Light : Dark;
    // Later strips cover earlier ones where they meet, so the bottom-left and top-right corners
    // take the BottomRight colour.
    DrawRect(BL, BT, BR, BT - UY, TopLeft);
    DrawRect(BL, BT, BL + UX, BB, TopLeft);
    DrawRect(BL, BB + UY, BR, BB, BottomRight);
    DrawRect(BR - UX, BT, BR, BB, BottomRight);
    if (!bLarge)
        return;

    const auto InnerOutline = [&](double K, const GLColor& Colour) {
        const double L = std::min(BL + K * UX, BR), R = std::max(BR - K * UX, BL);
        const double T = std::max(BT - K * UY, BB), B = std::min(BB + K * UY, BT);
        DrawOutline(L, T, R, B, Colour, std::max(1.0, 0.65 * Thick));
    };
    switch (Style) {
    case BevelStyleInset:
        InnerOutline(2.0, Light);
        break;
    case BevelStyleSplit: {
        const double Mid = 0.5 * (BT + BB);
        DrawRect(BL + UX, Mid, BR - UX, std::max(Mid - 2.0 * UY, BB), Dark);
        InnerOutline(2.2, Light);
        break;
    }
    case BevelStyleDiagonal: {
        // The legs are five thicknesses long, but at most 22% of the width and 36% of the height,
        // so the two corner triangles stay apart.
        const double DX = std::min(5.0 * UX, 0.22 * (BR - BL)), DY = std::min(5.0 * UY, 0.36 * (BT - BB));
        DrawTriangle(BL + UX, BT - UY, BL + UX + DX, BT - UY, BL + UX, BT - UY - DY, Light);
        DrawTriangle(BR - UX, BB + UY, BR - UX - DX, BB + UY, BR - UX, BB + UY + DY, Dark);
        break;
    }
    case BevelStyleFrame:
        InnerOutline(2.0, Dark);
        InnerOutline(3.3, Light);
        break;
    default:
        break;
    }
}

void GLButton::DrawText(double X1, double Y1, double X2, double Y2, double DeltaX, double DeltaY) const
{
    TTF* Font = Text();
    if (!Font)
        return;
    ScissorOn Scissor;
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double L = std::min(X1, X2), R = std::max(X1, X2);
    // TextPaddingPx / W is half the padding, so TextPaddingPx is the total of both sides: 8 gives
    // 4 pixels left and 4 right. The leading inset counts in full, on the left only.
    const double XL = L + TextPaddingPx / W + 2.0 * std::max(0.0, TextLeadingInsetPx) / W;
    const double AvailW = std::max(1.0, std::fabs(R - TextPaddingPx / W - XL) * W / 2.0);
    const double AvailH = std::fabs(Y1 - Y2) * H / 2.0;

    int Size = 0;
    // For a button 40 pixels high this gives 22 for a short caption, 19 for a longer one and 15
    // with wrapping. The length test counts the bytes of the whole text, "\n" included.
    if (FontPx <= 0) {
        const double F = bWrapText ? 0.38 : (sText.size() <= 10 ? kShortCaptionHeightShare : 0.48);
        Size = int(std::floor(F * AvailH));
    } else if (bScaleFontWithControl) {
        // FontPx is taken as the size for a button 1.2 times as high as the small font. With
        // FontPx 16, a small font of 16 and 48 pixels of height the factor is 48 / 19.2 = 2.5, so
        // the size is 40.
        const double Small = p && p->pRend ? p->pRend->FontSmallPx : 16;
        Size = int(std::lround(FontPx * std::clamp(AvailH / std::max(1.0, 1.2 * Small), 0.5, 4.0)));
    } else {
        Size = FontPx;
    }
    Size = GLTheme::ScaleTextPx(Size, 8, 256);

    std::vector<std::string> Lines;
    if (bWrapText)
        Lines = WrapLabelLines(sText, std::max(4, int(std::floor(AvailW / CellWidth(Font, Size)))));
    else
        Lines = SplitLabelLines(sText);
    // Lines are wrapped and counted at the size before shrinking, and this is not redone at the
    // smaller size. With 40 pixels of height and a cell height of 16, floor(40 / 18.4) = 2 lines
    // stay; the rest are dropped without a mark.
    const size_t Limit = MaxVisibleLines > 0
                             ? size_t(MaxVisibleLines)
                             : size_t(std::max(1.0, std::floor(std::max(1.0, AvailH) /
                                                               std::max(1.0, 1.15 * CellHeight(Font, Size)))));
    if (Lines.size() > Limit)
        Lines.resize(Limit);

    // Measured in bytes, so a caption with multi-byte characters counts as longer than its columns
    // and shrinks sooner.
    size_t Longest = 1;
    for (const std::string& Line : Lines)
        Longest = std::max(Longest, Line.size());
    const size_t Count = std::max<size_t>(1, Lines.size());
    // A caption that does not fit shrinks no smaller than the theme's smallest text; past
    // that it is elided, so it stays as readable as the text around it.
    const int ThemePx = SmallestCaptionPx();
    // Taking the smaller value keeps a small size from being raised: at size 10 with a theme
    // minimum of 14 the loop does not run.
    const int Smallest = std::min(Size, std::max(8, ThemePx));
    while (Size > Smallest) {
        if (double(Longest) * CellWidth(Font, Size) <= 0.92 * AvailW &&
            double(Count) * CellHeight(Font, Size) * 1.15 <= 0.9 * AvailH)
            break;
        --Size;
    }

    // At that size a line still too wide ends in "..." inside the button rather than running
    // under its neighbour.
    const int FitColumns = std::max(1, int(std::floor(AvailW / std::max(1.0, double(CellWidth(Font, Size))))));
    for (std::string& Line : Lines)
        if (GLUtf8::DisplayWidth(Line) > FitColumns)
            Line = GLUtf8::TruncateToWidth(Line, FitColumns, true);

    const double Step = std::max(1.0, 1.15 * CellHeight(Font, Size)) * 2.0 / H;
    const double MidY = 0.5 * (Y1 + Y2) + DeltaY;
    // Longest still holds the byte length from before eliding, so a long caption cut down to a few
    // columns stays left-aligned unless bCenterLongText is set.
    const bool bCentred = Alignment == TextAlignCenter && (Longest <= 16 || bCenterLongText);
    const double CentreX = 0.5 * (X1 + X2) + DeltaX;
    for (size_t i = 0; i < Lines.size(); ++i) {
        // Spreads the lines evenly about the middle, the first on top since y points up: three
        // lines sit at +1, 0 and -1 steps, two at +0.5 and -0.5.
        const float Y = float(MidY + ((double(Count) - 1.0) / 2.0 - double(i)) * Step);
        if (bCentred)
            Font->Text3DC(Lines[i].c_str(), float(CentreX), Y, 0.0f, Size, *pTextColor);
        else
            Font->Text3DL(Lines[i].c_str(), float(DeltaX + XL), Y, 0.0f, Size, *pTextColor);
    }
}
