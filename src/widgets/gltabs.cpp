// GLTabs: adding, removing and switching tabs, header and page geometry, drawing the strip and
// the active page, the pointer, the routing of keys, text and child iteration to the active
// page only, and the saved state. One file: the widget is small and every part turns on the
// active tab.
//
// Sections, in order: [Tabs], [Geometry], [Drawing], [Pointer], [Keys, text, children], [State]
#include "widgets/gltabs.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glchild_tree.h"
#include "widgets/glcontainer.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

namespace {

// Id of a page the container creates: 100 + its position at creation.
constexpr int kFirstPageID = 100;
// Labels are drawn above the page's own text.
constexpr float kLabelDepth = 0.04f;
// A label is at most this share of its tab's height, and keeps this margin (pixels) across
// and down inside it.
constexpr double kLabelHeightShare = 0.48;
constexpr double kLabelMarginW = 14.0;
constexpr double kLabelMarginH = 8.0;

// "active_tab" as an int: a number (floats truncated, limited to the int range) or a boolean.
// Anything else, NaN included, is no value.
bool ReadIndex(const nlohmann::json& Value, int& Out)
{
    if (Value.is_boolean()) {
        Out = Value.get<bool>() ? 1 : 0;
        return true;
    }
    // Unsigned values are tested first because is_number_integer() is true for them too; reading
    // one above the int64 range as signed would turn it negative and select INT_MIN instead of
    // INT_MAX.
    if (Value.is_number_unsigned()) {
        const auto V = Value.get<std::uint64_t>();
        Out = V > std::uint64_t(INT_MAX) ? INT_MAX : int(V);
        return true;
    }
    if (Value.is_number_integer()) {
        const auto V = Value.get<std::int64_t>();
        Out = V > INT_MAX ? INT_MAX : (V < INT_MIN ? INT_MIN : int(V));
        return true;
    }
    if (Value.is_number_float()) {
        const double V = Value.get<double>();
        // NaN fails both comparisons below and would reach the int conversion, which is undefined
        // for it.
        if (std::isnan(V))
            return false;
        // The limits are checked while the value is still a double, since converting one outside
        // the int range is undefined. 2.9 gives 2, -0.5 gives 0 and 1e20 gives INT_MAX.
        Out = V >= double(INT_MAX) ? INT_MAX : (V <= double(INT_MIN) ? INT_MIN : int(V));
        return true;
    }
    return false;
}

} // namespace

GLTabs::GLTabs() = default;

GLTabs::GLTabs(int iChildWindowID) : GLChildWindow(iChildWindowID) {}

GLTabs::~GLTabs() = default;

bool GLTabs::Init()
{
    GLChildWindow::Init();
    pHeaderBackColor = new GLColor(0.1f, 0.12f, 0.18f, 1.0f);
    pHeaderBorderColor = new GLColor(0.75f, 0.78f, 0.86f, 1.0f);
    pTabColor = new GLColor(0.16f, 0.2f, 0.3f, 1.0f);
    pTabHoverColor = new GLColor(0.22f, 0.3f, 0.45f, 1.0f);
    pTabActiveColor = new GLColor(0.3f, 0.45f, 0.7f, 1.0f);
    pTabTextColor = new GLColor(0.98f, 0.98f, 1.0f, 1.0f);
    pContentBorderColor = new GLColor(0.7f, 0.74f, 0.85f, 1.0f);
    return true;
}

