// GLListBox: items, selection, scrolling, the keyboard navigation target, pointer, keys,
// saved state and drawing.
//
// Sections, in order: [Items], [Selection, scrolling, keyboard target], [Pointer], [Keys],
// [State], [Drawing]
#include "widgets/gllistbox.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glvaluecontrol.h"
#include "widgets/glwidget_draw.h"

GLListBox* GLListBox::pKeyboardNavigationTarget = nullptr;

// pModel is non-null from construction on and SetModel keeps it so; ItemCount, GetItem and
// GetItems dereference it without a test.
GLListBox::GLListBox() : pModel(std::make_shared<GLStringListModel>()) {}

GLListBox::GLListBox(int iChildWindowID)
    : GLChildWindow(static_cast<unsigned long>(iChildWindowID)), pModel(std::make_shared<GLStringListModel>())
{
}

GLListBox::~GLListBox()
{
    // A list box deleted by its panel without Destroy must not stay the target.
    ReleaseNavigationTarget();
}

void GLListBox::ReleaseNavigationTarget()
{
    // Another list box may have become the target since, so the pointer is cleared only while it
    // still names this one.
    if (pKeyboardNavigationTarget == this)
        pKeyboardNavigationTarget = nullptr;
}

bool GLListBox::Init()
{
    GLChildWindow::Init();
    // Render tests pBackColor alone to learn whether the colours exist, so all six must be created
    // and deleted together.
    pBackColor = new GLColor(0.10f, 0.11f, 0.13f, 1.0f);
    pBorderColor = new GLColor(0.75f, 0.75f, 0.80f, 1.0f);
    pRowHoverColor = new GLColor(0.20f, 0.28f, 0.45f, 1.0f);
    pRowSelectedColor = new GLColor(0.28f, 0.42f, 0.70f, 1.0f);
    pTextColor = new GLColor(0.95f, 0.95f, 0.98f, 1.0f);
    pTextSelectedColor = new GLColor(1.0f, 1.0f, 1.0f, 1.0f);
    ClampView();
    return true;
}

