// GLPanel child retirement: children removed by their own handlers (a click slot, a key
// handler, the pointer pass, drawing) are detached at once, get nothing more and are
// destroyed by the next frame. The probes keep a ledger outside themselves, so a call that
// reaches a child after it left the panel, or after it was deleted, fails the test even
// without the sanitizer.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../widget_env.h"
#include "core/mouse.h"
#include "ui/glpanel.h"
#include "widgets/glbutton.h"

namespace {

// One probe's life, kept after the probe is gone.
struct ProbeRecord
{
    const GLPanel* Owner = nullptr;
    int Key = 0;
    int Destroys = 0;
    bool bDeleted = false;
    // Calls after the probe left its panel (other than its one Destroy) or after deletion.
    std::vector<std::string> Late;
    std::vector<std::string> Calls;
};

std::vector<std::unique_ptr<ProbeRecord>> gRecords;
std::map<const void*, ProbeRecord*> gLive;

// Looks the probe up by address only: the object may already be deleted.
void Note(const void* Self, const std::string& What)
{
    const auto It = gLive.find(Self);
    if (It == gLive.end())
        return;
    ProbeRecord& R = *It->second;
    R.Calls.push_back(What);
    if (R.bDeleted) {
        R.Late.push_back(What + " after delete");
        return;
    }
    const bool bAttached = R.Owner && R.Owner->GetChild(R.Key) == Self;
    if (What == "destroy") {
        ++R.Destroys;
        if (bAttached || R.Destroys > 1)
            R.Late.push_back("destroy while attached or twice");
        return;
    }
    if (!bAttached)
        R.Late.push_back(What);
}

// A real push button (click slots run inside Signal::emit of the button itself) that
// reports every call the panel makes on it.
class ProbeButton : public GLButton
{
public:
    ProbeButton(const GLPanel& Owner, int Key) : GLButton(100 + Key)
    {
        gRecords.push_back(std::make_unique<ProbeRecord>());
        Record = gRecords.back().get();
        Record->Owner = &Owner;
        Record->Key = Key;
        gLive[this] = Record;
    }
    ~ProbeButton() override { Record->bDeleted = true; }
    void Destroy() override
    {
        Note(this, "destroy");
        GLButton::Destroy();
    }
    void Render(double X1, double Y1, double X2, double Y2, double DX, double DY) override
    {
        Note(this, "render");
        if (OnRender)
            OnRender();
        GLButton::Render(X1, Y1, X2, Y2, DX, DY);
    }
    void RenderOverlay(double, double, double, double, double, double) override { Note(this, "overlay"); }
    void EventMouseOver() override
    {
        Note(this, "over");
        GLButton::EventMouseOver();
    }
    void EventMouseOut() override
    {
        Note(this, "out");
        GLButton::EventMouseOut();
    }
    void EventMouseClick(int Button, double x, double y) override
    {
        Note(this, "click");
        GLButton::EventMouseClick(Button, x, y);
    }
    void EventMouseRelease(int Button, double x, double y) override
    {
        Note(this, "release");
        GLButton::EventMouseRelease(Button, x, y);
    }
    void MouseProcessing() override
    {
        Note(this, "process");
        if (OnProcess)
            OnProcess();
    }
    bool HandleGlobalKey(int, bool, bool, bool) override
    {
        Note(this, "key");
        if (OnKey)
            OnKey();
        return false;
    }
    bool HandleTextInput(const char*) override
    {
        Note(this, "text");
        if (OnKey)
            OnKey();
        return false;
    }
    std::function<void()> OnRender, OnProcess, OnKey;
    ProbeRecord* Record = nullptr;
};

// The panel spans NDC -0.8..0.8 on a 200 x 100 drawable without padding; children are
// stacked in rows of height 0.25, key k at row k.
class retire : public widget_test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        gRecords.clear();
        gLive.clear();
        Root.pMouse = &MouseState;
        Panel = std::make_unique<GLPanel>(3);
        Panel->pParentGLWindow = &Host;
        Panel->Init();
        Panel->PaddingPx = 0.0;
        Panel->bResizable = Panel->bDraggable = false;
        Panel->LX1 = -0.8, Panel->LY1 = 0.8, Panel->LX2 = 0.8, Panel->LY2 = -0.8;
    }
    void TearDown() override
    {
        if (Panel)
            Panel->Destroy();
        Panel.reset();
        for (const auto& R : gRecords)
            EXPECT_TRUE(R->Late.empty()) << "probe " << R->Key << ": " << ::testing::PrintToString(R->Late);
        gLive.clear();
        WidgetTest::TearDown();
    }
    ProbeButton* Add(int Key)
    {
        auto* B = new ProbeButton(*Panel, Key);
        Panel->AddChild(Key, B, true);
        B->bResizable = B->bDraggable = false;
        B->SX1 = 0.0, B->SX2 = 1.0, B->SY1 = 0.25 * Key, B->SY2 = 0.25 * Key + 0.2;
        return B;
    }
    // Ends the probes of one table row: the panel is emptied, the next frame destroys them,
    // and their ledgers must be clean.
    void ResetProbes()
    {
        Panel->ClearChildren();
        Panel->MouseProcessing();
        for (const auto& R : gRecords) {
            EXPECT_TRUE(R->Late.empty()) << "probe " << R->Key << ": " << ::testing::PrintToString(R->Late);
            EXPECT_TRUE(R->bDeleted);
        }
        gRecords.clear();
        gLive.clear();
    }
    static double RowY(int Key) { return 0.8 - 1.6 * (0.25 * Key + 0.1); }
    void Frame(double x, double y, bool bLeft)
    {
        widget_test::ScriptPointerFrame(MouseState, App, x, y, bLeft);
        Panel->MouseProcessing();
    }
    // A whole frame: pointer pass, drawing and overlays.
    void NextFrame(int Row)
    {
        Frame(0.0, RowY(Row), false);
        Panel->Render(-0.8, 0.8, 0.8, -0.8, 0.0, 0.0);
        Panel->RenderOverlay(-0.8, 0.8, 0.8, -0.8, 0.0, 0.0);
    }
    static int Count(const ProbeRecord* R, const std::string& What)
    {
        int N = 0;
        for (const std::string& Call : R->Calls)
            N += Call == What;
        return N;
    }

    Mouse MouseState;
    std::unique_ptr<GLPanel> Panel;
};