void GLTabs::Destroy()
{
    ClearTabs();
    GLChildWindow::Destroy();
    // The pointers are nulled as well as deleted: Render takes a null pHeaderBackColor as "no
    // palette" and returns before it dereferences any colour.
    for (GLColor** Colour : {&pHeaderBackColor, &pHeaderBorderColor, &pTabColor, &pTabHoverColor, &pTabActiveColor,
                             &pTabTextColor, &pContentBorderColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Tabs]
// ----

int GLTabs::AddTab(const std::string& Label, std::unique_ptr<GLPanel> pContent)
{
    if (!pContent)
        pContent = std::make_unique<GLPanel>(kFirstPageID + int(Tabs.size()));
    // The host window is passed down before Init, so the page's Init already runs with it set.
    PropagateParentWindowRecursive(pContent.get(), pParentGLWindow);
    pContent->Init();
    // The container draws the page area.
    pContent->bHasBackground = false;
    // Both flags are set after Init, so whatever Init gives them does not last.
    pContent->bHasBorder = false;
    Tabs.push_back(Tab{Label, std::move(pContent), true});
    // Only the first tab moves the active index, which also brings it back from the -1 left by
    // ClearTabs or by removing the last tab.
    if (Tabs.size() == 1)
        ActiveTab = 0;
    return int(Tabs.size()) - 1;
}

void GLTabs::RemoveTab(int Index)
{
    if (Index < 0 || Index >= int(Tabs.size()))
        return;
    // Destroy runs while the tab is still in the list; the erase below then deletes the page, so
    // pointers to it are dead from there on, and higher tabs move down by one.
    if (Tabs[size_t(Index)].Content)
        Tabs[size_t(Index)].Content->Destroy();
    Tabs.erase(Tabs.begin() + Index);
    const int Count = int(Tabs.size());
    // With three tabs and tab 2 active, removing tab 2 leaves Count at 2 and makes tab 1 active.
    // With tab 0 active, removing tab 0 keeps index 0, which now names the former tab 1.
    if (Count == 0)
        ActiveTab = -1;
    else if (ActiveTab >= Count)
        ActiveTab = std::max(Count - 1, 0);
}

void GLTabs::ClearTabs()
{
    for (Tab& T : Tabs)
        if (T.Content)
            T.Content->Destroy();
    Tabs.clear();
    ActiveTab = -1;
    HoverTab = -1;
}

void GLTabs::SetActiveTab(int Index, bool bEmitSignal)
{
    // Refusing the already active index also means that a slot which sets the same tab again does
    // not emit a second time.
    if (Index < 0 || Index >= int(Tabs.size()) || !Tabs[size_t(Index)].Enabled || Index == ActiveTab)
        return;
    ActiveTab = Index;
    // The index is stored before the signal goes out, so slots calling GetActivePanel() get the
    // new page.
    if (bEmitSignal)
        SignalTabChanged.emit(ActiveTab);
}

GLPanel* GLTabs::GetActivePanel()
{
    // The range check covers both empty states: ActiveTab is 0 before the first AddTab and -1
    // after a clear.
    return ActiveTab >= 0 && ActiveTab < int(Tabs.size()) ? Tabs[size_t(ActiveTab)].Content.get() : nullptr;
}

const GLPanel* GLTabs::GetActivePanel() const
{
    return ActiveTab >= 0 && ActiveTab < int(Tabs.size()) ? Tabs[size_t(ActiveTab)].Content.get() : nullptr;
}

// ----
// [Geometry]
// ----

void GLTabs::GetHeaderRect(double& HX1, double& HY1, double& HX2, double& HY2) const
{
    HX1 = LX1;
    HY1 = LY1;
    HX2 = LX2;
    // The ratio applies to the height in NDC: a widget 1.0 high with ratio 0.18 gets a 0.18
    // header, and a ratio of 0.9 is held to 0.6.
    double Height = (LY1 - LY2) * std::clamp(HeaderRatio, 0.05, 0.6);
    // A short container keeps its labels at the theme's size rather than shrinking them.
    if (HeaderTextPaddingPx > 0.0) {
        double W = 1.0, H = 1.0;
        ScreenSize(W, H);
        // NDC spans 2 units over H pixels, hence 2 / H: 54 pixels on a 1080-pixel-high screen are
        // 0.1.
        const double Needed = 2.0 * HeaderPxForThemeText(Text(), GLTheme::ScalePx(HeaderTextPaddingPx, 0.0, 1e6)) / H;
        Height = std::max(Height, std::min(Needed, 0.6 * (LY1 - LY2)));
    }
    HY2 = LY1 - Height;
}

void GLTabs::GetContentRect(double& CX1, double& CY1, double& CX2, double& CY2) const
{
    double HX1, HY1, HX2, HY2;
    GetHeaderRect(HX1, HY1, HX2, HY2);
    CX1 = LX1;
    // The page starts exactly at the header's lower edge. PointInRect includes edges, so a point
    // on that line is in both areas, and callers decide by the order of their tests.
    CY1 = HY2;
    CX2 = LX2;
    CY2 = LY2;
}

void GLTabs::GetTabRect(int Index, double& TX1, double& TY1, double& TX2, double& TY2) const
{
    double HX1, HY1, HX2, HY2;
    GetHeaderRect(HX1, HY1, HX2, HY2);
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    // At least 1, so the division below is defined with no tabs.
    const int Count = std::max(int(Tabs.size()), 1);
    const double Gap = HeaderGapPx / W;
    // The gaps come off first and the rest is shared equally. A strip 2.0 wide with 4 tabs, W =
    // 800 and the 4.0 setting has gaps of 0.005 and tabs of (2.0 - 0.015) / 4 = 0.49625. The lower
    // limit keeps the width positive when the gaps alone fill the strip.
    const double Width = std::max((HX2 - HX1 - (Count - 1) * Gap) / Count, 1e-9);
    TX1 = HX1 + Index * (Width + Gap);
    TX2 = TX1 + Width;
    TY1 = HY1;
    TY2 = HY2;
}

int GLTabs::HitTestTab(double mx, double my) const
{
    for (int i = 0; i < int(Tabs.size()); ++i) {
        if (!Tabs[size_t(i)].Enabled)
            continue;
        double TX1, TY1, TX2, TY2;
        GetTabRect(i, TX1, TY1, TX2, TY2);
        if (PointInRect(mx, my, TX1, TY1, TX2, TY2))
            return i;
    }
    // Points in a gap between tabs or on a disabled tab end here as well.
    return -1;
}

bool GLTabs::PointInRect(double X, double Y, double X1, double Y1, double X2, double Y2)
{
    // Y1 is the top and the larger value, as y points up; a rectangle with its corners swapped
    // holds no point.
    return X1 <= X && X <= X2 && Y2 <= Y && Y <= Y1;
}

int GLTabs::LabelTextPx(TTF* Font, const std::string& Label, double TabWPx, double TabHPx)
{
    // The limit of 24 applies before theme scaling, so a scaled label can be larger. A 40-pixel
    // tab gives floor(19.2) = 19 before scaling.
    const int Start = GLTheme::ScaleTextPx(int(std::floor(std::min(24.0, kLabelHeightShare * TabHPx))), 8, 220);
    if (Start <= 8)
        return 8;
    // The room never drops below 1 pixel, however small the tab.
    const double RoomW = std::max(TabWPx - kLabelMarginW, 1.0), RoomH = std::max(TabHPx - kLabelMarginH, 1.0);
    const auto Fits = [&](int Px) {
        // The width is an estimate, one cell per byte of the label, so a character stored in
        // several bytes counts several times and can lead to a smaller size.
        return double(CellWidth(Font, Px)) * double(Label.size()) <= RoomW && double(CellHeight(Font, Px)) <= RoomH;
    };
    int Best = 8, Low = 8, High = Start;
    // Binary search for the largest fitting size; it relies on cells not shrinking as the size
    // grows. With Start 19 and 15 the largest that fits, it tries 13 (fits), 16 (does not), 14 and
    // 15 (both fit) and returns 15.
    while (Low <= High) {
        const int Mid = Low + (High - Low) / 2;
        if (Fits(Mid)) {
            Best = Mid;
            Low = Mid + 1;
        } else {
            High = Mid - 1;
        }
    }
    return Best;
}

double GLTabs::HeaderPxForThemeText(TTF* Font, double PaddingPx)
{
    const int BasePx = p && p->pRend ? p->pRend->FontSmallerPx : 14;
    const int ThemePx = GLTheme::ScaleTextPx(BasePx, 8, 220);
    // LabelTextPx starts from a share of the height before theme scaling, and needs the
    // label's cell height plus its margin.
    double ForStart = std::floor(double(std::min(BasePx, 24)) / kLabelHeightShare);
    // Rounding down can leave the height just short, so it is raised until LabelTextPx would reach
    // the size. For 14: 14 / 0.48 gives 29, whose share is 13.92 and floors to 13; 30 gives 14.4
    // and is enough. The limit of 24 matches the one in LabelTextPx, without which a larger size
    // would ask for height that gains nothing.
    while (std::floor(kLabelHeightShare * ForStart) < double(std::min(BasePx, 24)))
        ForStart += 1.0;
    // LabelTextPx keeps its own margin of 8 pixels whatever the padding, so a padding of 3 (6 in
    // all) still counts as 8.
    const double ForCell = double(CellHeight(Font, ThemePx)) + std::max(2.0 * PaddingPx, kLabelMarginH);
    return std::max(ForStart, ForCell);
}

// ----
// [Drawing]
// ----

void GLTabs::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX, double DeltaY)
{
    // Stored before the visibility test, because all geometry and hit tests read these fields. The
    // deltas are not stored: they shift the drawing only, not the area that takes the pointer.
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    // The negated comparisons also reject NaN. This return comes before the depth test is changed,
    // so there is nothing to restore.
    if (!bVisible || !(LX1 < LX2) || !(LY1 > LY2) || !pHeaderBackColor)
        return;
    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    // Without the depth test, the order of drawing decides what is on top: strip, page, frames,
    // then labels.
    glDisable(GL_DEPTH_TEST);

    double HX1, HY1, HX2, HY2;
    GetHeaderRect(HX1, HY1, HX2, HY2);
    DrawRect(HX1 + DeltaX, HY1 + DeltaY, HX2 + DeltaX, HY2 + DeltaY, *pHeaderBackColor);
    for (int i = 0; i < int(Tabs.size()); ++i) {
        double TX1, TY1, TX2, TY2;
        GetTabRect(i, TX1, TY1, TX2, TY2);
        const GLColor& Fill = i == ActiveTab ? *pTabActiveColor : (i == HoverTab ? *pTabHoverColor : *pTabColor);
        DrawRect(TX1 + DeltaX, TY1 + DeltaY, TX2 + DeltaX, TY2 + DeltaY, Fill);
    }

    RenderTabContent(DeltaX, DeltaY);

    if (bDrawBorders) {
        const GLColor& Focus = GLTheme::FocusBorderColor();
        double CX1, CY1, CX2, CY2;
        GetContentRect(CX1, CY1, CX2, CY2);
        GLContainer::DrawFrame(LX1 + DeltaX, LY1 + DeltaY, LX2 + DeltaX, LY2 + DeltaY,
                               bHasFocus ? Focus : *pHeaderBorderColor, BorderWidth);
        GLContainer::DrawFrame(CX1 + DeltaX, CY1 + DeltaY, CX2 + DeltaX, CY2 + DeltaY,
                               bHasFocus ? Focus : *pContentBorderColor, BorderWidth);
    }

    if (TTF* Font = Text()) {
        double W = 1.0, H = 1.0;
        ScreenSize(W, H);
        for (int i = 0; i < int(Tabs.size()); ++i) {
            double TX1, TY1, TX2, TY2;
            GetTabRect(i, TX1, TY1, TX2, TY2);
            const std::string& Label = Tabs[size_t(i)].Label;
            // Tab sizes are converted from NDC to pixels: a width of 0.5 at W = 800 is 200 pixels.
            const int Px = LabelTextPx(Font, Label, (TX2 - TX1) * W / 2.0, (TY1 - TY2) * H / 2.0);
            Font->Text3DC(Label.c_str(), float(0.5 * (TX1 + TX2) + DeltaX), float(0.5 * (TY1 + TY2) + DeltaY),
                          kLabelDepth, Px, *pTabTextColor);
        }
    }

    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
}

void GLTabs::RenderTabContent(double DeltaX, double DeltaY)
{
    GLPanel* Page = GetActivePanel();
    double CX1, CY1, CX2, CY2;
    GetContentRect(CX1, CY1, CX2, CY2);
    if (!Page || !Page->bVisible || !(CX1 < CX2) || !(CY1 > CY2))
        return;
    // The clip is a named local so that it lasts through the page's Render. It takes corners
    // already shifted by the delta, while the page gets the plain rectangle and the delta
    // separately.
    StencilClip Clip(CX1 + DeltaX, CY1 + DeltaY, CX2 + DeltaX, CY2 + DeltaY);
    Page->Render(CX1, CY1, CX2, CY2, DeltaX, DeltaY);
}

void GLTabs::RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY)
{
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    GLPanel* Page = GetActivePanel();
    if (!bVisible || !(LX1 < LX2) || !(LY1 > LY2) || !Page || !Page->bVisible)
        return;
    double CX1, CY1, CX2, CY2;
    GetContentRect(CX1, CY1, CX2, CY2);
    // No StencilClip here, unlike RenderTabContent, so an overlay such as an open popup can reach
    // beyond the content area.
    if (CX1 < CX2 && CY1 > CY2)
        Page->RenderOverlay(CX1, CY1, CX2, CY2, DeltaX, DeltaY);
}