void GLListBox::Destroy()
{
    ReleaseNavigationTarget();
    GLChildWindow::Destroy();
    for (GLColor** Colour :
         {&pBackColor, &pBorderColor, &pRowHoverColor, &pRowSelectedColor, &pTextColor, &pTextSelectedColor}) {
        // Nulling turns a repeated delete into a no-op and lets Render's pBackColor test stop the
        // drawing after Destroy.
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Items]
// ----

void GLListBox::SetModel(const std::shared_ptr<GLStringListModel>& Model)
{
    pModel = Model ? Model : std::make_shared<GLStringListModel>();
    ClampView();
    SyncScrollBarFromView();
}

void GLListBox::SetItems(const std::vector<std::string>& NewItems)
{
    pModel->SetItems(NewItems);
    // An empty list gives -1. Saved indices still waiting are applied by ClampView after this cut,
    // so they win over the old selection.
    if (SelectedIndex >= ItemCount())
        SelectedIndex = ItemCount() - 1;
    ClampView();
    SyncScrollBarFromView();
}

void GLListBox::AddItem(const std::string& Item)
{
    pModel->AddItem(Item);
    ClampView();
    SyncScrollBarFromView();
}

void GLListBox::ClearItems()
{
    pModel->Clear();
    // Pending is left alone, so saved indices still waiting for items outlive a clear.
    SelectedIndex = -1;
    HoverIndex = -1;
    ScrollIndex = 0;
    SyncScrollBarFromView();
}

// ----
// [Selection, scrolling, keyboard target]
// ----

void GLListBox::SetSelectedIndex(int Index, bool bEmitSignal)
{
    // A choice made now outranks a saved one still waiting for items.
    Pending.Reset();
    const int Count = ItemCount();
    // With 5 items, 9 becomes 4 and -3 becomes 0, so passing -1 selects the first item of a filled
    // list instead of clearing the selection.
    const int New = Count == 0 ? -1 : std::clamp(Index, 0, Count - 1);
    // Choosing the selected item again neither scrolls nor emits.
    if (New == SelectedIndex)
        return;
    SelectedIndex = New;
    EnsureSelectionVisible();
    // Emitted last, so that a slot reading the list box finds the new selection already scrolled
    // into view and the bar in step.
    if (bEmitSignal && SelectedIndex >= 0)
        SignalSelectionChanged.emit(SelectedIndex);
}

void GLListBox::EnsureSelectionVisible()
{
    if (SelectedIndex < 0 || ItemCount() == 0)
        return;
    // Scrolls by the least amount that shows the selection: with 8 rows from index 0, selecting 10
    // sets ScrollIndex to 3 and shows items 3 to 10. A selection already in view moves nothing.
    const int Rows = std::max(1, VisibleRows);
    if (SelectedIndex < ScrollIndex)
        ScrollIndex = SelectedIndex;
    else if (SelectedIndex >= ScrollIndex + Rows)
        ScrollIndex = SelectedIndex - Rows + 1;
    ScrollIndex = std::clamp(ScrollIndex, 0, MaxScrollIndex());
    SyncScrollBarFromView();
}

void GLListBox::SetKeyboardNavigationTarget(GLListBox* pList)
{
    pKeyboardNavigationTarget = pList;
}

void GLListBox::AttachScrollBar(GLScrollBarV* v)
{
    pScrollV = v;
    SyncScrollBarFromView();
}

int GLListBox::MaxScrollIndex() const
{
    // The last index that still fills the view: 20 items in 8 rows give 12, while 5 items give 0.
    return std::max(0, ItemCount() - std::max(1, VisibleRows));
}

void GLListBox::ClampView()
{
    VisibleRows = std::max(1, VisibleRows);
    const int Count = ItemCount();
    // Waiting indices come in unclamped, so this must precede the limits below; a saved scroll
    // index of INT_MAX then ends at MaxScrollIndex. On an empty list they keep waiting.
    Pending.ApplyTo(Count, SelectedIndex, ScrollIndex);
    ScrollIndex = std::clamp(ScrollIndex, 0, MaxScrollIndex());
    // Negative values pass through unchanged, which is why the code tests for SelectedIndex < 0
    // rather than for -1.
    if (SelectedIndex >= Count)
        SelectedIndex = Count - 1;
    if (HoverIndex >= Count)
        HoverIndex = -1;
}

double GLListBox::RowHeight() const
{
    // Y grows upwards, so LY1 is the top edge. The tiny minimum keeps RowIndexFromMouse from
    // dividing by zero on a flat rectangle.
    return std::max((LY1 - LY2) / std::max(1, VisibleRows), 1e-9);
}

int GLListBox::RowIndexFromMouse(double mx, double my) const
{
    if (!(LX2 > LX1) || !(LY1 > LY2))
        return -1;
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    GetInteractiveRect(X1, Top, X2, Bottom);
    // The bottom edge belongs to no row, whatever the division rounds to.
    if (!GLValueControl::Inside(mx, my, X1, Top, X2, Bottom) || my <= Bottom)
        return -1;
    // With Top 0.5, rows 0.1 high and my 0.27, the quotient 2.3 gives row 2; at ScrollIndex 3 that
    // is item 5.
    const double Row = std::floor((Top - my) / RowHeight());
    // Tested as a double before the conversion to int; the negated comparison also rejects NaN.
    if (!(Row >= 0.0) || Row >= VisibleRows)
        return -1;
    const int Item = int(Row) + ScrollIndex;
    return Item >= 0 && Item < ItemCount() ? Item : -1;
}

void GLListBox::SyncScrollBarFromView()
{
    if (pScrollV)
        GLListCommon::SyncBarFromView(*pScrollV, std::max(1, VisibleRows), ItemCount(), ScrollIndex,
                                      MaxScrollIndex());
}

void GLListBox::SyncViewFromScrollBar()
{
    // The bar leads only while it is held. At other times ScrollIndex leads, and
    // SyncScrollBarFromView writes the bar's Value from it.
    if (pScrollV && GLListCommon::BarHeld(*pScrollV))
        ScrollIndex = GLListCommon::ScrollIndexFromBar(*pScrollV, MaxScrollIndex());
}

// ----
// [Pointer]
// ----

void GLListBox::MouseProcessing()
{
    if (!bActive || !bVisible || !(LX2 > LX1) || !(LY1 > LY2))
        return;
    // While the bar is held, the first call takes the index from it and the second leaves its
    // Value alone, so the thumb follows the pointer without snapping to whole rows.
    SyncViewFromScrollBar();
    SyncScrollBarFromView();
    const GLValueControl::PointerFrame Pointer = GLValueControl::ReadPointer();
    if (!Pointer.bValid)
        return;
    if (ContainsPoint(Pointer.X, Pointer.Y)) {
        bHasMouseOver = true;
        HoverIndex = RowIndexFromMouse(Pointer.X, Pointer.Y);
        // A press counts as used anywhere in the list box, including the blank area below the last
        // item.
        if (Pointer.bDown)
            GLValueControl::MarkConsumed();
    } else {
        HoverIndex = -1;
    }
}

void GLListBox::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID == Mouse::kWheelUp || ButtonID == Mouse::kWheelDown) {
        const int Rows = std::max(1, MouseWheelRows);
        ScrollIndex += ButtonID == Mouse::kWheelUp ? -Rows : Rows;
        // The step above may overshoot either end; the clamp here brings ScrollIndex back into
        // range before the bar is updated.
        ClampView();
        SyncScrollBarFromView();
        return;
    }
    if (ButtonID != 0)
        return;
    if (bKeyboardNavigationEnabled && ContainsPoint(x, y))
        pKeyboardNavigationTarget = this;
    const int Item = RowIndexFromMouse(x, y);
    // Below the last item: no focus, no selection, no half of a double click.
    if (Item < 0)
        return;
    GLChildWindow::EventMouseClick(0, x, y);
    // Selecting comes before the double click test, so SignalSelectionChanged precedes
    // SignalItemActivated.
    SetSelectedIndex(Item, true);
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    // Both clicks must hit the same item, not just the same row on screen. With the default 350
    // ms, clicks at 1000 and 1300 activate it. Testing Now >= LastClickMs first keeps the unsigned
    // difference from wrapping, and the initial LastClickIndex of -1 matches no item.
    if (Item == LastClickIndex && Now >= LastClickMs && Now - LastClickMs <= DoubleClickMs)
        SignalItemActivated.emit(Item);
    LastClickIndex = Item;
    LastClickMs = Now;
}

