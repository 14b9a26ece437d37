/*
 * Shows frames fetched from the Provider callback, or wrapped text while there is no texture. The
 * shorter Render derives a rectangle from the host window and hands it to the longer one, which
 * calls SyncTexture, draws the background, then picture or text, then the border. Provider runs
 * inside that call, on the rendering thread, and its revision number decides whether its pixels
 * are uploaded.
 */
#include "camera/glstreampreview.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "camera/glframe_texture.h"
#include "core/core.h"
#include "core/raw_gl_scope.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "ui/glwindow.h"
#include "widgets/glwidget_draw.h"

GLStreamPreview::GLStreamPreview() = default;

GLStreamPreview::GLStreamPreview(unsigned long ID) : GLChildWindow(ID) {}

GLStreamPreview::~GLStreamPreview() = default;

bool GLStreamPreview::Init()
{
    GLChildWindow::Init();
    pBackColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    return true;
}

void GLStreamPreview::Destroy()
{
    ReleaseTexture();
    GLChildWindow::Destroy();
    for (GLColor** Colour : {&pBackColor, &pBorderColor, &pTextColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

void GLStreamPreview::ReleaseTexture()
{
    GLFrameTexture::DeleteTexture(TextureID);
    bTextureInitialized = false;
    TextureWidth = 0;
    TextureHeight = 0;
    // Forgetting the revision lets the same frame be uploaded again into a new texture.
    UploadedRevision = 0;
    UploadPixels.clear();
}

void GLStreamPreview::SyncTexture()
{
    if (!Provider)
        return;
    int Width = 0, Height = 0;
    std::uint64_t Revision = 0;
    if (!Provider(UploadPixels, Width, Height, Revision))
        return;
    if (Revision == 0 || Revision == UploadedRevision || Width <= 0 || Height <= 0 || UploadPixels.empty())
        return;
    // A buffer shorter than its stated size is skipped: the previous picture stays.
    const std::size_t Bytes = std::size_t(Width) * std::size_t(Height) * 4;
    if (UploadPixels.size() < Bytes)
        return;
    // Every fourth byte of a BGRA pixel is alpha. Forcing it to 255 keeps the picture opaque
    // whatever the provider left there; the size check above keeps the loop within the buffer.
    for (std::size_t i = 3; i < Bytes; i += 4)
        UploadPixels[i] = 255;

    const RawGLScope Guard;
    GLFrameTexture::BindFrameTexture(TextureID, bLinearFilter);
    GLFrameTexture::UploadFrame(GL_BGRA, UploadPixels.data(), Width, Height, bTextureInitialized, TextureWidth,
                                TextureHeight);
    glBindTexture(GL_TEXTURE_2D, 0);
    UploadedRevision = Revision;
}

void GLStreamPreview::Render(double DeltaX, double DeltaY)
{
    if (!bVisible || !pParentGLWindow)
        return;
    const GLWindow& Win = *pParentGLWindow;
    double ScreenW = 1.0, ScreenH = 1.0;
    GLWidgetDraw::ScreenSize(ScreenW, ScreenH);
    const double Left = Win.X1 + 0.5 * Win.BorderWidth / ScreenW;
    const double Top = Win.Y1 - 0.5 * Win.TitleBarHeight / ScreenH;
    const double W = Win.X2 - Win.X1, H = Win.Y1 - Win.Y2;
    Render(Left + SX1 * W, Top - SY1 * H, Left + SX2 * W, Top - SY2 * H, DeltaX, DeltaY);
}

void GLStreamPreview::Render(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY)
{
    if (!bVisible)
        return;
    const std::uint64_t Before = UploadedRevision;
    SyncTexture();
    const double L = X1 + DeltaX, T = YTop + DeltaY, R = X2 + DeltaX, B = YBottom + DeltaY;
    if (UploadedRevision != Before && UploadedRevision != 0)
        if (Rend* Renderer = GLFrameTexture::Renderer())
            Renderer->invalidateRectNDC(float(L), float(T), float(R), float(B), RenderDamageReason::Animation);

    if (bHasBackground && pBackColor)
        GLWidgetDraw::DrawRect(L, T, R, B, *pBackColor);

    if (TextureID && bTextureInitialized && TextureWidth >= 1 && TextureHeight >= 1) {
        double ScreenW = 1.0, ScreenH = 1.0;
        GLWidgetDraw::ScreenSize(ScreenW, ScreenH);
        // The tiny minimums keep the divisions below defined for a rectangle without width or
        // height.
        const double BoxW = std::max(R - L, 1e-9);
        const double BoxH = std::max(std::fabs(T - B), 1e-9);
        const double BoxWPx = BoxW * ScreenW / 2.0;
        const double BoxHPx = std::max(BoxH * ScreenH / 2.0, 1e-9);
        const double Aspect = double(TextureWidth) / double(TextureHeight);
        double DrawW = BoxW, DrawH = BoxH;
        // A 1920 x 1080 picture in a 400 x 400 pixel box has aspect 1.78 against 1, so it keeps
        // the width and becomes 225 pixels high. A narrower picture keeps the height instead.
        if (Aspect > BoxWPx / BoxHPx)
            DrawH = (BoxWPx / Aspect) * 2.0 / ScreenH;
        else
            DrawW = (BoxHPx * Aspect) * 2.0 / ScreenW;
        const double MidX = 0.5 * (L + R), MidY = 0.5 * (T + B);
        GLWidgetDraw::DrawTexturedQuad(TextureID, MidX - 0.5 * DrawW, MidY + 0.5 * DrawH, MidX + 0.5 * DrawW,
                                       MidY - 0.5 * DrawH, 0.0, 0.0, 1.0, 1.0);
    } else {
        DrawTextPlaceholder(L, T, R, B);
    }

    if (bHasBorder && pBorderColor)
        GLWidgetDraw::DrawPolyline({float(L), float(T), float(R), float(T), float(R), float(B), float(L), float(B)},
                                   *pBorderColor, BorderWidth, true);
}

void GLStreamPreview::DrawTextPlaceholder(double X1, double YTop, double X2, double YBottom) const
{
    TTF* Font = GLWidgetDraw::Text();
    if (!Font || !pTextColor || PlaceholderText.empty())
        return;
    std::vector<std::string> Given;
    // Splits at newlines and keeps empty lines: "a", a blank line and "b" give three entries, and
    // a trailing newline adds an empty one.
    for (size_t Start = 0;;) {
        const size_t End = PlaceholderText.find('\n', Start);
        Given.push_back(PlaceholderText.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
        if (End == std::string::npos)
            break;
        Start = End + 1;
    }
    double ScreenW = 1.0, ScreenH = 1.0;
    GLWidgetDraw::ScreenSize(ScreenW, ScreenH);
    const double Inset = BorderWidth + 4.0;
    const double RoomW = std::max(1.0, std::fabs(X2 - X1) * ScreenW / 2.0 - 2.0 * Inset);
    const double RoomH = std::max(1.0, std::fabs(YTop - YBottom) * ScreenH / 2.0 - 2.0 * Inset);
    // Large while the lines fit, wrapped at spaces, never below the theme's text size; a word
    // still too wide (a long path) loses its middle, so its start and its file name both show.
    const int Smallest = GLTheme::ScaleTextPx(p && p->pRend ? p->pRend->FontSmallPx : 16, 8, 256);
    int Size = std::max(Smallest, GLTheme::ScaleTextPx(26, 8, 256));
    std::vector<std::string> Lines;
    // Tries one size after another downwards, wrapping afresh at each, and ends at Smallest at the
    // latest, whether or not the text fits there.
    for (;; --Size) {
        // Text is measured in character cells: 300 pixels of room with 12-pixel cells give 25
        // columns.
        const int Columns = std::max(1, int(RoomW / std::max(1, Font->GetCellWidth(Size))));
        Lines.clear();
        bool bWhole = true;
        for (const std::string& Line : Given) {
            std::string Current;
            // The last word sets Start to one past the line's size, which ends the loop. Runs of
            // spaces yield empty words, which are skipped and so collapse to one space.
            for (size_t Start = 0; Start <= Line.size();) {
                size_t End = Line.find(' ', Start);
                if (End == std::string::npos)
                    End = Line.size();
                std::string Word = Line.substr(Start, End - Start);
                Start = End + 1;
                if (Word.empty())
                    continue;
                if (GLUtf8::DisplayWidth(Word) > Columns) {
                    // Having to shorten a word rules this size out, so shortened words survive
                    // only at the smallest size.
                    bWhole = false;
                    Word = GLUtf8::ElideMiddle(Word, Columns);
                }
                const std::string Joined = Current.empty() ? Word : Current + " " + Word;
                // With 10 columns, "one two three" breaks after "one two": adding "three" would
                // take 13. The check for an empty Current avoids pushing a blank row before the
                // first word.
                if (!Current.empty() && GLUtf8::DisplayWidth(Joined) > Columns) {
                    Lines.push_back(Current);
                    Current = Word;
                } else {
                    Current = Joined;
                }
            }
            // Also pushes the empty Current of a blank line, which keeps its row.
            Lines.push_back(Current);
        }
        // Rows are 1.2 cells apart, so three lines of 20-pixel cells need 72 pixels of room.
        const bool bFits = bWhole && 1.2 * double(Lines.size()) * Font->GetCellHeight(Size) <= RoomH;
        if (bFits || Size <= Smallest)
            break;
    }
    // Wrapped, the lines are more than the box holds: one row for each line, its middle left
    // out where it is too wide.
    if (1.2 * double(Lines.size()) * Font->GetCellHeight(Size) > RoomH) {
        const int Columns = std::max(1, int(RoomW / std::max(1, Font->GetCellWidth(Size))));
        Lines.clear();
        for (const std::string& Line : Given)
            Lines.push_back(GLUtf8::ElideMiddle(Line, Columns));
    }
    // Row distance in NDC: 20-pixel cells give 24 pixels, or 0.05 on a screen 960 pixels high.
    const double Step = 1.2 * Font->GetCellHeight(Size) * 2.0 / ScreenH;
    const double MidX = 0.5 * (X1 + X2), MidY = 0.5 * (YTop + YBottom);
    for (size_t Index = 0; Index < Lines.size(); ++Index) {
        // Centres the block on MidY with the first line on top: three lines sit at +1, 0 and -1
        // steps, two at +0.5 and -0.5.
        const double Y = MidY + ((double(Lines.size()) - 1.0) / 2.0 - double(Index)) * Step;
        Font->Text3DC(Lines[Index].c_str(), float(MidX), float(Y), 0.0f, Size, *pTextColor);
    }
}
