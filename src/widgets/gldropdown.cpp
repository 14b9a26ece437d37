// GLDropdown: items, selection, popup state, scroll-bar coupling, pointer, keys and saved
// state. Drawing lives in gldropdown_view.cpp.
//
// Sections, in order: [Items], [Selection and popup], [Pointer], [Keys], [State]
#include "widgets/gldropdown.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/ttf.h"
#include "ui/glwindow.h"
#include "widgets/gldropdown_geometry.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glvaluecontrol.h"

namespace {

bool NewlyDown(const Mouse& M, int Button)
{
    return M.pButton[Button] && !M.pPrevButton[Button];
}

// The dropdown whose popup is open, of all windows; GUI thread only.
GLDropdown* gOpenDropdown = nullptr;

} // namespace

GLDropdown::GLDropdown() : pModel(std::make_shared<GLStringListModel>()) {}

GLDropdown::GLDropdown(int iChildWindowID)
    : GLChildWindow(static_cast<unsigned long>(iChildWindowID)), pModel(std::make_shared<GLStringListModel>())
{
}

GLDropdown::~GLDropdown()
{
    if (gOpenDropdown == this)
        gOpenDropdown = nullptr;
}

bool GLDropdown::Init()
{
    GLChildWindow::Init();
    pHeaderColor = new GLColor(0.20f, 0.28f, 0.55f, 1.0f);
    pHeaderHoverColor = new GLColor(0.28f, 0.38f, 0.72f, 1.0f);
    pPopupColor = new GLColor(0.08f, 0.10f, 0.14f, 1.0f);
    pBorderColor = new GLColor(0.80f, 0.82f, 0.88f, 1.0f);
    pTextColor = new GLColor(0.98f, 0.98f, 0.98f, 1.0f);
    pRowHoverColor = new GLColor(0.18f, 0.24f, 0.45f, 1.0f);
    pRowSelectedColor = new GLColor(0.24f, 0.38f, 0.70f, 1.0f);
    pArrowColor = new GLColor(1.00f, 0.95f, 0.25f, 1.0f);
    ClampView();
    return true;
}

