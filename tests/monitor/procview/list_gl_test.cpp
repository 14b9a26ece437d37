// The process list panel on the recording renderer with the real text renderer: its orders,
// geometry, wheel and scroll bar through scripted pointer frames, and the action buttons,
// also on a fake process table that changes under a resting pointer with real children
// behind it and the real process-control policy.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fake_system_tree.h"
#include "procview_child.h"
#include "procview_fixture.h"
#include "text/gltheme.h"
#include "widget_fixture.h"

namespace {

using procview_test::Process;
using procview_test::RecordingProcessControl;
using procview_test::SnapshotOf;
using Access = DOZazViewTestAccess;

constexpr std::uint64_t kMiB = 1024ull * 1024ull;

bool Same(const GLColor& A, float R, float G, float B, float Alpha)
{
    return A.R == R && A.G == G && A.B == B && A.Alpha == Alpha;
}

} // namespace

class list : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        Screen.Width = 1920;
        Screen.Height = 1080;
        View = Add<DOZazView>(5, 0.0, 0.0, 1.0, 1.0);
        View->bResizable = false;
        View->bDraggable = false;
    }

    // The panel is 1.0 wide (16 px text); its height gives VisibleRows rows.
    double RowPitch() const
    {
        return std::max(2.0 * (GLTheme::ScaleTextPx(16, 8, 128) + 4) / DOZazView::ScreenHeightPx(), 0.035);
    }
    void LayoutForRows(int VisibleRows)
    {
        YBottom = YTop - 0.052 - RowPitch() - (VisibleRows + 0.5) * RowPitch() - 0.018;
    }
    double FirstRowY() const { return YTop - 0.052 - RowPitch(); }

    void DrawList(const SystemStatsSnapshot& Snapshot)
    {
        Rend.Clear();
        ASSERT_TRUE(Rend.beginFrame());
        View->DrawProcessPanel(Snapshot, X1, YTop, X2, YBottom);
        Rend.endFrame();
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }

    // Pids of the rows drawn, top to bottom (each row has a TERM and a KILL button).
    std::vector<int> ShownPids() const
    {
        std::vector<int> Pids;
        const auto& Hits = Access::Hits(*View);
        for (std::size_t Index = 0; Index < Hits.size(); Index += 2)
            Pids.push_back(Hits[Index].Pid);
        return Pids;
    }

    // One pointer frame at an NDC point with Button held (0 primary, 2 secondary, 3 and 4
    // the wheel), then the host's pointer processing.
    void ButtonFrame(double X, double Y, int Button, bool bDown)
    {
        const int PX = int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5));
        const int PY = int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5));
        Pointer.BeginFrame();
        Pointer.SetPosition(PX, PY, Screen.Width, Screen.Height);
        Pointer.SetButton(Button, bDown);
        App.BeginPointerFrame();
        Host->MouseProcessing();
    }
    // A wheel step counts in the frame it arrives in, so an idle frame comes first.
    void WheelDown()
    {
        ButtonFrame(0.0, 0.3, 0, false);
        ButtonFrame(0.0, 0.3, Mouse::kWheelDown, true);
    }
    void ClickAt(double X, double Y, int Button = 0)
    {
        ButtonFrame(X, Y, Button, false);
        ButtonFrame(X, Y, Button, true);
        ButtonFrame(X, Y, Button, false);
    }

    // Row bands: drawRect calls in the band colour.
    std::vector<tarvik_test::RendCall> Bands() const
    {
        std::vector<tarvik_test::RendCall> Out;
        for (const auto& Call : Rend.CallsNamed("drawRect"))
            if (Same(Call.Color, 0.04f, 0.052f, 0.066f, 0.72f))
                Out.push_back(Call);
        return Out;
    }

    // 100 processes whose CPU order is their pid order.
    static SystemStatsSnapshot Hundred()
    {
        std::vector<SystemProcessStats> Rows;
        for (int Pid = 1; Pid <= 100; ++Pid)
            Rows.push_back(Process(Pid, "proc" + std::to_string(Pid), 200.0 - Pid, 1000));
        return SnapshotOf(Rows);
    }

    // The middle of a drawn button.
    static std::pair<double, double> Middle(const DOZazView::ProcessButtonHit& Hit)
    {
        return {0.5 * (Hit.X1 + Hit.X2), 0.5 * (Hit.YTop + Hit.YBottom)};
    }
    // The TERM (or KILL) button of the drawn row of Pid; null when no row shows it.
    const DOZazView::ProcessButtonHit* ButtonOf(int Pid, DOZazView::ProcessAction Action) const
    {
        for (const auto& Hit : Access::Hits(*View))
            if (Hit.Pid == Pid && Hit.Action == Action)
                return &Hit;
        return nullptr;
    }
    const DOZazView::ProcessButtonHit* TermOf(int Pid) const
    {
        return ButtonOf(Pid, DOZazView::ProcessAction::Terminate);
    }

    DOZazView* View = nullptr;
    double X1 = -0.5, YTop = 0.7, X2 = 0.5, YBottom = 0.0;
};

