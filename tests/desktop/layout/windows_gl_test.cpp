// Every window the desktop registers, at three screen sizes, as it opens and maximized, with
// its default content and with long content: no run of text lies over another, none is cut
// by its clip or a later fill or reaches out of its window. At 1440 x 900 each window is
// saved as test-artifacts/layout-<name>.png (layout-<name>-long.png with long content). The
// list comes from the registry, so a new window is audited without a test of its own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "long_content.h"
#include "states.h"
#include "ui/glwindow.h"
#include "window_probe.h"

namespace {

using layout_test::FileName;
using tarvik_test::AuditTextLayout;
using tarvik_test::WindowProbe;

struct ScreenSize
{
    int W = 0, H = 0;
};
constexpr ScreenSize kSizes[] = {{1280, 800}, {1440, 900}, {1920, 1080}};

struct Case
{
    std::string Name;
    ScreenSize Size;
};

std::vector<Case> AllCases()
{
    std::vector<Case> Cases;
    for (const std::string& Name : WindowProbe::RegisteredNames())
        for (const ScreenSize& Size : kSizes)
            Cases.push_back({Name, Size});
    return Cases;
}

void PrintTo(const Case& C, std::ostream* Out)
{
    *Out << C.Name << " at " << C.Size.W << " x " << C.Size.H;
}

class windows : public testing::TestWithParam<Case>
{
};

TEST_P(windows, TextIsLegible)
{
    const Case& C = GetParam();
    WindowProbe Probe(C.Size.W, C.Size.H);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    GLWindow* Window = Probe.Open(C.Name);
    ASSERT_NE(Window, nullptr) << C.Name;
    Probe.Settle();
    const auto Audit = [&](const char* How) {
        const auto Problems = AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window));
        EXPECT_TRUE(Problems.empty()) << C.Name << " " << How << ":" << tarvik_test::ProblemLines(Problems);
    };
    Audit("as opened");
    if (C.Size.W == 1440) {
        EXPECT_TRUE(Probe.SavePng("layout-" + FileName(C.Name)));
    }

    Window->SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    Probe.Settle(200);
    Audit("maximized");
    Window->SetMaximized(false, GLWindow::MaximizeViewScreen, false);

    const auto& Fillers = layout_test::LongContentFillers();
    if (const auto Fill = Fillers.find(C.Name); Fill != Fillers.end()) {
        Fill->second(Probe, *Window);
        Probe.Settle();
        Audit("with long content");
        if (C.Size.W == 1440) {
            EXPECT_TRUE(Probe.SavePng("layout-" + FileName(C.Name) + "-long"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(registered, windows, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& Info) {
                             return FileName(Info.param.Name) + "_" + std::to_string(Info.param.Size.W) + "x" +
                                    std::to_string(Info.param.Size.H);
                         });

} // namespace
