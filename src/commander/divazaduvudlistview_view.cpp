// Drawing and the thumbnail cache of DIVazaduvudListView. Every primitive is a renderer group
// of its own; the frame leaves the depth test as it found it and the stencil test off.
//
// Sections, in order: [Placement and frame], [Thumbnails]
#include "commander/divazaduvudlistview.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commander/divazaduvudlistview_internal.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "gfx/image_decode.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/glwidget_draw.h"
#include "widgets/gltexture_upload.h"

using namespace divazaduvudlistview_internal;

namespace {

// Shared by all lists in the process. Null means that EnsureThumbnailTexture reads files with
// LoadImageRGBAFromFile.
DIVazaduvudListView::ThumbnailDecoder gDecoder = nullptr;

const GLColor kHeaderBand(0.01f, 0.14f, 0.68f, 1.0f);
const GLColor kHeaderLine(0.48f, 0.78f, 1.0f, 1.0f);
const GLColor kHeaderHover(0.04f, 0.25f, 0.88f, 1.0f);
const GLColor kHoverOutline(1.0f, 0.90f, 0.22f, 1.0f);
const GLColor kSeparator(0.38f, 0.66f, 1.0f, 1.0f);
const GLColor kCellOutline(0.84f, 0.88f, 0.95f, 1.0f);
const GLColor kFolderTab(0.96f, 0.80f, 0.22f, 0.96f);
const GLColor kFolderBody(0.16f, 0.28f, 0.18f, 0.82f);
const GLColor kDocumentFill(0.22f, 0.25f, 0.31f, 0.96f);
const GLColor kDocumentOutline(0.70f, 0.76f, 0.86f, 0.92f);

constexpr float kHeaderTextZ = 0.03f;
constexpr float kRowTextZ = 0.02f;
constexpr float kLabelTextZ = 0.08f;

// Largest image area a cell can have: bigger images are scaled down to it before upload.
constexpr int kMaxThumbnailWidth = 768;
// Both limits equal the upper clamps of ThumbnailImageWidthPx and ThumbnailImageHeightPx. Raise
// them together, or large cells would stretch an image that was shrunk too far.
constexpr int kMaxThumbnailHeight = 576;

Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

TTF* Font()
{
    Rend* R = Renderer();
    return R ? R->pTTF : nullptr;
}

// A triangle fan from the first point, one group.
void DrawPolygonNdc(const std::vector<float>& Points, const GLColor& Colour)
{
    // Points holds x, y pairs. A fan over n corners has n - 2 triangles of 6 floats each, so 5
    // corners give 18 floats. It fills the outline properly only if it is convex or at least
    // wholly visible from the first corner.
    const size_t Count = Points.size() / 2;
    if (Count < 3)
        return;
    std::vector<float> Triangles;
    Triangles.reserve((Count - 2) * 6);
    for (size_t i = 2; i < Count; ++i)
        for (size_t k : {size_t(0), i - 1, i}) {
            Triangles.push_back(Points[2 * k]);
            Triangles.push_back(Points[2 * k + 1]);
        }
    GLWidgetDraw::DrawTriangles(Triangles, Colour);
}

void DrawPolylineClosedNdc(const std::vector<float>& Points, const GLColor& Colour, double WidthPx)
{
    if (Points.size() >= 4)
        GLWidgetDraw::DrawPolyline(Points, Colour, WidthPx, true);
}

std::string LowerBytes(std::string Text)
{
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // bytes of UTF-8 names become where char is signed.
    for (char& Byte : Text)
        Byte = static_cast<char>(std::tolower(static_cast<unsigned char>(Byte)));
    return Text;
}

bool HasImageExtension(const std::string& Path)
{
    // The filesystem extension: a name whose only dot leads it (".png") has none.
    const std::string Extension = LowerBytes(std::filesystem::path(Path).extension().string());
    for (const char* Known : {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tga", ".webp", ".svg", ".svgz"})
        if (Extension == Known)
            return true;
    return false;
}

// Size and modification time are part of the key, so a file that was changed gets a fresh
// thumbnail; the entry under its old key stays until ReleaseThumbnails. The line breaks keep the
// numbers from running together, as "12" and "3" would with "1" and "23".
std::string ThumbnailCacheKey(const DIVazaduvudListView::RowData& Row)
{
    return Row.PathText + "\n" + std::to_string(Row.SizeBytes) + "\n" + std::to_string(Row.ModifiedTicks);
}

// Box filter of RGBA8 pixels (rows top first) down to NewW x NewH.
std::vector<std::uint8_t> ShrinkRGBA(const std::vector<std::uint8_t>& Pixels, int W, int H, int NewW, int NewH)
{
    std::vector<std::uint8_t> Out(static_cast<size_t>(NewW) * static_cast<size_t>(NewH) * 4);
    for (int y = 0; y < NewH; ++y) {
        // Output row y averages the source rows Y0 up to but not including Y1. When shrinking,
        // each block starts where the one before ended, so no source row is lost or counted twice:
        // from 1000 rows to 576, row 0 takes source row 0 and row 1 takes rows 1 and 2. The
        // product is formed in 64 bits, and the max keeps a block from being empty, so Area below
        // is never zero.
        const int Y0 = static_cast<int>(static_cast<long long>(y) * H / NewH);
        const int Y1 = std::max(Y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * H / NewH));
        for (int x = 0; x < NewW; ++x) {
            const int X0 = static_cast<int>(static_cast<long long>(x) * W / NewW);
            const int X1 = std::max(X0 + 1, static_cast<int>(static_cast<long long>(x + 1) * W / NewW));
            std::uint64_t Sum[4] = {0, 0, 0, 0};
            for (int sy = Y0; sy < Y1; ++sy) {
                // Rows are taken as tightly packed, W * 4 bytes each with no padding at the end.
                const std::uint8_t* Src = &Pixels[(static_cast<size_t>(sy) * W + X0) * 4];
                for (int sx = X0; sx < X1; ++sx, Src += 4)
                    for (int c = 0; c < 4; ++c)
                        Sum[c] += Src[c];
            }
            const std::uint64_t Area = static_cast<std::uint64_t>(Y1 - Y0) * static_cast<std::uint64_t>(X1 - X0);
            std::uint8_t* Dst = &Out[(static_cast<size_t>(y) * NewW + x) * 4];
            for (int c = 0; c < 4; ++c)
                Dst[c] = static_cast<std::uint8_t>((Sum[c] + Area / 2) / Area);
        }
    }
    return Out;
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// A name too long for Chars cells without its middle, one "..." in the place ElideMiddle
// gives it unless the cut would read wrong there: between two digits (a number cut short,
// "run_2...4591") or beside a dot of the name ("bars....configure", the dot run into the
// mark). Then the cut moves a little, the name keeping as many cells.
std::string ElideName(const std::string& Name, int Chars)
{
    const std::string Plain = GLUtf8::ElideMiddle(Name, Chars);
    // A name that fits needs no cut, and with 3 cells or fewer the mark would leave no room for
    // any of the name.
    if (Chars <= 3 || Plain == Name)
        return Plain;
    const int Room = Chars - 3;
    const auto Cut = [&](int HeadRoom, bool& bMisread) {
        // Head and Tail are byte positions, while the room is counted in display cells. The tail
        // gets whatever the head really left over, so when a wide character does not fit at the
        // end of the head, its spare cell goes to the tail.
        const int Head = GLUtf8::PrefixEnd(Name, HeadRoom);
        const int Tail = GLUtf8::SuffixStart(Name, Room - GLUtf8::DisplayWidth(Name, 0, Head), Head);
        // A space stands for a missing neighbour, which never counts as misread. Looking at single
        // bytes is enough, since no byte of a multi-byte UTF-8 character equals a digit or a dot.
        const char Before = Head > 0 ? Name[static_cast<size_t>(Head - 1)] : ' ';
        const char After = Tail < static_cast<int>(Name.size()) ? Name[static_cast<size_t>(Tail)] : ' ';
        bMisread = (IsDigit(Before) && IsDigit(After)) || Before == '.' || After == '.';
        return Name.substr(0, static_cast<size_t>(Head)) + "..." + Name.substr(static_cast<size_t>(Tail));
    };
    for (int Step = 0; Step <= 16; ++Step) {
        // The head starts with a third of the room, then moves one cell further to either side in
        // turn: with Chars 21 the room is 18 and the heads tried are 6, 7, 5, 8, 4 and so on, up
        // to 8 cells away.
        const int HeadRoom = Room / 3 + (Step % 2 ? (Step + 1) / 2 : -(Step / 2));
        // Head and tail must each keep at least one cell. A small room skips such steps but goes
        // on, because the next step on the other side may still be valid.
        if (HeadRoom < 1 || HeadRoom >= Room)
            continue;
        bool bMisread = false;
        std::string Shown = Cut(HeadRoom, bMisread);
        if (!bMisread)
            return Shown;
    }
    // Every place tried reads wrong, so the ordinary cut has to do.
    return Plain;
}

} // namespace

namespace divazaduvudlistview_internal {

int ColumnTextChars(double ColumnPx, double PaddingPx, int CellWidth)
{
    // The padding comes off both sides and a part of a cell does not count: 200 pixels with a
    // padding of 6 and cells of 8 give 188 / 8 = 23.5, so 23. Padding wider than the column gives
    // 0, and a cell width below 1 counts as 1.
    return std::max(0, FloorToInt(std::max(0.0, ColumnPx - 2.0 * FiniteOr(PaddingPx, 0.0)) / std::max(CellWidth, 1)));
}

// Where two would read alike while they differ, each keeps the part where they differ; the
// others keep ElideName's cut.
std::vector<std::string> ElideNamesApart(const std::vector<std::string>& Names, int Chars)
{
    // The result has one entry per name, in the same order; the renderers index it by position.
    std::vector<std::string> Shown = GLUtf8::ElideMiddleApart(Names, Chars, GLUtf8::CutMarks::Fewest);
    for (size_t i = 0; i < Names.size(); ++i)
        if (Shown[i] == GLUtf8::ElideMiddle(Names[i], Chars))
            Shown[i] = ElideName(Names[i], Chars);
    return Shown;
}

} // namespace divazaduvudlistview_internal

void DIVazaduvudListView::SetThumbnailDecoderForTesting(ThumbnailDecoder Decoder)
{
    // Null brings back the file loader. The cache is left alone, so images already decoded keep
    // their entries until ReleaseThumbnails.
    gDecoder = Decoder;
}

// ----
// [Placement and frame]
// ----

void DIVazaduvudListView::Render(double DeltaX, double DeltaY)
{
    double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
    // When no place is found in the host window, nothing is drawn and the stored rectangle stays
    // as it was.
    if (GLWidgetDraw::PlaceInHostWindow(*this, Left, Top, Right, Bottom))
        Render(Left, Top, Right, Bottom, DeltaX, DeltaY);
}

void DIVazaduvudListView::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                 double DeltaY)
{
    // The rectangle is stored before anything else because the metrics that bound the view are
    // computed from it. This and the syncing happen for a hidden list too, so its view stays in
    // range.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    ClampView();
    SyncViewFromScrollBar();
    SyncScrollBarFromView();
    if (!bVisible || !HasRect(*this) || !std::isfinite(DeltaX) || !std::isfinite(DeltaY) || !Renderer() ||
        !pBackColor)
        return;
    // Restored as the very last step.
    const GLWidgetDraw::DepthTestOff NoDepthTest;
    // The deltas shift only what is drawn; the stored rectangle, which MouseProcessing tests, does
    // not move. Y grows upwards, so Top is the larger value.
    const double X1 = LX1 + DeltaX, X2 = LX2 + DeltaX, Top = LY1 + DeltaY, Bottom = LY2 + DeltaY;
    GLWidgetDraw::DrawRect(X1, Top, X2, Bottom, *pBackColor);
    if (CurrentViewMode == ViewThumbnails)
        RenderThumbnails(X1, Top, X2, Bottom);
    else
        RenderDetails(X1, Top, X2, Bottom);
}

// Draws in layers, each over the one before: header band, row backgrounds, header texts and
// separators, border, row texts. Column widths are settled first, since everything after asks
// ColumnBounds for them.
void DIVazaduvudListView::RenderDetails(double X1, double Top, double X2, double Bottom)
{
    const double W = ScreenW();
    const double BodyTop = Top - HeaderN(*this);
    // A body lower than one row shows none: a row squeezed into it would be drawn over the
    // header.
    const bool bRowFits = ViewHeightPx(*this) - HeaderPx(*this) >= RowPx(*this) - 1e-6;
    const int Visible = bRowFits ? VisibleRows() : 0;
    const double RowHeight = RowN(*this);
    const int Count = static_cast<int>(Rows.size());
    const bool bActiveCursor = bUseActiveSelectionColor && bHasFocus;
    const auto RowTop = [&](int i) { return BodyTop - i * RowHeight; };
    // The gap is taken from the lower end of the row's own pitch, so a background ends short of
    // the next row's top.
    const auto RowBottom = [&](int i) { return RowTop(i) - RowHeight + RowGapN(*this); };
    TTF* Text = Font();
    // The width is handed over in pixels: the screen spans 2 units, so a list 0.5 wide on 1920
    // pixels is 480. Without a font there are no cell widths to fit to and the columns stay as
    // they are.
    if (bFitColumnsToContent && Text)
        FitColumnsToContent((X2 - X1) * W / 2.0, Text->GetCellWidth(ResolvedFontPx()),
                            Text->GetCellWidth(ResolvedSecondaryFontPx()));

    if (bShowHeader) {
        GLWidgetDraw::DrawRect(X1, Top, X2, BodyTop, kHeaderBand);
        GLWidgetDraw::DrawLine(X1, BodyTop, X2, BodyTop, kHeaderLine, 1.0);
    }
    for (int i = 0; i < Visible && ScrollIndex + i < Count; ++i) {
        const int Index = ScrollIndex + i;
        const RowData& Row = Rows[static_cast<size_t>(Index)];
        // The cursor row comes first, then marks, then hover, so hovering never hides a mark. A
        // marked cursor row has colours of its own. A null colour simply leaves the list's
        // background showing.
        const GLColor* Fill = nullptr;
        if (bDrawKeyboardSelection && Index == SelectedIndex) {
            if (bActiveCursor)
                Fill = Row.bMarked ? pActiveMarkedSelectedColor : pActiveSelectedColor;
            else
                Fill = Row.bMarked ? pMarkedSelectedColor : pSelectedColor;
        } else if (Row.bMarked) {
            Fill = pMarkedColor;
        } else if (Index == HoverIndex) {
            Fill = pHoverColor;
        }
        if (Fill)
            GLWidgetDraw::DrawRect(X1, RowTop(i), X2, RowBottom(i), *Fill);
    }

    const auto DrawBorder = [&] {
        if (!bHasBorder)
            return;
        // Focus overrides even a border colour set on the list.
        const GLColor* Colour = bHasFocus ? &GLTheme::FocusBorderColor()
                                          : (pBorderColor ? pBorderColor : &GLTheme::DefaultBorderColor());
        GLWidgetDraw::DrawOutline(X1, Top, X2, Bottom, *Colour, FiniteOr(BorderWidth, 0.0));
    };
    // Backgrounds and border need no font, so a list without one still shows its rows and cursor.
    if (!Text) {
        DrawBorder();
        return;
    }
    {
        // Header cells, separators and texts stay inside the drawn rectangle.
        std::optional<GLWidgetDraw::StencilClip> Clip;
        Clip.emplace(X1, Top, X2, Bottom);
        const int Primary = ResolvedFontPx(), Secondary = ResolvedSecondaryFontPx();
        const int PrimaryCell = std::max(Text->GetCellWidth(Primary), 1);
        const int SecondaryCell = std::max(Text->GetCellWidth(Secondary), 1);
        // Pixels to screen units across the width, where 2 units are W pixels.
        const double PadN = 2.0 * FiniteOr(RowPaddingPx, 0.0) / W;
        // Size and Date are right-aligned, the others left-aligned. A name too long for its
        // column loses its middle, so rows that differ at the end stay apart. (Sizes and dates
        // are kept whole by the fit to content; columns set by hand may still cut them.)
        const auto DrawCell = [&](const std::string& Content, int Column, double L, double R, double Y, int Px,
                                  int Cell, const GLColor& Colour, float Z, bool bRow,
                                  const std::string* Fitted = nullptr) {
            const int Chars = ColumnTextChars((R - L) * W / 2.0, RowPaddingPx, Cell);
            const bool bName = bRow && ColumnHoldsNames[static_cast<size_t>(Column)];
            // A text in Fitted was already cut together with its neighbours and is drawn as it
            // stands. Otherwise names lose their middle, while header labels and the remaining
            // columns lose their end.
            const std::string Shown = Fitted  ? *Fitted
                                      : bName ? ElideName(Content, Chars)
                                              : GLUtf8::TruncateToWidth(Content, Chars, true);
            if (Shown.empty())
                return;
            if (Column == ColumnSize || Column == ColumnDate)
                Text->Text3DR(Shown.c_str(), float(R - PadN), float(Y), Z, Px, Colour);
            else
                Text->Text3DL(Shown.c_str(), float(L + PadN), float(Y), Z, Px, Colour);
        };
        if (bShowHeader) {
            // No test of p is needed: Text came through p, so it is set here.
            const Mouse* M = p->pMouse;
            const int HoverColumn = M ? HeaderColumnFromMouse(M->X3D, M->Y3D) : -1;
            const int HoverSeparator = M ? SeparatorFromMouse(M->X3D, M->Y3D) : -1;
            const double LabelY = 0.5 * (Top + BodyTop);
            for (int c = 0; c < ColumnCount; ++c) {
                if (!ColumnVisible[static_cast<size_t>(c)])
                    continue;
                double L = 0.0, R = 0.0;
                ColumnBounds(c, X1, X2, L, R);
                if (c == HoverColumn) {
                    GLWidgetDraw::DrawRect(L, Top, R, BodyTop, kHeaderHover);
                    GLWidgetDraw::DrawOutline(L, Top, R, BodyTop, kHoverOutline, 1.0);
                }
                if (pHeaderTextColor)
                    DrawCell(HeaderLabel(*this, c), c, L, R, LabelY, Primary, PrimaryCell, *pHeaderTextColor, kHeaderTextZ,
                             false);
            }
            // A separator stands at the right edge of its column, so the last column has none.
            // Hidden columns and those without width are skipped. The lines run through the rows
            // down to the bottom.
            for (int c = 0; c < ColumnCount - 1; ++c) {
                double L = 0.0, R = 0.0;
                ColumnBounds(c, X1, X2, L, R);
                if (ColumnVisible[static_cast<size_t>(c)] && L < R)
                    GLWidgetDraw::DrawLine(R, Top, R, Bottom, c == HoverSeparator ? kHoverOutline : kSeparator, 1.0);
            }
        }
        // The outline half inside the rectangle goes under the row texts: the last row's
        // descenders reach into it.
        Clip.reset();
        // The clip is ended first because it would cut off the half of the outline that lies
        // outside the rectangle.
        DrawBorder();
        Clip.emplace(X1, Top, X2, Bottom);
        const auto TextOf = [](const RowData& Row, int Column) -> const std::string& {
            // The order must match the column numbers used as the index, from ColumnName on. The
            // result refers into the row and is valid only as long as the row is.
            const std::string* Texts[] = {&Row.NameText, &Row.ExtensionText, &Row.SizeText, &Row.DateText,
                                          &Row.PermissionsText};
            return *Texts[Column];
        };
        // The names in sight are cut together, so that rows alike but for their middle stay apart.
        std::vector<std::vector<std::string>> Apart(static_cast<size_t>(ColumnCount));
        for (int c = 0; c < ColumnCount; ++c) {
            if (!ColumnVisible[static_cast<size_t>(c)] || !ColumnHoldsNames[static_cast<size_t>(c)])
                continue;
            double L = 0.0, R = 0.0;
            ColumnBounds(c, X1, X2, L, R);
            // This must be the same count DrawCell would work out, font included: fitted names are
            // drawn without another cut, so a larger count here would let them run into the next
            // column.
            const int Chars = ColumnTextChars((R - L) * W / 2.0, RowPaddingPx, c == ColumnName ? PrimaryCell : SecondaryCell);
            std::vector<std::string> Names;
            // Only rows in sight are compared, so the cut of a name may change as others scroll in
            // or out.
            for (int i = 0; i < Visible && ScrollIndex + i < Count; ++i)
                Names.push_back(TextOf(Rows[static_cast<size_t>(ScrollIndex + i)], c));
            Apart[static_cast<size_t>(c)] = ElideNamesApart(Names, Chars);
        }
        for (int i = 0; i < Visible && ScrollIndex + i < Count; ++i) {
            const int Index = ScrollIndex + i;
            const RowData& Row = Rows[static_cast<size_t>(Index)];
            const GLColor* Main = pTextColor;
            const GLColor* Second = pSecondaryTextColor;
            // The directory colour goes before the active selection's text colours, so a directory
            // under the cursor keeps its own and shows the selection by its background alone.
            if (Row.bDirectory)
                Main = Second = pDirectoryTextColor;
            else if (bDrawKeyboardSelection && bActiveCursor && Index == SelectedIndex)
                Main = pActiveSelectedTextColor, Second = pActiveSelectedSecondaryTextColor;
            if (!Main || !Second)
                continue;
            // Centred on the row's background, not on its pitch, which also includes the gap.
            const double Y = 0.5 * (RowTop(i) + RowBottom(i));
            for (int c = 0; c < ColumnCount; ++c) {
                if (!ColumnVisible[static_cast<size_t>(c)])
                    continue;
                double L = 0.0, R = 0.0;
                ColumnBounds(c, X1, X2, L, R);
                const std::vector<std::string>& Together = Apart[static_cast<size_t>(c)];
                // Both loops count the visible rows from the same start and this one looks up by
                // i, so a row skipped for want of a colour does not shift the names of those after
                // it.
                const std::string* Fitted = static_cast<size_t>(i) < Together.size() ? &Together[static_cast<size_t>(i)] : nullptr;
                if (c == ColumnName)
                    DrawCell(TextOf(Row, c), c, L, R, Y, Primary, PrimaryCell, *Main, kRowTextZ, true, Fitted);
                else
                    DrawCell(TextOf(Row, c), c, L, R, Y, Secondary, SecondaryCell, *Second, kRowTextZ, true, Fitted);
            }
        }
    }
}

void DIVazaduvudListView::RenderThumbnails(double X1, double Top, double X2, double Bottom)
{
    const double W = ScreenW(), H = ScreenH();
    const int Count = static_cast<int>(Rows.size());
    const int Columns = ThumbnailColumns(*this);
    const int VisibleGridRows = ThumbnailRowsVisible();
    const int GridRows = ThumbnailGridRows(*this);
    const double CellW = ThumbnailCellWidthPx(*this), CellH = ThumbnailCellHeightPx(*this);
    const double Gap = ThumbnailGapPxEff(*this), Pad = ThumbnailPadPx(*this);
    const double Band = ThumbnailLabelBandPx(*this), Stride = ThumbnailStrideYPx(*this);

    // Clamped again at each draw, as the grid's height follows the list's width, the thumbnail
    // size and the number of rows.
    ThumbnailScrollPx = SafeClamp(ThumbnailScrollPx, 0.0, ThumbnailMaxScrollPx());
    // The scroll position splits into whole grid rows and a rest: with a stride of 150, a scroll
    // of 400 gives first row 2 and an offset of 100, so that row starts 100 pixels above the top
    // edge. ThumbnailGridRows is at least 1, which keeps the clamp's bounds in order.
    const int FirstRow = std::clamp(FloorToInt(ThumbnailScrollPx / std::max(Stride, 1.0)), 0, GridRows - 1);
    const double Offset = ThumbnailScrollPx - FirstRow * Stride;
    // In this view ScrollIndex counts grid rows, not items.
    ScrollIndex = std::clamp(FirstRow, 0, MaxScrollIndex());

    TTF* Text = Font();
    // Cells half scrolled out are clipped to the drawn rectangle.
    std::optional<GLWidgetDraw::StencilClip> Clip;
    if (Text)
        Clip.emplace(X1, Top, X2, Bottom);
    const int LabelPx = ResolvedSecondaryFontPx();
    const int CharW = Text ? std::max(Text->GetCellWidth(LabelPx), 1) : 12;
    // At least 4 cells, enough for one character beside the "..." mark.
    const int LabelChars = std::max(4, FloorToInt((CellW - 2.0 * Pad) / CharW));
    const bool bActiveCursor = bUseActiveSelectionColor && bHasFocus;

    // Two rows beyond the visible count cover the ones cut by the top and bottom edges; the second
    // bound stops at the end of the grid.
    const int RowsToDraw = std::min(VisibleGridRows + 2, GridRows - FirstRow);
    const long long FirstIndex = static_cast<long long>(FirstRow) * Columns;
    std::vector<std::string> Labels;
    // One label for each item from FirstIndex on, empty ones included, so that the drawing loop
    // can find a label at Index - FirstIndex.
    for (long long Index = FirstIndex; Index < std::min<long long>(Count, FirstIndex + RowsToDraw * Columns); ++Index) {
        const RowData& Row = Rows[static_cast<size_t>(Index)];
        // Rows keep the extension apart from the name; it is joined on again before the cut, so it
        // counts towards the label's width.
        Labels.push_back(Row.ExtensionText.empty() ? Row.NameText : Row.NameText + "." + Row.ExtensionText);
    }
    Labels = ElideNamesApart(Labels, LabelChars);
    for (int VisibleRow = 0; VisibleRow < RowsToDraw; ++VisibleRow) {
        for (int c = 0; c < Columns; ++c) {
            const long long Index = (static_cast<long long>(FirstRow) + VisibleRow) * Columns + c;
            // Leaves only this grid row; any rows after it stop at their first cell.
            if (Index >= Count)
                break;
            const RowData& Row = Rows[static_cast<size_t>(Index)];
            const double CX1 = X1 + c * (CellW + Gap) * 2.0 / W, CX2 = CX1 + CellW * 2.0 / W;
            // A positive offset lifts the rows, as Y grows upwards. Sizes in pixels become screen
            // units by 2 / W across and 2 / H down.
            const double CTop = Top + Offset * 2.0 / H - VisibleRow * Stride * 2.0 / H;
            const double CBottom = CTop - CellH * 2.0 / H;
            const double IX1 = CX1 + Pad * 2.0 / W, IX2 = CX2 - Pad * 2.0 / W;
            // The image area ends above the label band, with padding around the two together.
            const double ITop = CTop - Pad * 2.0 / H, IBottom = CBottom + (Pad + Band) * 2.0 / H;
            const bool bSelected = bDrawKeyboardSelection && Index == SelectedIndex;

            const GLColor* Fill = nullptr;
            if (bSelected)
                Fill = bActiveCursor ? pActiveSelectedColor : pSelectedColor;
            else if (Row.bMarked)
                Fill = pMarkedColor;
            else if (Index == HoverIndex)
                Fill = pHoverColor;
            if (Fill)
                GLWidgetDraw::DrawRect(CX1, CTop, CX2, CBottom, *Fill);

            // An image is decoded the first time its cell is drawn, within this call, so items
            // never scrolled to cost nothing.
            const ThumbnailTexture* Texture = EnsureThumbnailTexture(Row);
            if (Texture && Texture->bLoaded && Texture->TextureID != 0 && Texture->Width > 0 && Texture->Height > 0) {
                const double AreaW = std::max(IX2 - IX1, 1e-9) * W / 2.0;
                const double AreaH = std::max(ITop - IBottom, 1e-9) * H / 2.0;
                const double Aspect = static_cast<double>(Texture->Width) / Texture->Height;
                double DrawW = AreaH * Aspect, DrawH = AreaH;
                // The image fills the area in one direction and keeps its aspect: in 160 x 120, an
                // image of 400 x 200 has aspect 2 against 1.33 and is drawn 160 x 80, while one of
                // 100 x 200 is drawn 60 x 120. Small images are enlarged in the same way.
                if (Aspect > AreaW / AreaH)
                    DrawW = AreaW, DrawH = AreaW / Aspect;
                const double MidX = 0.5 * (IX1 + IX2), MidY = 0.5 * (ITop + IBottom);
                const double HalfW = DrawW / W, HalfH = DrawH / H; // half the size, in NDC
                GLWidgetDraw::DrawTexturedQuad(Texture->TextureID, MidX - HalfW, MidY + HalfH, MidX + HalfW,
                                               MidY - HalfH, 0.0, 0.0, 1.0, 1.0);
            } else {
                DrawThumbnailPlaceholder(Row, IX1, ITop, IX2, IBottom);
            }
            GLWidgetDraw::DrawOutline(CX1, CTop, CX2, CBottom, kCellOutline, 1.5);

            if (Text) {
                const std::string& Label = Labels[static_cast<size_t>(Index - FirstIndex)];
                const GLColor* Colour = bSelected && bActiveCursor ? pActiveSelectedTextColor : pTextColor;
                const double LabelY = CBottom + (Pad + 0.5 * Band) * 2.0 / H;
                if (!Label.empty() && Colour)
                    Text->Text3DC(Label.c_str(), float(0.5 * (IX1 + IX2)), float(LabelY), kLabelTextZ, LabelPx,
                                  *Colour);
            }
        }
    }
}

// ----
// [Thumbnails]
// ----

const DIVazaduvudListView::ThumbnailTexture* DIVazaduvudListView::EnsureThumbnailTexture(const RowData& Row)
{
    // Null means the row has no image to try, and the caller draws the placeholder. Otherwise the
    // result points into the cache and must not be kept past ReleaseThumbnails.
    if (Row.bDirectory || Row.bParentLink || Row.PathText.empty() || !HasImageExtension(Row.PathText))
        return nullptr;
    const std::string Key = ThumbnailCacheKey(Row);
    const auto Found = ThumbnailCache.find(Key);
    if (Found != ThumbnailCache.end())
        return &Found->second;

    ThumbnailTexture Entry;
    // The entry starts as a failure and is stored even if it stays one. A file that cannot be
    // decoded is thus tried once and not in every frame; another try needs a new key or an emptied
    // cache.
    Entry.bPlaceholder = true;
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    const bool bDecoded = gDecoder ? gDecoder(Row.PathText, Pixels, Width, Height)
                                   : LoadImageRGBAFromFile(Row.PathText, Pixels, Width, Height, nullptr);
    // The buffer has to hold Width * Height pixels of 4 bytes, because shrinking and uploading go
    // by the dimensions and would otherwise read past its end.
    if (bDecoded && Width > 0 && Height > 0 &&
        Pixels.size() >= static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4) {
        // Every cell shows at most the largest image area, so bigger images are shrunk first:
        // the texture then always fits the GL limit and a folder of photos stays small.
        int UploadW = Width, UploadH = Height;
        // The tighter limit decides, and 1.0 keeps small images as they are: 4000 x 3000 gives
        // 0.192 and an upload of 768 x 576.
        const double Scale =
            std::min({1.0, double(kMaxThumbnailWidth) / Width, double(kMaxThumbnailHeight) / Height});
        if (Scale < 1.0) {
            // Very thin images would round to nothing: 10000 x 5 has scale 0.0768 and a height of
            // 0.384, which the max turns into 1.
            UploadW = std::max(1, static_cast<int>(std::lround(Width * Scale)));
            UploadH = std::max(1, static_cast<int>(std::lround(Height * Scale)));
            Pixels = ShrinkRGBA(Pixels, Width, Height, UploadW, UploadH);
        }
        // The upload falls in the middle of a frame, so what the renderer holds is flushed before
        // the texture is made.
        if (Rend* R = Renderer())
            R->flushFrame();
        std::string Reason;
        const unsigned Texture = GLTextureUpload::Upload(Pixels, UploadW, UploadH, true, Reason);
        // With 0 the upload failed and the entry stays a placeholder.
        if (Texture != 0) {
            // The decoded size: the aspect the cell fits does not depend on the shrink.
            Entry = ThumbnailTexture{Texture, Width, Height, true, false};
        }
    }
    return &ThumbnailCache.emplace(Key, Entry).first->second;
}

void DIVazaduvudListView::DrawThumbnailPlaceholder(const RowData& Row, double X1, double YTop, double X2,
                                                   double YBottom) const
{
    const double W = X2 - X1, H = YTop - YBottom;
    // The icon takes 72% of the area's width, centred, and 48% of its height, starting 8% below
    // the top: an area of 200 x 150 gets an icon of 144 x 72, 28 from the left and 12 from the
    // top.
    const double IconW = 0.72 * W, IconH = 0.48 * H;
    const double Left = X1 + (W - IconW) / 2.0, Right = Left + IconW;
    const double Top = YTop - 0.08 * H, Bottom = Top - IconH;
    // Corners are given as fractions of the icon, from (0, 0) at its top left to (1, 1) at its
    // bottom right; FY counts downwards and is therefore subtracted.
    const auto Points = [&](std::initializer_list<std::pair<double, double>> Fractions) {
        std::vector<float> Out;
        for (const auto& [FX, FY] : Fractions) {
            Out.push_back(static_cast<float>(Left + FX * IconW));
            Out.push_back(static_cast<float>(Top - FY * IconH));
        }
        return Out;
    };
    if (Row.bDirectory) {
        // The tab reaches lower than the body's top edge at 0.12, and the body is drawn second, so
        // the two join without a gap.
        DrawPolygonNdc(Points({{0.06, 0.18}, {0.40, 0.18}, {0.46, 0.0}, {0.12, 0.0}, {0.12, 0.22}, {0.06, 0.22}}),
                       kFolderTab);
        GLWidgetDraw::DrawRect(Left, Top - 0.12 * IconH, Right, Bottom, kFolderBody);
        return;
    }
    // A sheet with its top right corner cut off. The shape is convex, as the fan needs, and its
    // outline follows the fill so that the fill cannot cover it.
    const std::vector<float> Document = Points({{0.0, 0.1}, {0.9, 0.1}, {1.0, 0.2}, {1.0, 1.0}, {0.0, 1.0}});
    DrawPolygonNdc(Document, kDocumentFill);
    DrawPolylineClosedNdc(Document, kDocumentOutline, 1.0);
}

void DIVazaduvudListView::ReleaseThumbnails()
{
    // The cache holds bare texture numbers, so clearing it alone would leave the textures
    // allocated. The GL context must be current here. Images in sight are decoded again at the
    // next draw.
    for (auto& [Key, Texture] : ThumbnailCache)
        GLTextureUpload::Delete(Texture.TextureID);
    ThumbnailCache.clear();
}
