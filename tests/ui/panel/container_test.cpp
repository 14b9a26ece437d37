// GLPanel as a container: replacing and removing children, stacking, keys and text in key
// order, the Tab ring, the draw sequence on the recording renderer, and the children's state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "../widget_env.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "ui/glpanel.h"

namespace {

using widget_test::WidgetTest;

// Records what the panel does to it in a log shared by all probes of a test.
class Probe : public GLChildWindow
{
public:
    // Log may be null for a probe whose calls don't matter to the test, and Note then records
    // nothing. bConsume is the answer that the key and text handlers give, so a probe can either
    // stop a dispatch or let it pass on.
    Probe(int Id, std::vector<std::string>* Log, bool bConsume = false)
        : GLChildWindow(static_cast<unsigned long>(Id)), Events(Log), bConsumes(bConsume)
    {
    }
    void Destroy() override
    {
        // Logged before the base class tears the widget down, while its ID is still certain to be
        // intact.
        Note("destroy");
        GLChildWindow::Destroy();
    }
    void Render(double X1, double Y1, double X2, double Y2, double DX, double DY) override
    {
        Note("render");
        // Passing the rectangle on lets the base class draw as usual, so a test can check the
        // probe log and the recorded renderer calls from one pass.
        GLChildWindow::Render(X1, Y1, X2, Y2, DX, DY);
    }
    void RenderOverlay(double, double, double, double, double, double) override { Note("overlay"); }
    // The call is logged whether or not it is consumed. A test can therefore tell a child that was
    // asked and declined from one that was never asked.
    bool HandleGlobalKey(int, bool, bool, bool) override { Note("key"); return bConsumes; }
    bool HandleTextInput(const char*) override { Note("text"); return bConsumes; }
    bool HandleTextInputChar(char) override { Note("char"); return bConsumes; }

    void Note(const std::string& What)
    {
        if (Events)
            Events->push_back(What + " " + std::to_string(ChildWindowID));
    }
    std::vector<std::string>* Events;
    bool bConsumes;
};

// Gives each test one panel with a host, plus a log that its probes share. Removed children are
// destroyed only when a later frame starts, so tests call MouseProcessing or Render before they
// expect a "destroy" entry.
class container : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Children added later are handed this host, so it has to be set before the first Add.
        Panel.pParentGLWindow = &Host;
        Panel.Init();
    }
    void TearDown() override
    {
        // The panel goes first, while the host and the base fixture's environment still exist,
        // because its children point to that host.
        Panel.Destroy();
        WidgetTest::TearDown();
    }
    // The panel owns the probe after AddChild. The returned pointer is only for looking at it, and
    // must not be used once the child has been removed or replaced and a new frame has begun.
    Probe* Add(int Key, int Id, bool bConsume = false, bool bInit = true)
    {
        auto* P = new Probe(Id, &Events, bConsume);
        Panel.AddChild(Key, P, bInit);
        return P;
    }

    // Declared before Panel, so it is destroyed after it. Probes keep a raw pointer to this log
    // and may still write to it while the panel goes away.
    std::vector<std::string> Events;
    GLPanel Panel{3};
};

TEST_F(container, ReplacedChildIsDestroyedAndNewOneInFront)
{
    Add(1, 10);
    Add(2, 20);
    // Key 1 is already taken, so this replaces probe 10. The key also moves to the end of
    // ChildOrder, which turns {1, 2} into {2, 1}.
    Probe* Replacement = Add(1, 11);
    EXPECT_TRUE(Events.empty()); // retired: destroyed at the start of the next frame
    Panel.MouseProcessing();
    EXPECT_EQ(Events, (std::vector<std::string>{"destroy 10"}));
    EXPECT_EQ(Panel.GetChild(1), Replacement);
    EXPECT_EQ(Panel.ChildOrder, (std::vector<int>{2, 1}));
    EXPECT_EQ(Replacement->pParentGLWindow, &Host);
    // The ID string is built from the host's string and the child's own ID, 11, not from its key,
    // 1.
    EXPECT_EQ(Replacement->IDString, Host.IDString + "11:");
    // A null child must not count as a replacement, or the existing child under key 2 would be
    // lost.
    Panel.AddChild(2, static_cast<GLChildWindow*>(nullptr), true); // ignored
    EXPECT_NE(Panel.GetChild(2), nullptr);
}