void GLDropdown::Destroy()
{
    if (gOpenDropdown == this)
        gOpenDropdown = nullptr;
    GLChildWindow::Destroy();
    for (GLColor** Colour : {&pHeaderColor, &pHeaderHoverColor, &pPopupColor, &pBorderColor, &pTextColor,
                             &pRowHoverColor, &pRowSelectedColor, &pArrowColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Items]
// ----

void GLDropdown::SetModel(const std::shared_ptr<GLStringListModel>& Model)
{
    pModel = Model ? Model : std::make_shared<GLStringListModel>();
    ClampView();
    SyncScrollBarFromView();
}

void GLDropdown::SetItems(const std::vector<std::string>& NewItems)
{
    pModel->SetItems(NewItems);
    if (SelectedIndex >= ItemCount())
        SelectedIndex = ItemCount() == 0 ? -1 : 0;
    ClampView();
    SyncScrollBarFromView();
}

void GLDropdown::AddItem(const std::string& Item)
{
    pModel->AddItem(Item);
    if (SelectedIndex < 0)
        SelectedIndex = 0;
    ClampView();
    SyncScrollBarFromView();
}

void GLDropdown::ClearItems()
{
    pModel->Clear();
    SelectedIndex = -1;
    HoverIndex = -1;
    ScrollIndex = 0;
    SetExpanded(false, false);
    SyncScrollBarFromView();
}

// ----
// [Selection and popup]
// ----

void GLDropdown::SetSelectedIndex(int Index, bool bEmitSignal)
{
    // A choice made now outranks a saved one still waiting for items.
    Pending.Reset();
    const int Count = ItemCount();
    if (Count == 0) {
        SelectedIndex = -1;
        return;
    }
    const int Clamped = std::clamp(Index, 0, Count - 1);
    if (Clamped == SelectedIndex)
        return;
    SelectedIndex = Clamped;
    if (bEmitSignal)
        SignalSelectionChanged.emit(SelectedIndex);
}

void GLDropdown::SetExpanded(bool bOpen, bool bEmitSignal)
{
    if (bOpen == bExpanded)
        return;
    if (bOpen && gOpenDropdown && gOpenDropdown != this)
        gOpenDropdown->SetExpanded(false, true);
    bExpanded = bOpen;
    if (bOpen)
        gOpenDropdown = this;
    else if (gOpenDropdown == this)
        gOpenDropdown = nullptr;
    HoverIndex = -1;
    // The list opens with the chosen entry in sight.
    if (bOpen && SelectedIndex >= 0) {
        const int Rows = ShownRowCount();
        if (SelectedIndex < ScrollIndex)
            ScrollIndex = SelectedIndex;
        else if (SelectedIndex >= ScrollIndex + Rows)
            ScrollIndex = SelectedIndex - Rows + 1;
        ClampView();
    }
    if (bEmitSignal)
        SignalExpandedChanged.emit(bExpanded);
    SyncScrollBarFromView();
    // The popup may lie over any widget, and a key or a signal may open it outside any input
    // the window would redraw for.
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Input);
}

void GLDropdown::AttachScrollBar(GLScrollBarV* v)
{
    pScrollV = v;
    SyncScrollBarFromView();
}

int GLDropdown::MaxScrollIndex() const
{
    const int Count = ItemCount();
    return std::max(0, Count - std::min(Count, ShownRowCount()));
}

GLDropdownGeometry::Placement GLDropdown::PopupPlacement() const
{
    const int Rows = GLDropdownGeometry::ShownRows(MaxVisibleItems, ItemCount());
    double Top = 1.0, Bottom = -1.0;
    if (const GLWindow* Host = pParentGLWindow) {
        Top = Host->Y1 - (Host->bHasTitleBar ? Host->TitleBarHeight : 0.0);
        Bottom = Host->Y2;
    }
    return GLDropdownGeometry::FitPopup(LY1, LY2, PopupRowHeight(), Rows, bPopupAbove, Top, Bottom);
}

double GLDropdown::PopupRowHeight() const
{
    double Row = GLDropdownGeometry::RowHeight(LY1, LY2);
    TTF* Font = p && p->pRend ? p->pRend->pTTF : nullptr;
    const int ScreenH = p && p->pCoreSDL ? p->pCoreSDL->Height : 0;
    // The ink of a tall and a deep glyph, with a pixel above and below.
    int Top = 0, Bottom = 0;
    if (Font && ScreenH > 0 && Font->GetInkRows("|Ag", TextPx(), Top, Bottom))
        Row = std::max(Row, 2.0 * double(Bottom - Top + 2) / double(ScreenH));
    return Row;
}

void GLDropdown::ClampView()
{
    MaxVisibleItems = std::max(1, MaxVisibleItems);
    MouseWheelRows = std::max(1, MouseWheelRows);
    const int Count = ItemCount();
    if (Count == 0) {
        SelectedIndex = -1;
        HoverIndex = -1;
        ScrollIndex = 0;
        return;
    }
    Pending.ApplyTo(Count, SelectedIndex, ScrollIndex);
    SelectedIndex = std::clamp(SelectedIndex, 0, Count - 1);
    ScrollIndex = std::clamp(ScrollIndex, 0, MaxScrollIndex());
    if (HoverIndex < -1 || HoverIndex >= Count)
        HoverIndex = -1;
}

void GLDropdown::GetPopupRect(double& PX1, double& PY1, double& PX2, double& PY2) const
{
    const GLDropdownGeometry::Placement Place = PopupPlacement();
    GLDropdownGeometry::PopupRect(LX1, LY1, LX2, LY2, Place.Rows, Place.bAbove, PopupRowHeight(), PX1, PY1, PX2, PY2);
}

void GLDropdown::GetInteractivePopupRect(double& PX1, double& PY1, double& PX2, double& PY2) const
{
    GetPopupRect(PX1, PY1, PX2, PY2);
    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    PX1 += DX, PX2 += DX, PY1 += DY, PY2 += DY;
}

int GLDropdown::HitTestPopupIndex(double mx, double my) const
{
    if (!PopupShown())
        return -1;
    double PX1 = 0.0, PY1 = 0.0, PX2 = 0.0, PY2 = 0.0;
    GetInteractivePopupRect(PX1, PY1, PX2, PY2);
    if (!GLValueControl::Inside(mx, my, PX1, PY1, PX2, PY2))
        return -1;
    const int Rows = ShownRowCount();
    const double Row = std::floor((PY1 - my) / PopupRowHeight());
    // The lower edge (and rounding just above it) belongs to the last shown row.
    const int RowIndex = std::clamp(int(std::min(Row, double(Rows - 1))), 0, Rows - 1);
    const int Item = RowIndex + ScrollIndex;
    return Item >= 0 && Item < ItemCount() ? Item : -1;
}

bool GLDropdown::ContainsPoint(double X, double Y) const
{
    if (GLChildWindow::ContainsPoint(X, Y))
        return true;
    if (!PopupShown())
        return false;
    double PX1 = 0.0, PY1 = 0.0, PX2 = 0.0, PY2 = 0.0;
    GetInteractivePopupRect(PX1, PY1, PX2, PY2);
    return GLValueControl::Inside(X, Y, PX1, PY1, PX2, PY2);
}

void GLDropdown::SyncScrollBarFromView()
{
    if (!pScrollV)
        return;
    const int Count = ItemCount();
    const int Rows = std::min(Count, ShownRowCount());
    pScrollV->bVisible = bExpanded && Count > Rows;
    GLListCommon::SyncBarFromView(*pScrollV, Rows, Count, ScrollIndex, MaxScrollIndex());
}

void GLDropdown::SyncViewFromScrollBar()
{
    if (!pScrollV || !bExpanded || !GLListCommon::BarHeld(*pScrollV))
        return;
    ScrollIndex = GLListCommon::ScrollIndexFromBar(*pScrollV, MaxScrollIndex());
    // The bar pressed is the open list's own: the keys stay with the dropdown.
    if (pScrollV->bHasFocus)
        TakeKeyboardFocus();
}

bool GLDropdown::BarShownAt(double X, double Y) const
{
    return pScrollV && pScrollV->bVisible && pScrollV->ContainsPoint(X, Y);
}

void GLDropdown::ScrollBy(int Rows)
{
    ScrollIndex += Rows;
    ClampView();
    SyncScrollBarFromView();
}

// ----
// [Pointer]
// ----

void GLDropdown::MouseProcessing()
{
    if (!bActive || !bVisible || !(LX2 > LX1) || !(LY1 > LY2))
        return;
    ClampView();
    SyncViewFromScrollBar();
    SyncScrollBarFromView();
    const Mouse* M = p ? p->pMouse : nullptr;
    if (!M)
        return;
    const double X = M->X3D, Y = M->Y3D;
    bHeaderHover = GLChildWindow::ContainsPoint(X, Y);
    const bool bOverBar = BarShownAt(X, Y);
    HoverIndex = bExpanded ? HitTestPopupIndex(X, Y) : -1;
    const bool bOver = bHeaderHover || HoverIndex >= 0 || bOverBar;
    bHasMouseOver = bOver || bScrollBarCapture;

    if (bOver || bExpanded) {
        // Every notch of the frame scrolls.
        const int Up = M->Presses(Mouse::kWheelUp), Down = M->Presses(Mouse::kWheelDown);
        if (Up > 0 || Down > 0) {
            ScrollBy((Down - Up) * MouseWheelRows);
            GLValueControl::MarkConsumed();
        }
    }

    if (bScrollBarCapture) {
        GLValueControl::MarkConsumed();
        // Released, also when this widget missed the release frame itself.
        if (!M->pButton[0])
            bScrollBarCapture = false;
        return;
    }

    if (!bExpanded || !NewlyDown(*M, 0))
        return;
    if (HoverIndex >= 0) {
        SetSelectedIndex(HoverIndex, true);
        if (bCloseOnSelect)
            SetExpanded(false, true);
        GLValueControl::MarkConsumed();
        return;
    }
    if (bHeaderHover || bOverBar)
        return;
    double PX1 = 0.0, PY1 = 0.0, PX2 = 0.0, PY2 = 0.0;
    GetInteractivePopupRect(PX1, PY1, PX2, PY2);
    // A press elsewhere closes the popup but stays for whatever lies under the pointer.
    if (!GLValueControl::Inside(X, Y, PX1, PY1, PX2, PY2))
        SetExpanded(false, true);
}

void GLDropdown::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID == Mouse::kWheelUp || ButtonID == Mouse::kWheelDown) {
        if (!bExpanded)
            return;
        // This frame's wheel step is scrolled by MouseProcessing, which the host runs next:
        // one step, one scroll.
        const Mouse* M = p ? p->pMouse : nullptr;
        if (M && NewlyDown(*M, ButtonID))
            return;
        ScrollBy(ButtonID == Mouse::kWheelUp ? -MouseWheelRows : MouseWheelRows);
        GLValueControl::MarkConsumed();
        return;
    }
    if (ButtonID != 0)
        return;
    ClampView();
    const int Row = bExpanded ? HitTestPopupIndex(x, y) : -1;
    if (Row >= 0) {
        GLChildWindow::EventMouseClick(0, x, y);
        SetSelectedIndex(Row, true);
        if (bCloseOnSelect)
            SetExpanded(false, true);
        GLValueControl::MarkConsumed();
        return;
    }
    bScrollBarCapture = false;
    if (BarShownAt(x, y)) {
        bScrollBarCapture = true;
        GLValueControl::MarkConsumed();
        return;
    }
    GLChildWindow::EventMouseClick(0, x, y);
    if (GLChildWindow::ContainsPoint(x, y))
        SetExpanded(!bExpanded, true);
    GLValueControl::MarkConsumed();
}