namespace {

// Real sleep children listed in a fake /proc: the list shows what the test writes there, the
// policy checks against it, and a signal reaches the child of the pid written.
class SleeperTable
{
public:
    explicit SleeperTable(int Count)
    {
        for (int Index = 0; Index < Count; ++Index)
            Children.push_back(std::make_unique<procview_test::Child>(std::vector<std::string>{"sleep", "300"}));
        std::sort(Children.begin(), Children.end(), [](const auto& A, const auto& B) { return A->Id() < B->Id(); });
        for (const auto& Sleeper : Children)
            Start.push_back(Sleeper->StartTime()); // from the real /proc: no tree yet
        Tree = std::make_unique<tarvik_test::FakeSystemTree>();
    }
    bool Ok() const
    {
        for (std::size_t Index = 0; Index < Children.size(); ++Index)
            if (Children[Index]->Id() <= 0 || Start[Index] == 0)
                return false;
        return !Children.empty();
    }
    int Pid(std::size_t Index) const { return Children[Index]->Id(); }
    procview_test::Child& At(std::size_t Index) { return *Children[Index]; }

    // Child Index in the table, as started at StartTime (0: its real start).
    void Show(std::size_t Index, std::uint64_t StartTime = 0) const
    {
        const std::string Id = std::to_string(Pid(Index));
        const std::string Directory = Tree->Proc(Id);
        const std::uint64_t Started = StartTime ? StartTime : Start[Index];
        Tree->Write(Directory + "/stat", Id + " (sleep) S 1 " + Id + " " + Id +
                                             " 0 -1 4194560 100 0 0 0 12 3 0 0 20 0 1 0 " + std::to_string(Started) +
                                             " 12345678 300 1\n");
        Tree->Write(Directory + "/cmdline", std::string("sleep\0" "300\0", 10));
        Tree->Write(Directory + "/status", "Name:\tsleep\nUid:\t" + std::to_string(::getuid()) + "\t0\t0\t0\nVmRSS:\t" +
                                               std::to_string(1000 + Index) + " kB\n");
    }
    void Hide(std::size_t Index) const { Tree->Remove(Tree->Proc(std::to_string(Pid(Index)))); }

    // The table as the sampler reads it, with its sorted lists.
    SystemStatsSnapshot Read()
    {
        return SnapshotOf(SystemStatsSamplerTestAccess::ReadProcesses(Sampler, 1.0, 0, 16384000));
    }

    // Indexes of the children that have ended (reaped), after a moment for a signal to land.
    std::vector<std::size_t> Ended()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::vector<std::size_t> Out;
        for (std::size_t Index = 0; Index < Children.size(); ++Index)
            if (!Children[Index]->IsRunning())
                Out.push_back(Index);
        return Out;
    }

private:
    std::vector<std::unique_ptr<procview_test::Child>> Children;
    std::vector<std::uint64_t> Start;
    std::unique_ptr<tarvik_test::FakeSystemTree> Tree;
    SystemStatsSampler Sampler;
};

} // namespace