TEST_F(container, AddChildWithoutInitLeavesChildUninitialised)
{
    Probe* Raw = Add(1, 10, false, false);
    EXPECT_EQ(Raw->pColor, nullptr);
    EXPECT_EQ(Raw->pParentGLWindow, &Host); // the host is given even without Init
    Probe* Inited = Add(2, 20);
    EXPECT_NE(Inited->pColor, nullptr);
}

TEST_F(container, FrontAndBackWithoutChildAreSkippedByEveryWalk)
{
    Add(1, 10);
    Add(2, 20);
    // Key 42 has no child but is still entered in ChildOrder. The order goes from {1, 2} to {1, 2,
    // 42}, and sending 2 to the back makes it {2, 1, 42}. Each walk over the order must therefore
    // cope with a key that finds nothing.
    Panel.BringChildToFront(42);
    Panel.SendChildToBack(2);
    EXPECT_EQ(Panel.ChildOrder, (std::vector<int>{2, 1, 42}));
    std::vector<int> Seen;
    Panel.ForEachChild([&](int Key, GLChildWindow*) { Seen.push_back(Key); });
    EXPECT_EQ(Seen, (std::vector<int>{2, 1}));
    Panel.Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
    // ChildOrder runs from back to front, so drawing in that order puts the last child on top.
    EXPECT_EQ(Events, (std::vector<std::string>{"render 20", "render 10"}));
    // The point lies outside the panel, so the hit test has to look at the children too and passes
    // the empty key 42 on the way.
    EXPECT_FALSE(Panel.ContainsPoint(0.9, 0.9));
    Panel.RemoveChild(42); // no child: nothing happens
    EXPECT_EQ(Panel.ChildOrder.size(), 3u);
}

