/*
 * Lays out, draws and drives a one-level popup list and the optional trigger box that opens it.
 * The popup's rectangle and row count are not stored: drawing, hit testing and scrolling each work
 * them out again from the items, the first row shown, the opening point and the room available, so
 * they agree within a frame. Pointer and keys share one highlight index, and a flag decides which
 * of them owns it. Picking a row emits its id and then closes the menu. The colours exist from
 * Init to Destroy, and both drawing passes return early without them.
 */
#include "widgets/glcontextmenu.h"

#include <algorithm>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glwindow.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

namespace {

// A fixed height that does not grow with the text scale, unlike the other rows.
constexpr double SeparatorPx = 10.0;
constexpr double ScreenMargin = 0.98;
// The scroll thumb of a list taller than its popup, and the room kept for it.
constexpr double kThumbPx = 3.0;
constexpr double kThumbRoomPx = 8.0;

// Four x, y pairs running clockwise from the top left; the outline closes because the callers pass
// true as the last argument of drawPolyline.
std::vector<float> Corners(double L, double T, double R, double B)
{
    return {float(L), float(T), float(R), float(T), float(R), float(B), float(L), float(B)};
}

} // namespace

GLContextMenu::GLContextMenu() = default;

GLContextMenu::GLContextMenu(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLContextMenu::~GLContextMenu() = default;

bool GLContextMenu::Init()
{
    GLChildWindow::Init();
    pTriggerBackColor = new GLColor(0.08f, 0.10f, 0.18f, 0.98f);
    pTriggerBorderColor = new GLColor(GLTheme::OverlayBorderColor());
    pTriggerTextColor = new GLColor(GLTheme::PrimaryTextColor());
    // Opaque: the page's text under an open menu must not show through its entries.
    pMenuBackColor = new GLColor(GLTheme::OverlaySurfaceColor());
    pMenuBackColor->Alpha = 1.0f;
    pMenuBorderColor = new GLColor(GLTheme::SemanticAccent(GLTheme::ToneWarning));
    pMenuTextColor = new GLColor(GLTheme::PrimaryTextColor());
    pMenuHoverColor = new GLColor(GLTheme::OverlayHoverColor());
    pMenuDisabledTextColor = new GLColor(GLTheme::OverlayDisabledTextColor());
    sLabel = "Right-click here to open GLContextMenu";
    return true;
}

void GLContextMenu::Destroy()
{
    GLChildWindow::Destroy();
    // Going through the addresses lets the loop null the members themselves, so a second Destroy
    // deletes null pointers and the drawing passes see that there is no palette.
    for (GLColor** C : {&pTriggerBackColor, &pTriggerBorderColor, &pTriggerTextColor, &pMenuBackColor,
                        &pMenuBorderColor, &pMenuTextColor, &pMenuHoverColor, &pMenuDisabledTextColor}) {
        delete *C;
        *C = nullptr;
    }
}

void GLContextMenu::SetItems(const std::vector<Item>& NewItems)
{
    Items = NewItems;
    // The highlight and the first row are indices into the old list and could lie past the end of
    // a shorter new one.
    HoverIndex = -1;
    FirstRow = 0;
    KeyboardNavigationActive = false;
}

void GLContextMenu::OpenAt(double X, double Y, bool ConsumeOpeningPrimaryClick)
{
    MenuOpenX = X;
    MenuOpenY = Y;
    const bool bHasItems = !Items.empty();
    // A trigger stays usable when there is nothing to show: hiding it would leave the user
    // nothing to click until the owner closes the menu.
    bOpen = bHasItems;
    bVisible = bActive = bHasItems || bRenderTrigger;
    // Emitted before the resets below, so a highlight or scroll position set by a slot during the
    // emit is overwritten.
    if (bHasItems)
        SignalOpened.emit();
    KeyboardNavigationActive = false;
    // bOpen is read again after the emit: if a slot closed the menu meanwhile, no later click is
    // swallowed.
    IgnoreNextPrimaryClick = ConsumeOpeningPrimaryClick && bOpen;
    HoverIndex = -1;
    FirstRow = 0;
    // The pointer's place at opening is the reference for MouseProcessing: a pointer resting there
    // does not take the highlight back after the first arrow key.
    if (p && p->pMouse) {
        LastPointerX = p->pMouse->X3D;
        LastPointerY = p->pMouse->Y3D;
    }
}

void GLContextMenu::Close()
{
    // Remembered because bOpen is cleared before the emit. Slots therefore see a closed menu, and
    // as the emit comes last, nothing here undoes an OpenAt made by one of them.
    const bool bWasOpen = bOpen;
    HoverIndex = -1;
    bOpen = false;
    bVisible = bActive = bRenderTrigger;
    IgnoreNextPrimaryClick = false;
    KeyboardNavigationActive = false;
    if (bWasOpen)
        SignalClosed.emit();
}

bool GLContextMenu::GetOpenRect(GLGeometry::Rect& outRect) const
{
    if (!bOpen)
        return false;
    outRect = ComputeMenuRect();
    return outRect.X2 > outRect.X1 && outRect.YTop > outRect.YBottom;
}

int GLContextMenu::TextPx() const
{
    const Rend* R = p ? p->pRend : nullptr;
    // FontPx wins when set; otherwise the renderer's size counts, and without a renderer the 0 is
    // raised to 10.
    const int F = FontPx > 0 ? FontPx : std::max(R ? R->FontSmallerPx : 0, 10);
    return GLTheme::ScaleTextPx(F, 8, 256);
}

double GLContextMenu::ComputeMenuWidthNdc() const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    // NDC spans 2 units over W pixels, hence the factor 2 / W: 340 pixels on a 1700 pixel screen
    // give 0.4.
    if (MenuWidthPx > 0.0)
        return MenuWidthPx * 2.0 / W;
    // The width is estimated as label bytes times one cell, not measured, and short labels count
    // as 10. With 14 bytes, a 10 pixel cell and 10 pixels of padding it is 160 pixels, 0.2 NDC on
    // a width of 1600.
    size_t Columns = 10;
    for (const Item& It : Items)
        if (!It.bSeparator)
            Columns = std::max(Columns, It.Label.size());
    TTF* Font = Text();
    const int Cell = Font ? CellWidth(Font, TextPx()) : 12;
    // A list that scrolls keeps room for its thumb beside the longest label.
    const double ThumbPx = RowsThatFit(0) < int(Items.size()) ? kThumbRoomPx : 0.0;
    // ComputeMenuRect calls this function, so nothing used here may ask for the menu rectangle;
    // RowsThatFit keeps to the room rectangle for that reason.
    return (2.0 * MenuPaddingPx + double(Columns) * Cell + ThumbPx) * 2.0 / W;
}

