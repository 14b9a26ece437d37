// Sections, in order: [Life cycle], [Textures], [Time and position], [Pointer], [Drawing]
#include "widgets/glthumbnailstrip.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glwidget_draw.h"

using GLWidgetDraw::WithAlpha;

namespace {

// The pointer shape the strip asks for while it has the pointer.
constexpr int kScrubCursor = 11;

// 0 .. 1; not finite counts as 0.
double Limit01(double V)
{
    return std::isfinite(V) ? std::clamp(V, 0.0, 1.0) : 0.0;
}

// Sets the strip's pointer shape and marks the pointer as handled for this pass; does nothing
// without pTarvik.
void ClaimPointer()
{
    if (!p || !p->pTarvik)
        return;
    p->pTarvik->SetCursor(kScrubCursor, true);
    p->pTarvik->MarkChildWindowProcessed();
}

Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

} // namespace

std::string FormatStripTime(double Seconds)
{
    if (!std::isfinite(Seconds))
        Seconds = 0.0;
    // Far beyond any media; keeps the rounding inside long long.
    const long long s = std::llround(std::min(std::max(Seconds, 0.0), 1e15));
    char Text[48];
    if (s < 3600)
        std::snprintf(Text, sizeof Text, "%02lld:%02lld", s / 60, s % 60);
    else
        std::snprintf(Text, sizeof Text, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return Text;
}

// The width is clamped first and the height follows from it, so the aspect ratio survives the
// limits: 160 x 90 asks for 464, gets 455 and a height of about 256; 80 x 45 asks for 232, gets
// 280 and 157.5. A size without area gives 0 x 0.
void StripPopupSizePx(int Width, int Height, double& OutWidthPx, double& OutHeightPx)
{
    OutWidthPx = OutHeightPx = 0.0;
    if (Width <= 0 || Height <= 0)
        return;
    OutWidthPx = std::clamp(2.9 * Width, 280.0, 455.0);
    OutHeightPx = OutWidthPx * Height / Width;
}

void DrawTexturedRect(unsigned Texture, double X1, double Y1, double X2, double Y2)
{
    if (Texture == 0)
        return;
    GLWidgetDraw::DrawTexturedQuad(Texture, X1, Y1, X2, Y2, 0.0, 0.0, 1.0, 1.0);
}

// ----
// [Life cycle]
// ----

GLThumbnailStrip::GLThumbnailStrip() = default;

GLThumbnailStrip::GLThumbnailStrip(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID))
{
}

GLThumbnailStrip::~GLThumbnailStrip()
{
    // Textures belong to a GL context that may be gone by now; Destroy deletes them.
    UploadedThumbnails.clear();
    DeleteColours();
}

bool GLThumbnailStrip::Init()
{
    if (!GLChildWindow::Init())
        return false;
    // A second Init would otherwise leak the colours of the first.
    DeleteColours();
    const GLColor Warning = GLTheme::SemanticAccent(GLTheme::ToneWarning);
    pBackColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pFrameColor = new GLColor(GLTheme::SemanticFill(GLTheme::ToneInfo));
    pPlayedShadeColor = new GLColor(WithAlpha(GLTheme::SemanticAccent(GLTheme::ToneInfo), 0.18f));
    pCursorColor = new GLColor(Warning);
    pHoverColor = new GLColor(WithAlpha(Warning, 0.92f));
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pBorderFocusColor = new GLColor(GLTheme::FocusBorderColor());
    return true;
}

void GLThumbnailStrip::Destroy()
{
    // Deletes GL names, so the context must still be current here; the destructor does not do this
    // part.
    ReleaseTextures();
    GLChildWindow::Destroy();
    DeleteColours();
}

