// Sections, in order: [Cells], [Geometry], [Pointer], [Drawing]
#include "widgets/glbuttonmatrix.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "gfx/image_decode.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/gltexture_upload.h"
#include "widgets/glwidget_draw.h"

namespace {

Rend* Renderer()
{
    // Null while there is no core or no renderer; DrawCellImage and Render test for that and draw
    // nothing.
    return p ? p->pRend : nullptr;
}

void DeleteColour(GLColor*& C)
{
    delete C;
    C = nullptr;
}

} // namespace

GLButtonMatrix::GLButtonMatrix() = default;

GLButtonMatrix::GLButtonMatrix(int iChildWindowID) : GLChildWindow(iChildWindowID) {}

GLButtonMatrix::~GLButtonMatrix() = default;

bool GLButtonMatrix::Init()
{
    if (!GLChildWindow::Init())
        return false;
    pBackColor = new GLColor(0.07f, 0.10f, 0.16f, 1.0f);
    pBorderColor = new GLColor(0.64f, 0.72f, 0.88f, 1.0f);
    pCellColor = new GLColor(0.16f, 0.24f, 0.40f, 1.0f);
    pCellHoverColor = new GLColor(0.24f, 0.36f, 0.58f, 1.0f);
    pCellPressedColor = new GLColor(0.90f, 0.58f, 0.16f, 1.0f);
    pCellDisabledColor = new GLColor(0.10f, 0.12f, 0.16f, 1.0f);
    pCellBorderColor = new GLColor(0.58f, 0.66f, 0.82f, 1.0f);
    pCellBorderHoverColor = new GLColor(1.0f, 0.92f, 0.28f, 1.0f);
    pCellBorderPressedColor = new GLColor(1.0f, 0.98f, 0.62f, 1.0f);
    pTextColor = new GLColor(0.96f, 0.97f, 1.0f, 1.0f);
    // Sizes the cell list from Rows and Cols as they stand before Init. Text and flags of cells
    // already there are kept, but their images are released as in any resize, so images belong
    // after Init.
    SetGridSize(Rows, Cols);
    MinWidthPx = 140.0;
    MinHeightPx = 100.0;
    return true;
}

void GLButtonMatrix::Destroy()
{
    // Runs while the cells still hold their texture IDs, and needs the GL context. The colours end
    // up null, so a later Render stops at its pBackColor test.
    ClearAllCellImages();
    GLChildWindow::Destroy();
    for (GLColor** C : {&pBackColor, &pBorderColor, &pCellColor, &pCellHoverColor, &pCellPressedColor,
                        &pCellDisabledColor, &pCellBorderColor, &pCellBorderHoverColor, &pCellBorderPressedColor,
                        &pTextColor})
        DeleteColour(*C);
}

// ----
// [Cells]
// ----

void GLButtonMatrix::ClearImageOf(Cell& C)
{
    GLTextureUpload::Delete(C.ImageTexID);
    // With these flags off DrawCellImage skips the cell. Its text, enabled and visible flags are
    // left as they are.
    C.bUseImage = false;
    C.bImageLoaded = false;
    C.ImageWidth = C.ImageHeight = 0;
    C.ImagePath.clear();
}

void GLButtonMatrix::ClearAllCellImages()
{
    for (Cell& C : Cells)
        ClearImageOf(C);
}

void GLButtonMatrix::SetGridSize(int NewRows, int NewCols)
{
    // Textures are released before the cells are copied, because a cell outside the new grid
    // disappears together with its ID and its texture could no longer be deleted. No image
    // therefore survives a resize, not even in a cell that is kept.
    ClearAllCellImages();
    const std::vector<Cell> Old = Cells;
    const int OldRows = Rows, OldCols = Cols;
    Rows = std::max(NewRows, 1);
    Cols = std::max(NewCols, 1);
    Cells.assign(std::size_t(CellCount()), Cell{});
    for (int R = 0; R < std::min(OldRows, Rows); ++R)
        for (int C = 0; C < std::min(OldCols, Cols); ++C) {
            // The old index uses the old column count. Going from 2 x 3 to 3 x 2, cell (1, 0)
            // moves from index 3 to index 2. The size test covers a list still shorter than Rows
            // and Cols say, as before the first call.
            const std::size_t From = std::size_t(R) * std::size_t(OldCols) + std::size_t(C);
            if (From < Old.size())
                Cells[std::size_t(R * Cols + C)] = Old[From];
        }
    // The old positions may no longer exist, so hover and press are dropped here, without
    // SignalCellMouseOut.
    HoverRow = HoverCol = -1;
    PressedRow = PressedCol = -1;
}