double GLContextMenu::RowHeightPx(size_t Index) const
{
    // There is no range check: callers pass an index below Items.size().
    if (Items[Index].bSeparator)
        return SeparatorPx;
    // Never shorter than its text (a large text scale), so no entry's text meets the next.
    TTF* Font = Text();
    return Font ? std::max(MenuRowHeightPx, double(Font->GetCellHeight(TextPx()))) : MenuRowHeightPx;
}

int GLContextMenu::RowsThatFit(int From) const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    // Without a limit every row shows that fits the room (the rest scroll).
    const GLGeometry::Rect Room = ComputeRoomRect();
    // Half the NDC height times H gives pixels. The full 1.96 on 1080 lines is 1058.4 pixels, room
    // for 31 rows of 34. The maximum with 0 covers a host window lying outside the screen margins,
    // whose room comes out inverted.
    const double RoomPx = std::max(Room.YTop - Room.YBottom, 0.0) * 0.5 * H;
    const double LimitPx = MaxMenuHeightPx > 0.0 ? std::min(RoomPx, MaxMenuHeightPx) : RoomPx;
    double Px = 0.0;
    int Count = 0;
    for (size_t i = size_t(std::max(From, 0)); i < Items.size(); ++i) {
        // The Count test lets the first row through even when it is taller than the limit, so a
        // valid start yields at least one row and the popup does not collapse. The small tolerance
        // keeps a row that fits exactly from being lost to rounding in the NDC conversion.
        if (Px + RowHeightPx(i) > LimitPx + 1e-6 && Count > 0)
            break;
        Px += RowHeightPx(i);
        ++Count;
    }
    return Count;
}

int GLContextMenu::GetShownRowCount() const
{
    return RowsThatFit(FirstRow);
}

