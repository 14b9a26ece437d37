// Windows in the states their users meet (pages filled from the lobby's protocol, long lists,
// a loaded model, each mode, a question asked), at 1280 x 800 and 1920 x 1080, as opened and
// maximized: no run of text lies over another, none is cut by its clip or a later fill or
// reaches out of its window. Every state is saved as test-artifacts/state-<window>-<state>-
// <width>x<height>[-max].png. The states come from the fillers' table (states.h).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "states.h"
#include "ui/glwindow.h"
#include "window_probe.h"

namespace states_test {

using layout_test::FileName;
using tarvik_test::AuditTextLayout;
using tarvik_test::WindowProbe;

struct ScreenSize
{
    int W = 0, H = 0;
};
constexpr ScreenSize kSizes[] = {{1280, 800}, {1920, 1080}};

struct Case
{
    std::string Window;
    std::string State;
    layout_test::WindowState::FillFunction Fill;
    ScreenSize Size;
};

std::vector<Case> AllCases()
{
    std::vector<Case> Cases;
    for (const layout_test::WindowStates& Window : layout_test::StateTable())
        for (const layout_test::WindowState& State : Window.States)
            for (const ScreenSize& Size : kSizes)
                Cases.push_back({Window.WindowName, State.Name, State.Fill, Size});
    return Cases;
}

void PrintTo(const Case& C, std::ostream* Out)
{
    *Out << C.Window << " " << C.State << " at " << C.Size.W << " x " << C.Size.H;
}

class states : public testing::TestWithParam<Case>
{
};

TEST_P(states, TextIsLegible)
{
    const Case& C = GetParam();
    WindowProbe Probe(C.Size.W, C.Size.H);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    GLWindow* Window = Probe.Open(C.Window);
    ASSERT_NE(Window, nullptr) << C.Window;
    Probe.Settle();
    C.Fill(Probe, *Window);
    if (testing::Test::HasFatalFailure())
        return;
    Probe.Settle(300);
    const std::string Stem = "state-" + FileName(C.Window) + "-" + FileName(C.State) + "-" + std::to_string(C.Size.W) +
                             "x" + std::to_string(C.Size.H);
    const auto Audit = [&](const char* How, const std::string& Png) {
        const auto Problems = AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window));
        EXPECT_TRUE(Problems.empty()) << C.Window << " " << C.State << " " << How << ":"
                                      << tarvik_test::ProblemLines(Problems);
        EXPECT_TRUE(Probe.SavePng(Png));
    };
    Audit("as opened", Stem);
    Window->SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    Probe.Settle(300);
    Audit("maximized", Stem + "-max");
}

INSTANTIATE_TEST_SUITE_P(filled, states, testing::ValuesIn(AllCases()), [](const testing::TestParamInfo<Case>& Info) {
    return FileName(Info.param.Window) + "_" + FileName(Info.param.State) + "_" + std::to_string(Info.param.Size.W) +
           "x" + std::to_string(Info.param.Size.H);
});

} // namespace states_test