int GLButtonMatrix::CellCount() const
{
    return std::max(Cols, 1) * std::max(Rows, 1);
}

int GLButtonMatrix::CellIndex(int Row, int Col) const
{
    if (Row < 0 || Col < 0 || Row >= Rows || Col >= Cols)
        return -1;
    // Cells are stored row by row: row 1, column 2 of a grid with 4 columns is index 6. The size
    // test covers a list that does not yet match Rows and Cols.
    const int Index = Row * Cols + Col;
    return Index < int(Cells.size()) ? Index : -1;
}

GLButtonMatrix::Cell* GLButtonMatrix::GetCell(int Row, int Col)
{
    // The pointer is good only until the next SetGridSize, which refills the list.
    const int I = CellIndex(Row, Col);
    return I < 0 ? nullptr : &Cells[std::size_t(I)];
}

const GLButtonMatrix::Cell* GLButtonMatrix::GetCell(int Row, int Col) const
{
    const int I = CellIndex(Row, Col);
    return I < 0 ? nullptr : &Cells[std::size_t(I)];
}

bool GLButtonMatrix::SetCellText(int Row, int Col, const std::string& Text)
{
    Cell* C = GetCell(Row, Col);
    if (C)
        C->Text = Text;
    return C != nullptr;
}

bool GLButtonMatrix::SetCellEnabled(int Row, int Col, bool bEnabled)
{
    // Disabling a cell does not end a press in progress on it: Render shows it in the disabled
    // colour, and EventMouseRelease can still report it.
    Cell* C = GetCell(Row, Col);
    if (C)
        C->bEnabled = bEnabled;
    return C != nullptr;
}

bool GLButtonMatrix::SetCellVisible(int Row, int Col, bool bCellVisible)
{
    // A hidden cell keeps its place in the grid, so the others do not move; Render and
    // CellFromPoint skip it.
    Cell* C = GetCell(Row, Col);
    if (C)
        C->bVisible = bCellVisible;
    return C != nullptr;
}

bool GLButtonMatrix::ClearCellImage(int Row, int Col)
{
    Cell* C = GetCell(Row, Col);
    if (C)
        ClearImageOf(*C);
    return C != nullptr;
}

bool GLButtonMatrix::SetCellImage(int Row, int Col, const std::string& ImagePath, ImageFitMode FitMode,
                                  bool bLinearFilter)
{
    Cell* C = GetCell(Row, Col);
    if (!C)
        return false;
    const std::string Path = ImagePath; // may be the cell's own path
    // The old image goes before the new one is tried, so a failed load leaves the cell without an
    // image. An empty path stops after this and counts as success.
    ClearImageOf(*C);
    if (Path.empty())
        return true;
    std::vector<std::uint8_t> Pixels;
    int W = 0, H = 0;
    std::string Error;
    unsigned Texture = 0;
    if (LoadImageRGBAFromFile(Path, Pixels, W, H, &Error))
        Texture = GLTextureUpload::Upload(Pixels, W, H, bLinearFilter, Error);
    // One test covers both failures: Texture stays 0 when decoding fails and is 0 when the upload
    // is refused. The cell's image fields are written only after it.
    if (Texture == 0) {
        Core::Info("<Error> GLButtonMatrix::SetCellImage() - Could not load image '%s' (%s)\n", Path.c_str(),
                   Error.c_str());
        return false;
    }
    C->ImageTexID = Texture;
    C->ImageFit = FitMode;
    C->bImageLinearFilter = bLinearFilter;
    C->ImageWidth = W;
    C->ImageHeight = H;
    C->ImagePath = Path;
    C->bUseImage = true;
    C->bImageLoaded = true;
    return true;
}

// ----
// [Geometry]
// ----