void GLListBox::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    HoverIndex = -1;
}

// ----
// [Keys]
// ----

bool GLListBox::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)ShiftMod;
    // Keys arrive through the focus or through being the navigation target. Combinations with
    // Control or Alt are left to other handlers; Shift makes no difference.
    if (!bVisible || !bActive || !(bHasFocus || pKeyboardNavigationTarget == this) || ControlMod || AltMod)
        return false;
    const bool bDown = KeySym == int(sdl_compat::SDLK_DOWN);
    if (!bDown && KeySym != int(sdl_compat::SDLK_UP))
        return false;
    const int Count = ItemCount();
    if (Count == 0)
        return false;
    // Without a selection Down starts at the first item and Up at the last. There is no wrap at
    // the ends, yet the key still counts as handled there.
    if (bDown)
        SetSelectedIndex(SelectedIndex < 0 ? 0 : std::min(SelectedIndex + 1, Count - 1), true);
    else
        SetSelectedIndex(SelectedIndex < 0 ? Count - 1 : std::max(SelectedIndex - 1, 0), true);
    return true;
}

// ----
// [State]
// ----

void GLListBox::SerializeExtraState(json& j) const
{
    GLListCommon::SaveIndices(j, Pending, SelectedIndex, ScrollIndex);
}

void GLListBox::ApplyExtraState(const json& j)
{
    // The values are stored unclamped, so ClampView has to follow. The restored selection emits no
    // signal.
    GLListCommon::ApplySavedIndices(j, ItemCount(), SelectedIndex, ScrollIndex, Pending);
    ClampView();
    SyncScrollBarFromView();
}

// ----
// [Drawing]
// ----

