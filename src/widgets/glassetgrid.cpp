// Sections, in order: [Items], [Layout], [Pointer], [State], [Drawing]
#include "widgets/glassetgrid.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/gllist_common.h"
#include "widgets/glwidget_draw.h"

namespace {

namespace Draw = GLWidgetDraw;

// Normalised units per pixel across and down; false without the core's screen state.
bool ScreenSteps(double& SX, double& SY)
{
    if (!p || !p->pCoreSDL)
        return false;
    // The screen spans 2 normalised units, so at a width of 1920 one pixel is about 0.00104. The
    // lower bound of 1 avoids dividing by zero for an empty window.
    SX = 2.0 / std::max(double(p->pCoreSDL->Width), 1.0);
    SY = 2.0 / std::max(double(p->pCoreSDL->Height), 1.0);
    return true;
}

const GLColor kShade(0.08f, 0.11f, 0.16f, 0.2f);
const GLColor kGlyph(0.98f, 0.99f, 1.0f, 0.94f);
const GLColor kBadge(0.04f, 0.07f, 0.12f, 0.72f);
const GLColor kBadgeText(0.98f, 0.99f, 1.0f, 0.96f);

} // namespace

GLAssetGrid::GLAssetGrid() = default;

GLAssetGrid::GLAssetGrid(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLAssetGrid::~GLAssetGrid()
{
    DeleteColours();
}

bool GLAssetGrid::Init()
{
    GLChildWindow::Init();
    // Releases the colours of an earlier Init, so calling it again does not leak them.
    DeleteColours();
    pBackgroundColor = new GLColor(0.04f, 0.07f, 0.12f, 1.0f);
    pBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pTileColor = new GLColor(GLTheme::SemanticFill(GLTheme::ToneInfo));
    pTileBorderColor = new GLColor(0.44f, 0.58f, 0.78f, 1.0f);
    pTileHoverColor = new GLColor(0.12f, 0.18f, 0.30f, 0.99f);
    pTileSelectedColor = new GLColor(0.16f, 0.24f, 0.40f, 1.0f);
    pTextColor = new GLColor(GLTheme::PrimaryTextColor());
    pMutedTextColor = new GLColor(GLTheme::MutedTextColor());
    return true;
}

void GLAssetGrid::Destroy()
{
    GLChildWindow::Destroy();
    DeleteColours();
}

// Resetting each pointer to null lets Init, Destroy and the destructor call this in any order
// without a double delete. Render also takes a null background colour as a sign not to draw.
void GLAssetGrid::DeleteColours()
{
    for (GLColor** Colour : {&pBackgroundColor, &pBorderColor, &pTileColor, &pTileBorderColor, &pTileHoverColor,
                             &pTileSelectedColor, &pTextColor, &pMutedTextColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Items]
// ----

void GLAssetGrid::AddItem(const Item& NewItem)
{
    Items.push_back(NewItem);
    // After the selection was cleared with items still present, the next added item brings the
    // selection back to tile 0, not to the new one.
    if (SelectedIndex < 0)
        SelectedIndex = 0;
}

void GLAssetGrid::SetItems(const std::vector<Item>& NewItems)
{
    Items = NewItems;
    const int Count = int(Items.size());
    if (Count == 0) {
        HoveredIndex = SelectedIndex = -1;
        return;
    }
    // The selection is kept by position, not by ID: index 3 stays 3 even when another item now
    // sits there, and falls back to 0 if only two items remain.
    if (SelectedIndex < 0 || SelectedIndex >= Count)
        SelectedIndex = 0;
    if (HoveredIndex >= Count)
        HoveredIndex = -1;
}

void GLAssetGrid::ClearItems()
{
    Items.clear();
    HoveredIndex = SelectedIndex = -1;
}

void GLAssetGrid::SetSelectedIndex(int Index, bool bEmitSignal)
{
    if (Index < 0 || Index >= int(Items.size())) {
        SelectedIndex = -1;
        return;
    }
    SelectedIndex = Index;
    if (bEmitSignal)
        SignalItemClicked.emit(Index);
}

// ----
// [Layout]
// ----

int GLAssetGrid::ComputeColumnCount() const
{
    // Columns n need n widths and n - 1 gaps, so one gap is added to the inner width before
    // dividing by width plus gap. An inner width of 800 px with 180 px tiles and 10 px gaps gives
    // 810 / 190 = 4.26, so 4 columns; three items reduce that to 3.
    double SX = 0.0, SY = 0.0;
    if (Items.empty() || !ScreenSteps(SX, SY))
        return 1;
    const double PadX = PaddingPx * SX, GapX = GapPx * SX;
    const double InnerW = std::max((LX2 - LX1) - 2.0 * PadX, 0.02);
    const double MinTileW = std::max(MinTileWidthPx * SX, 0.02);
    // Owner values may be NaN: the comparisons below then leave one column.
    const double Fit = std::floor((InnerW + GapX) / std::max(MinTileW + GapX, 0.0001));
    // Capped before the cast, because converting a double beyond the int range is undefined.
    const int Columns = Fit >= 1.0 ? int(std::min(Fit, 1e6)) : 1;
    const int Count = int(std::min<size_t>(Items.size(), 1000000));
    // A MaxColumns of zero or less still yields one column, so GetItemRect can divide by the
    // result.
    return std::min(Columns, std::max(std::min(MaxColumns, Count), 1));
}

bool GLAssetGrid::GetItemRect(int Index, double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const
{
    // Works from the rectangle stored by the latest six-argument Render, so drawing and hit
    // testing share one layout. Y grows upwards: LY1 is the top edge, and later rows have smaller
    // values.
    double SX = 0.0, SY = 0.0;
    if (Index < 0 || Index >= int(Items.size()) || !ScreenSteps(SX, SY))
        return false;
    const int Columns = ComputeColumnCount();
    // Division rounded up: 9 items in 4 columns give (9 + 3) / 4 = 3 rows.
    const int Rows = std::max((int(Items.size()) + Columns - 1) / Columns, 1);
    const double PadX = PaddingPx * SX, GapX = GapPx * SX;
    const double PadY = PaddingPx * SY, GapY = GapPx * SY;
    const double InnerLeft = LX1 + PadX, InnerRight = LX2 - PadX;
    const double InnerTop = LY1 - PadY, InnerBottom = LY2 + PadY;
    // The lower limits here and for the height keep tiles from collapsing in a small widget, at
    // the price of letting them extend past its edges.
    const double TileW = std::max((InnerRight - InnerLeft - (Columns - 1) * GapX) / Columns, 0.04);
    double TileH = (InnerTop - InnerBottom - (Rows - 1) * GapY) / Rows;
    const double MaxH = MaxTileHeightPx * SY;
    if (MaxH > 0.0)
        TileH = std::min(TileH, MaxH);
    TileH = std::max(TileH, 0.05);
    // Items fill row by row: with 4 columns, index 5 lands in column 1 of row 1, both counted from
    // 0.
    const int Col = Index % Columns, Row = Index / Columns;
    OutX1 = InnerLeft + Col * (TileW + GapX);
    OutX2 = OutX1 + TileW;
    OutYTop = InnerTop - Row * (TileH + GapY);
    OutYBottom = OutYTop - TileH;
    // Also false when an edge is NaN, so such a tile is neither drawn nor hit.
    return OutX2 > OutX1 && OutYTop > OutYBottom;
}

int GLAssetGrid::FindItemAt(double X, double Y) const
{
    // Points in the padding or in a gap between tiles match nothing. Where tiles touch or overlap,
    // the lower index wins.
    for (int i = 0; i < int(Items.size()); ++i) {
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
        if (GetItemRect(i, X1, YTop, X2, YBottom) && X >= X1 && X <= X2 && Y >= YBottom && Y <= YTop)
            return i;
    }
    return -1;
}

// ----
// [Pointer]
// ----

void GLAssetGrid::MouseProcessing()
{
    // An early return leaves the hover as it was; EventMouseOut and the item changes are what
    // reset it.
    if (!bActive || !bVisible || !p || !p->pMouse)
        return;
    HoveredIndex = FindItemAt(p->pMouse->X3D, p->pMouse->Y3D);
}

void GLAssetGrid::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    HoveredIndex = -1;
}

void GLAssetGrid::EventMouseClick(int ButtonID, double x, double y)
{
    // The base may report a double click from here, before this click selects.
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID != 0)
        return;
    const int Index = FindItemAt(x, y);
    // A click beside the tiles keeps the current selection and emits nothing.
    if (Index < 0)
        return;
    // Stored before emitting, so a slot that calls GetSelectedIndex already gets the clicked tile.
    SelectedIndex = Index;
    SignalItemClicked.emit(Index);
}

void GLAssetGrid::EventMouseDoubleClick(int ButtonID)
{
    GLChildWindow::EventMouseDoubleClick(ButtonID);
    // The event carries no position, so the selected tile is reported. The range check covers an
    // empty grid and a cleared selection.
    if (ButtonID == 0 && SelectedIndex >= 0 && SelectedIndex < int(Items.size()))
        // By reference: each slot reads the selection as it stands then.
        SignalItemDoubleClicked.emit(SelectedIndex);
}

// ----
// [State]
// ----

void GLAssetGrid::SerializeExtraState(json& j) const
{
    j["selected_index"] = SelectedIndex;
}

void GLAssetGrid::ApplyExtraState(const json& j)
{
    int Saved = SelectedIndex;
    if (GLListCommon::ReadIndex(j, "selected_index", Saved))
        SelectedIndex = Saved;
    const int Count = int(Items.size());
    // With 5 items a saved 7 becomes 4 and a saved -1 becomes 0. Without items the result is -1
    // and the saved index is lost, so the items have to be in place before the state is restored.
    SelectedIndex = Count == 0 ? -1 : std::clamp(SelectedIndex, 0, Count - 1);
    HoveredIndex = -1;
}

// ----
// [Drawing]
// ----

void GLAssetGrid::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (Draw::PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLAssetGrid::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                         double DeltaY)
{
    // Stored ahead of the early returns, so hit testing follows the latest placement even when
    // nothing is drawn. The drawing delta is left out here and added to each tile below.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    if (!bVisible || !pBackgroundColor || !p || !p->pRend)
        return;
    const double X1 = std::min(OffsetX1, OffsetX2) + DeltaX, X2 = std::max(OffsetX1, OffsetX2) + DeltaX;
    const double YTop = std::max(OffsetY1, OffsetY2) + DeltaY, YBottom = std::min(OffsetY1, OffsetY2) + DeltaY;
    if (!(X2 > X1 && YTop > YBottom))
        return;
    // Lives until the function returns and so covers the DrawTile calls too. With depth testing
    // off, later shapes cover earlier ones, which makes the order background, tiles, outline
    // matter.
    const Draw::DepthTestOff NoDepth;

    if (bDrawBackground)
        Draw::DrawRect(X1, YTop, X2, YBottom, *pBackgroundColor);
    if (Items.empty()) {
        if (TTF* Font = Draw::Text())
            Font->Text3DC("No assets loaded.", float(0.5 * (X1 + X2)), float(0.5 * (YTop + YBottom)), 0.04f,
                          GLTheme::ScaleTextPx(16, 10, 28), *pMutedTextColor);
    } else {
        for (int i = 0; i < int(Items.size()); ++i) {
            double TX1 = 0.0, TTop = 0.0, TX2 = 0.0, TBottom = 0.0;
            if (GetItemRect(i, TX1, TTop, TX2, TBottom))
                DrawTile(i, TX1 + DeltaX, TTop + DeltaY, TX2 + DeltaX, TBottom + DeltaY);
        }
    }
    GLTheme::ApplyBorderColor(pBorderColor, bHasFocus || bHasMouseOver);
    Draw::DrawOutlineLines(X1, YTop, X2, YBottom, *pBorderColor, BorderWidth);
}

void GLAssetGrid::DrawTile(int Index, double X1, double YTop, double X2, double YBottom)
{
    const Item& It = Items[size_t(Index)];
    const GLColor* Fill = pTileColor;
    float Highlight = 0.0f;
    // Selection is tested first, so a tile both selected and hovered shows the selected look.
    if (Index == SelectedIndex)
        Fill = pTileSelectedColor, Highlight = 0.2f;
    else if (Index == HoveredIndex)
        Fill = pTileHoverColor, Highlight = 0.1f;
    Draw::DrawRect(X1, YTop, X2, YBottom, *Fill);

    // std::clamp would pass a NaN through, so a ratio that is not finite is replaced by 0.5. A
    // tile 0.4 high then has a preview band of 0.2, and PB is the band's lower edge.
    const double Ratio = std::isfinite(PreviewHeightRatio) ? std::clamp(PreviewHeightRatio, 0.2, 0.8) : 0.5;
    const double PB = YTop - (YTop - YBottom) * Ratio;
    const double W = X2 - X1, PH = YTop - PB;
    Draw::DrawRect(X1, YTop, X2, PB, GLColor(It.Accent.R, It.Accent.G, It.Accent.B, 0.92f));
    // The band darkened but for the triangle at its lower left corner.
    Draw::DrawTriangles({float(X1), float(YTop), float(X2), float(YTop), float(X2), float(PB), float(X1), float(YTop),
                         float(X2), float(PB), float(X1 + 0.45 * W), float(PB)},
                        kShade);
    // The corners are fractions of the band's width and height, so the glyph scales with it: two
    // corners at 0.135 of the width and the tip to their right at 0.245.
    Draw::DrawTriangle(X1 + 0.135 * W, PB + 0.68 * PH, X1 + 0.135 * W, PB + 0.28 * PH, X1 + 0.245 * W, PB + 0.48 * PH,
                       kGlyph);

    TTF* Font = Draw::Text();
    double SX = 0.0, SY = 0.0;
    // The result can be ignored: Render draws a tile only after GetItemRect succeeded, which needs
    // the same screen state.
    ScreenSteps(SX, SY);
    if (!It.Meta.empty() && Font) {
        const int Px = GLTheme::ScaleTextPx(MetaFontPx > 0 ? MetaFontPx : 11, 8, 24);
        const double Inset = 10.0 * SX, YB = YTop - 0.18 * PH;
        Draw::DrawRect(X2 - 0.16, YB + 0.03, X2 - Inset, YB - 0.01, kBadge);
        // A long badge stays inside the preview band.
        const Draw::StencilClip Clip(X1, YTop, X2, PB);
        Font->Text3DR(It.Meta.c_str(), float(X2 - Inset), float(YB), 0.05f, Px, kBadgeText);
    }

    // Drawn after the fill, band and badge so that none of them covers the tile's edge.
    Draw::DrawOutlineLines(X1, YTop, X2, YBottom, Draw::Brighten(*pTileBorderColor, Highlight), BorderWidth);

    if (Font) {
        // Keeps long titles from running into the next tile. The text offsets are fixed while the
        // tile height varies: with 0.05 left under the band, the title at 0.035 fits but the
        // subtitle at 0.072 lies below the tile and is clipped.
        const Draw::StencilClip Clip(X1 + 0.01, PB - 0.004, X2 - 0.01, YBottom + 0.004);
        Font->Text3DL(It.Title.c_str(), float(X1 + 0.016), float(PB - 0.035), 0.06f,
                      GLTheme::ScaleTextPx(TitleFontPx > 0 ? TitleFontPx : 16, 10, 28), *pTextColor);
        Font->Text3DL(It.Subtitle.c_str(), float(X1 + 0.016), float(PB - 0.072), 0.06f,
                      GLTheme::ScaleTextPx(SubtitleFontPx > 0 ? SubtitleFontPx : 13, 9, 24), *pMutedTextColor);
    }
}