bool GLButtonMatrix::GetCellRect(int Row, int Col, double& X1, double& Y1, double& X2, double& Y2) const
{
    // Also guards the divisions below: a row and column that pass mean Rows and Cols are at least
    // 1. On false the four outputs are left untouched.
    if (Row < 0 || Col < 0 || Row >= Rows || Col >= Cols)
        return false;
    double SW = 1.0, SH = 1.0;
    GLWidgetDraw::ScreenSize(SW, SH);
    const double PadX = 2.0 * PaddingPx / SW, PadY = 2.0 * PaddingPx / SH;
    const double Left = LX1 + PadX, Right = LX2 - PadX, Top = LY1 - PadY, Bottom = LY2 + PadY;
    if (!(Right > Left) || !(Top > Bottom))
        return false;
    // The gaps come off first and the rest is shared equally. With 220 pixels of width, padding
    // 10, gap 10 and 4 columns, each cell is (200 - 30) / 4 = 42.5 wide and column 1 starts 62.5
    // pixels from the left edge.
    const double GapX = 2.0 * GapPx / SW, GapY = 2.0 * GapPx / SH;
    const double CW = ((Right - Left) - (Cols - 1) * GapX) / Cols;
    const double CH = ((Top - Bottom) - (Rows - 1) * GapY) / Rows;
    if (!(CW > 1e-9) || !(CH > 1e-9))
        return false;
    X1 = Left + Col * (CW + GapX);
    X2 = X1 + CW;
    Y1 = Top - Row * (CH + GapY);
    Y2 = Y1 - CH;
    return true;
}

bool GLButtonMatrix::CellFromPoint(double X, double Y, int& OutRow, int& OutCol) const
{
    OutRow = OutCol = -1;
    if (!(LX2 > LX1) || !(LY1 > LY2))
        return false;
    // Works on the stored rectangle, so the point must be given without Render's Delta. Edges
    // count as inside, so with no gap a point on a shared edge goes to the lower row or column.
    // Disabled cells are found too; callers check bEnabled themselves.
    for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < Cols; ++C) {
            const Cell* Cl = GetCell(R, C);
            double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
            if (!Cl || !Cl->bVisible || !GetCellRect(R, C, X1, Y1, X2, Y2))
                continue;
            if (X >= X1 && X <= X2 && Y >= Y2 && Y <= Y1) {
                OutRow = R;
                OutCol = C;
                return true;
            }
        }
    return false;
}

int GLButtonMatrix::ResolvedFontPx() const
{
    if (!p || !p->pCoreSDL)
        return std::max(FontPx, 8);
    if (FontPx > 0)
        return std::clamp(FontPx, 8, 256);
    // Without a set size the text takes 18% of a cell's width or 28% of its height, whichever is
    // less: a cell of 100 x 40 pixels gives floor(min(18, 11.2)) = 11 before theme scaling. This
    // is the upper limit for the whole grid; Render may go lower for a single cell.
    double SW = 1.0, SH = 1.0;
    GLWidgetDraw::ScreenSize(SW, SH);
    const double W = std::fabs(LX2 - LX1) * SW / 2.0, H = std::fabs(LY1 - LY2) * SH / 2.0;
    const double IW = std::max(W - 2.0 * PaddingPx, 24.0), IH = std::max(H - 2.0 * PaddingPx, 24.0);
    const double CW = (IW - std::max(Cols - 1, 0) * GapPx) / std::max(Cols, 1);
    const double CH = (IH - std::max(Rows - 1, 0) * GapPx) / std::max(Rows, 1);
    const double Size = std::floor(std::min(std::max(CW, 12.0) * 0.18, std::max(CH, 12.0) * 0.28));
    return GLTheme::ScaleTextPx(int(Size), 8, 96);
}

GLButtonMatrix::ImageQuad GLButtonMatrix::CellImageQuad(const Cell& C, double X1, double Y1, double X2,
                                                        double Y2) const
{
    ImageQuad Q{X1, Y1, X2, Y2, 0.0, 0.0, 1.0, 1.0};
    double SW = 1.0, SH = 1.0;
    GLWidgetDraw::ScreenSize(SW, SH);
    // Aspects in pixels, so that contain and cover keep the image's shape on any screen.
    const double W = std::max(std::fabs(X2 - X1), 1e-9), H = std::max(std::fabs(Y1 - Y2), 1e-9);
    const double S = SW / SH;
    const double B = W * S / H;
    const double A = C.ImageHeight > 0 ? double(C.ImageWidth) / double(C.ImageHeight) : 1.0;
    // Contain keeps the texture whole and shrinks the quad about its centre: a square image in a
    // 120 x 40 pixel cell (B 3, A 1) is drawn 40 x 40.
    if (C.ImageFit == ImageFitContain) {
        if (B > A) {
            const double NW = H * A / S, CX = 0.5 * (X1 + X2);
            Q.X1 = CX - NW / 2.0, Q.X2 = CX + NW / 2.0;
        } else {
            const double NH = W * S / A, CY = 0.5 * (Y1 + Y2);
            Q.Y1 = CY + NH / 2.0, Q.Y2 = CY - NH / 2.0;
        }
    } else if (C.ImageFit == ImageFitCover) {
        if (B > A) {
            const double Cut = (1.0 - A / B) / 2.0;
            Q.V1 = Cut, Q.V2 = 1.0 - Cut;
        } else {
            const double Cut = (1.0 - B / A) / 2.0;
            Q.U1 = Cut, Q.U2 = 1.0 - Cut;
        }
    }
    return Q;
}