void GLDropdown::EventMouseOut()
{
    GLChildWindow::EventMouseOut();
    bHeaderHover = false;
    HoverIndex = -1;
}

// ----
// [Keys]
// ----

bool GLDropdown::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)ShiftMod;
    namespace K = sdl_compat;
    if (!bActive || !bVisible || ControlMod || AltMod)
        return false;
    // An open popup takes Escape wherever the focus went, also an empty one.
    if (KeySym == int(K::SDLK_ESCAPE) && bExpanded) {
        SetExpanded(false, true);
        return true;
    }
    if (!bHasFocus)
        return false;
    ClampView();
    const int Count = ItemCount();
    if (Count == 0)
        return false;
    const int Rows = ShownRowCount();
    switch (KeySym) {
    case int(K::SDLK_RETURN):
    case int(K::SDLK_KP_ENTER):
        if (!bExpanded)
            SetExpanded(true, true);
        else if (bCloseOnSelect)
            SetExpanded(false, true);
        return true;
    case int(K::SDLK_HOME):
        SetSelectedIndex(0, true);
        ScrollIndex = 0;
        SyncScrollBarFromView();
        return true;
    case int(K::SDLK_END):
        SetSelectedIndex(Count - 1, true);
        ScrollIndex = MaxScrollIndex();
        SyncScrollBarFromView();
        return true;
    case int(K::SDLK_PAGEUP):
    case int(K::SDLK_PAGEDOWN): {
        SetExpanded(true, true);
        const int Page = std::max(1, Rows - 1);
        ScrollBy(KeySym == int(K::SDLK_PAGEUP) ? -Page : Page);
        return true;
    }
    case int(K::SDLK_DOWN):
        if (!bExpanded) {
            SetExpanded(true, true);
            return true;
        }
        SetSelectedIndex(std::min(SelectedIndex + 1, Count - 1), true);
        if (SelectedIndex >= ScrollIndex + Rows)
            ScrollIndex = SelectedIndex - Rows + 1;
        ClampView();
        SyncScrollBarFromView();
        return true;
    case int(K::SDLK_UP):
        if (!bExpanded) {
            SetExpanded(true, true);
            return true;
        }
        SetSelectedIndex(std::max(SelectedIndex - 1, 0), true);
        if (SelectedIndex < ScrollIndex)
            ScrollIndex = SelectedIndex;
        ClampView();
        SyncScrollBarFromView();
        return true;
    default:
        return false;
    }
}

bool GLDropdown::WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const
{
    (void)ShiftMod;
    return bExpanded && bVisible && bActive && !ControlMod && !AltMod && KeySym == int(sdl_compat::SDLK_ESCAPE);
}

// ----
// [State]
// ----

unsigned GLDropdown::GetStatePersistenceFlags() const
{
    return bPersistSelectionState ? PersistExtraState : PersistNone;
}

void GLDropdown::SerializeExtraState(json& j) const
{
    GLListCommon::SaveIndices(j, Pending, SelectedIndex, ScrollIndex);
}

void GLDropdown::ApplyExtraState(const json& j)
{
    GLListCommon::ApplySavedIndices(j, ItemCount(), SelectedIndex, ScrollIndex, Pending);
    ClampView();
    SyncScrollBarFromView();
}
