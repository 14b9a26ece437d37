// GLContextMenu: the popup kept on screen by moving, the key table, the pointer highlight
// against the keyboard's, the clicks (swallowed opening click, disabled rows, separators),
// the hand cursor and what an empty item list does to popup-only and trigger menus.
#include <cmath>
#include <string>
#include <vector>

#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "widget_fixture.h"
#include "widgets/glcontextmenu.h"

namespace {

using Item = GLContextMenu::Item;
using widgets_test::RendCall;

class contextmenu : public widgets_test::WidgetFixture
{
protected:
    GLContextMenu* Make(const std::vector<Item>& Items, bool bTrigger = false)
    {
        auto* M = Add<GLContextMenu>(1, 0.1, 0.1, 0.5, 0.2);
        M->bRenderTrigger = bTrigger;
        if (!bTrigger)
            M->bVisible = M->bActive = false;
        // 150 x 50 px rows: 0.3 NDC wide, 0.2 NDC per item on the 1000 x 500 screen.
        M->MenuWidthPx = 150.0;
        M->MenuRowHeightPx = 50.0;
        M->SetItems(Items);
        M->SignalItemSelected.connect([this](int ID) { Selected.push_back(ID); });
        M->SignalOpened.connect([this] { ++Opened; });
        M->SignalClosed.connect([this] { ++Closed; });
        return M;
    }
    // The pointer at an NDC point (a pixel centre), then the menu's per-frame update.
    void Point(GLContextMenu* M, double X, double Y)
    {
        PointerFrame(int((X + 1.0) * 0.5 * Screen.Width), int((1.0 - Y) * 0.5 * Screen.Height), false);
        M->MouseProcessing();
    }
    // Vertical middle of row i, all rows items of 50 px below Top unless Seps says otherwise.
    static double RowMid(const GLContextMenu* M, int Row)
    {
        GLGeometry::Rect R;
        EXPECT_TRUE(M->GetOpenRect(R));
        double Top = R.YTop;
        for (int i = 0; i < Row; ++i)
            Top -= (M->GetItems()[size_t(i)].bSeparator ? 10.0 : 50.0) * 2.0 / 500;
        const double H = (M->GetItems()[size_t(Row)].bSeparator ? 10.0 : 50.0) * 2.0 / 500;
        return Top - 0.5 * H;
    }
    std::vector<int> Selected;
    int Opened = 0, Closed = 0;
};

const std::vector<Item> Two = {{1, "One", true, false}, {2, "Two", true, false}};

TEST_F(contextmenu, InitDefaults)
{
    auto* M = Add<GLContextMenu>(1, 0, 0, 1, 1);
    EXPECT_EQ(M->sLabel, "Right-click here to open GLContextMenu");
    EXPECT_TRUE(M->bRenderTrigger);
    EXPECT_TRUE(M->bClaimOutsideClicks);
    EXPECT_TRUE(M->TakesLinearLayoutPlace());
    EXPECT_EQ(M->GetStatePersistenceFlags(), 0u);
    EXPECT_TRUE(widgets_test::SameColour(*M->pMenuBorderColor, GLTheme::SemanticAccent(GLTheme::ToneWarning)));
    EXPECT_TRUE(widgets_test::SameColour(*M->pTriggerBackColor, GLColor(0.08f, 0.10f, 0.18f, 0.98f)));
}

TEST_F(contextmenu, PopupMovesOnScreenWithoutChangingSize)
{
    GLContextMenu* M = Make(Two);
    M->bKeepInsideHostWindow = false; // the screen's margins alone
    struct Case
    {
        double X, Y;
        double X1, YTop, X2, YBottom;
    };
    // 0.3 x 0.4 NDC.
    for (const Case& C : {Case{0.9, -0.9, 0.68, -0.58, 0.98, -0.98}, Case{-0.2, 0.3, -0.2, 0.3, 0.1, -0.1},
                          Case{-5.0, 5.0, -0.98, 0.98, -0.68, 0.58}, Case{5.0, -5.0, 0.68, -0.58, 0.98, -0.98}}) {
        SCOPED_TRACE(C.X);
        M->OpenAt(C.X, C.Y);
        GLGeometry::Rect R;
        ASSERT_TRUE(M->GetOpenRect(R));
        EXPECT_NEAR(R.X1, C.X1, 1e-9);
        EXPECT_NEAR(R.X2, C.X2, 1e-9);
        EXPECT_NEAR(R.YTop, C.YTop, 1e-9);
        EXPECT_NEAR(R.YBottom, C.YBottom, 1e-9);
    }
    // Larger than the screen (a row taller than it; shorter rows would scroll): the left and
    // top edges stay on the margin.
    M->MenuWidthPx = 2000.0;
    M->MenuRowHeightPx = 600.0;
    M->OpenAt(0.5, -0.5);
    GLGeometry::Rect R;
    ASSERT_TRUE(M->GetOpenRect(R));
    EXPECT_NEAR(R.X1, -0.98, 1e-9);
    EXPECT_NEAR(R.YTop, 0.98, 1e-9);
    EXPECT_NEAR(R.X2 - R.X1, 4.0, 1e-9);
    M->Close();
    EXPECT_FALSE(M->GetOpenRect(R));
}

// Opened near its window's corner the popup moves inside the window (below its title bar);
// a list taller than the window shows the rows that fit and scrolls; at a large text scale
// every row is at least as tall as its text.
TEST_F(contextmenu, PopupStaysInsideItsWindowAndScrollsWhereItIsShort)
{
    GLContextMenu* M = Make(Two);
    const double Top = Host->Y1 - (Host->bHasTitleBar ? Host->TitleBarHeight : 0.0);
    M->OpenAt(0.79, -0.79);
    GLGeometry::Rect R;
    ASSERT_TRUE(M->GetOpenRect(R));
    EXPECT_NEAR(R.X2, Host->X2, 1e-9);
    EXPECT_NEAR(R.YBottom, Host->Y2, 1e-9);
    EXPECT_NEAR(R.X2 - R.X1, 0.3, 1e-9) << "moved, not resized";
    M->Close();

    std::vector<Item> Many;
    for (int i = 0; i < 30; ++i)
        Many.push_back({100 + i, "Row " + std::to_string(i), true, false});
    M->SetItems(Many);
    M->OpenAt(-0.5, 0.5);
    ASSERT_TRUE(M->GetOpenRect(R));
    EXPECT_LE(R.YTop, Top + 1e-9);
    EXPECT_GE(R.YBottom, Host->Y2 - 1e-9);
    EXPECT_LT(M->GetShownRowCount(), 30);
    EXPECT_TRUE(M->ScrollBy(100));
    EXPECT_EQ(M->GetFirstShownRow() + M->GetShownRowCount(), 30) << "the last row in sight";
    M->Close();

    for (const double Scale : {1.0, 2.0, 4.0}) {
        SCOPED_TRACE(Scale);
        GLTheme::SetTextScale(Scale);
        M->OpenAt(-0.5, 0.5);
        ASSERT_TRUE(M->GetOpenRect(R));
        const int Rows = M->GetShownRowCount();
        ASSERT_GT(Rows, 0);
        const double RowPx = (R.YTop - R.YBottom) * 0.5 * 500.0 / Rows;
        Draw();
        const auto Lines = TextCalls(*M->pMenuTextColor);
        ASSERT_FALSE(Lines.empty());
        ASSERT_FALSE(Lines[0].Quads.empty());
        const RendTexturedQuad& Q = Lines[0].Quads[0];
        EXPECT_GE(RowPx + 0.01, std::fabs(Q.Y1 - Q.Y2) * 0.5 * 500.0) << "a row as tall as its text";
        M->Close();
    }
    GLTheme::SetTextScale(1.0);
}

// With a height limit, a long list shows the whole rows that fit and scrolls: the wheel's
// ScrollBy stops at both ends, the keys keep the highlight in view, a click picks the row
// shown under the pointer.
TEST_F(contextmenu, ALimitedPopupScrollsItsRows)
{
    std::vector<Item> Many;
    for (int i = 0; i < 12; ++i)
        Many.push_back({100 + i, "Row " + std::to_string(i), true, false});
    Many[5].bSeparator = true;
    GLContextMenu* M = Make(Many);
    M->MaxMenuHeightPx = 175.0; // three 50 px rows and a half
    M->OpenAt(-0.5, 0.9);
    GLGeometry::Rect R;
    ASSERT_TRUE(M->GetOpenRect(R));
    EXPECT_EQ(M->GetShownRowCount(), 3);
    EXPECT_NEAR(R.YTop - R.YBottom, 150.0 * 2.0 / 500, 1e-9) << "whole rows only";
    EXPECT_FALSE(M->ScrollBy(-1)) << "at the top";
    EXPECT_TRUE(M->ScrollBy(100));
    EXPECT_EQ(M->GetFirstShownRow() + M->GetShownRowCount(), 12) << "the last row at the bottom";
    EXPECT_FALSE(M->ScrollBy(1));
    EXPECT_TRUE(M->HandleGlobalKey(sdl_compat::SDLK_HOME, false, false, false));
    EXPECT_EQ(M->GetFirstShownRow(), 0);
    for (int i = 0; i < 8; ++i)
        M->HandleGlobalKey(sdl_compat::SDLK_DOWN, false, false, false);
    EXPECT_EQ(M->GetHoverIndex(), 9) << "the separator is stepped over";
    EXPECT_LE(M->GetFirstShownRow(), 9);
    EXPECT_GT(M->GetFirstShownRow() + M->GetShownRowCount(), 9);
    M->HandleGlobalKey(sdl_compat::SDLK_PAGEDOWN, false, false, false);
    EXPECT_EQ(M->GetHoverIndex(), 11);
    M->HandleGlobalKey(sdl_compat::SDLK_PAGEUP, false, false, false);
    EXPECT_EQ(M->GetHoverIndex(), 9);
    M->HandleGlobalKey(sdl_compat::SDLK_PAGEUP, false, false, false);
    EXPECT_EQ(M->GetHoverIndex(), 7);
    EXPECT_EQ(M->GetFirstShownRow(), 7);
    // The top row shown is row 7: a click on it picks 107.
    ASSERT_TRUE(M->GetOpenRect(R));
    M->EventMouseClick(0, R.X1 + 0.05, R.YTop - 0.1);
    EXPECT_EQ(Selected, std::vector<int>{107});
}

TEST_F(contextmenu, KeyTable)
{
    // Separators and disabled rows at both ends and in between.
    GLContextMenu* M = Make({{10, "", true, true},
                             {11, "Off", false, false},
                             {12, "First", true, false},
                             {13, "", true, true},
                             {14, "Last", true, false},
                             {15, "Off too", false, false}});
    using namespace sdl_compat;
    EXPECT_FALSE(M->HandleGlobalKey(SDLK_DOWN, false, false, false)) << "closed";
    M->OpenAt(0.0, 0.0);
    struct Step
    {
        int Key;
        int Hover;
    };
    for (const Step& S : {Step{SDLK_END, 4}, Step{SDLK_DOWN, 2}, Step{SDLK_DOWN, 4}, Step{SDLK_UP, 2},
                          Step{SDLK_UP, 4}, Step{SDLK_HOME, 2}}) {
        EXPECT_TRUE(M->HandleGlobalKey(S.Key, false, false, false));
        EXPECT_EQ(M->GetHoverIndex(), S.Hover) << S.Key;
    }
    EXPECT_FALSE(M->HandleGlobalKey(SDLK_A, false, false, false));
    EXPECT_TRUE(M->bOpen);

    // Return with nothing highlighted takes the first selectable row.
    M->OpenAt(0.0, 0.0);
    EXPECT_EQ(M->GetHoverIndex(), -1);
    EXPECT_TRUE(M->HandleGlobalKey(SDLK_RETURN, false, false, false));
    EXPECT_EQ(Selected, std::vector<int>{12});
    EXPECT_FALSE(M->bOpen);
    EXPECT_EQ(Closed, 1);
    // Keypad Enter on the highlighted row.
    M->OpenAt(0.0, 0.0);
    M->HandleGlobalKey(SDLK_END, false, false, false);
    EXPECT_TRUE(M->HandleGlobalKey(SDLK_KP_ENTER, false, false, false));
    EXPECT_EQ(Selected, (std::vector<int>{12, 14}));
    // Escape closes.
    M->OpenAt(0.0, 0.0);
    EXPECT_TRUE(M->HandleGlobalKey(SDLK_ESCAPE, false, false, false));
    EXPECT_FALSE(M->bOpen);

    // Nothing selectable (all disabled or separators): Return keeps the menu open.
    for (const std::vector<Item>& Items :
         {std::vector<Item>{{1, "a", false, false}, {2, "b", false, false}},
          std::vector<Item>{{1, "", true, true}, {2, "", true, true}}}) {
        M->SetItems(Items);
        M->OpenAt(0.0, 0.0);
        EXPECT_TRUE(M->HandleGlobalKey(SDLK_RETURN, false, false, false));
        EXPECT_TRUE(M->HandleGlobalKey(SDLK_HOME, false, false, false));
        EXPECT_EQ(M->GetHoverIndex(), -1);
        EXPECT_TRUE(M->bOpen);
    }
    EXPECT_EQ(Selected.size(), 2u);
}

TEST_F(contextmenu, StillPointerKeepsKeyboardHighlight)
{
    GLContextMenu* M = Make(Two);
    M->OpenAt(-0.5, 0.5);
    Point(M, -0.4, RowMid(M, 1));
    EXPECT_EQ(M->GetHoverIndex(), 1);
    M->HandleGlobalKey(sdl_compat::SDLK_DOWN, false, false, false);
    EXPECT_EQ(M->GetHoverIndex(), 0) << "wraps from the last row";
    M->MouseProcessing();
    EXPECT_EQ(M->GetHoverIndex(), 0) << "a still pointer leaves the keyboard's row";
    Point(M, -0.39, RowMid(M, 1));
    EXPECT_EQ(M->GetHoverIndex(), 1) << "a moved one takes it back";

    // Opening forgets the pointer: no row is highlighted until it moves.
    M->OpenAt(-0.5, 0.5);
    EXPECT_EQ(M->GetHoverIndex(), -1);
}

TEST_F(contextmenu, CursorAndProcessedMark)
{
    GLContextMenu* M = Make({{1, "On", true, false}, {2, "", true, true}, {3, "Off", false, false}});
    M->OpenAt(-0.5, 0.5);
    struct Case
    {
        double X, Y;
        int Kind;
    };
    for (const Case& C : {Case{-0.4, RowMid(M, 0), Tarvik::CursorHand}, Case{-0.4, RowMid(M, 1), 0},
                          Case{-0.4, RowMid(M, 2), 0}, Case{0.6, -0.6, 0}}) {
        Point(M, C.X, C.Y);
        EXPECT_EQ(App.GetCursorKind(), C.Kind) << C.Y;
        EXPECT_TRUE(App.IsChildWindowProcessed()) << "an open menu takes the pointer everywhere";
    }
    EXPECT_EQ(Tarvik::CursorHand, 12);
    M->Close();
    Point(M, -0.4, 0.3);
    EXPECT_FALSE(App.IsChildWindowProcessed());
}

TEST_F(contextmenu, ClicksOnRowsAndOutside)
{
    GLContextMenu* M = Make({{1, "On", true, false}, {2, "", true, true}, {3, "Off", false, false}});
    // The opening click is swallowed, inside or outside, then the next one counts.
    M->OpenAt(-0.5, 0.5, true);
    M->EventMouseClick(0, 0.7, -0.7);
    EXPECT_TRUE(M->bOpen);
    M->EventMouseClick(0, 0.7, -0.7);
    EXPECT_FALSE(M->bOpen);
    M->OpenAt(-0.5, 0.5, true);
    M->EventMouseClick(0, -0.4, RowMid(M, 0));
    EXPECT_TRUE(Selected.empty());
    M->EventMouseClick(0, -0.4, RowMid(M, 0));
    EXPECT_EQ(Selected, std::vector<int>{1});
    EXPECT_FALSE(M->bOpen);
    EXPECT_FALSE(M->bVisible) << "a popup-only menu hides on closing";

    // A disabled row keeps it open; a separator closes it; a middle click does nothing.
    M->OpenAt(-0.5, 0.5);
    M->EventMouseClick(0, -0.4, RowMid(M, 2));
    EXPECT_TRUE(M->bOpen);
    M->EventMouseClick(1, 0.7, -0.7);
    EXPECT_TRUE(M->bOpen);
    EXPECT_TRUE(M->ContainsPoint(0.9, -0.9)) << "claims outside clicks";
    M->bClaimOutsideClicks = false;
    EXPECT_FALSE(M->ContainsPoint(0.9, -0.9));
    EXPECT_TRUE(M->ContainsPoint(-0.4, RowMid(M, 0)));
    M->EventMouseClick(0, -0.4, RowMid(M, 1));
    EXPECT_FALSE(M->bOpen);
    EXPECT_EQ(Selected.size(), 1u);

    // A right click on an open menu moves it to the pointer and reopens it.
    M->OpenAt(-0.5, 0.5);
    const int Before = Opened;
    M->EventMouseClick(2, 0.1, 0.2);
    GLGeometry::Rect R;
    ASSERT_TRUE(M->GetOpenRect(R));
    EXPECT_DOUBLE_EQ(R.X1, 0.1);
    EXPECT_EQ(Opened, Before + 1);
    const int ClosedBefore = Closed;
    M->Close();
    M->Close();
    EXPECT_EQ(Closed, ClosedBefore + 1) << "closing a closed menu emits nothing";
    EXPECT_FALSE(M->ContainsPoint(0.0, 0.0));
}

TEST_F(contextmenu, EmptyItemsHidePopupButKeepTrigger)
{
    GLContextMenu* Popup = Make({});
    Popup->bVisible = Popup->bActive = true;
    Popup->OpenAt(0.0, 0.0);
    EXPECT_FALSE(Popup->bOpen);
    EXPECT_FALSE(Popup->bVisible);
    EXPECT_FALSE(Popup->bActive);
    EXPECT_EQ(Opened, 0);

    auto* Trigger = Add<GLContextMenu>(2, 0.1, 0.5, 0.5, 0.6);
    Draw();
    Trigger->OpenAt(0.0, 0.0);
    EXPECT_TRUE(Trigger->bVisible);
    EXPECT_TRUE(Trigger->bActive);
    EXPECT_FALSE(Trigger->bOpen);
    EXPECT_TRUE(Trigger->ContainsPoint(CentreX(*Trigger), CentreY(*Trigger)));
    // Still clickable: once it has items, a left click opens below it.
    Trigger->SetItems(Two);
    Trigger->EventMouseClick(0, CentreX(*Trigger), CentreY(*Trigger));
    GLGeometry::Rect R;
    ASSERT_TRUE(Trigger->GetOpenRect(R));
    EXPECT_DOUBLE_EQ(R.X1, Trigger->LX1);
    EXPECT_DOUBLE_EQ(R.YTop, Trigger->LY2);
    Trigger->Close();
    EXPECT_TRUE(Trigger->bVisible) << "a trigger stays";
    // A right click on the trigger opens at the pointer.
    Trigger->EventMouseClick(2, CentreX(*Trigger), CentreY(*Trigger));
    ASSERT_TRUE(Trigger->GetOpenRect(R));
    EXPECT_DOUBLE_EQ(R.X1, CentreX(*Trigger));
}

TEST_F(contextmenu, DrawsTriggerAndPopupRows)
{
    auto* M = Add<GLContextMenu>(1, 0.1, 0.1, 0.5, 0.2);
    M->MenuWidthPx = 150.0;
    M->MenuRowHeightPx = 50.0;
    // A label far longer than the popup and one that is not valid UTF-8.
    M->SetItems({{1, std::string(300, 'x'), true, false},
                 {2, "", true, true},
                 {3, "bad \xff\xfe utf8", false, false}});
    M->OpenAt(-0.5, 0.5);
    Rend.Clear();
    M->RenderOverlay(0, 0, 0, 0, 0.1, 0.0);
    ASSERT_EQ(Rend.CallsNamed("DefineStencil").size(), 1u);
    const RendCall Clip = Rend.CallsNamed("DefineStencil")[0];
    EXPECT_FLOAT_EQ(Clip.Args[0], -0.4f);
    EXPECT_FLOAT_EQ(Clip.Args[2], -0.1f) << "long labels are cut at the popup's edge";
    EXPECT_EQ(CallsIn("drawRect", *M->pMenuBackColor).size(), 1u);
    EXPECT_EQ(TextCalls(*M->pMenuTextColor).size(), 1u);
    EXPECT_EQ(TextCalls(*M->pMenuDisabledTextColor).size(), 1u);
    EXPECT_TRUE(CallsIn("drawRect", *M->pMenuHoverColor).empty());
    const auto Lines = Rend.CallsNamed("drawLine");
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_FLOAT_EQ(Lines[0].Color.Alpha, 0.55f);

    // The highlighted enabled row gets its fill one pixel in from each side.
    M->HandleGlobalKey(sdl_compat::SDLK_DOWN, false, false, false);
    Rend.Clear();
    M->RenderOverlay(0, 0, 0, 0, 0.0, 0.0);
    const auto Fill = CallsIn("drawRect", *M->pMenuHoverColor);
    ASSERT_EQ(Fill.size(), 1u);
    EXPECT_FLOAT_EQ(Fill[0].Args[0], float(-0.5 + 0.002));
    EXPECT_FLOAT_EQ(Fill[0].Args[2], float(-0.2 - 0.002));

    // The trigger: fill, focus outline while open, its label.
    *M->pTriggerTextColor = GLColor(0.9f, 0.5f, 0.2f, 1.0f); // apart from the window's title
    Draw();
    EXPECT_EQ(CallsIn("drawRect", *M->pTriggerBackColor).size(), 1u);
    ASSERT_FALSE(CallsIn("drawPolyline", GLTheme::FocusBorderColor()).empty());
    EXPECT_EQ(TextCalls(*M->pTriggerTextColor).size(), 1u);
    M->Close();
    *M->pTriggerBorderColor = GLColor(0.3f, 0.6f, 0.1f, 1.0f); // apart from the window's outline
    Draw();
    EXPECT_EQ(CallsIn("drawPolyline", *M->pTriggerBorderColor).size(), 1u);
    // Popup-only: no trigger.
    M->bRenderTrigger = false;
    Draw();
    EXPECT_TRUE(CallsIn("drawRect", *M->pTriggerBackColor).empty());
}

} // namespace