void GLButtonMatrix::DrawCellImage(const Cell& C, double X1, double Y1, double X2, double Y2, double DeltaX,
                                   double DeltaY) const
{
    Rend* R = Renderer();
    if (!R || !C.bUseImage || !C.bImageLoaded || C.ImageTexID == 0)
        return;
    const ImageQuad Q = CellImageQuad(C, X1 + DeltaX, Y1 + DeltaY, X2 + DeltaX, Y2 + DeltaY);
    R->drawTexturedQuad(C.ImageTexID, float(Q.X1), float(Q.Y1), float(Q.X2), float(Q.Y2), float(Q.U1), float(Q.V1),
                        float(Q.U2), float(Q.V2), GLColor(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, false);
}

// ----
// [Pointer]
// ----

void GLButtonMatrix::SetHoverCell(int Row, int Col)
{
    // Called on each pointer update, so an unchanged cell must return without a signal. Otherwise
    // the new cell is stored before either signal goes out, so handlers read the new hover, and
    // the old cell's exit comes before the new cell's entry.
    if (Row == HoverRow && Col == HoverCol)
        return;
    const int OldRow = HoverRow, OldCol = HoverCol;
    HoverRow = Row;
    HoverCol = Col;
    if (OldRow >= 0 && OldCol >= 0)
        SignalCellMouseOut.emit(OldRow, OldCol);
    if (Row >= 0 && Col >= 0)
        SignalCellMouseOver.emit(Row, Col);
}

void GLButtonMatrix::UpdateHoverFromMouse()
{
    if (!bHasMouseOver || !p || !p->pMouse) {
        SetHoverCell(-1, -1);
        return;
    }
    int Row = -1, Col = -1;
    CellFromPoint(p->pMouse->X3D, p->pMouse->Y3D, Row, Col);
    SetHoverCell(Row, Col);
}

void GLButtonMatrix::ClearPressedCell()
{
    PressedRow = PressedCol = -1;
}

void GLButtonMatrix::MouseProcessing()
{
    // While hidden or inactive the hover is not followed and stays as it was.
    if (bVisible && bActive)
        UpdateHoverFromMouse();
}

void GLButtonMatrix::EventMouseOver()
{
    GLChildWindow::EventMouseOver();
    // The update reads bHasMouseOver and clears the hover when it is false, so it has to come
    // after the base's handling of the event.
    UpdateHoverFromMouse();
}

void GLButtonMatrix::EventMouseOut()
{
    // Leaving also ends the press, so a release after the pointer has left and come back emits no
    // SignalCellRelease.
    SetHoverCell(-1, -1);
    ClearPressedCell();
    GLChildWindow::EventMouseOut();
}

void GLButtonMatrix::EventMouseClick(int ButtonID, double x, double y)
{
    // The base detects a double click here, so its signal comes before this click's.
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID != 0)
        return;
    int Row = -1, Col = -1;
    const Cell* C = CellFromPoint(x, y, Row, Col) ? GetCell(Row, Col) : nullptr;
    if (C && C->bEnabled && C->bVisible) {
        // Stored before the signal, so a handler that calls SetGridSize clears the press for good
        // instead of having it set again afterwards.
        PressedRow = Row;
        PressedCol = Col;
        SignalCellClick.emit(Row, Col);
    } else {
        ClearPressedCell();
    }
}

void GLButtonMatrix::EventMouseRelease(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseRelease(ButtonID, x, y);
    if (ButtonID != 0)
        return;
    // The press is copied and cleared before anything is emitted, so it ends whether or not the
    // release counts. A press on (0, 1) released over (0, 2) emits nothing.
    const int Row = PressedRow, Col = PressedCol;
    ClearPressedCell();
    int HitRow = -1, HitCol = -1;
    if (Row >= 0 && Col >= 0 && CellFromPoint(x, y, HitRow, HitCol) && HitRow == Row && HitCol == Col)
        SignalCellRelease.emit(Row, Col);
}