TEST_F(container, HiddenChildIsNotDrawnButStillAskedForKeys)
{
    // This probe would consume any key that reached it. The false result below thus shows that its
    // handler was not called.
    Probe* Hidden = Add(1, 10, true);
    Hidden->bVisible = false;
    Add(2, 20);
    Panel.Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
    Panel.RenderOverlay(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
    EXPECT_EQ(Events, (std::vector<std::string>{"render 20", "overlay 20"}));
    Events.clear();
    // The hidden child's own dispatch refuses, so the key reaches the next child.
    EXPECT_FALSE(Panel.DispatchGlobalKey('a', false, false, false));
    EXPECT_EQ(Events, (std::vector<std::string>{"key 20"}));
}

TEST_F(container, KeysAndTextGoToChildrenInAscendingKeyOrderUntilConsumed)
{
    Add(5, 50);
    Add(-2, 20);
    Add(3, 30, true);
    Add(9, 90);
    Panel.BringChildToFront(-2); // stacking does not matter
    EXPECT_TRUE(Panel.DispatchGlobalKey('a', false, false, false));
    EXPECT_TRUE(Panel.DispatchTextInput("x"));
    EXPECT_TRUE(Panel.DispatchTextInputChar('x'));
    // Ascending keys are -2, 3, 5, 9. Probe 20 declines and probe 30 consumes, so 50 and 90 are
    // never asked.
    EXPECT_EQ(Events, (std::vector<std::string>{"key 20", "key 30", "text 20", "text 30", "char 20", "char 30"}));

    // Hidden or inactive panels still hand keys on.
    Events.clear();
    Panel.bVisible = false;
    EXPECT_TRUE(Panel.DispatchGlobalKey('a', false, false, false));
    EXPECT_EQ(Events, (std::vector<std::string>{"key 20", "key 30"}));
}

// Adds three children that form a Tab ring in the order A, B, C. Focus is set directly through
// bHasFocus, and Tab presses go through the panel's normal key dispatch.
class container_tab : public container
{
protected:
    void SetUp() override
    {
        container::SetUp();
        A = Add(1, 10);
        B = Add(2, 20);
        C = Add(3, 30);
        Panel.SetTabFocusOrder({A, nullptr, B, C});
    }
    // 9 is the character code of Tab.
    bool Tab(bool bShift, bool bCtrl = false) { return Panel.DispatchGlobalKey(9, bShift, bCtrl, false); }
    // Returns the focused entry, or null if there is none. It goes through all three instead of
    // stopping at the first hit, so that focus left behind on an old entry is reported as a
    // failure. Focus on the panel itself or on other widgets is not seen here.
    GLChildWindow* FocusedEntry() const
    {
        GLChildWindow* Found = nullptr;
        for (GLChildWindow* W : {static_cast<GLChildWindow*>(A), static_cast<GLChildWindow*>(B),
                                 static_cast<GLChildWindow*>(C)})
            if (W->bHasFocus) {
                EXPECT_EQ(Found, nullptr) << "two entries focused";
                Found = W;
            }
        return Found;
    }
public:
    // Public because a test body is a class derived from this one, and C++ does not let it form
    // &container_tab::A for a protected member.
    Probe *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(container_tab, RingSkipsNullTargets)
{
    // Four targets were given in SetUp, one of them null, which leaves three.
    EXPECT_EQ(Panel.TabFocusOrder.size(), 3u);
}

TEST_F(container_tab, NotConsumedWithControlOrWithoutFocus)
{
    EXPECT_FALSE(Tab(false)); // nothing focused, not the panel either
    B->bHasFocus = true;
    // B has focus, so a plain Tab would move on. With Control held, the key is left unconsumed and
    // focus stays where it was.
    EXPECT_FALSE(Tab(false, true));
    EXPECT_EQ(FocusedEntry(), B);
}

TEST_F(container_tab, CyclesBothWaysAndWraps)
{
    // Pointers to members let the table name A, B and C, although the probes differ for each test
    // instance.
    struct Case { Probe* container_tab::*From; bool bShift; Probe* container_tab::*To; };
    const Case Cases[] = {
        {&container_tab::B, true, &container_tab::A},
        {&container_tab::C, false, &container_tab::A},
        {&container_tab::A, true, &container_tab::C},
        {&container_tab::A, false, &container_tab::B},
    };
    for (const Case& K : Cases) {
        // Clears what the previous case left behind, so that exactly one entry has focus before
        // Tab is pressed.
        for (Probe* W : {A, B, C})
            W->bHasFocus = false;
        (this->*K.From)->bHasFocus = true;
        EXPECT_TRUE(Tab(K.bShift));
        EXPECT_EQ(FocusedEntry(), this->*K.To);
    }
}

TEST_F(container_tab, FocusedPanelStartsAtTheEndsAndSkipsHiddenEntries)
{
    Panel.bHasFocus = true;
    A->bVisible = false;
    // With only the panel focused, Tab enters the ring at its first entry. A is hidden, so B gets
    // the focus and the panel gives up its own.
    EXPECT_TRUE(Tab(false));
    EXPECT_EQ(FocusedEntry(), B);
    EXPECT_FALSE(Panel.bHasFocus);
    // Back to the state where only the panel has focus. Shift+Tab now enters from the far end and
    // lands on C.
    Panel.bHasFocus = true;
    B->bHasFocus = false;
    EXPECT_TRUE(Tab(true));
    EXPECT_EQ(FocusedEntry(), C);
}

TEST_F(container_tab, SingleFocusedEntryKeepsFocus)
{
    Panel.SetTabFocusOrder({B});
    B->bHasFocus = true;
    // The next entry in a ring of one is the entry itself. The key is still consumed, and moving
    // focus must not end with B unfocused.
    EXPECT_TRUE(Tab(false));
    EXPECT_EQ(FocusedEntry(), B);
}

// An entry inside a removed nested panel must leave the ring with it; the next Tab would
// otherwise read a deleted widget (the sanitizer build reports it).
TEST_F(container_tab, RemovingANestedPanelPurgesItsDescendantsFromTheRing)
{
    auto* Nested = new GLPanel(40);
    Panel.AddChild(4, Nested, true);
    auto* Inner = new Probe(41, nullptr);
    Nested->AddChild(1, Inner, true);
    Panel.SetTabFocusOrder({A, Inner, C});
    // The entry holds the focus when its parent is removed, so the ring must drop even the current
    // entry.
    Inner->bHasFocus = true;
    Panel.RemoveChild(4);
    // Checked with no frame in between: the ring is purged by RemoveChild itself, not when the
    // child is destroyed later.
    EXPECT_EQ(Panel.TabFocusOrder, (std::vector<GLChildWindow*>{A, C}));
    // In the ring {A, C}, Tab from C wraps round to A.
    C->bHasFocus = true;
    EXPECT_TRUE(Tab(false));
    EXPECT_EQ(FocusedEntry(), A);
}

TEST_F(container, ClearChildrenEmptiesEverything)
{
    Add(1, 10);
    Add(2, 20);
    Panel.AutoLayoutWeights[1] = 2.0;
    Panel.AutoLayoutFixedPx[2] = 30.0;
    Panel.SetTabFocusOrder({Panel.GetChild(1)});
    Panel.ClearChildren();
    EXPECT_TRUE(Events.empty());
    // Starting a frame with Render destroys retired children just as MouseProcessing does. No
    // "render" entry follows, since the children have already left the panel.
    Panel.Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
    EXPECT_EQ(Events, (std::vector<std::string>{"destroy 10", "destroy 20"}));
    EXPECT_TRUE(Panel.ChildMap.empty());
    EXPECT_TRUE(Panel.ChildOrder.empty());
    EXPECT_TRUE(Panel.AutoLayoutWeights.empty());
    EXPECT_TRUE(Panel.AutoLayoutFixedPx.empty());
    EXPECT_TRUE(Panel.TabFocusOrder.empty());
}

TEST_F(container, RemoveChildDropsItsHints)
{
    Add(1, 10);
    Panel.AutoLayoutWeights[1] = 2.0;
    Panel.AutoLayoutFixedPx[1] = 30.0;
    // Hints are stored by key, so any left over would apply to the next child added under key 1.
    // They go at once, while the child itself waits for the next frame.
    Panel.RemoveChild(1);
    EXPECT_TRUE(Panel.AutoLayoutWeights.empty());
    EXPECT_TRUE(Panel.AutoLayoutFixedPx.empty());
    EXPECT_EQ(Panel.GetChild(1), nullptr);
    Panel.MouseProcessing();
    EXPECT_EQ(Events, (std::vector<std::string>{"destroy 10"}));
}

TEST_F(container, RenderDrawsBackgroundClipFlushedChildrenThenBorder)
{
    Screen.Width = 1000;
    Screen.Height = 500;
    Add(1, 10);
    // SX1 is a fraction of the inner rectangle, so child 2 starts halfway across it.
    Add(2, 20)->SX1 = 0.5;
    Panel.bDrawBorderInside = true;
    // The test opens the outer frame itself; the panel's own drawing does not begin one.
    ASSERT_TRUE(Rend.beginFrame());
    Panel.Render(-0.5, 0.5, 0.5, -0.5, 0.1, 0.0);
    Rend.endFrame();
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    // The flush before each child puts out what was queued earlier, which keeps the drawing order.
    // Both children lie between PushScissor and PopScissor, and the border comes after the pop, so
    // it is not clipped.
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "PushScissor", "flushFrame",
                                                      "beginFrame", "drawRect", "endFrame", "flushFrame",
                                                      "beginFrame", "drawRect", "endFrame", "PopScissor",
                                                      "drawPolyline", "endFrame"}));
    const auto Rects = Rend.CallsNamed("drawRect");
    // DX shifts both x edges by 0.1: -0.5 becomes -0.4 and 0.5 becomes 0.6. The scissor must get
    // the same shifted rectangle.
    EXPECT_EQ(Rects[0].Args, (std::vector<float>{-0.4f, 0.5f, 0.6f, -0.5f}));
    EXPECT_FLOAT_EQ(Rects[0].Color.Alpha, 0.85f);
    EXPECT_EQ(Rend.CallsNamed("PushScissor")[0].Args, (std::vector<float>{-0.4f, 0.5f, 0.6f, -0.5f}));
    // Child 1 fills the inner rectangle: padding 8 px is 0.008 in x, 0.016 in y here.
    EXPECT_FLOAT_EQ(Rects[1].Args[0], float(-0.5 + 0.008 + 0.1));
    EXPECT_FLOAT_EQ(Rects[1].Args[1], float(0.5 - 0.016));
    // The inner width is 1.0 - 0.016 = 0.984 and half of it is 0.492, so the left edge is -0.5 +
    // 0.008 + 0.492 + 0.1 = 0.1.
    EXPECT_FLOAT_EQ(Rects[2].Args[0], float(-0.5 + 0.008 + 0.5 * (1.0 - 0.016) + 0.1));
    const auto Border = Rend.CallsNamed("drawPolyline");
    ASSERT_EQ(Border.size(), 1u);
    EXPECT_TRUE(Border[0].bFlag);
    EXPECT_EQ(Border[0].Args.back(), 5.0f);
    // The border is inset by 5 px, which is 5/1000 = 0.005 in x and 5/500 = 0.01 in y.
    EXPECT_FLOAT_EQ(Border[0].Points[0], float(-0.4 + 0.005));
    EXPECT_FLOAT_EQ(Border[0].Points[1], float(0.5 - 0.01));
    EXPECT_FLOAT_EQ(Border[0].Color.G, 0.7f);
}