double GLContextMenu::ComputeMenuHeightNdc() const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    double Px = 0.0;
    const int Shown = RowsThatFit(FirstRow);
    // Summing the rows shown makes the popup end on a whole row: a limit of 100 pixels with rows
    // of 34 gives a height of 68.
    for (int i = FirstRow; i < FirstRow + Shown; ++i)
        Px += RowHeightPx(size_t(i));
    return Px * 2.0 / H;
}

bool GLContextMenu::ScrollBy(int Rows)
{
    if (!bOpen || Items.empty())
        return false;
    // The last start at which the rows down to the end still fill the popup.
    int LastStart = int(Items.size()) - 1;
    // Walks back from the last row while everything from the earlier start still fits. With ten
    // equal rows and room for four it goes from 9 to 6 and stops, as only four of the five rows
    // from 5 on would fit.
    while (LastStart > 0 && RowsThatFit(LastStart - 1) >= int(Items.size()) - (LastStart - 1))
        --LastStart;
    if (RowsThatFit(0) >= int(Items.size()))
        LastStart = 0;
    // A request beyond either end is cut to what is possible. The false returned when nothing
    // moves is also what ends the loop in KeepRowInView.
    const int Next = std::clamp(FirstRow + Rows, 0, LastStart);
    if (Next == FirstRow)
        return false;
    FirstRow = Next;
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Input);
    return true;
}

void GLContextMenu::KeepRowInView(int Index)
{
    if (Index < 0)
        return;
    // Upwards the distance is known, since the row becomes the first one shown. Downwards the list
    // moves a row at a time, because separators and text rows differ in height and the count shown
    // changes with the start.
    if (Index < FirstRow)
        ScrollBy(Index - FirstRow);
    while (Index >= FirstRow + RowsThatFit(FirstRow) && ScrollBy(1)) {
    }
}

GLGeometry::Rect GLContextMenu::ComputeMenuRect() const
{
    GLGeometry::Rect R;
    if (!bOpen || Items.empty())
        return R;
    const double Width = ComputeMenuWidthNdc(), Height = ComputeMenuHeightNdc();
    R.X1 = MenuOpenX;
    R.YTop = MenuOpenY;
    R.X2 = R.X1 + Width;
    R.YBottom = R.YTop - Height;
    // Moved, never resized: a popup larger than its room keeps its left and top edges.
    const GLGeometry::Rect Room = ComputeRoomRect();
    // The right edge is corrected before the left and the bottom before the top, so the later
    // correction wins when both apply. A popup from 0.9 to 1.2 with the room ending at 0.98 moves
    // by 0.22 to 0.68 and 0.98.
    if (R.X2 > Room.X2) {
        const double D = R.X2 - Room.X2;
        R.X1 -= D, R.X2 -= D;
    }
    if (R.X1 < Room.X1) {
        const double D = Room.X1 - R.X1;
        R.X1 += D, R.X2 += D;
    }
    if (R.YBottom < Room.YBottom) {
        const double D = Room.YBottom - R.YBottom;
        R.YTop += D, R.YBottom += D;
    }
    if (R.YTop > Room.YTop) {
        const double D = R.YTop - Room.YTop;
        R.YTop -= D, R.YBottom -= D;
    }
    return R;
}

GLGeometry::Rect GLContextMenu::ComputeRoomRect() const
{
    GLGeometry::Rect Room;
    Room.X1 = -ScreenMargin, Room.YTop = ScreenMargin, Room.X2 = ScreenMargin, Room.YBottom = -ScreenMargin;
    const GLWindow* Host = pParentGLWindow;
    if (!bKeepInsideHostWindow || !Host)
        return Room;
    // Y1 is the host's top edge and Y2 its bottom one; the title bar is taken off the top so the
    // popup does not cover it.
    const double Top = Host->Y1 - (Host->bHasTitleBar ? Host->TitleBarHeight : 0.0);
    // A host with no room left (minimised to its title) gives the screen's.
    if (!(Host->X2 > Host->X1 && Top > Host->Y2))
        return Room;
    // The intersection of host and screen margins. It can be inverted for a host beyond the
    // margins, which RowsThatFit handles by taking the height as 0.
    Room.X1 = std::max(Room.X1, Host->X1), Room.X2 = std::min(Room.X2, Host->X2);
    Room.YTop = std::min(Room.YTop, Top), Room.YBottom = std::max(Room.YBottom, Host->Y2);
    return Room;
}

