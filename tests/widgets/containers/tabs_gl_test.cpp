// GLTabs: adding, removing and switching tabs; the header geometry and label sizes; routing of
// pointer events, keys, text, overlay drawing and iteration to the active page only; the saved
// state, including damaged values that must be ignored rather than thrown on.
#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "probe.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widget_fixture.h"
#include "widgets/gltabs.h"

namespace {

using widgets_test::Probe;
using json = nlohmann::json;

class tabs : public widgets_test::WidgetFixture
{
protected:
    // A container over the host's content with Count pages ("A", "B", ...), drawn once.
    GLTabs* Make(int Count)
    {
        GLTabs* T = Add<GLTabs>(1, 0.0, 0.0, 1.0, 1.0);
        for (int i = 0; i < Count; ++i)
            T->AddTab(std::string(1, char('A' + i)));
        T->SignalTabChanged.connect([this](int Index) { Emitted.push_back(Index); });
        return T;
    }
    // A probe filling page Index.
    Probe* PutProbe(GLTabs& T, int Index)
    {
        auto* P = new Probe(10 + Index);
        T.Tabs[size_t(Index)].Content->AddChild(1, P, true);
        return P;
    }
    // One pointer frame with any of the seven buttons held.
    void ButtonFrame(double X, double Y, int Button, bool bDown)
    {
        Pointer.BeginFrame();
        Pointer.SetPosition(int((X + 1.0) * 0.5 * Screen.Width), int((1.0 - Y) * 0.5 * Screen.Height), Screen.Width,
                            Screen.Height);
        Pointer.SetButton(Button, bDown);
        App.BeginPointerFrame();
        Host->MouseProcessing();
    }
    void TabCentre(const GLTabs& T, int Index, double& X, double& Y)
    {
        double X1, Y1, X2, Y2;
        T.GetTabRect(Index, X1, Y1, X2, Y2);
        X = 0.5 * (X1 + X2), Y = 0.5 * (Y1 + Y2);
    }
    std::vector<int> Emitted;
    // Outlives the host window, whose teardown destroys what is left.
    std::vector<std::string> Log;
};

TEST_F(tabs, AddCreatesNumberedPagesAndKeepsTheFirstActive)
{
    GLTabs* T = Add<GLTabs>(1, 0.0, 0.0, 1.0, 1.0);
    EXPECT_EQ(T->ActiveTab, 0);
    EXPECT_EQ(T->GetActivePanel(), nullptr);
    T->SignalTabChanged.connect([this](int Index) { Emitted.push_back(Index); });

    EXPECT_EQ(T->AddTab("One"), 0);
    EXPECT_EQ(T->AddTab("Two"), 1);
    auto Own = std::make_unique<GLPanel>(7);
    GLPanel* OwnRaw = Own.get();
    EXPECT_EQ(T->AddTab("Three", std::move(Own)), 2);
    EXPECT_EQ(T->ActiveTab, 0);
    EXPECT_TRUE(Emitted.empty());
    ASSERT_EQ(T->Tabs.size(), 3u);
    EXPECT_EQ(T->Tabs[0].Content->ChildWindowID, 100u);
    EXPECT_EQ(T->Tabs[1].Content->ChildWindowID, 101u);
    EXPECT_EQ(T->Tabs[2].Content.get(), OwnRaw);
    for (const GLTabs::Tab& Tab : T->Tabs) {
        EXPECT_TRUE(Tab.Enabled);
        EXPECT_EQ(Tab.Content->pParentGLWindow, Host);
        EXPECT_NE(Tab.Content->pBackgroundColor, nullptr) << "initialised";
        EXPECT_FALSE(Tab.Content->bHasBackground);
        EXPECT_FALSE(Tab.Content->bHasBorder);
    }
    EXPECT_EQ(T->GetActivePanel(), T->Tabs[0].Content.get());
}

TEST_F(tabs, RemovalRules)
{
    struct Case
    {
        int Count, Active;
        std::vector<int> Removals;
        int WantActive;
        std::string WantActiveLabel;
        size_t Removed;
    };
    const Case Cases[] = {
        {3, 1, {0}, 1, "C", 1},       // a removal before the active tab makes the next one active
        {3, 1, {2}, 1, "B", 1},       // after it: unchanged
        {3, 2, {2}, 1, "B", 1},       // the active last tab: the new last one
        {3, 1, {5, -1}, 1, "B", 0},   // out of range: nothing
        {3, 0, {0, 0, 0}, -1, "", 3}, // the last removal: -1
        {1, 0, {0}, -1, "", 1},
    };
    for (const Case& C : Cases) {
        GLTabs* T = Add<GLTabs>(1, 0.0, 0.0, 1.0, 1.0);
        for (int i = 0; i < C.Count; ++i) {
            T->AddTab(std::string(1, char('A' + i)));
            T->Tabs.back().Content->AddChild(1, new Probe(20 + i, &Log), true);
        }
        T->SignalTabChanged.connect([this](int Index) { Emitted.push_back(Index); });
        T->SetActiveTab(C.Active, false);
        Log.clear();
        for (int Index : C.Removals)
            T->RemoveTab(Index);
        EXPECT_EQ(T->ActiveTab, C.WantActive) << C.Active;
        EXPECT_EQ(T->GetActivePanel() ? T->Tabs[size_t(T->ActiveTab)].Label : "", C.WantActiveLabel);
        EXPECT_TRUE(Emitted.empty());
        // Each removed page's child was destroyed, then deleted.
        ASSERT_EQ(Log.size(), 2 * C.Removed) << C.Active;
        for (size_t i = 0; i < Log.size(); i += 2) {
            EXPECT_EQ(Log[i].substr(3), "destroy") << Log[i];
            EXPECT_EQ(Log[i + 1].substr(3), "deleted") << Log[i + 1];
        }
    }
    GLTabs* T = Make(3);
    T->SetActiveTab(1, false);
    T->HoverTab = 2;
    T->ClearTabs();
    EXPECT_EQ(T->ActiveTab, -1);
    EXPECT_EQ(T->HoverTab, -1);
    EXPECT_TRUE(T->Tabs.empty());
}

TEST_F(tabs, SetActiveTabIgnoresDisabledActiveAndOutOfRange)
{
    GLTabs* T = Make(3);
    T->Tabs[2].Enabled = false;
    for (int Index : {2, 0, -1, 3, 99})
        T->SetActiveTab(Index, true);
    EXPECT_EQ(T->ActiveTab, 0);
    EXPECT_TRUE(Emitted.empty());
    T->SetActiveTab(1, false);
    EXPECT_TRUE(Emitted.empty());
    T->SetActiveTab(0, true);
    EXPECT_EQ(Emitted, std::vector<int>{0});
}

TEST_F(tabs, ClicksOnTheHeader)
{
    GLTabs* T = Make(3);
    T->Tabs[2].Enabled = false;
    Draw();
    double X, Y;
    // A left click on an enabled tab switches and emits once.
    TabCentre(*T, 1, X, Y);
    Frame(X, Y, false);
    EXPECT_EQ(T->HoverTab, 1);
    EXPECT_TRUE(T->bHasMouseOver);
    Frame(X, Y, true);
    Frame(X, Y, false);
    EXPECT_EQ(T->ActiveTab, 1);
    EXPECT_EQ(Emitted, std::vector<int>{1});
    // A disabled tab is neither hovered nor switched to.
    TabCentre(*T, 2, X, Y);
    Now = 10.0;
    Frame(X, Y, false);
    EXPECT_EQ(T->HoverTab, -1);
    Frame(X, Y, true);
    Frame(X, Y, false);
    EXPECT_EQ(T->ActiveTab, 1);
    // A right click does nothing, not even the click bookkeeping.
    TabCentre(*T, 0, X, Y);
    Now = 20.0;
    const double LastClick = T->LastMouseClickTimeSec;
    ButtonFrame(X, Y, 2, false);
    ButtonFrame(X, Y, 2, true);
    ButtonFrame(X, Y, 2, false);
    T->EventMouseClick(2, X, Y);
    EXPECT_EQ(T->ActiveTab, 1);
    EXPECT_EQ(T->LastMouseClickTimeSec, LastClick);
    EXPECT_EQ(Emitted, std::vector<int>{1});
}

TEST_F(tabs, EqualTabsAcrossTheHeader)
{
    // 400 pixels of a 1000-pixel screen; a 4-pixel gap setting is 2 pixels.
    GLTabs* T = Make(4);
    T->Tabs[0].Label = "A rather long label for a narrow tab";
    DrawAt(*T, -0.4, 0.5, 0.4, -0.5);
    const double PxW = 2.0 / Screen.Width;
    double HX1, HY1, HX2, HY2;
    T->GetHeaderRect(HX1, HY1, HX2, HY2);
    EXPECT_NEAR(HY1 - HY2, 0.18, 1e-12);
    for (int i = 0; i < 4; ++i) {
        double X1, Y1, X2, Y2;
        T->GetTabRect(i, X1, Y1, X2, Y2);
        EXPECT_NEAR((X2 - X1) / PxW, (400.0 - 3 * 2.0) / 4.0, 1e-9) << i;
        EXPECT_NEAR((X1 - HX1) / PxW, i * ((400.0 - 6.0) / 4.0 + 2.0), 1e-9) << i;
        EXPECT_EQ(Y1, HY1);
        EXPECT_EQ(Y2, HY2);
    }
    // Header ratio limits.
    for (const auto& [Ratio, Used] : {std::pair{0.01, 0.05}, {0.9, 0.6}, {0.3, 0.3}}) {
        T->HeaderRatio = Ratio;
        T->GetHeaderRect(HX1, HY1, HX2, HY2);
        EXPECT_NEAR(HY1 - HY2, Used, 1e-12) << Ratio;
    }
    // Edges hit; the gap does not.
    T->HeaderRatio = 0.18;
    double X1, Y1, X2, Y2;
    T->GetTabRect(1, X1, Y1, X2, Y2);
    EXPECT_EQ(T->HitTestTab(X1, Y1), 1);
    EXPECT_EQ(T->HitTestTab(X1 - 0.5 * PxW, Y1), -1);
    EXPECT_EQ(T->HitTestTab(X1, Y2 - 0.001), -1);
}

TEST_F(tabs, LabelSizes)
{
    struct Case
    {
        const char* Label;
        double W, H, UIScale;
        int Want;
    };
    const std::string Long(60, 'x');
    const Case Cases[] = {
        {"Go", 200, 120, 1.0, 24},          // a short label in a tall tab stops at 24
        {Long.c_str(), 98.5, 30, 1.0, 8},   // a long one keeps 8 and overflows
        {"Go", 200, 12, 1.0, 8},            // a low tab starts at 8
        {"Go", 4000, 4000, 3.0, 220},       // theme scaling (3 x 4 x 24), at most 220
    };
    for (const Case& C : Cases) {
        GLTheme::SetUIScale(C.UIScale);
        GLTheme::SetTextScale(C.UIScale > 1.0 ? 4.0 : 1.0);
        EXPECT_EQ(GLTabs::LabelTextPx(Text, C.Label, C.W, C.H), C.Want) << C.Label << " " << C.W << "x" << C.H;
    }
    GLTheme::SetUIScale(1.0);
    GLTheme::SetTextScale(1.0);
    // In between: the largest size that fits.
    const int Mid = GLTabs::LabelTextPx(Text, "Settings", 120, 120);
    EXPECT_GT(Mid, 8);
    EXPECT_LT(Mid, 24);
    EXPECT_LE(Text->GetCellWidth(Mid) * 8, 120 - 14);
    EXPECT_GT(Text->GetCellWidth(Mid + 1) * 8, 120 - 14);

    // Drawn labels: one per tab, the overflowing one wider than its tab.
    GLTabs* T = Make(4);
    T->Tabs[0].Label = Long;
    DrawAt(*T, -0.4, 0.5, 0.4, -0.5);
    const auto Labels = TextCalls(*T->pTabTextColor);
    ASSERT_EQ(Labels.size(), 4u);
    double X1, Y1, X2, Y2;
    T->GetTabRect(0, X1, Y1, X2, Y2);
    const auto& Quads = Labels[0].Quads;
    ASSERT_FALSE(Quads.empty());
    EXPECT_GT(Quads.back().X2 - Quads.front().X1, X2 - X1);
}

TEST_F(tabs, AShortHeaderGrowsToTheThemeText)
{
    // 100 px tall: the ratio alone gives an 18 px header and 8 px labels.
    GLTabs* T = Make(3);
    T->Tabs[1].Label = "Rumad";
    DrawAt(*T, -0.4, 0.2, 0.4, -0.2);
    const double PxH = 2.0 / Screen.Height, PxW = 2.0 / Screen.Width;
    double X1, Y1, X2, Y2;
    T->GetTabRect(1, X1, Y1, X2, Y2);
    EXPECT_EQ(GLTabs::LabelTextPx(Text, "Rumad", (X2 - X1) / PxW, (Y1 - Y2) / PxH), 8);

    T->HeaderTextPaddingPx = 6.0;
    for (const double Scale : {1.0, 1.5}) {
        GLTheme::SetUIScale(Scale);
        DrawAt(*T, -0.4, 0.2, 0.4, -0.2);
        const int ThemePx = GLTheme::ScaleTextPx(Rend.FontSmallerPx, 8, 220);
        T->GetTabRect(1, X1, Y1, X2, Y2);
        EXPECT_GE(GLTabs::LabelTextPx(Text, "Rumad", (X2 - X1) / PxW, (Y1 - Y2) / PxH), ThemePx) << Scale;
        // As tall as the label and its padding, no taller.
        EXPECT_LE((Y1 - Y2) / PxH, Text->GetCellHeight(ThemePx) + 2.0 * 6.0 * Scale + 1e-6) << Scale;
    }
    GLTheme::SetUIScale(1.0);
    // Never more than 0.6 of a container too short for it.
    DrawAt(*T, -0.4, 0.2, 0.4, 0.16);
    T->GetTabRect(1, X1, Y1, X2, Y2);
    EXPECT_NEAR(Y1 - Y2, 0.6 * 0.04, 1e-12);
}

TEST_F(tabs, DrawsHeaderTabsPageAndOutlines)
{
    GLTabs* T = Make(3);
    T->Tabs[2].Enabled = false;
    T->HoverTab = 1;
    Probe* P = PutProbe(*T, 0);
    Probe* Hidden = PutProbe(*T, 1);
    DrawAt(*T, -0.5, 0.5, 0.5, -0.5, 0.1, 0.0);
    EXPECT_EQ(CallsIn("drawRect", *T->pHeaderBackColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *T->pTabActiveColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *T->pTabHoverColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *T->pTabColor).size(), 1u) << "the disabled tab looks like the others";
    // The page is clipped to the shifted content area and drawn at the unshifted one.
    double CX1, CY1, CX2, CY2;
    T->GetContentRect(CX1, CY1, CX2, CY2);
    const auto Stencils = Rend.CallsNamed("DefineStencil");
    ASSERT_EQ(Stencils.size(), 1u);
    EXPECT_FLOAT_EQ(Stencils[0].Args[0], float(CX1 + 0.1));
    EXPECT_FLOAT_EQ(Stencils[0].Args[1], float(CY1));
    EXPECT_EQ(P->Renders, 1);
    EXPECT_EQ(Hidden->Renders, 0);
    EXPECT_EQ(T->GetActivePanel()->LX1, CX1);
    // Two closed outlines; focus turns both yellow.
    EXPECT_EQ(CallsIn("drawPolyline", *T->pHeaderBorderColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawPolyline", *T->pContentBorderColor).size(), 1u);
    T->bHasFocus = true;
    DrawAt(*T, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(CallsIn("drawPolyline", GLTheme::FocusBorderColor()).size(), 2u);
    T->bDrawBorders = false;
    DrawAt(*T, -0.5, 0.5, 0.5, -0.5);
    EXPECT_TRUE(Rend.CallsNamed("drawPolyline").empty());
}

TEST_F(tabs, OnlyTheActivePageReceives)
{
    GLTabs* T = Make(2);
    Probe* Shown = PutProbe(*T, 0);
    Probe* Other = PutProbe(*T, 1);
    Shown->bTakeText = Other->bTakeText = true;
    Shown->bTakeKeys = Other->bTakeKeys = true;
    Draw();
    ASSERT_EQ(Shown->Overlays, 1);
    EXPECT_EQ(Other->Overlays, 0);

    // Pointer: over, click and release reach the active page's child.
    double CX1, CY1, CX2, CY2;
    T->GetContentRect(CX1, CY1, CX2, CY2);
    const double X = 0.5 * (CX1 + CX2), Y = 0.5 * (CY1 + CY2);
    Frame(X, Y, false);
    Frame(X, Y, true);
    Frame(X, Y, false);
    EXPECT_EQ(Shown->Events, (std::vector<std::string>{"over", "click0", "release0"}));
    EXPECT_TRUE(Other->Events.empty());
    EXPECT_GT(Shown->Processed, 0);
    EXPECT_EQ(Other->Processed, 0);

    // Whole text, characters and keys.
    EXPECT_TRUE(Host->DispatchTextInput("grüße"));
    EXPECT_TRUE(Host->DispatchTextInputChar('q'));
    EXPECT_TRUE(Host->DispatchGlobalKey('k', false, false, false));
    EXPECT_EQ(Shown->Texts, std::vector<std::string>{"grüße"});
    EXPECT_EQ(Shown->Chars, "q");
    EXPECT_EQ(Shown->Keys, std::vector<int>{'k'});
    EXPECT_TRUE(Other->Texts.empty());
    EXPECT_TRUE(Other->Chars.empty());
    EXPECT_TRUE(Other->Keys.empty());

    // Iteration, and the host window of descendants, reach the active page only.
    std::vector<GLChildWindow*> Visited;
    T->ForEachDirectChild([&](GLChildWindow* C) { Visited.push_back(C); });
    EXPECT_EQ(Visited, std::vector<GLChildWindow*>{T->Tabs[0].Content.get()});

    // Leaving the container takes the hover from the page's child.
    Frame(X, Y, false);
    Frame(0.95, 0.95, false);
    T->EventMouseOut();
    EXPECT_FALSE(Shown->bHasMouseOver);

    // After switching, the other page takes everything.
    T->SetActiveTab(1, false);
    Draw();
    Shown->Events.clear();
    Frame(X, Y, false);
    Frame(X, Y, true);
    EXPECT_EQ(Other->Events, (std::vector<std::string>{"over", "click0"}));
    EXPECT_TRUE(Shown->Events.empty());
    EXPECT_TRUE(Host->DispatchTextInput("ok"));
    EXPECT_EQ(Other->Texts, std::vector<std::string>{"ok"});
    EXPECT_EQ(Shown->Texts.size(), 1u);
    EXPECT_EQ(Other->Overlays, 1);
}

TEST_F(tabs, TextNobodyTakesIsNotConsumed)
{
    GLTabs* T = Make(1);
    Probe* P = PutProbe(*T, 0);
    EXPECT_FALSE(T->DispatchTextInput("abc"));
    EXPECT_EQ(P->Texts, std::vector<std::string>{"abc"});
}

TEST_F(tabs, AConsumedPressIsNotDelivered)
{
    GLTabs* T = Add<GLTabs>(1, 0.0, 0.0, 1.0, 1.0);
    auto Page = std::make_unique<widgets_test::RecordingPage>(100);
    widgets_test::RecordingPage* P = Page.get();
    T->AddTab("A", std::move(Page));
    Draw();
    double CX1, CY1, CX2, CY2;
    T->GetContentRect(CX1, CY1, CX2, CY2);
    const int PX = int((0.5 * (CX1 + CX2) + 1.0) * 0.5 * Screen.Width);
    const int PY = int((1.0 - 0.5 * (CY1 + CY2)) * 0.5 * Screen.Height);
    PointerFrame(PX, PY, true);
    App.MarkChildWindowProcessed();
    T->MouseProcessing();
    EXPECT_TRUE(P->Events.empty());
    EXPECT_EQ(P->Processed, 1) << "the page still runs its own processing";
    PointerFrame(PX, PY, false);
    PointerFrame(PX, PY, true);
    T->MouseProcessing();
    EXPECT_EQ(P->Events, std::vector<std::string>{"click0"});
    EXPECT_EQ(P->Processed, 2);
    EXPECT_TRUE(App.IsChildWindowProcessed());
}

// The host hands a press to EventMouseClick and then runs MouseProcessing; the container's
// click bookkeeping must count it once, or every single click becomes a double click.
TEST_F(tabs, ASingleClickInThePageIsNoDoubleClick)
{
    struct Counting : GLTabs
    {
        using GLTabs::GLTabs;
        void EventMouseDoubleClick(int) override { ++Doubles; }
        int Doubles = 0;
    };
    auto* T = Add<Counting>(1, 0.0, 0.0, 1.0, 1.0);
    T->AddTab("A");
    Draw();
    double CX1, CY1, CX2, CY2;
    T->GetContentRect(CX1, CY1, CX2, CY2);
    const double X = 0.5 * (CX1 + CX2), Y = 0.5 * (CY1 + CY2);
    Frame(X, Y, false);
    Frame(X, Y, true);
    Frame(X, Y, false);
    EXPECT_EQ(T->Doubles, 0);
    EXPECT_EQ(T->LastMouseClickTimeSec, 0.0);
    Now = 0.2;
    Frame(X, Y, true);
    Frame(X, Y, false);
    EXPECT_EQ(T->Doubles, 1);
    // Driven without the host, the pass alone still counts the press.
    Now = 10.0;
    PointerFrame(int((X + 1.0) * 0.5 * Screen.Width), int((1.0 - Y) * 0.5 * Screen.Height), true);
    T->MouseProcessing();
    EXPECT_EQ(T->LastMouseClickTimeSec, 10.0);
}

TEST_F(tabs, ContainsThePagesPopups)
{
    GLTabs* T = Make(1);
    Probe* P = PutProbe(*T, 0);
    DrawAt(*T, -0.5, 0.5, 0.5, -0.5);
    EXPECT_TRUE(T->ContainsPoint(0.0, 0.0));
    EXPECT_FALSE(T->ContainsPoint(0.9, 0.0));
    // A child reaching outside (a popup) counts as inside the container.
    P->LX2 = 0.95;
    EXPECT_TRUE(T->ContainsPoint(0.9, 0.0));
    T->Tabs[0].Content->bActive = false;
    EXPECT_FALSE(T->ContainsPoint(0.9, 0.0));
}

TEST_F(tabs, ApplyStateActiveTab)
{
    struct Case
    {
        const char* Value;
        int Want;
    };
    // Three tabs, tab 0 active, tab 2 disabled.
    const Case Cases[] = {
        {"5", 0},     {"1.5", 1},    {"\"1\"", 0}, {"[]", 0},    {"{}", 0},      {"null", 0},
        {"true", 1},  {"false", 0},  {"1", 1},     {"2", 0},     {"-1", 0},      {"1e300", 0},
        {"-1e300", 0}, {"18446744073709551615", 0}, {"[1]", 0},
    };
    for (const Case& C : Cases) {
        GLTabs* T = Make(3);
        T->Tabs[2].Enabled = false;
        const json State = json::parse(std::string(R"({"active_tab": )") + C.Value + "}");
        EXPECT_NO_THROW(T->ApplyState(State, [](GLChildWindow*, const json&) {})) << C.Value;
        EXPECT_EQ(T->ActiveTab, C.Want) << C.Value;
    }
    EXPECT_TRUE(Emitted.empty());
}

TEST_F(tabs, ApplyStateTabsMatchedByIndex)
{
    GLTabs* T = Make(3);
    const json State = json::parse(R"({"active_tab": "broken", "tabs": [
        {"index": 1.5, "content": {"n": "float"}},
        {"index": "1", "content": {"n": "string"}},
        {"index": 3, "content": {"n": "past the end"}},
        {"index": -1, "content": {"n": "negative"}},
        {"index": 1, "content": "not an object"},
        {"content": {"n": "no index"}},
        7, null,
        {"index": 2, "content": {"n": "two"}},
        {"index": 0, "content": {"n": "zero"}},
        {"index": 2, "content": {"n": "two again"}}
    ]})");
    std::vector<std::pair<std::uint64_t, std::string>> Applied;
    EXPECT_NO_THROW(T->ApplyState(State, [&](GLChildWindow* Child, const json& Content) {
        Applied.emplace_back(Child->ChildWindowID, Content["n"].get<std::string>());
    }));
    const std::vector<std::pair<std::uint64_t, std::string>> Want = {
        {102, "two"}, {100, "zero"}, {102, "two again"}};
    EXPECT_EQ(Applied, Want);
    EXPECT_EQ(T->ActiveTab, 0);
    // Not an object, or "tabs" not an array: nothing.
    for (const char* Text : {"[1, 2]", "\"x\"", R"({"tabs": {"index": 0}})"})
        EXPECT_NO_THROW(T->ApplyState(json::parse(Text), [](GLChildWindow*, const json&) { FAIL(); })) << Text;
}

TEST_F(tabs, SerializeStateRoundTrip)
{
    GLTabs* T = Make(3);
    T->SetActiveTab(2, false);
    json Saved;
    T->SerializeState(Saved, [](const GLChildWindow* Child) { return json{{"id", Child->ChildWindowID}}; });
    EXPECT_EQ(Saved["type"], "widget");
    EXPECT_EQ(Saved["state_version"], 1);
    EXPECT_EQ(Saved["active_tab"], 2);
    ASSERT_TRUE(Saved["tabs"].is_array());
    ASSERT_EQ(Saved["tabs"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Saved["tabs"][size_t(i)]["index"], i);
        EXPECT_EQ(Saved["tabs"][size_t(i)]["content"]["id"], 100 + i);
    }

    // Back into a fresh container with the real page states.
    GLTabs* Copy = Add<GLTabs>(2, 0.0, 0.0, 1.0, 1.0);
    for (int i = 0; i < 3; ++i)
        Copy->AddTab("x");
    GLChildWindow::StateSerializer Save = [&Save](const GLChildWindow* C) {
        json Out;
        C->SerializeState(Out, Save);
        return Out;
    };
    T->Tabs[1].Content->SX1 = 0.25;
    Saved = Save(T);
    GLChildWindow::StateApplier Apply = [&Apply](GLChildWindow* C, const json& S) { C->ApplyState(S, Apply); };
    Copy->ApplyState(Saved, Apply);
    EXPECT_EQ(Copy->ActiveTab, 2);
    EXPECT_EQ(Copy->Tabs[1].Content->SX1, 0.25);
}

TEST_F(tabs, DestroyClearsPages)
{
    auto Owned = std::make_unique<GLTabs>(5);
    Owned->pParentGLWindow = Host;
    Owned->Init();
    Owned->AddTab("A");
    Owned->Tabs[0].Content->AddChild(1, new Probe(9, &Log), true);
    Owned->Destroy();
    EXPECT_EQ(Log, (std::vector<std::string>{"9 init", "9 destroy", "9 deleted"}));
    EXPECT_EQ(Owned->ActiveTab, -1);
    EXPECT_EQ(Owned->pTabColor, nullptr);
}

} // namespace