// Rows move under a still pointer as processes start and end (here by one row, up or down,
// between two frames, and with the pointer arriving in the very frame that moves them, or
// resting before it): a TERM or KILL press signals the process of the row the user saw under
// the pointer, or nothing, never the one that slid there.
TEST_F(list, PressUnderARestingPointerSignalsTheRowItSaw)
{
    LayoutForRows(20);
    DesktopProcessControlService Control;
    View->SetProcessControl(&Control);
    enum class Shift { EndsAbove, StartsAbove, EndsUnder };
    using Action = DOZazView::ProcessAction;
    struct Case
    {
        Shift Kind;
        bool bArrivesWithShift;
        Action Press;
    };
    std::vector<Case> Cases;
    for (const Shift Kind : {Shift::EndsAbove, Shift::StartsAbove, Shift::EndsUnder})
        for (const bool bArrives : {false, true})
            for (const Action Press : {Action::Terminate, Action::Kill})
                Cases.push_back({Kind, bArrives, Press});
    for (const auto& [Kind, bArrivesWithShift, Press] : Cases) {
        const bool bKill = Press == Action::Kill;
        SCOPED_TRACE(std::to_string(int(Kind)) + (bArrivesWithShift ? " arriving" : " resting") +
                     (bKill ? " kill" : " term"));
        SleeperTable Table(6);
        ASSERT_TRUE(Table.Ok());
        const std::size_t Target = 3;
        for (std::size_t Index = Kind == Shift::StartsAbove ? 1 : 0; Index < 6; ++Index)
            Table.Show(Index);
        View->SetSortMode(DOZazView::SortMode::Pid);

        // The frame the user sees, the pointer away from the list, then on the target's button.
        ButtonFrame(0.9, 0.9, 0, false);
        DrawList(Table.Read());
        ASSERT_NE(ButtonOf(Table.Pid(Target), Press), nullptr);
        const auto [X, Y] = Middle(*ButtonOf(Table.Pid(Target), Press));
        if (!bArrivesWithShift) {
            ButtonFrame(X, Y, 0, false);
            DrawList(Table.Read());
        }

        switch (Kind) {
        case Shift::EndsAbove: Table.Hide(0); break;
        case Shift::StartsAbove: Table.Show(0); break;
        case Shift::EndsUnder:
            Table.Hide(Target);
            ::kill(Table.Pid(Target), SIGKILL);
            Table.At(Target).WaitForSignal();
            break;
        }
        ButtonFrame(X, Y, 0, false);
        DrawList(Table.Read());
        ClickAt(X, Y);

        if (Kind == Shift::EndsUnder) {
            EXPECT_EQ(Table.Ended(), std::vector<std::size_t>{Target}) << "nothing else is signalled";
            EXPECT_NE(Host->sStatusBarText.find("has ended; nothing sent"), std::string::npos)
                << Host->sStatusBarText;
            // The row stays, grey, "ended" in place of its CPU share.
            const auto Grey = TextCalls(kTopTextEnded);
            ASSERT_EQ(Grey.size(), 7u);
            EXPECT_EQ(Grey[1].Quads.size(), 5u) << "ended";
            ASSERT_NE(ButtonOf(Table.Pid(Target), Press), nullptr);
            EXPECT_TRUE(ButtonOf(Table.Pid(Target), Press)->bEnded);
        } else {
            EXPECT_EQ(Table.Ended(), std::vector<std::size_t>{Target});
            EXPECT_NE(Host->sStatusBarText.find(bKill ? "SIGKILL" : "SIGTERM"), std::string::npos)
                << Host->sStatusBarText;
        }
    }
}

// While held the rows keep their place and values still change; new processes join at the
// end; when the pointer leaves, the list is the table's own order again.
TEST_F(list, HeldRowsUpdateAndLetGoWhenThePointerLeaves)
{
    LayoutForRows(20);
    SleeperTable Table(4);
    ASSERT_TRUE(Table.Ok());
    for (std::size_t Index = 1; Index < 4; ++Index)
        Table.Show(Index);
    View->SetSortMode(DOZazView::SortMode::Pid);
    ButtonFrame(0.0, 0.3, 0, false);
    DrawList(Table.Read());
    const std::vector<int> Before = ShownPids();
    ASSERT_EQ(Before, (std::vector<int>{Table.Pid(1), Table.Pid(2), Table.Pid(3)}));

    Table.Hide(1);
    Table.Show(0);
    DrawList(Table.Read());
    EXPECT_EQ(ShownPids(), (std::vector<int>{Table.Pid(1), Table.Pid(2), Table.Pid(3), Table.Pid(0)}));
    EXPECT_TRUE(Access::Hits(*View)[0].bEnded);
    EXPECT_FALSE(Access::Hits(*View)[2].bEnded);
    EXPECT_FALSE(Access::Hits(*View)[6].bEnded) << "the newcomer";

    // A sort key is the user's own move: the new order shows at once.
    View->SetSortMode(DOZazView::SortMode::Pid);
    DrawList(Table.Read());
    EXPECT_EQ(ShownPids(), (std::vector<int>{Table.Pid(0), Table.Pid(2), Table.Pid(3)}));

    Table.Hide(2);
    DrawList(Table.Read());
    EXPECT_EQ(ShownPids(), (std::vector<int>{Table.Pid(0), Table.Pid(2), Table.Pid(3)}));
    ButtonFrame(0.9, 0.9, 0, false);
    DrawList(Table.Read());
    EXPECT_EQ(ShownPids(), (std::vector<int>{Table.Pid(0), Table.Pid(3)})) << "let go";
    EXPECT_TRUE(Table.Ended().empty());
}