int GLContextMenu::HitTestItem(double X, double Y) const
{
    if (!bOpen)
        return -1;
    const GLGeometry::Rect R = ComputeMenuRect();
    // The edges count as inside. The negated size test also turns away the default rectangle
    // returned for an open menu without items.
    if (!(R.X2 > R.X1 && R.YTop > R.YBottom) || X < R.X1 || X > R.X2 || Y < R.YBottom || Y > R.YTop)
        return -1;
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    double Top = R.YTop;
    const int Shown = RowsThatFit(FirstRow);
    for (int i = FirstRow; i < FirstRow + Shown; ++i) {
        // This walk must use the same start row and row heights as RenderOverlay, or the row
        // picked would differ from the row seen. On a shared edge the upper row wins, being tested
        // first. Disabled rows are returned too, so callers ask Selectable.
        const double Bottom = Top - RowHeightPx(size_t(i)) * 2.0 / H;
        if (!Items[size_t(i)].bSeparator && Y <= Top && Y >= Bottom)
            return i;
        Top = Bottom;
    }
    return -1;
}

bool GLContextMenu::Selectable(int Index) const
{
    return Index >= 0 && Index < int(Items.size()) && Items[size_t(Index)].bEnabled &&
           !Items[size_t(Index)].bSeparator;
}

int GLContextMenu::FindSelectableItem(int Start, int Direction) const
{
    const int N = int(Items.size());
    if (Direction == 0 || N == 0)
        return -1;
    const int Step = Direction > 0 ? 1 : -1;
    int i = Start;
    for (int k = 0; k < N; ++k) {
        // The extra + N is needed because % keeps the sign in C++: from row 0 of 5 going up, -1 %
        // 5 is -1, then 4. N steps visit each row once and end on Start when it is a row, so a
        // lone selectable row finds itself again.
        i = ((i + Step) % N + N) % N;
        if (Selectable(i))
            return i;
    }
    return -1;
}

void GLContextMenu::MoveHighlight(int Direction)
{
    // Without a highlight the search starts just outside the list, so Down tests row 0 first and
    // Up the last row. When no row qualifies the highlight becomes -1, which KeepRowInView
    // ignores.
    const int Start = HoverIndex >= 0 ? HoverIndex : (Direction > 0 ? -1 : int(Items.size()));
    HoverIndex = FindSelectableItem(Start, Direction);
    KeyboardNavigationActive = true;
    KeepRowInView(HoverIndex);
}

void GLContextMenu::ActivateItem(int Index)
{
    if (!Selectable(Index))
        return;
    // Listeners get the id while bOpen is still true; SignalClosed follows from Close.
    SignalItemSelected.emit(Items[size_t(Index)].ID);
    Close();
}

bool GLContextMenu::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)ShiftMod, (void)ControlMod, (void)AltMod;
    if (!bOpen)
        return false;
    switch (KeySym) {
    case sdl_compat::SDLK_RETURN:
    case sdl_compat::SDLK_KP_ENTER:
        // Return without a highlight picks the first selectable row. If there is none, the
        // activation does nothing and the menu stays open, but the key still counts as used.
        if (HoverIndex < 0)
            MoveHighlight(+1);
        ActivateItem(HoverIndex);
        return true;
    case sdl_compat::SDLK_ESCAPE: Close(); return true;
    case sdl_compat::SDLK_HOME:
        HoverIndex = FindSelectableItem(-1, +1);
        KeyboardNavigationActive = true;
        KeepRowInView(HoverIndex);
        return true;
    case sdl_compat::SDLK_END:
        HoverIndex = FindSelectableItem(int(Items.size()), -1);
        KeyboardNavigationActive = true;
        KeepRowInView(HoverIndex);
        return true;
    case sdl_compat::SDLK_PAGEUP:
    case sdl_compat::SDLK_PAGEDOWN: {
        // A page of rows, landing on the nearest row that can be picked.
        const int Page = std::max(RowsThatFit(FirstRow) - 1, 1);
        const int Direction = KeySym == sdl_compat::SDLK_PAGEDOWN ? +1 : -1;
        const int From = HoverIndex >= 0 ? HoverIndex : (Direction > 0 ? -1 : int(Items.size()));
        // With four rows shown a page is 3, so one row stays in view: from row 2 Page Down aims at
        // 5. If 5 is a separator, the loop steps back towards 2 and takes 4; if nothing between
        // qualifies, it ends at the starting row and the highlight stays.
        int Target = std::clamp(From + Direction * Page, 0, int(Items.size()) - 1);
        while (Target != From && !Selectable(Target))
            Target -= Direction;
        if (Selectable(Target))
            HoverIndex = Target;
        KeyboardNavigationActive = true;
        KeepRowInView(HoverIndex);
        return true;
    }
    case sdl_compat::SDLK_DOWN: MoveHighlight(+1); return true;
    case sdl_compat::SDLK_UP: MoveHighlight(-1); return true;
    default: return false;
    }
}