TEST_F(retire, ClickSlotRemovingItsOwnButton)
{
    ProbeButton* A = Add(0);
    ProbeButton* B = Add(1);
    ProbeRecord* RecA = A->Record;
    int Later = 0;
    GLChildWindow* SeenInSlot = B; // GetChild answers inside the slot already
    A->SignalButtonClick.connect([&] {
        Panel->RemoveChild(0);
        SeenInSlot = Panel->GetChild(0);
    });
    // Connected after the removing slot: emit goes on over the retired button's slot list.
    A->SignalButtonClick.connect([&] { ++Later; });
    NextFrame(0);
    Frame(0.0, RowY(0), true);
    EXPECT_EQ(SeenInSlot, nullptr);
    EXPECT_EQ(Later, 1);
    EXPECT_EQ(Panel->GetChild(0), nullptr);
    EXPECT_EQ(Panel->ChildOrder, (std::vector<int>{1}));
    EXPECT_EQ(RecA->Destroys, 0); // still alive until the call chain returned
    Frame(0.0, RowY(0), false);   // the release goes nowhere
    EXPECT_EQ(RecA->Destroys, 1);
    EXPECT_TRUE(RecA->bDeleted);
    EXPECT_EQ(Count(RecA, "release"), 0);
    NextFrame(1);
    EXPECT_EQ(Count(B->Record, "destroy"), 0);
    EXPECT_EQ(Count(B->Record, "render"), 2);
}

TEST_F(retire, ClickSlotClearingThePanel)
{
    ProbeButton* Probes[3] = {Add(0), Add(1), Add(2)};
    ProbeRecord* Records[3] = {Probes[0]->Record, Probes[1]->Record, Probes[2]->Record};
    Panel->SetTabFocusOrder({Probes[0], Probes[1], Probes[2]});
    Panel->SetChildLayoutWeight(2, 3.0);
    Probes[1]->SignalButtonClick.connect([&] { Panel->ClearChildren(); });
    NextFrame(1);
    for (ProbeRecord* R : Records)
        R->Calls.clear();
    Frame(0.0, RowY(1), true);
    EXPECT_TRUE(Panel->ChildMap.empty());
    EXPECT_TRUE(Panel->ChildOrder.empty());
    EXPECT_TRUE(Panel->TabFocusOrder.empty());
    EXPECT_TRUE(Panel->AutoLayoutWeights.empty());
    for (ProbeRecord* R : Records) {
        // Nothing after the click: no processing pass, no out, no release.
        EXPECT_EQ(Count(R, "process"), 0) << R->Key;
        EXPECT_EQ(R->Destroys, 0);
    }
    NextFrame(1);
    for (ProbeRecord* R : Records) {
        EXPECT_EQ(R->Destroys, 1) << R->Key;
        EXPECT_TRUE(R->bDeleted);
    }
    EXPECT_EQ(Panel->RetiredChildCount(), 0u);
}