// A pid shown for one process that names another one by the press (the pid reused, the name
// the same): nothing is sent, and the next frame marks the row ended.
TEST_F(list, ReusedPidIsNotSignalled)
{
    LayoutForRows(20);
    DesktopProcessControlService Control;
    View->SetProcessControl(&Control);
    SleeperTable Table(2);
    ASSERT_TRUE(Table.Ok());
    Table.Show(0);
    Table.Show(1);
    View->SetSortMode(DOZazView::SortMode::Pid);
    ButtonFrame(0.0, 0.3, 0, false);
    DrawList(Table.Read());
    ASSERT_NE(TermOf(Table.Pid(1)), nullptr);
    const auto [X, Y] = Middle(*TermOf(Table.Pid(1)));
    const std::uint64_t Shown = TermOf(Table.Pid(1))->StartTime;
    ASSERT_GT(Shown, 0u);

    Table.Show(1, Shown + 250);
    ClickAt(X, Y);
    EXPECT_NE(Host->sStatusBarText.find("Nothing sent"), std::string::npos) << Host->sStatusBarText;
    EXPECT_TRUE(Table.Ended().empty());

    DrawList(Table.Read());
    ASSERT_EQ(ShownPids(), (std::vector<int>{Table.Pid(0), Table.Pid(1), Table.Pid(1)}));
    EXPECT_TRUE(Access::Hits(*View)[2].bEnded) << "the process the user saw";
    EXPECT_EQ(Access::Hits(*View)[4].StartTime, Shown + 250) << "the newcomer, at the end";
    ClickAt(X, Y);
    EXPECT_NE(Host->sStatusBarText.find("has ended"), std::string::npos) << Host->sStatusBarText;
    EXPECT_TRUE(Table.Ended().empty());
}

TEST_F(list, VramOrderThenCpuRssAndPid)
{
    LayoutForRows(20);
    std::vector<SystemProcessStats> Rows = {
        Process(10, "busy", 50.0, 100),      Process(11, "half-gig", 1.0, 100), Process(12, "gig", 0.0, 100),
        Process(13, "big", 19.996, 9000),    Process(14, "small", 20.001, 10),  Process(15, "twin-b", 20.0, 500),
        Process(9, "twin-a", 20.0, 500),     Process(16, "idle", 0.0, 0),
    };
    DrawList(SnapshotOf(Rows));
    EXPECT_EQ(ShownPids(), (std::vector<int>{10, 13, 9, 15, 14, 11, 12, 16})) << "CPU order";

    Access::GpuProcessVram(*View) = {{11, 512 * kMiB}, {12, 1024 * kMiB}};
    View->SetSortMode(DOZazView::SortMode::Vram);
    EXPECT_STREQ(View->SortModeName(), "VRAM");
    DrawList(SnapshotOf(Rows));
    // 1 GiB, 512 MiB, then CPU; 19.996 and 20.001 (0.005 apart) are the same load, so the
    // larger resident memory leads, and equal memory falls back to the smaller pid.
    EXPECT_EQ(ShownPids(), (std::vector<int>{12, 11, 10, 13, 9, 15, 14, 16}));
}