void GLTabs::Render(double DeltaX, double DeltaY)
{
    double X1, YTop, X2, YBottom;
    if (PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

// ----
// [Pointer]
// ----

void GLTabs::MouseProcessing()
{
    // The host hands the press to EventMouseClick before this pass; taking it again would
    // make every single click in the page a double click of the container.
    const bool bPressTaken = bContentPressTaken;
    // Cleared before the early return, so a flag from one press cannot linger and swallow a later
    // one.
    bContentPressTaken = false;
    if (!bActive || !bVisible || !(LX1 < LX2) || !(LY1 > LY2) || !p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    const double MX = M.X3D, MY = M.Y3D;
    double CX1, CY1, CX2, CY2;
    GetContentRect(CX1, CY1, CX2, CY2);

    GLPanel* Page = GetActivePanel();
    std::vector<int> Order;
    if (Page && Page->bVisible) {
        // A page that has just become active may not have been drawn yet, so it gets its rectangle
        // before any hit test.
        GLContainer::SetRect(*Page, CX1, CY1, CX2, CY2);
        // Runs the base click for a new press (down now, up in the previous frame) that did not
        // come through EventMouseClick.
        if (M.pButton[0] && !M.pPrevButton[0] && !bPressTaken && PointInRect(MX, MY, CX1, CY1, CX2, CY2))
            GLChildWindow::EventMouseClick(0, MX, MY);
        // The key is the tab index. With Order left empty, no child can be hit and the pointer
        // goes to the tab strip.
        if (Page->bActive)
            Order.push_back(ActiveTab);
    }
    const GLDirectChildHit Hit = FindPointerChildAtPoint(
        Order,
        [this](int Key) -> GLChildWindow* {
            return Key >= 0 && Key < int(Tabs.size()) ? Tabs[size_t(Key)].Content.get() : nullptr;
        },
        [&](GLChildWindow* Child) { GLContainer::SetRect(*Child, CX1, CY1, CX2, CY2); }, MX, MY);

    // Tabs hover only when the page does not claim the point, so a popup reaching over the strip
    // wins over the tabs beneath it.
    if (!Hit.Child) {
        HoverTab = HitTestTab(MX, MY);
        bHasMouseOver = HoverTab >= 0;
    } else {
        HoverTab = -1;
        bHasMouseOver = false;
    }

    if (!Page)
        return;
    // The page is told that the pointer left before this frame's input is handled.
    if (!Page->ContainsPoint(MX, MY) && Page->bHasMouseOver)
        Page->EventMouseOut();
    if (Hit.Child == Page && !GLContainer::PointerConsumed()) {
        GLContainer::DeliverPointerFrame(*Page);
        // A handler may have removed the tab.
        if (GetActivePanel() == Page)
            Page->MouseProcessing();
        // Marked after the page's own pass: a GLTabs nested in the page tests PointerConsumed()
        // there and would otherwise skip its delivery.
        GLContainer::MarkPointerConsumed();
        return;
    }
    // With the pointer elsewhere or already consumed, the page still gets its pass, but no pointer
    // frame from here.
    Page->MouseProcessing();
}

void GLTabs::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID != 0)
        return;
    // Tabs are tested before the page, so an enabled tab wins on the shared edge.
    const int Hit = HitTestTab(x, y);
    if (Hit >= 0) {
        // The base click runs before the switch, while the old page is still active.
        GLChildWindow::EventMouseClick(ButtonID, x, y);
        SetActiveTab(Hit, true);
        GLContainer::MarkPointerConsumed();
        return;
    }
    GLPanel* Page = GetActivePanel();
    if (!Page || !Page->bVisible || !Page->bActive)
        return;
    double CX1, CY1, CX2, CY2;
    GetContentRect(CX1, CY1, CX2, CY2);
    GLContainer::SetRect(*Page, CX1, CY1, CX2, CY2);
    if (PointInRect(x, y, CX1, CY1, CX2, CY2)) {
        GLChildWindow::EventMouseClick(ButtonID, x, y);
        // The next MouseProcessing reads this flag, clears it and skips its own base click, so one
        // press counts once.
        bContentPressTaken = true;
    }
}

void GLTabs::EventMouseOut()
{
    bHasMouseOver = false;
    HoverTab = -1;
    // Only a page that still has bHasMouseOver set is told.
    if (GLPanel* Page = GetActivePanel(); Page && Page->bHasMouseOver)
        Page->EventMouseOut();
}

bool GLTabs::ContainsPoint(double X, double Y) const
{
    if (GLChildWindow::ContainsPoint(X, Y))
        return true;
    const GLPanel* Page = GetActivePanel();
    return Page && Page->bVisible && Page->bActive && Page->ContainsPoint(X, Y);
}

// ----
// [Keys, text, children]
// ----

bool GLTabs::DispatchGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    if (GLChildWindow::DispatchGlobalKey(KeySym, ShiftMod, ControlMod, AltMod))
        return true;
    GLPanel* Page = GetActivePanel();
    return Page && Page->DispatchGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
}