void GLThumbnailStrip::DeleteColours()
{
    // Goes over the addresses of the members, so that the null reaches them and a repeated call
    // deletes nothing twice. A new owned colour has to be added to this list.
    for (GLColor** Colour : {&pBackColor, &pFrameColor, &pPlayedShadeColor, &pCursorColor, &pHoverColor, &pTextColor,
                             &pBorderColor, &pBorderFocusColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

void GLThumbnailStrip::SetPlaybackState(double NewCurrentTimeSec, double NewDurationSec)
{
    // The duration is settled first because the current time is clamped to it: 12 s of 10 s
    // becomes 10 s. While dragging, the preview time belongs to the pointer and playback must not
    // pull it away.
    DurationSec = std::isfinite(NewDurationSec) ? std::max(NewDurationSec, 0.0) : 0.0;
    CurrentTimeSec = std::isfinite(NewCurrentTimeSec) ? std::clamp(NewCurrentTimeSec, 0.0, DurationSec) : 0.0;
    if (!bDragging)
        PreviewTimeSec = CurrentTimeSec;
}

// ----
// [Textures]
// ----

bool GLThumbnailStrip::SyncThumbnails()
{
    if (!ThumbnailProvider)
        return false;
    std::vector<GLVideo::TimelineThumbnail> Delivered;
    std::uint64_t Revision = 0;
    // An unchanged revision ends the call before any GL work, which matters because Render comes
    // here each frame. ReleaseTextures leaves the stored revision at 0, so a delivery numbered 0
    // counts as already uploaded after it.
    if (!ThumbnailProvider(Delivered, Revision) || Revision == UploadedRevision)
        return false;

    ReleaseTextures();
    UploadedThumbnails.reserve(Delivered.size());
    Rend* R = Renderer();
    // The renderer keeps its own idea of the bound texture: what it batched is drawn first,
    // and it forgets its cache afterwards.
    if (R)
        R->flushFrame();
    // Stays 0 if the query fails; the size test below then skips every thumbnail.
    GLint MaxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxSide);
    // Errors left by others would be taken for ours.
    for (int Guard = 0; Guard < 16 && glGetError() != GL_NO_ERROR; ++Guard) {
    }
    for (const GLVideo::TimelineThumbnail& Thumb : Delivered) {
        if (Thumb.Width <= 0 || Thumb.Height <= 0 || Thumb.Width > MaxSide || Thumb.Height > MaxSide)
            continue;
        // Four bytes per pixel, so 160 x 90 needs 57600. A shorter buffer is skipped, as
        // glTexImage2D would read past its end.
        const size_t Needed = static_cast<size_t>(Thumb.Width) * static_cast<size_t>(Thumb.Height) * 4u;
        if (Thumb.PixelsBGRA.size() < Needed)
            continue;
        GLuint Texture = 0;
        glGenTextures(1, &Texture);
        if (Texture == 0)
            continue;
        glBindTexture(GL_TEXTURE_2D, Texture);
        // Only level 0 is supplied, and GL's default minifying filter expects mipmaps: without
        // this line the texture would be incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Thumb.Width, Thumb.Height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     Thumb.PixelsBGRA.data());
        // Checked per thumbnail, so a failed one gives its name back and the others still load.
        if (glGetError() != GL_NO_ERROR) {
            glBindTexture(GL_TEXTURE_2D, 0);
            glDeleteTextures(1, &Texture);
            continue;
        }
        // Keeps the order of delivery, which is also the order of the cells from left to right.
        UploadedThumbnails.push_back({Thumb.TimeSec, Thumb.Width, Thumb.Height, Texture});
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (R)
        R->invalidateGLStateCache();
    // Stored even when some thumbnails were skipped, so they are not tried again on each frame but
    // only with the next revision.
    UploadedRevision = Revision;
    return true;
}

// Also forgets the revision, so the next SyncThumbnails uploads again even if the provider still
// delivers the same one. Pointers from FindNearestThumbnail are invalid afterwards.
void GLThumbnailStrip::ReleaseTextures()
{
    const bool bAny = std::any_of(UploadedThumbnails.begin(), UploadedThumbnails.end(),
                                  [](const UploadedThumbnail& U) { return U.TextureID != 0; });
    Rend* R = bAny ? Renderer() : nullptr;
    // Quads batched with these textures are drawn before the names go.
    if (R)
        R->flushFrame();
    for (const UploadedThumbnail& U : UploadedThumbnails)
        if (U.TextureID != 0)
            glDeleteTextures(1, &U.TextureID);
    if (R)
        R->invalidateGLStateCache();
    UploadedThumbnails.clear();
    UploadedRevision = 0;
}

// ----
// [Time and position]
// ----

double GLThumbnailStrip::TimeForMouse(double MouseX) const
{
    double W = 1.0, H = 1.0, DX = 0.0, DY = 0.0;
    GLWidgetDraw::ScreenSize(W, H);
    // LX1 and LX2 are stored without the window's preview shift, so it is added here to match the
    // place where the strip is seen.
    GetActiveWindowPreviewDelta(DX, DY);
    const double X1 = LX1 + DX + PaddingPx / W, X2 = LX2 + DX - PaddingPx / W;
    if (!(DurationSec > 0.0))
        return 0.0;
    // With 120 s between -0.5 and 0.5, a pointer at 0.25 is three quarters along and gives 90 s.
    // Outside the strip the result stays at 0 or the full duration, which lets a drag run past the
    // ends.
    return DurationSec * Limit01((MouseX - X1) / std::max(X2 - X1, 1e-9));
}

// The reverse of TimeForMouse, with the same insets: 30 s of 120 s between -0.5 and 0.5 lands on
// -0.25. Without a duration it is the left edge.
double GLThumbnailStrip::XForTime(double TimeSec) const
{
    double W = 1.0, H = 1.0, DX = 0.0, DY = 0.0;
    GLWidgetDraw::ScreenSize(W, H);
    GetActiveWindowPreviewDelta(DX, DY);
    const double X1 = LX1 + DX + PaddingPx / W, X2 = LX2 + DX - PaddingPx / W;
    if (DurationSec <= 1e-9)
        return X1;
    return X1 + (X2 - X1) * Limit01(TimeSec / DurationSec);
}

// Null when nothing is uploaded. With thumbnails at 0, 10 and 20 s, a time of 15 s picks the one
// at 10 s. The pointer leads into UploadedThumbnails and holds only until that list changes.
const GLThumbnailStrip::UploadedThumbnail* GLThumbnailStrip::FindNearestThumbnail(double TimeSec) const
{
    const UploadedThumbnail* Best = nullptr;
    double BestDistance = 0.0;
    for (const UploadedThumbnail& U : UploadedThumbnails) {
        const double Distance = std::fabs(U.TimeSec - TimeSec);
        // Strictly nearer only: on equal distance the earlier one stays.
        if (!Best || Distance < BestDistance) {
            Best = &U;
            BestDistance = Distance;
        }
    }
    return Best;
}

// ----
// [Pointer]
// ----

void GLThumbnailStrip::EventMouseOut()
{
    // Leaves bDragging alone, so a drag goes on when the pointer leaves the strip.
    bHasMouseOver = false;
    bHover = false;
}

// Compares the button with its previous state: a press inside starts a drag, holding it emits
// previews, and the release emits the commit. It relies on the rectangle stored by the last
// Render.
void GLThumbnailStrip::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    // With no area there is no position to turn into a time, so a running drag is dropped without
    // a commit.
    if (!(LX2 > LX1) || !(LY1 > LY2)) {
        bDragging = false;
        bHover = false;
        return;
    }
    if (!p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    const double X = M.X3D, Y = M.Y3D;
    // Y grows upwards, so LY2 is the lower edge and LY1 the upper one.
    const bool bInside = X >= LX1 + DX && X <= LX2 + DX && Y >= LY2 + DY && Y <= LY1 + DY;
    bHover = bInside;
    if (bInside)
        HoverTimeSec = TimeForMouse(X);
    const bool bDown = M.pButton[0], bWasDown = M.pPrevButton[0];

    // Only the press itself counts: a button pressed elsewhere and moved onto the strip while held
    // starts nothing.
    if (bDown && !bWasDown && bInside) {
        if (p->pTarvik) {
            p->pTarvik->ClearWindowFocus();
            p->pTarvik->MarkChildWindowProcessed();
        }
        // Set after ClearWindowFocus, so that call cannot undo it.
        bHasFocus = true;
        bDragging = true;
        PreviewTimeSec = TimeForMouse(X);
        SignalSeekPreview.emit(PreviewTimeSec);
    }
    // Does not ask for bInside, so the drag follows the pointer beyond the strip and keeps
    // claiming it there.
    if (bDragging && bDown) {
        PreviewTimeSec = TimeForMouse(X);
        SignalSeekPreview.emit(PreviewTimeSec);
        ClaimPointer();
    }
    if (!bDown) {
        // Reads the position once more, so the committed time is that of the release. If the
        // button was already up in the previous state, the drag ends without a commit.
        if (bDragging && bWasDown) {
            PreviewTimeSec = TimeForMouse(X);
            SignalSeekCommitted.emit(PreviewTimeSec);
        }
        bDragging = false;
    }
    if (bInside)
        ClaimPointer();
}

// ----
// [Drawing]
// ----

void GLThumbnailStrip::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, Top, X2, Bottom))
        Render(X1, Top, X2, Bottom, DeltaX, DeltaY);
}