bool GLContextMenu::ContainsPoint(double X, double Y) const
{
    // Claiming every point is what brings an outside click to EventMouseClick, which closes the
    // menu. With the claim off, the popup's rectangle alone counts while it is open, not the
    // trigger.
    if (bOpen) {
        if (bClaimOutsideClicks)
            return true;
        const GLGeometry::Rect R = ComputeMenuRect();
        return X >= R.X1 && X <= R.X2 && Y >= R.YBottom && Y <= R.YTop;
    }
    return bRenderTrigger && GLChildWindow::ContainsPoint(X, Y);
}

void GLContextMenu::MouseProcessing()
{
    if (!bVisible || !bActive)
        return;
    if (!bOpen) {
        HoverIndex = -1;
        return;
    }
    if (!p || !p->pMouse)
        return;
    const double X = p->pMouse->X3D, Y = p->pMouse->Y3D;
    // Exact comparison works because the last position is a stored copy. While the keys do not own
    // the highlight, the hit test runs even for a resting pointer, so the highlight follows rows
    // that scroll beneath it.
    if (!(X == LastPointerX && Y == LastPointerY && KeyboardNavigationActive)) {
        KeyboardNavigationActive = false;
        HoverIndex = HitTestItem(X, Y);
        LastPointerX = X;
        LastPointerY = Y;
    }
    if (p->pTarvik)
        p->pTarvik->SetChildWindowCursorAndMarkProcessed(Selectable(HoverIndex) ? Tarvik::CursorHand
                                                                                 : Tarvik::CursorDefault);
}

void GLContextMenu::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (!bOpen) {
        if (!bRenderTrigger || !GLChildWindow::ContainsPoint(x, y))
            return;
        // A right click opens at the pointer, a left click at the trigger's bottom left corner
        // from the last Render, so the popup hangs below the box unless it has to be moved.
        if (ButtonID == 2)
            OpenAt(x, y);
        else if (ButtonID == 0)
            OpenAt(LX1, LY2);
        return;
    }
    // A right click on an open menu moves it to the pointer, which also resets highlight and
    // scrolling and emits SignalOpened again.
    if (ButtonID == 2) {
        OpenAt(x, y);
        return;
    }
    if (ButtonID != 0)
        return;
    // Without this, the press that made the owner call OpenAt could arrive here as a click outside
    // the popup and close it at once.
    if (IgnoreNextPrimaryClick) {
        IgnoreNextPrimaryClick = false;
        return;
    }
    const GLGeometry::Rect R = ComputeMenuRect();
    const bool bInside = x >= R.X1 && x <= R.X2 && y >= R.YBottom && y <= R.YTop;
    // Separators give -1 as well, so a click on one closes the menu just as a click outside does.
    const int Row = bInside ? HitTestItem(x, y) : -1;
    if (Row >= 0)
        ActivateItem(Row); // a disabled row does nothing and the menu stays open
    else
        Close();
}