bool GLTabs::DispatchTextInput(const char* Text)
{
    if (GLChildWindow::DispatchTextInput(Text))
        return true;
    GLPanel* Page = GetActivePanel();
    return Page && Page->DispatchTextInput(Text);
}

bool GLTabs::DispatchTextInputChar(char c)
{
    if (GLChildWindow::DispatchTextInputChar(c))
        return true;
    GLPanel* Page = GetActivePanel();
    return Page && Page->DispatchTextInputChar(c);
}

void GLTabs::ForEachDirectChild(const std::function<void(GLChildWindow*)>& Fn)
{
    // An empty Fn is skipped, as calling it would throw. Walks through here do not reach inactive
    // pages, which is why SerializeState goes over Tabs itself.
    if (GLPanel* Page = GetActivePanel(); Fn && Page)
        Fn(Page);
}

void GLTabs::ForEachDirectChild(const std::function<void(const GLChildWindow*)>& Fn) const
{
    if (const GLPanel* Page = GetActivePanel(); Fn && Page)
        Fn(Page);
}

// ----
// [State]
// ----

void GLTabs::SerializeState(json& j, const StateSerializer& SerializeChild) const
{
    GLChildWindow::SerializeState(j, SerializeChild);
    j["active_tab"] = ActiveTab;
    json Entries = json::array();
    for (size_t i = 0; i < Tabs.size(); ++i) {
        if (!Tabs[i].Content || !SerializeChild)
            continue;
        // The index is saved with each entry because skipped tabs can make the array position
        // differ from the tab's. Without a serializer, "tabs" is still written, as an empty array.
        Entries.push_back(json{{"index", int(i)}, {"content", SerializeChild(Tabs[i].Content.get())}});
    }
    j["tabs"] = std::move(Entries);
}