int GLListBox::TextPx() const
{
    if (FontPx >= 1)
        return std::clamp(FontPx, 8, 220);
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // Layout heights span 2 units per screen, hence the 0.5; the text takes 62 percent of the row.
    // A screen 1080 pixels high with rows of 0.1 gives 33.48, so 33.
    const double Px = std::floor(H * RowHeight() * 0.5 * 0.62);
    // Converting a non-finite value to int is undefined, so such a size falls back to the minimum
    // of 8.
    return std::isfinite(Px) ? int(std::clamp(Px, 8.0, 220.0)) : 8;
}

void GLListBox::Render(double DeltaX, double DeltaY)
{
    GLValueControl::RenderPlaced(*this, DeltaX, DeltaY);
}

void GLListBox::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY)
{
    // Stored without the drag delta; RowHeight and the hit tests read these fields, so they must
    // be set before anything below.
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    // The model is shared and may have changed size without this list box being told, so the
    // indices are cut to it again on each draw. This and the bar update run even when the list is
    // hidden.
    ClampView();
    SyncViewFromScrollBar();
    SyncScrollBarFromView();
    if (!bVisible || !(LX2 > LX1) || !(LY1 > LY2) || !pBackColor)
        return;
    const double x1 = LX1 + DeltaX, x2 = LX2 + DeltaX, y1 = LY1 + DeltaY, y2 = LY2 + DeltaY;
    const GLValueControl::DepthTestOff NoDepth;
    GLValueControl::FillRect(x1, y1, x2, y2, *pBackColor);

    const int Count = ItemCount();
    const double RowH = RowHeight();
    const auto RowTop = [&](int Row) { return y1 - Row * RowH; };
    int Shown = 0;
    // Shown ends as the number of rows that hold an item; the text loops below rely on it to stay
    // within the model.
    for (int Row = 0; Row < VisibleRows && ScrollIndex + Row < Count; ++Row, ++Shown) {
        const int Item = ScrollIndex + Row;
        // The selection colour wins when the pointer is over the selected row.
        if (Item == SelectedIndex)
            GLValueControl::FillRect(x1, RowTop(Row), x2, RowTop(Row) - RowH, *pRowSelectedColor);
        else if (Item == HoverIndex)
            GLValueControl::FillRect(x1, RowTop(Row), x2, RowTop(Row) - RowH, *pRowHoverColor);
    }

    TTF* Font = GLWidgetDraw::Text();
    if (Font && Count > 0) {
        double W = 1.0, H = 1.0;
        GLWidgetDraw::ScreenSize(W, H);
        const int Px = TextPx();
        const GLWidgetDraw::StencilClip Clip(x1, y1, x2, y2);
        // An item wider than its row shows "..." inside it rather than run under the clip.
        // Names elided in the middle are cut together, so that rows alike but for their middle
        // keep the part where they differ.
        const int Cells = int(((x2 - x1) * 0.5 * W - 2.0 * RowPaddingPx) / std::max(Font->GetCellWidth(Px), 1));
        std::vector<std::string> Lines;
        // Copies, because the lines are shortened for display while the shared model keeps the
        // full texts. GetItem is not null here, since each index is below Count.
        for (int Row = 0; Row < Shown; ++Row)
            Lines.push_back(*GetItem(ScrollIndex + Row));
        // Just the rows on screen are compared with each other, so the same item may be cut
        // differently after scrolling. The loop below needs one line back for each line passed in.
        if (bElideMiddle)
            Lines = GLUtf8::ElideMiddleApart(Lines, std::max(Cells, 0));
        for (int Row = 0; Row < Shown; ++Row) {
            const int Item = ScrollIndex + Row;
            std::string& Line = Lines[size_t(Row)];
            if (!bElideMiddle && GLUtf8::DisplayWidth(Line, 0, int(Line.size())) > Cells)
                Line = GLUtf8::TruncateToWidth(Line, std::max(Cells, 0), true);
            Font->Text3DL(Line.c_str(), float(x1 + RowPaddingPx / W), float(RowTop(Row) - 0.5 * RowH), 0.02f, Px,
                          Item == SelectedIndex ? *pTextSelectedColor : *pTextColor);
        }
    }

    // Drawn last, outside the scope of the text clip, so the border lies over the edges of the row
    // fills.
    if (bHasBorder)
        GLValueControl::Outline(x1, y1, x2, y2, bHasFocus ? GLTheme::FocusBorderColor() : *pBorderColor,
                                BorderWidth);
}