TEST_F(container, FocusedBorderUsesTheFocusColourAndBordersCanBeOff)
{
    Panel.bHasFocus = true;
    // With clipping and background off, the border is the only call left to record.
    Panel.bClipChildren = false;
    Panel.bHasBackground = false;
    Panel.Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"drawPolyline"}));
    const GLColor& Focus = GLTheme::FocusBorderColor();
    EXPECT_EQ(Rend.Calls()[0].Color.R, Focus.R);
    EXPECT_EQ(Rend.Calls()[0].Color.B, Focus.B);
    EXPECT_FLOAT_EQ(Rend.Calls()[0].Points[0], -0.5f); // not inset by default
    Rend.Clear();
    Panel.bHasBorder = false;
    Panel.Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
    Panel.Render(0.5, 0.5, -0.5, -0.5, 0.0, 0.0); // empty rectangle
    EXPECT_TRUE(Rend.Calls().empty());
}

TEST_F(container, TwoArgumentRenderPlacesInTheHostAndNeedsOne)
{
    Panel.bHasBorder = false;
    Panel.bClipChildren = false;
    Panel.Render(0.0, 0.0);
    ASSERT_EQ(Rend.Count("drawRect"), 1u);
    // Host -0.5..0.5 with a 20 px border on 200 x 100: inset 0.05 in x; title bar 0.06.
    const auto R = Rend.CallsNamed("drawRect")[0].Args;
    EXPECT_FLOAT_EQ(R[0], -0.45f);
    EXPECT_FLOAT_EQ(R[1], 0.44f);
    EXPECT_FLOAT_EQ(R[2], 0.45f);
    // The bottom inset is 10 px of 100, or 0.1, which gives -0.5 + 0.1. At the top the title bar's
    // 0.06 applies instead: 0.5 - 0.06 = 0.44.
    EXPECT_FLOAT_EQ(R[3], -0.4f);
    Rend.Clear();
    // A panel without a host has nothing to place itself in, so it must draw nothing. It is
    // destroyed by hand because TearDown only handles Panel.
    GLPanel Loose(4);
    Loose.Init();
    Loose.Render(0.0, 0.0);
    EXPECT_TRUE(Rend.Calls().empty());
    Loose.Destroy();
}