void GLTabs::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    GLChildWindow::ApplyState(j, ApplyChild);
    if (!j.is_object())
        return;
    // A damaged value is ignored like null, so one bad key never aborts a whole restore.
    if (const auto It = j.find("active_tab"); It != j.end()) {
        int Index = ActiveTab;
        // Tabs are not created here, so they must be added before a restore. A saved index of 7
        // with three tabs is refused by SetActiveTab, and the current tab stays.
        if (ReadIndex(*It, Index))
            SetActiveTab(Index, false);
    }
    const auto Entries = j.find("tabs");
    if (Entries == j.end() || !Entries->is_array() || !ApplyChild)
        return;
    for (const json& Entry : *Entries) {
        if (!Entry.is_object())
            continue;
        const auto Index = Entry.find("index");
        const auto Content = Entry.find("content");
        // Stricter than ReadIndex: a float such as 1.0 or a boolean is no index here, and the
        // entry is skipped.
        if (Index == Entry.end() || !Index->is_number_integer() || Content == Entry.end() || !Content->is_object())
            continue;
        // Unsigned and signed integers alike; an index beyond int is out of range anyway.
        const std::int64_t At = Index->is_number_unsigned()
                                    ? std::int64_t(std::min<std::uint64_t>(Index->get<std::uint64_t>(), INT_MAX))
                                    : Index->get<std::int64_t>();
        // Compared as 64-bit values, so a huge index is refused rather than cut down to a valid
        // one.
        if (At < 0 || At >= std::int64_t(Tabs.size()) || !Tabs[size_t(At)].Content)
            continue;
        ApplyChild(Tabs[size_t(At)].Content.get(), *Content);
    }
}