void GLButtonMatrix::EventMouseDoubleClick(int ButtonID)
{
    GLChildWindow::EventMouseDoubleClick(ButtonID);
    // This event carries no coordinates, so the hovered cell is taken as the one hit; over padding
    // or a gap there is none and nothing is emitted.
    if (ButtonID == 0 && HoverRow >= 0 && HoverCol >= 0)
        SignalCellDoubleClick.emit(HoverRow, HoverCol);
}

// ----
// [Drawing]
// ----

void GLButtonMatrix::Render(double DeltaX, double DeltaY)
{
    double X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLButtonMatrix::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                            double DeltaY)
{
    // Stored without the Delta and before the early returns, because GetCellRect and the hit tests
    // work from it. Unlike a plain GLButton, the corners must come in order: left before right,
    // top above bottom.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    if (!bVisible || !(OffsetX2 > OffsetX1) || !(OffsetY1 > OffsetY2) || !pBackColor)
        return;
    Rend* R = Renderer();
    if (!R)
        return;
    // A named object, so that it lasts until the function returns and covers all drawing below.
    const GLWidgetDraw::DepthTestOff NoDepth;
    const float DX = float(DeltaX), DY = float(DeltaY);
    if (bHasBackground)
        R->drawRect(float(OffsetX1) + DX, float(OffsetY1) + DY, float(OffsetX2) + DX, float(OffsetY2) + DY,
                    *pBackColor);
    const int Fs = ResolvedFontPx();
    TTF* Font = R->pTTF;
    // Estimated width of a character as a share of its height, used below to fit cell text; 0.5
    // when the font is missing or reports no height.
    const double Glyph =
        Font && Font->Height > 0 ? std::clamp(double(Font->Width) / double(Font->Height), 0.25, 1.0) : 0.5;
    double SW = 1.0, SH = 1.0;
    GLWidgetDraw::ScreenSize(SW, SH);

    for (int Row = 0; Row < Rows; ++Row)
        for (int Col = 0; Col < Cols; ++Col) {
            const Cell* C = GetCell(Row, Col);
            double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
            if (!C || !GetCellRect(Row, Col, X1, Y1, X2, Y2) || !C->bVisible)
                continue;
            // A press outranks the disabled state, and both outrank hover. A disabled cell keeps
            // its disabled fill under the pointer, though its border can still light up.
            const bool bPressed = Row == PressedRow && Col == PressedCol;
            const bool bHovered = Row == HoverRow && Col == HoverCol;
            const GLColor* Fill = pCellColor;
            if (bPressed)
                Fill = C->bEnabled ? pCellPressedColor : pCellDisabledColor;
            else if (!C->bEnabled)
                Fill = pCellDisabledColor;
            else if (bHovered)
                Fill = pCellHoverColor;
            const float L = float(X1) + DX, T = float(Y1) + DY, Rt = float(X2) + DX, B = float(Y2) + DY;
            R->drawRect(L, T, Rt, B, *Fill);
            DrawCellImage(*C, X1, Y1, X2, Y2, DeltaX, DeltaY);
            if (!C->Text.empty() && Font) {
                const double CW = std::fabs(X2 - X1) * SW / 2.0, CH = std::fabs(Y1 - Y2) * SH / 2.0;
                const double N = double(C->Text.size());
                // The text is to fill at most 80% of the cell's width and 32% of its height, and
                // not exceed Fs. For 10 bytes in a 100 x 40 pixel cell with Glyph 0.5 and Fs 11:
                // min(80 / 5, 12.8, 11) = 11. The lower limit of 8 wins over the fit.
                const double Size = std::floor(std::min({0.8 * CW / (N * Glyph), 0.32 * CH, double(Fs)}));
                const int Px = int(std::clamp(Size, 8.0, 256.0));
                Font->Text3DC(C->Text.c_str(), 0.5f * (L + Rt), 0.5f * (T + B), 0.01f, Px, *pTextColor);
            }
            if (bHasCellBorders) {
                const GLColor* Border = pCellBorderColor;
                if (bPressed)
                    Border = pCellBorderPressedColor;
                else if (bHovered && bHighlightHoveredBorder)
                    Border = pCellBorderHoverColor;
                R->drawPolyline({L, T, Rt, T, Rt, B, L, B}, *Border, float(CellBorderWidth), true);
            }
        }
    // Drawn last so that the cells cannot cover it.
    if (bHasBorder) {
        const float L = float(OffsetX1) + DX, T = float(OffsetY1) + DY, Rt = float(OffsetX2) + DX,
                    B = float(OffsetY2) + DY;
        R->drawPolyline({L, T, Rt, T, Rt, B, L, B}, *pBorderColor, float(BorderWidth), true);
    }
}