TEST_F(container, ContainsPointCountsChildrenReachingOutside)
{
    Probe* Out = Add(1, 10);
    // The hit test reads these stored rectangles, so setting them directly saves a render pass. Y1
    // is the upper edge.
    Panel.LX1 = -0.5, Panel.LY1 = 0.5, Panel.LX2 = 0.5, Panel.LY2 = -0.5;
    Out->LX1 = 0.6, Out->LY1 = 0.9, Out->LX2 = 0.8, Out->LY2 = 0.7;
    EXPECT_TRUE(Panel.ContainsPoint(0.0, 0.0));
    EXPECT_TRUE(Panel.ContainsPoint(0.7, 0.8));
    // Only an active child extends the area in which the panel can be hit.
    Out->bActive = false;
    EXPECT_FALSE(Panel.ContainsPoint(0.7, 0.8));
}

TEST_F(container, StateWritesChildrenByKeyAndSkipsFloatingKeys)
{
    Add(5, 50);
    Add(-2, 20);
    Add(3, 30);
    Panel.AutoLayoutWeights[5] = 1.5;
    // The return type is spelled out because nullptr and a braced list would not give the lambda
    // one common type.
    const auto Serialize = [](const GLChildWindow* C) -> nlohmann::json {
        if (C->ChildWindowID == 30)
            return nullptr; // a child with nothing to save is left out
        return {{"id", C->ChildWindowID}};
    };
    nlohmann::json j;
    Panel.SerializeState(j, Serialize);
    ASSERT_TRUE(j["children"].is_array());
    ASSERT_EQ(j["children"].size(), 2u);
    // Children are written by ascending key, not in the order they were added (5, -2, 3).
    EXPECT_EQ(j["children"][0]["key"], -2);
    EXPECT_EQ(j["children"][1]["key"], 5);
    EXPECT_EQ(j["state_version"], 2);
    EXPECT_EQ(j["auto_layout_weights"]["5"], 1.5);

    std::vector<int> Applied;
    const auto Apply = [&](GLChildWindow* C, const nlohmann::json&) { Applied.push_back(int(C->ChildWindowID)); };
    // Only the second entry is valid. The others have a floating key, a key with no child, a state
    // that is no object, a string key, or are no object at all. The last key, -2u, wraps to
    // 4294967294 with a 32-bit unsigned; narrowing it to int without a range check would wrongly
    // match child -2.
    const nlohmann::json Saved = {{"children",
                                   {{{"key", 3.0}, {"state", nlohmann::json::object()}},
                                    {{"key", 3}, {"state", nlohmann::json::object()}},
                                    {{"key", 7}, {"state", nlohmann::json::object()}},
                                    {{"key", 5}, {"state", 1}},
                                    {{"key", "5"}, {"state", nlohmann::json::object()}},
                                    42,
                                    {{"key", -2u}, {"state", nlohmann::json::object()}}}}};
    Panel.ApplyState(Saved, Apply);
    EXPECT_EQ(Applied, (std::vector<int>{30}));
}