void GLThumbnailStrip::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                              double DeltaY)
{
    // Stored without the deltas and before the early return, so MouseProcessing sees an empty
    // rectangle too.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    if (!bVisible || !(LX2 > LX1) || !(LY1 > LY2))
        return;
    const bool bUploaded = SyncThumbnails();
    Rend* R = Renderer();
    // pBackColor stands for all the colours: Init creates them together and DeleteColours clears
    // them together.
    if (!R || !pBackColor)
        return;
    const double X1 = LX1 + DeltaX, X2 = LX2 + DeltaX, YTop = LY1 + DeltaY, YBottom = LY2 + DeltaY;
    const auto Damage = [&] {
        R->invalidateRectNDC(float(X1), float(YTop), float(X2), float(YBottom), RenderDamageReason::Animation);
    };
    // The new textures change the look without input.
    if (bUploaded)
        Damage();
    TTF* Font = R->pTTF;
    const int FontSize = FontPx > 0 ? GLTheme::ScaleTextPx(FontPx, 8, 96) : R->FontSmallerPx;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // SX and SY are the size of one pixel in normalised units, as the range -1 to 1 spans the
    // screen: at a width of 1000, 10 pixels are 0.02.
    const double PadX = PaddingPx / W, PadY = PaddingPx / H, GapX = GapPx / W, SX = 2.0 / W, SY = 2.0 / H;

    // The lower limit keeps width and height positive when the padding takes up the whole strip;
    // they are used in divisions below.
    const double StripX1 = X1 + PadX, StripX2 = X2 - PadX, StripW = std::max(StripX2 - StripX1, 1e-9);
    const double StripY1 = YTop - PadY, StripY2 = YBottom + PadY, StripH = std::max(StripY1 - StripY2, 1e-9);
    // During a drag the line, popup and label follow the drag time, as HoverTimeSec stands still
    // once the pointer is outside.
    const double FocusTime = bDragging ? PreviewTimeSec : HoverTimeSec;
    double PlayX = StripX1, HoverX = StripX1;
    if (DurationSec > 1e-9) {
        PlayX = StripX1 + StripW * Limit01(CurrentTimeSec / DurationSec);
        HoverX = StripX1 + StripW * Limit01(FocusTime / DurationSec);
    }

    const GLWidgetDraw::DepthTestOff NoDepth;
    // What the renderer has batched is drawn first and so ends up beneath the strip; its cache is
    // reset because the binding changes here.
    R->flushFrame();
    glBindTexture(GL_TEXTURE_2D, 0);
    R->invalidateGLStateCache();

    GLWidgetDraw::DrawRect(X1, YTop, X2, YBottom, *pBackColor);
    GLWidgetDraw::DrawRect(StripX1, StripY1, PlayX, StripY2, *pPlayedShadeColor);

    if (UploadedThumbnails.empty()) {
        GLWidgetDraw::DrawRect(StripX1, StripY1, StripX2, StripY2, WithAlpha(*pFrameColor, 0.3f));
    } else {
        const double n = static_cast<double>(UploadedThumbnails.size());
        // n cells share the strip with n - 1 gaps: a width of 1.0 with 5 thumbnails and gaps of
        // 0.02 leaves 0.184 each.
        const double CellW = (StripW - (n - 1.0) * GapX) / n;
        // Normalised units per pixel differ across and down: a pixel aspect becomes W / H
        // times wider in normalised units.
        const double PixelToNdc = H / W;
        for (size_t i = 0; i < UploadedThumbnails.size(); ++i) {
            const UploadedThumbnail& U = UploadedThumbnails[i];
            if (U.TextureID == 0 || U.Width <= 0 || U.Height <= 0)
                continue;
            const double Aspect = static_cast<double>(U.Width) / U.Height * PixelToNdc;
            // Fits the image into its cell without distortion. On a 1920 x 1080 screen a 160 x 90
            // image has an aspect of 1.0 here; in a strip 0.2 high with cells 0.15 wide it becomes
            // 0.15 x 0.15, centred with 0.025 free above and below.
            const double DrawW = std::min(Aspect * StripH, CellW);
            const double DrawH = DrawW / Aspect;
            const double CellX1 = StripX1 + static_cast<double>(i) * (CellW + GapX);
            const double ImageX1 = CellX1 + (CellW - DrawW) / 2.0;
            const double ImageTop = StripY1 - (StripH - DrawH) / 2.0;
            DrawTexturedRect(U.TextureID, ImageX1, ImageTop, ImageX1 + DrawW, ImageTop - DrawH);
            GLWidgetDraw::DrawOutline(ImageX1, ImageTop, ImageX1 + DrawW, ImageTop - DrawH, *pFrameColor, 1.5);
        }
    }

    // Drawn after the thumbnails, which would otherwise cover it.
    GLWidgetDraw::DrawLine(PlayX, StripY1, PlayX, StripY2, WithAlpha(*pCursorColor, 1.0f), 2.0);

    if (bHover || bDragging) {
        GLWidgetDraw::DrawLine(HoverX, StripY1, HoverX, StripY2, WithAlpha(*pHoverColor, 0.95f), 1.25);
        const UploadedThumbnail* Near = FindNearestThumbnail(FocusTime);
        if (Near && Near->TextureID != 0 && Near->Width > 0 && Near->Height > 0) {
            double WidthPx = 0.0, HeightPx = 0.0;
            StripPopupSizePx(Near->Width, Near->Height, WidthPx, HeightPx);
            const double PopupW = WidthPx * SX, PopupH = HeightPx * SY;
            const double Gap = 10.0 * SY, Pad = 6.0 * SX;
            const double LabelH = Font ? (std::max(Font->GetCellHeight(FontSize), 1) + 8) * SY : 0.0;
            // Centred on the line but held inside the strip: from -0.5 to 0.5 with a popup 0.4
            // wide, a line at 0.45 would start it at 0.25 and the limit moves that to 0.1. A popup
            // wider than the strip keeps its right edge and sticks out at the left.
            const double PopupX1 = std::min(StripX2 - PopupW, std::max(StripX1, HoverX - PopupW / 2.0));
            const double PopupX2 = PopupX1 + PopupW;
            // The popup is built upwards from the strip: a gap, the row for the time, then the
            // image at the top. Without a font the row has no height.
            const double PopupY2 = StripY1 + Gap;
            const double PopupY1 = PopupY2 + LabelH + PopupH;
            GLWidgetDraw::DrawRect(PopupX1 - Pad, PopupY1 + Pad, PopupX2 + Pad, PopupY2 - Pad,
                                   GLColor(0.03f, 0.05f, 0.08f, 0.96f));
            DrawTexturedRect(Near->TextureID, PopupX1, PopupY1, PopupX2, PopupY1 - PopupH);
            GLWidgetDraw::DrawOutline(PopupX1 - Pad, PopupY1 + Pad, PopupX2 + Pad, PopupY2 - Pad,
                                      WithAlpha(*pHoverColor, 1.0f), 2.0);
            // Shows the thumbnail's own time, which can differ from the pointed time in the label
            // further down.
            if (Font)
                Font->Text3DC(FormatStripTime(Near->TimeSec).c_str(), float((PopupX1 + PopupX2) / 2.0),
                              float(PopupY2 + LabelH / 2.0), 0.063f, FontSize, *pTextColor);
        }
    }

    if (Font) {
        // Both providers may be unset, which counts as not preloading and no progress.
        const bool bPreloading = IsPreloadingProvider ? IsPreloadingProvider() : false;
        const double Progress = PreloadProgressProvider ? PreloadProgressProvider() : 0.0;
        if (bPreloading && UploadedThumbnails.empty()) {
            const std::string Loading =
                "Loading Thumbnails " + std::to_string(std::lround(Limit01(Progress) * 100.0)) + "%";
            // Smaller in a low strip: the line stays inside it.
            int LoadingPx = FontSize;
            // StripH / SY is the strip's height in pixels: at 20, the size drops until a cell is
            // at most 18 high. It stops at 8 even if that is still too tall.
            while (LoadingPx > 8 && Font->GetCellHeight(LoadingPx) > StripH / SY - 2.0)
                --LoadingPx;
            Font->Text3DC(Loading.c_str(), float((StripX1 + StripX2) / 2.0), float((StripY1 + StripY2) / 2.0), 0.07f,
                          LoadingPx, *pTextColor);
            // Thumbnails are on their way: the frames that bring them must be drawn.
            Damage();
        } else if (bHover || bDragging) {
            const std::string Label = FormatStripTime(FocusTime);
            const int CellW = std::max(Font->GetCellWidth(FontSize), 1);
            const int CellH = std::max(Font->GetCellHeight(FontSize), 1);
            // The label holds only digits and colons, so its bytes equal its columns: "01:23" with
            // cells 10 wide needs 50 pixels plus 8 on either side.
            const double BoxW = (static_cast<double>(Label.size()) * CellW + 16.0) * SX;
            const double BoxH = (CellH + 8.0) * SY;
            // Held within the widget's outer edges, not the padded strip, so it can stay centred a
            // little longer than the popup.
            const double BoxX1 = std::min(X2 - BoxW, std::max(X1, HoverX - BoxW / 2.0)), BoxX2 = BoxX1 + BoxW;
            const double BoxTop = StripY1 - 0.25 * BoxH, BoxBottom = BoxTop - BoxH;
            GLWidgetDraw::DrawRect(BoxX1, BoxTop, BoxX2, BoxBottom, GLColor(0.03f, 0.05f, 0.08f, 0.94f));
            GLWidgetDraw::DrawOutline(BoxX1, BoxTop, BoxX2, BoxBottom, WithAlpha(*pHoverColor, 0.98f), 1.0);
            Font->Text3DC(Label.c_str(), float((BoxX1 + BoxX2) / 2.0), float((BoxTop + BoxBottom) / 2.0), 0.073f,
                          FontSize, *pTextColor);
        }
    }

    // Comes last, so the border lies over whatever reaches the edge.
    GLWidgetDraw::DrawOutline(X1, YTop, X2, YBottom, bHasFocus ? *pBorderFocusColor : *pBorderColor, BorderWidth);
}