void GLContextMenu::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLContextMenu::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY)
{
    // Stored ahead of the early returns and unsorted: ContainsPoint and the left click opening
    // rely on these values, while drawing sorts the corners for itself.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    if (!bVisible || !bRenderTrigger || !pTriggerBackColor)
        return;
    const double L = std::min(OffsetX1, OffsetX2) + DeltaX, R = std::max(OffsetX1, OffsetX2) + DeltaX;
    const double B = std::min(OffsetY1, OffsetY2) + DeltaY, T = std::max(OffsetY1, OffsetY2) + DeltaY;
    if (!(R > L && T > B))
        return;
    Rend* Rd = p ? p->pRend : nullptr;
    if (!Rd)
        return;
    // Hot: the pointer is on the trigger and not on the open popup above it.
    bool bHot = false;
    if (p->pMouse) {
        const double X = p->pMouse->X3D, Y = p->pMouse->Y3D;
        GLGeometry::Rect Popup;
        const bool bOnPopup = GetOpenRect(Popup) && X >= Popup.X1 && X <= Popup.X2 && Y >= Popup.YBottom &&
                              Y <= Popup.YTop;
        bHot = !bOnPopup && GLChildWindow::ContainsPoint(X, Y);
    }
    Rd->drawRect(float(L), float(T), float(R), float(B), bHot ? Brighten(*pTriggerBackColor, 0.05f) : *pTriggerBackColor);
    Rd->drawPolyline(Corners(L, T, R, B),
                     (bHasFocus || bHot || bOpen) ? GLTheme::FocusBorderColor() : *pTriggerBorderColor,
                     float(BorderWidth), true);
    TTF* Font = Text();
    // The box is already drawn here, so a trigger without a font or label still shows and can be
    // clicked.
    if (!Font || sLabel.empty())
        return;
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    StencilClip Clip(L, T, R, B);
    Font->Text3DL(sLabel.c_str(), float(L + PaddingPx * 2.0 / W), float(0.5 * (T + B)), 0.02f, TextPx(),
                  *pTriggerTextColor);
}

void GLContextMenu::RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                  double DeltaY)
{
    (void)OffsetX1, (void)OffsetY1, (void)OffsetX2, (void)OffsetY2;
    Rend* Rd = p ? p->pRend : nullptr;
    TTF* Font = Text();
    if (!bVisible || !bOpen || Items.empty() || !Rd || !Font || !pMenuBackColor)
        return;
    GLGeometry::Rect Box = ComputeMenuRect();
    if (!(Box.X2 > Box.X1 && Box.YTop > Box.YBottom))
        return;
    const double L = Box.X1 + DeltaX, R = Box.X2 + DeltaX, T = Box.YTop + DeltaY, B = Box.YBottom + DeltaY;
    // The open menu lies over the page like a window of its own.
    Rd->BeginCoveringLayer();
    // Fill and outline come before the clip is set, so a clip to the same rectangle does not cut
    // into the outline.
    Rd->drawRect(float(L), float(T), float(R), float(B), *pMenuBackColor);
    Rd->drawPolyline(Corners(L, T, R, B), *pMenuBorderColor, float(BorderWidth), true);

    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    StencilClip Clip(L, T, R, B);
    const double PadX = MenuPaddingPx * 2.0 / W;
    const int Size = TextPx();
    const int Shown = RowsThatFit(FirstRow);
    if (Shown < int(Items.size())) {
        // Where the rows shown lie in the whole list: a thumb along the right edge.
        const double Track = T - B, Inset = (BorderWidth + 1.0) * 2.0 / W;
        // Measured in rows, not pixels. With 20 rows, 5 shown and the first at 10, the thumb
        // starts halfway down and is a quarter of the track long; at the last start it ends
        // exactly at the bottom.
        const double ThumbTop = T - Track * double(FirstRow) / double(Items.size());
        const double ThumbBottom = ThumbTop - Track * double(Shown) / double(Items.size());
        Rd->drawRect(float(R - Inset - kThumbPx * 2.0 / W), float(ThumbTop), float(R - Inset), float(ThumbBottom),
                     *pMenuBorderColor);
    }
    double Top = T;
    for (size_t i = size_t(FirstRow); i < size_t(FirstRow + Shown); ++i) {
        const Item& It = Items[i];
        const double Bottom = Top - RowHeightPx(i) * 2.0 / H;
        const double Mid = 0.5 * (Top + Bottom);
        if (It.bSeparator) {
            const GLColor Line(pMenuBorderColor->R, pMenuBorderColor->G, pMenuBorderColor->B, 0.55f);
            Rd->drawLine(float(L + PadX), float(Mid), float(R - PadX), float(Mid), Line, 1.0f);
        } else {
            // The pointer can rest on a disabled row and make it the HoverIndex, hence the second
            // test. The bar is inset by 2 / W, one pixel, on each side.
            if (int(i) == HoverIndex && It.bEnabled)
                Rd->drawRect(float(L + 2.0 / W), float(Top), float(R - 2.0 / W), float(Bottom), *pMenuHoverColor);
            Font->Text3DL(It.Label.c_str(), float(L + PadX), float(Mid), 0.23f, Size,
                          It.bEnabled ? *pMenuTextColor : *pMenuDisabledTextColor);
        }
        Top = Bottom;
    }
}
