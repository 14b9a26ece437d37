// GLSplitter: ratio clamping and its signal, pane geometry, the handle drag that keeps the
// pointer, routing of pointer events, keys and text to the panes, child replacement (a child
// passed again survives), and the saved state with damaged values ignored.
#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "probe.h"
#include "text/gltheme.h"
#include "widget_fixture.h"
#include "widgets/glsplitter.h"

namespace {

using widgets_test::Probe;
using json = nlohmann::json;

// Fixture whose two vectors record what the splitters and probes do, so the tests can compare
// whole sequences of ratios and of init, destroy and delete entries.
class splitter : public widgets_test::WidgetFixture
{
protected:
    // SX2 is the right edge passed to the host layout. Below 1.0 it leaves room beside the
    // splitter, which the drag test needs to move the pointer outside it.
    GLSplitter* Make(double SX2 = 1.0)
    {
        GLSplitter* S = Add<GLSplitter>(1, 0.0, 0.0, SX2, 1.0);
        // Each splitter made in a test appends to the same Emitted, and nothing clears it between
        // calls, so an emission from an earlier splitter would still show at the end of a loop.
        S->SignalSplitChanged.connect([this](double Ratio) { Emitted.push_back(Ratio); });
        return S;
    }
    // Each array holds left, top, right, bottom for the first pane, the handle and the second
    // pane. Y grows upwards, so the top value is the larger one.
    struct Rects
    {
        double A[4], H[4], B[4];
    };
    static Rects RectsOf(const GLSplitter& S)
    {
        Rects R;
        S.GetRects(R.A[0], R.A[1], R.A[2], R.A[3], R.H[0], R.H[1], R.H[2], R.H[3], R.B[0], R.B[1], R.B[2], R.B[3]);
        return R;
    }
    std::vector<double> Emitted;
    // Outlives the host window, whose teardown destroys what is left.
    std::vector<std::string> Log;
};

TEST_F(splitter, ClampRules)
{
    GLSplitter* S = Make();
    S->SetSplitRatio(0.05, true);
    EXPECT_EQ(S->SplitRatio, 0.1);
    // This request clamps to 0.1 again, which is already the ratio, so no second emission may
    // follow. The signal carries the clamped value, not the 0.05 asked for.
    S->SetSplitRatio(0.05, true);
    EXPECT_EQ(Emitted, std::vector<double>{0.1});
    // With false the ratio still changes, but the signal stays silent: Emitted keeps its single
    // entry.
    S->SetSplitRatio(0.7, false);
    EXPECT_EQ(S->SplitRatio, 0.7);
    EXPECT_EQ(Emitted.size(), 1u);

    struct Case
    {
        double Min, Max, Ratio, Handle;
        double WantMin, WantMax, WantRatio, WantHandle;
    };
    // The limits have to be settled before the ratio is held against them: in the third row Max 2
    // becomes 1.0 first, so ratio 5 ends at 1.0 and not at 2. In the last row equal limits leave
    // 0.3 as the one possible ratio.
    const Case Cases[] = {
        {0.8, 0.2, 0.5, 10, 0.2, 0.8, 0.5, 10}, // crossed limits are swapped
        {-1, 0.9, -3, 10, 0.0, 0.9, 0.0, 10},   // below 0
        {0.1, 2, 5, 10, 0.1, 1.0, 1.0, 10},     // above 1
        {0.1, 0.9, 0.5, 1, 0.1, 0.9, 0.5, 2},   // a handle of at least 2
        {0.3, 0.3, 0.9, 2, 0.3, 0.3, 0.3, 2},
    };
    for (const Case& C : Cases) {
        // The fields are written directly, so bad values stand until ClampRatio runs. Setting all
        // four makes each row independent of what the previous clamp left behind.
        S->MinRatio = C.Min, S->MaxRatio = C.Max, S->SplitRatio = C.Ratio, S->HandlePx = C.Handle;
        S->ClampRatio();
        EXPECT_EQ(S->MinRatio, C.WantMin) << C.Min << " " << C.Max;
        EXPECT_EQ(S->MaxRatio, C.WantMax) << C.Min << " " << C.Max;
        EXPECT_EQ(S->SplitRatio, C.WantRatio) << C.Ratio;
        EXPECT_EQ(S->HandlePx, C.WantHandle) << C.Handle;
    }
}

TEST_F(splitter, PaneGeometry)
{
    GLSplitter* S = Make();
    // 1000 pixels wide: the 10-pixel setting is a 5-pixel handle.
    DrawAt(*S, -1.0, 0.5, 1.0, -0.5);
    // Coordinates run from -1 to 1, so a pixel is 2 divided by the screen size, 0.002 across a
    // width of 1000.
    const double PxW = 2.0 / Screen.Width, PxH = 2.0 / Screen.Height;
    Rects R = RectsOf(*S);
    // The handle is taken off the width before the ratio is applied: (1000 - 5) * 0.5 gives 497.5
    // pixels, not 500.
    EXPECT_NEAR((R.A[2] - R.A[0]) / PxW, (1000.0 - 5.0) * 0.5, 1e-9);
    EXPECT_NEAR((R.H[2] - R.H[0]) / PxW, 5.0, 1e-9);
    // Exact comparison on purpose: neighbouring rectangles share the same edge value, which rules
    // out a gap or an overlap from rounding, and the second pane ends exactly on the splitter's
    // edge.
    EXPECT_EQ(R.H[0], R.A[2]);
    EXPECT_EQ(R.B[0], R.H[2]);
    EXPECT_EQ(R.B[2], 1.0);
    for (const double* Rect : {R.A, R.H, R.B}) {
        EXPECT_EQ(Rect[1], 0.5);
        EXPECT_EQ(Rect[3], -0.5);
    }

    // Stacked: the handle divides the height (250 pixels), first on top.
    S->Mode = GLSplitter::SplitHorizontal;
    // An uneven ratio tells the panes apart: the first gets (250 - 5) * 0.25 = 61.25 pixels.
    // GetRects reflects the new mode and ratio without another draw.
    S->SetSplitRatio(0.25, false);
    R = RectsOf(*S);
    EXPECT_NEAR((R.H[1] - R.H[3]) / PxH, 5.0, 1e-9);
    EXPECT_NEAR((R.A[1] - R.A[3]) / PxH, (250.0 - 5.0) * 0.25, 1e-9);
    EXPECT_EQ(R.A[1], 0.5);
    EXPECT_EQ(R.H[1], R.A[3]);
    EXPECT_EQ(R.B[1], R.H[3]);
    EXPECT_EQ(R.B[3], -0.5);
    for (const double* Rect : {R.A, R.H, R.B}) {
        EXPECT_EQ(Rect[0], -1.0);
        EXPECT_EQ(Rect[2], 1.0);
    }
}

TEST_F(splitter, DrawsPanesClippedThenHandleAndOutline)
{
    GLSplitter* S = Make();
    auto* First = new Probe(11);
    auto* Second = new Probe(12);
    S->SetChildren(First, Second, true);
    // The last two arguments shift the drawing by 0 and 0.1. Stencils and handle come out 0.1
    // higher, while GetRects keeps reporting unshifted positions, hence the added 0.1 below.
    DrawAt(*S, -0.5, 0.5, 0.5, -0.5, 0.0, 0.1);
    const Rects R = RectsOf(*S);
    EXPECT_EQ(First->Renders, 1);
    EXPECT_EQ(Second->Renders, 1);
    EXPECT_EQ(First->LX2, R.A[2]);
    EXPECT_EQ(Second->LX1, R.B[0]);
    const auto Stencils = Rend.CallsNamed("DefineStencil");
    ASSERT_EQ(Stencils.size(), 2u);
    EXPECT_FLOAT_EQ(Stencils[0].Args[2], float(R.A[2]));
    EXPECT_FLOAT_EQ(Stencils[0].Args[1], float(R.A[1] + 0.1));
    EXPECT_FLOAT_EQ(Stencils[1].Args[0], float(R.B[0]));
    const auto Handle = CallsIn("drawRect", *S->pHandleColor);
    ASSERT_EQ(Handle.size(), 1u);
    EXPECT_FLOAT_EQ(Handle[0].Args[0], float(R.H[0]));
    EXPECT_FLOAT_EQ(Handle[0].Args[1], float(R.H[1] + 0.1));
    EXPECT_EQ(CallsIn("drawPolyline", *S->pBorderColor).size(), 1u);
    S->bHasFocus = true;
    S->PointerInteraction.bHandleHover = true;
    DrawAt(*S, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(CallsIn("drawRect", *S->pHandleHoverColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawPolyline", GLTheme::FocusBorderColor()).size(), 1u);
    // Hidden children and empty panes are skipped.
    Second->bVisible = false;
    // MinRatio drops to 0 as well, so that a ratio of 0 lies within the limits. The first pane
    // then has no width and the second child is hidden, so both render counts stay at 2 and no
    // stencil is defined.
    S->MinRatio = 0.0, S->SplitRatio = 0.0;
    DrawAt(*S, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(First->Renders, 2);
    EXPECT_EQ(Second->Renders, 2);
    EXPECT_TRUE(Rend.CallsNamed("DefineStencil").empty());
}

TEST_F(splitter, HandleDragKeepsThePointer)
{
    GLSplitter* S = Make(0.6);
    auto* First = new Probe(11);
    auto* Second = new Probe(12);
    S->SetChildren(First, Second, true);
    Draw();
    Rects R = RectsOf(*S);
    const double HX = 0.5 * (R.H[0] + R.H[2]), Y = 0.5 * (R.H[1] + R.H[3]);
    Frame(HX, Y, false);
    EXPECT_TRUE(S->PointerInteraction.bHandleHover);
    Frame(HX, Y, true);
    EXPECT_EQ(S->PointerInteraction.CaptureMode, GLSplitter::PointerCaptureHandleDrag);
    // The handle's leading edge follows the pointer.
    const double Usable = (S->LX2 - S->LX1) - S->HandlePx / Screen.Width;
    // Pressing the handle at its centre already moves the ratio, because the leading edge jumps to
    // the pointer. A setting of 10 is 5 pixels of 2 / Width each, which is HandlePx / Width. The
    // pointer's own X3D is used rather than HX, so rounding to whole pixels cannot upset the tight
    // tolerance.
    EXPECT_NEAR(S->SplitRatio, (Pointer.X3D - S->LX1) / Usable, 1e-12);
    // Far beyond the second pane (outside the splitter): the ratio stops at MaxRatio.
    Frame(0.78, Y, true);
    EXPECT_EQ(S->SplitRatio, S->MaxRatio);
    // One emission comes from the press and one from the move to the limit. The last carries the
    // clamped 0.9.
    ASSERT_GE(Emitted.size(), 2u);
    EXPECT_EQ(Emitted.back(), 0.9);
    // Released outside: the drag ends, and a press in a pane no longer moves the handle.
    Frame(0.78, Y, false);
    EXPECT_EQ(S->PointerInteraction.CaptureMode, GLSplitter::PointerCaptureNone);
    for (const Probe* P : {First, Second})
        for (const std::string& E : P->Events)
            EXPECT_NE(E, "click0") << "a handle press reaches no pane";
    // Drawing again places the panes at the new ratio before their rectangles are used to aim the
    // next press.
    Draw();
    R = RectsOf(*S);
    const double BX = 0.5 * (R.B[0] + R.B[2]);
    // Moves the clock on, so the next press is not paired with the earlier one as a double click.
    Now = 5.0;
    Frame(BX, Y, false);
    Frame(BX, Y, true);
    EXPECT_EQ(S->SplitRatio, 0.9);
    EXPECT_EQ(Second->Events.back(), "click0");

    // Leaving with the button up ends a drag; with it held the drag goes on.
    S->PointerInteraction.CaptureMode = GLSplitter::PointerCaptureHandleDrag;
    Pointer.SetButton(0, true);
    // EventMouseOut consults the button state: a fast drag can carry the pointer off the splitter,
    // and must not be cut short while button 0 is down.
    S->EventMouseOut();
    EXPECT_EQ(S->PointerInteraction.CaptureMode, GLSplitter::PointerCaptureHandleDrag);
    Pointer.SetButton(0, false);
    S->EventMouseOut();
    EXPECT_EQ(S->PointerInteraction.CaptureMode, GLSplitter::PointerCaptureNone);
    // The earlier press left the pointer over the second pane, so leaving the splitter must also
    // take the hover from its child.
    EXPECT_FALSE(Second->bHasMouseOver);
}

TEST_F(splitter, ASecondChildAloneRoutesAndIteratesAlone)
{
    GLSplitter* S = Make();
    auto* Second = new Probe(12);
    S->SetChildren(nullptr, Second, true);
    Draw();
    const Rects R = RectsOf(*S);
    EXPECT_EQ(Second->Renders, 1);
    EXPECT_EQ(Second->LX1, R.B[0]);
    // An empty first pane gets no clipping area, so the single stencil belongs to the second.
    EXPECT_EQ(Rend.CallsNamed("DefineStencil").size(), 1u);
    std::vector<const GLChildWindow*> Visited;
    // The cast selects the const overload. The visitor must not be handed the null first child.
    static_cast<const GLSplitter*>(S)->ForEachDirectChild([&](const GLChildWindow* C) { Visited.push_back(C); });
    EXPECT_EQ(Visited, std::vector<const GLChildWindow*>{Second});
    // The first pane's area is the splitter's own; the second pane's reaches the child.
    const double Y = 0.5 * (R.B[1] + R.B[3]);
    Frame(0.5 * (R.A[0] + R.A[2]), Y, false);
    Frame(0.5 * (R.A[0] + R.A[2]), Y, true);
    // The button has to come up here, or the later press over the second pane would be a continued
    // hold instead of a new click.
    Frame(0.5 * (R.A[0] + R.A[2]), Y, false);
    EXPECT_TRUE(Second->Events.empty());
    Frame(0.5 * (R.B[0] + R.B[2]), Y, false);
    Frame(0.5 * (R.B[0] + R.B[2]), Y, true);
    EXPECT_EQ(Second->Events, (std::vector<std::string>{"over", "click0"}));
    Second->bTakeText = true;
    EXPECT_TRUE(Host->DispatchTextInput("x"));
    EXPECT_EQ(Second->Texts, std::vector<std::string>{"x"});
}

TEST_F(splitter, TextAndKeysReachTheFirstPaneThatTakesThem)
{
    GLSplitter* S = Make();
    auto* First = new Probe(11);
    auto* Second = new Probe(12);
    S->SetChildren(First, Second, true);
    // The first probe declines but still records what it is offered, which shows that the splitter
    // asks it before passing the input on.
    Second->bTakeText = Second->bTakeKeys = true;
    EXPECT_TRUE(Host->DispatchTextInput("日本語"));
    EXPECT_EQ(First->Texts, std::vector<std::string>{"日本語"});
    EXPECT_EQ(Second->Texts, std::vector<std::string>{"日本語"});
    EXPECT_TRUE(Host->DispatchGlobalKey('z', false, false, false));
    EXPECT_EQ(First->Keys, std::vector<int>{'z'});
    EXPECT_EQ(Second->Keys, std::vector<int>{'z'});
    // Once the first pane accepts, the second must see nothing more, so its counts stay at one
    // from the round above.
    First->bTakeText = First->bTakeKeys = true;
    EXPECT_TRUE(S->DispatchTextInput("ab"));
    EXPECT_TRUE(S->DispatchTextInputChar('c'));
    EXPECT_TRUE(S->DispatchGlobalKey('y', false, false, false));
    EXPECT_EQ(First->Texts.back(), "ab");
    EXPECT_EQ(First->Chars, "c");
    EXPECT_EQ(Second->Texts.size(), 1u);
    EXPECT_TRUE(Second->Chars.empty());
    EXPECT_EQ(Second->Keys.size(), 1u);
    // Both panes are offered the text and decline it, and false tells the caller that it was not
    // consumed.
    First->bTakeText = Second->bTakeText = false;
    EXPECT_FALSE(S->DispatchTextInput("no"));
}

TEST_F(splitter, ReplacedChildrenAreDestroyedBeforeDeletion)
{
    GLSplitter* S = Make();
    S->SetChildren(std::make_unique<Probe>(11, &Log), std::make_unique<Probe>(12, &Log), true);
    EXPECT_EQ(Log, (std::vector<std::string>{"11 init", "12 init"}));
    // A pane's parent window is the host, not the splitter that owns it.
    EXPECT_EQ(S->GetFirstChild()->pParentGLWindow, Host);
    Log.clear();
    // Raw pointers hand over ownership just as the unique_ptr overload does. With false the new
    // children are not initialised, so the log holds no init entries, and each old child is
    // destroyed before it is deleted.
    S->SetChildren(new Probe(13, &Log), new Probe(14, &Log), false);
    EXPECT_EQ(Log, (std::vector<std::string>{"11 destroy", "11 deleted", "12 destroy", "12 deleted"}));
    EXPECT_EQ(S->GetFirstChild()->ChildWindowID, 13u);
    EXPECT_EQ(static_cast<Probe*>(S->GetFirstChild())->Inits, 0);
    EXPECT_EQ(S->SplitRatio, 0.5);
    Log.clear();
    // Destroy releases the children too, including these two, which never had Init called.
    S->Destroy();
    EXPECT_EQ(Log, (std::vector<std::string>{"13 destroy", "13 deleted", "14 destroy", "14 deleted"}));
    EXPECT_EQ(S->pHandleColor, nullptr);
    EXPECT_EQ(S->GetFirstChild(), nullptr);
}

TEST_F(splitter, AChildPassedAgainSurvives)
{
    GLSplitter* S = Make();
    auto* A = new Probe(11, &Log);
    auto* B = new Probe(12, &Log);
    S->SetChildren(A, B, true);
    Log.clear();
    // The same first child with a new second one: only the second is released.
    auto* C = new Probe(13, &Log);
    // The argument is a child the splitter already owns. Releasing the old children without
    // comparing them first would leave a dangling pointer. Although true is passed, the kept child
    // is not initialised again.
    S->SetChildren(S->GetFirstChild(), C, true);
    EXPECT_EQ(Log, (std::vector<std::string>{"12 destroy", "12 deleted", "13 init"}));
    EXPECT_EQ(A->Inits, 1);
    EXPECT_EQ(A->Destroys, 0);
    EXPECT_NE(A->pColor, nullptr) << "still initialised";
    // Swapped panes: both kept.
    Log.clear();
    // Each old child has to be compared with both new ones. A check of the same pane alone would
    // delete both probes here.
    S->SetChildren(C, A, true);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(S->GetFirstChild(), C);
    EXPECT_EQ(S->GetSecondChild(), A);
    // One object for both panes would be deleted twice: it takes the first only.
    S->SetChildren(A, A, true);
    // The probe 13 held the first pane and is named in neither argument, so it goes. Probe 11
    // moves from the second pane to the first.
    EXPECT_EQ(Log, (std::vector<std::string>{"13 destroy", "13 deleted"}));
    EXPECT_EQ(S->GetFirstChild(), A);
    EXPECT_EQ(S->GetSecondChild(), nullptr);
    Draw();
    EXPECT_EQ(A->Renders, 1);
}

TEST_F(splitter, ApplyStateIgnoresADamagedRatio)
{
    struct Case
    {
        const char* Ratio;
        double Want;
    };
    // The ratio is 0.6 beforehand, so 0.6 means the value was ignored. Values that are not numbers
    // are ignored, while numbers are clamped to the default limits: 0.01 becomes 0.1 and 7 becomes
    // 0.9.
    const Case Cases[] = {
        {"\"0.3\"", 0.6}, {"null", 0.6}, {"[0.3]", 0.6}, {"{}", 0.6}, {"true", 0.6},
        {"0.3", 0.3},     {"0.01", 0.1}, {"7", 0.9},     {"1e308", 0.9}, {"-1e308", 0.1},
    };
    for (const Case& C : Cases) {
        GLSplitter* S = Make();
        S->SetChildren(new Probe(11), new Probe(12), true);
        S->SetSplitRatio(0.6, false);
        std::vector<std::uint64_t> Applied;
        const json State = json::parse(std::string(R"({"split_ratio": )") + C.Ratio +
                                       R"(, "first": {"a": 1}, "second": {"b": 2}})");
        EXPECT_NO_THROW(S->ApplyState(State, [&](GLChildWindow* Child, const json&) {
            Applied.push_back(Child->ChildWindowID);
        }));
        EXPECT_EQ(S->SplitRatio, C.Want) << C.Ratio;
        // A damaged ratio must not stop the rest of the state: both panes still get theirs, first
        // before second.
        EXPECT_EQ(Applied, (std::vector<std::uint64_t>{11, 12})) << C.Ratio;
    }
    // Covers the splitters of all rows at once: restoring a ratio, even a changed one, sends no
    // signal.
    EXPECT_TRUE(Emitted.empty());
    // Panes that are not objects, or missing children: nothing applied.
    GLSplitter* S = Make();
    // The first pane has state but no child, the second a child but the number 3 as its state, so
    // the callback may run for neither.
    S->SetChildren(nullptr, new Probe(12), true);
    for (const char* Text : {R"({"first": {"a": 1}, "second": 3})", "[1]", "\"x\"", "null"})
        EXPECT_NO_THROW(S->ApplyState(json::parse(Text), [](GLChildWindow*, const json&) { FAIL(); })) << Text;
}

TEST_F(splitter, SerializeState)
{
    GLSplitter* S = Make();
    S->SetChildren(new Probe(11), new Probe(12), true);
    S->SetSplitRatio(0.25, false);
    json Saved;
    S->SerializeState(Saved, [](const GLChildWindow* C) { return json{{"id", C->ChildWindowID}}; });
    EXPECT_EQ(Saved["split_ratio"], 0.25);
    EXPECT_EQ(Saved["first"]["id"], 11);
    EXPECT_EQ(Saved["second"]["id"], 12);
    S->SetChildren(new Probe(13), nullptr, true);
    // Starts from an empty object, since a "second" entry left from the previous save would defeat
    // the check that a missing child writes none.
    Saved = json::object();
    S->SerializeState(Saved, [](const GLChildWindow* C) { return json{{"id", C->ChildWindowID}}; });
    EXPECT_EQ(Saved["first"]["id"], 13);
    EXPECT_FALSE(Saved.contains("second"));
}

} // namespace

// A slow frame may bring a drag's last move with its release: the handle ends where the
// button came up, as for a drag that was seen there held.
TEST_F(splitter, AHandleDragEndsWhereTheButtonCameUpThoughNoFrameSawItHeldThere)
{
    // Indexed by bQuick: entry 0 is the drag seen held at its end, entry 1 the one whose last move
    // arrives with the release.
    double Ends[2] = {};
    for (const bool bQuick : {false, true}) {
        SCOPED_TRACE(bQuick ? "quick" : "slow");
        GLSplitter* S = Make();
        S->SetChildren(new Probe(11), new Probe(12), true);
        Draw();
        const Rects R = RectsOf(*S);
        const double HX = 0.5 * (R.H[0] + R.H[2]), Y = 0.5 * (R.H[1] + R.H[3]);
        Frame(HX, Y, false);
        Frame(HX, Y, true);
        if (!bQuick)
            Frame(HX + 0.1, Y, true);
        // In the quick case this frame brings both the new position and the release, so the move
        // has to be applied before the capture is dropped.
        Frame(HX + 0.1, Y, false);
        EXPECT_EQ(S->PointerInteraction.CaptureMode, GLSplitter::PointerCaptureNone);
        Ends[bQuick] = S->SplitRatio;
    }
    // Makes sure the slow drag really moved the handle from 0.5. Otherwise two drags that did
    // nothing would agree and pass.
    EXPECT_GT(Ends[0], 0.55);
    EXPECT_NEAR(Ends[1], Ends[0], 1e-12);
}