TEST_F(list, VramComparatorIsAStrictWeakOrdering)
{
    // Loads on and around the hundredth boundaries, where a tolerance comparison is not
    // transitive; repeated memory and video memory figures force the later keys.
    std::vector<SystemProcessStats> Rows;
    std::unordered_map<int, std::uint64_t> Vram;
    int Pid = 100;
    for (const double Cpu : {0.0, 0.004, 0.005, 0.006, 0.009, 0.01, 0.014, 0.015, 0.02, 1.0, 1.005})
        for (const std::uint64_t Rss : {std::uint64_t{0}, std::uint64_t{100}})
            for (const std::uint64_t Bytes : {std::uint64_t{0}, 512 * kMiB}) {
                Rows.push_back(Process(Pid, "p", Cpu, Rss));
                if (Bytes)
                    Vram[Pid] = Bytes;
                Pid += (Pid % 3 == 0) ? 7 : -3 + 11;
            }
    auto Less = [&Vram](const SystemProcessStats& A, const SystemProcessStats& B) {
        return system_stats::ProcessesByVramOrder(A, B, Vram);
    };
    auto Equivalent = [&](const SystemProcessStats& A, const SystemProcessStats& B) {
        return !Less(A, B) && !Less(B, A);
    };
    int Failures = 0;
    for (const auto& A : Rows) {
        if (Less(A, A))
            ++Failures;
        for (const auto& B : Rows) {
            if (Less(A, B) && Less(B, A))
                ++Failures;
            for (const auto& C : Rows) {
                if (Less(A, B) && Less(B, C) && !Less(A, C))
                    ++Failures;
                if (Equivalent(A, B) && Equivalent(B, C) && !Equivalent(A, C))
                    ++Failures;
            }
        }
    }
    EXPECT_EQ(Failures, 0);
}

TEST_F(list, ListThatFitsHasNoScrollBar)
{
    LayoutForRows(20);
    const SystemStatsSnapshot Snapshot =
        SnapshotOf({Process(1, "a", 3.0), Process(2, "b", 2.0), Process(3, "c", 1.0)});
    DrawList(Snapshot);
    EXPECT_EQ(Access::ScrollMax(*View), 0);
    EXPECT_FALSE(Access::ScrollbarVisible(*View));
    const auto RowBands = Bands();
    ASSERT_EQ(RowBands.size(), 2u); // rows 0 and 2
    EXPECT_NEAR(RowBands[0].Args[2], X2 - 0.008, 1e-6) << "the rows reach the panel's edge";
    for (const auto& Call : Rend.CallsNamed("drawRect"))
        EXPECT_FALSE(Same(Call.Color, 0.03f, 0.05f, 0.065f, 1.0f)) << "no scroll track";

    WheelDown();
    DrawList(Snapshot);
    EXPECT_EQ(Access::Scroll(*View), 0);
    EXPECT_EQ(ShownPids(), (std::vector<int>{1, 2, 3}));
}

TEST_F(list, WheelAndThumbGeometry)
{
    LayoutForRows(20);
    const SystemStatsSnapshot Snapshot = Hundred();
    DrawList(Snapshot);
    ASSERT_EQ(ShownPids().size(), 20u);
    EXPECT_EQ(Access::ScrollMax(*View), 80);
    ASSERT_FALSE(Bands().empty());
    EXPECT_NEAR(Bands().front().Args[2], X2 - 0.03, 1e-6) << "room for the scroll bar";

    for (int Step = 0; Step < 3; ++Step) {
        WheelDown();
        DrawList(Snapshot);
    }
    std::vector<int> Expected;
    for (int Pid = 10; Pid <= 29; ++Pid)
        Expected.push_back(Pid);
    EXPECT_EQ(ShownPids(), Expected);

    const auto Bar = Access::Bar(*View);
    EXPECT_NEAR(Bar.X1, X2 - 0.02, 1e-9);
    EXPECT_NEAR(Bar.YTop, YTop - 0.104, 1e-9);
    EXPECT_NEAR(Bar.YBottom, YBottom + 0.02, 1e-9);
    const double TrackH = Bar.YTop - Bar.YBottom;
    const double ThumbH = std::max(TrackH / 5.0, std::min(TrackH, 0.05));
    EXPECT_NEAR(Bar.ThumbTop - Bar.ThumbBottom, ThumbH, 1e-9);
    EXPECT_NEAR(Bar.YTop - Bar.ThumbTop, (TrackH - ThumbH) * 9.0 / 80.0, 1e-9);
    // The thumb is drawn where it is kept.
    bool bThumbDrawn = false;
    for (const auto& Call : Rend.CallsNamed("drawRect"))
        if (Same(Call.Color, 0.12f, 0.48f, 0.62f, 1.0f) && std::abs(Call.Args[1] - Bar.ThumbTop) < 1e-5 &&
            std::abs(Call.Args[3] - Bar.ThumbBottom) < 1e-5)
            bThumbDrawn = true;
    EXPECT_TRUE(bThumbDrawn);

    // Three notches up and one down in one frame each count: six rows up.
    ButtonFrame(0.0, 0.3, 0, false);
    Pointer.BeginFrame();
    Pointer.AddWheel(3);
    Pointer.SetButton(Mouse::kWheelDown, true);
    App.BeginPointerFrame();
    Host->MouseProcessing();
    EXPECT_EQ(Access::Scroll(*View), 3);
}