// The slot replaces its own button under the same key: by RemoveChild and AddChild, and by
// AddChild over the occupied key alone.
TEST_F(retire, ClickSlotReplacingItsOwnKey)
{
    for (const bool bRemoveFirst : {true, false}) {
        SCOPED_TRACE(bRemoveFirst ? "remove then add" : "add over");
        ResetProbes();
        ProbeButton* Old = Add(0);
        ProbeRecord* RecOld = Old->Record;
        ProbeButton* New = nullptr;
        Old->SignalButtonClick.connect([&] {
            if (bRemoveFirst)
                Panel->RemoveChild(0);
            New = Add(0);
            EXPECT_EQ(Panel->GetChild(0), New);
        });
        NextFrame(0);
        Frame(0.0, RowY(0), true);
        ASSERT_NE(New, nullptr);
        ProbeRecord* RecNew = New->Record;
        EXPECT_EQ(Panel->GetChild(0), New);
        EXPECT_EQ(Panel->ChildOrder, (std::vector<int>{0}));
        EXPECT_EQ(Count(RecNew, "click"), 0); // the press was the old button's
        Frame(0.0, RowY(0), false);
        EXPECT_EQ(RecOld->Destroys, 1);
        EXPECT_TRUE(RecOld->bDeleted);
        EXPECT_EQ(Count(RecOld, "release"), 0);
        NextFrame(0);
        EXPECT_EQ(RecNew->Destroys, 0);
        EXPECT_GE(Count(RecNew, "render"), 1);
    }
}

// A child retires itself and the one after it during a walk: keys, text, the pointer
// pass and drawing. Neither gets another call, and both are destroyed by the next frame.
TEST_F(retire, ChildRetiredInMidWalk)
{
    enum Walk { Keys, Text, Pointer, Drawing };
    for (const Walk W : {Keys, Text, Pointer, Drawing}) {
        SCOPED_TRACE(W);
        ResetProbes();
        ProbeButton* First = Add(0);
        ProbeButton* Second = Add(1);
        ProbeButton* Third = Add(2);
        ProbeRecord* RecFirst = First->Record;
        ProbeRecord* RecSecond = Second->Record;
        std::function<void()> Retire = [&] {
            Panel->RemoveChild(0);
            Panel->RemoveChild(1);
        };
        NextFrame(3);
        switch (W) {
        case Keys:
            First->OnKey = Retire;
            EXPECT_FALSE(Panel->DispatchGlobalKey('a', false, false, false));
            break;
        case Text:
            First->OnKey = Retire;
            EXPECT_FALSE(Panel->DispatchTextInput("a"));
            break;
        case Pointer:
            First->OnProcess = Retire;
            Frame(0.0, RowY(3), false);
            break;
        case Drawing:
            First->OnRender = Retire;
            Panel->Render(-0.8, 0.8, 0.8, -0.8, 0.0, 0.0);
            Panel->RenderOverlay(-0.8, 0.8, 0.8, -0.8, 0.0, 0.0);
            break;
        }
        EXPECT_EQ(Panel->GetChild(0), nullptr);
        EXPECT_EQ(Panel->GetChild(1), nullptr);
        EXPECT_EQ(Panel->ChildOrder, (std::vector<int>{2}));
        // The walk went on to the child that stayed.
        const std::string Expected = W == Keys ? "key" : W == Text ? "text" : W == Pointer ? "process" : "render";
        EXPECT_EQ(Count(Third->Record, Expected), W == Drawing || W == Pointer ? 2 : 1);
        EXPECT_EQ(RecSecond->Destroys, 0);
        NextFrame(3);
        EXPECT_EQ(RecFirst->Destroys, 1);
        EXPECT_EQ(RecSecond->Destroys, 1);
        EXPECT_TRUE(RecFirst->bDeleted && RecSecond->bDeleted);
        EXPECT_EQ(Count(Third->Record, "destroy"), 0);
    }
}

// The panel's own Destroy and destructor destroy what is still retired.
TEST_F(retire, DestroyAndDestructorFinishRetiredChildren)
{
    ProbeRecord* RecA = Add(0)->Record;
    Panel->RemoveChild(0);
    EXPECT_EQ(Panel->RetiredChildCount(), 1u);
    Panel->Destroy();
    EXPECT_EQ(RecA->Destroys, 1);
    EXPECT_TRUE(RecA->bDeleted);

    // Without Init: a panel dropped without Destroy would leave its colours behind.
    Panel = std::make_unique<GLPanel>(4);
    Panel->pParentGLWindow = &Host;
    ProbeRecord* RecB = Add(0)->Record;
    Panel->RemoveChild(0);
    Panel.reset();
    EXPECT_EQ(RecB->Destroys, 1); // Destroy, then deleted
    EXPECT_TRUE(RecB->bDeleted);
}

} // namespace