TEST_F(container, LayoutHintsReadByTheStandardKeyRules)
{
    Panel.AutoLayoutFixedPx[9] = 4.0;
    const nlohmann::json Extra = {
        {"auto_layout_weights", {{" 7", 2.0}, {"-3x", -1.0}, {"abc", 1.0}, {"99999999999", 1.0}, {"4", true}, {"5", 3}}},
        {"auto_layout_fixed_px", nlohmann::json::object()},
    };
    Panel.ApplyExtraState(Extra);
    EXPECT_EQ(Panel.AutoLayoutWeights, (std::map<int, double>{{-3, 0.0}, {5, 3.0}, {7, 2.0}}));
    EXPECT_EQ(Panel.AutoLayoutFixedPx, (std::map<int, double>{{9, 4.0}})); // empty object keeps it
}

TEST_F(container, StatesOfAnyShapeAreAppliedWithoutThrowing)
{
    Probe* Child = Add(1, 10);
    Panel.AutoLayoutWeights[1] = 2.0;
    const auto Serialize = [](const GLChildWindow* C) -> nlohmann::json { return {{"id", C->ChildWindowID}}; };
    const auto StateOf = [&] {
        nlohmann::json j;
        Panel.SerializeState(j, Serialize);
        return j;
    };
    // The serialised state serves as the snapshot to compare with, so it covers the children and
    // the layout weights together.
    const nlohmann::json Before = StateOf();
    int ChildApplies = 0;
    const auto Apply = [&](GLChildWindow* C, const nlohmann::json& S) {
        ++ChildApplies;
        C->ApplyState(S, nullptr);
    };
    for (const char* Text : {"[1,2]", "7", "\"x\"", "null", "{\"children\":{}}", "{\"children\":[null]}"}) {
        // Names the failing input in the report, since all of them run through the same checks.
        SCOPED_TRACE(Text);
        EXPECT_NO_THROW(Panel.ApplyState(nlohmann::json::parse(Text), Apply));
        // Nothing in these states names a child or a value, so nothing may change.
        EXPECT_EQ(StateOf(), Before);
        // The snapshot holds only IDs, so the pointer is compared too, to show that the child was
        // not swapped for another.
        EXPECT_EQ(Panel.GetChild(1), Child);
        EXPECT_EQ(ChildApplies, 0);
    }
}

} // namespace