TEST_F(list, TrackPressCentresTheThumbAndDragReachesTheEnd)
{
    LayoutForRows(20);
    const SystemStatsSnapshot Snapshot = Hundred();
    DrawList(Snapshot);
    auto Bar = Access::Bar(*View);
    const double TrackX = 0.5 * (Bar.X1 + Bar.X2);
    const double Target = Bar.YBottom + 0.3 * (Bar.YTop - Bar.YBottom); // below the thumb
    ClickAt(TrackX, Target);
    EXPECT_GT(Access::Scroll(*View), 0);
    DrawList(Snapshot);
    Bar = Access::Bar(*View);
    const double Travel = (Bar.YTop - Bar.YBottom) - (Bar.ThumbTop - Bar.ThumbBottom);
    // Centred within half a row's worth of travel (plus the pointer's pixel).
    EXPECT_NEAR(0.5 * (Bar.ThumbTop + Bar.ThumbBottom), Pointer.Y3D, Travel / 160.0 + 1e-9);

    // Press on the thumb, drag below the track and off to the side, release.
    const double ThumbY = 0.5 * (Bar.ThumbTop + Bar.ThumbBottom);
    ButtonFrame(TrackX, ThumbY, 0, false);
    ButtonFrame(TrackX, ThumbY, 0, true);
    EXPECT_TRUE(Access::Dragging(*View));
    ButtonFrame(TrackX, Bar.YBottom - 0.01, 0, true);
    ButtonFrame(X1 + 0.1, Bar.YBottom - 0.05, 0, true);
    ButtonFrame(X1 + 0.1, Bar.YBottom - 0.05, 0, false);
    EXPECT_FALSE(Access::Dragging(*View));
    EXPECT_EQ(Access::Scroll(*View), 80);
    DrawList(Snapshot);
    std::vector<int> Last;
    for (int Pid = 81; Pid <= 100; ++Pid)
        Last.push_back(Pid);
    EXPECT_EQ(ShownPids(), Last);
}

TEST_F(list, KillClickRequestsAndShowsTheMessage)
{
    LayoutForRows(20);
    RecordingProcessControl Control;
    View->SetProcessControl(&Control);
    DrawList(SnapshotOf({Process(77, "other", 9.0), Process(1234, "victim", 5.0), Process(88, "third", 1.0)}));
    const auto& Hits = Access::Hits(*View);
    ASSERT_EQ(Hits.size(), 6u);
    const DOZazView::ProcessButtonHit Kill = Hits[3];
    ASSERT_EQ(Kill.Pid, 1234);
    ASSERT_EQ(Kill.Action, DOZazView::ProcessAction::Kill);
    EXPECT_NEAR(Kill.HitX1, Kill.X1 - 0.012, 1e-9);
    EXPECT_NEAR(Kill.HitYTop, Kill.YTop + 0.006, 1e-9);
    const double X = 0.5 * (Kill.X1 + Kill.X2), Y = 0.5 * (Kill.YTop + Kill.YBottom);

    ClickAt(X, Y, 2);
    EXPECT_TRUE(Control.Calls.empty()) << "a right click does nothing";

    ClickAt(X, Y);
    ASSERT_EQ(Control.Calls.size(), 1u);
    EXPECT_EQ(Control.Calls[0].Pid, 1234);
    EXPECT_EQ(Control.Calls[0].StartTime, 51234u);
    EXPECT_EQ(Control.Calls[0].Name, "victim");
    EXPECT_EQ(Control.Calls[0].RequestedAction, DesktopProcessControlService::Action::Kill);
    EXPECT_EQ(Host->sStatusBarText, "answer for 1234");

    // Hovered, the button is drawn in its bright colour with its word beside it.
    DrawList(SnapshotOf({Process(77, "other", 9.0), Process(1234, "victim", 5.0), Process(88, "third", 1.0)}));
    bool bHot = false;
    for (const auto& Call : Rend.CallsNamed("drawRect"))
        bHot = bHot || Same(Call.Color, 1.0f, 0.1f, 0.1f, 1.0f);
    EXPECT_TRUE(bHot);
    EXPECT_EQ(CallsIn("drawTexturedQuads", GLColor(1.0f, 0.96f, 0.74f, 1.0f)).size(), 1u);

    // A click beside every button does nothing; without a service the status bar says so.
    ClickAt(X1 + 0.3 * (X2 - X1), Y - 0.3);
    EXPECT_EQ(Control.Calls.size(), 1u);
    View->SetProcessControl(nullptr);
    ClickAt(X, Y);
    EXPECT_EQ(Host->sStatusBarText, "Process-control policy unavailable.");
}

TEST_F(list, TheHoveredButtonsWordHidesNeitherButton)
{
    LayoutForRows(20);
    const SystemStatsSnapshot Snapshot =
        SnapshotOf({Process(77, "a-rather-long-process-name --with --arguments", 9.0), Process(88, "third", 1.0)});
    DrawList(Snapshot);
    for (const DOZazView::ProcessAction Action : {DOZazView::ProcessAction::Terminate, DOZazView::ProcessAction::Kill}) {
        const DOZazView::ProcessButtonHit* Button = ButtonOf(77, Action);
        const DOZazView::ProcessButtonHit* Kill = ButtonOf(77, DOZazView::ProcessAction::Kill);
        ASSERT_TRUE(Button && Kill);
        const auto [X, Y] = Middle(*Button);
        const double KillRight = Kill->X2;
        ButtonFrame(X, Y, 0, false);
        DrawList(Snapshot);
        const auto Words = CallsIn("drawTexturedQuads", GLColor(1.0f, 0.96f, 0.74f, 1.0f));
        ASSERT_EQ(Words.size(), 1u);
        // Right of both buttons of the row, over its own backing, after the row's name.
        for (const auto& Quad : Words[0].Quads)
            EXPECT_GT(std::min(Quad.X1, Quad.X2), KillRight) << int(Action);
        const auto Calls = Rend.Calls();
        size_t WordAt = 0, LastOther = 0, BackingAt = 0;
        for (size_t Index = 0; Index < Calls.size(); ++Index) {
            if (Calls[Index].Name == "drawTexturedQuads")
                (Same(Calls[Index].Color, 1.0f, 0.96f, 0.74f, 1.0f) ? WordAt : LastOther) = Index;
            if (Calls[Index].Name == "drawRect" && Calls[Index].Color.Alpha == 1.0f && Calls[Index].Args[0] > KillRight)
                BackingAt = Index;
        }
        EXPECT_GT(WordAt, LastOther) << "a later text runs through the word";
        EXPECT_GT(BackingAt, 0u) << "the word has no backing";
        EXPECT_LT(BackingAt, WordAt);
    }
}

TEST_F(list, FirstVisibleRowIsHotAfterScrolling)
{
    LayoutForRows(20);
    const SystemStatsSnapshot Snapshot = Hundred();
    WheelDown();
    DrawList(Snapshot); // the first draw limits nothing yet: the scroll was 0 before it
    WheelDown();
    DrawList(Snapshot);
    ASSERT_EQ(ShownPids().front(), 4);
    const auto Hot = TextCalls(kTopTextHot);
    ASSERT_EQ(Hot.size(), 3u) << "state, user and name of the first row";
    for (const auto& Call : Hot) {
        ASSERT_FALSE(Call.Quads.empty());
        const double Middle = 0.5 * (Call.Quads.front().Y1 + Call.Quads.front().Y2);
        EXPECT_NEAR(Middle, FirstRowY(), 0.02);
    }
    EXPECT_EQ(TextCalls(kTopTextPrimary).size(), 3u * 19u);
}

TEST_F(list, VideoMemoryColumn)
{
    LayoutForRows(20);
    Access::GpuProcessVram(*View) = {{5, 512 * kMiB}, {6, 1536 * kMiB}};
    DrawList(SnapshotOf({Process(5, "gl", 9.0), Process(6, "game", 8.0), Process(7, "plain", 7.0)}));
    // Values per row: pid, CPU, memory, video memory.
    const auto Values = TextCalls(kTopTextValue);
    ASSERT_EQ(Values.size(), 12u);
    EXPECT_EQ(Values[3].Quads.size(), 4u) << "512M";
    EXPECT_EQ(Values[7].Quads.size(), 4u) << "1.5G";
    EXPECT_EQ(Values[11].Quads.size(), 1u) << "-";
}
